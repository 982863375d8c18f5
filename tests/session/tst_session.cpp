#include "uBroker.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uServerList.h"
#include "uSessionFixture.h"
#include "uSettings.h"
#include "uTestRegistry.h"

#include <QtTest>

namespace {
const QString Option = QStringLiteral("PLOV ANTICOAGULATION CONTEXT");

// A chooser that must not be asked.
int NoDialog(QStringList&, int&) {
    // qFail records the failure and returns, so the handler must still give an answer; 2 is the
    // answer the tests below use for a cancelled choice.
    QTest::qFail("the server list dialog must not be shown", __FILE__, __LINE__);
    return 2;
}
} // namespace

class TestServerList : public QObject {
    Q_OBJECT
    std::unique_ptr<TSessionEnvironment> FEnv;

private slots:
    // Each test gets its own temporary folder, so entries written by one test cannot turn up in
    // the list of the next.
    void init() { FEnv = std::make_unique<TSessionEnvironment>(); }
    void cleanup() { FEnv.reset(); }

    void noEntryWritesAndUsesDefault() {
        SetChooseServerHandler(NoDialog);
        QString server, port, user;
        QCOMPARE(ChooseServer(server, port, user), 1);
        QCOMPARE(server, QStringLiteral("BROKERSERVER"));
        QCOMPARE(port, QStringLiteral("9200"));
        QVERIFY(user.isEmpty());
        // The default is also written to the user's root, with server and port joined by a comma
        // as the value name, so the next call would find one entry.
        QVERIFY(TSettings::ValueExists(TSettingsRoot::User, serverlist::ServersKey, "BROKERSERVER,9200"));
    }

    void oneEntryNeedsNoDialog() {
        // The value name is "server,port" and the data is the user name: this entry must come back
        // as "tolva1.example", "9300" and "jdoe".
        TSettings::WriteString(TSettingsRoot::Machine, serverlist::ServersKey, "tolva1.example,9300", "jdoe");
        SetChooseServerHandler(NoDialog);
        QString server, port, user;
        QCOMPARE(ChooseServer(server, port, user), 1);
        QCOMPARE(server, QStringLiteral("tolva1.example"));
        QCOMPARE(port, QStringLiteral("9300"));
        QCOMPARE(user, QStringLiteral("jdoe"));
    }

    void severalEntriesAsk() {
        // The same name stands in both roots. The machine's entry wins, so the chooser sees
        // "alpha,9200=" once and the text "ignored" nowhere.
        TSettings::WriteString(TSettingsRoot::Machine, serverlist::ServersKey, "alpha,9200", "");
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, "alpha,9200", "ignored");
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, "beta,9400", "ssh_u");
        QStringList shown;
        SetChooseServerHandler([&](QStringList& entries, int& index) {
            shown = entries;
            // The index counts from 0, so 1 picks "beta,9400=ssh_u", which is then split into
            // server, port and user.
            index = 1;
            return 1;
        });
        QString server, port, user;
        QCOMPARE(ChooseServer(server, port, user), 1);
        QCOMPARE(shown, (QStringList{"alpha,9200=", "beta,9400=ssh_u"}));
        QCOMPARE(server, QStringLiteral("beta"));
        QCOMPARE(port, QStringLiteral("9400"));
        QCOMPARE(user, QStringLiteral("ssh_u"));

        // A chooser's answer of 2 becomes the result of ChooseServer, which is how a caller learns
        // of a cancel.
        SetChooseServerHandler([](QStringList&, int&) { return 2; });
        QCOMPARE(ChooseServer(server, port, user), 2);
    }

    void addedEntryIsStoredForTheUser() {
        QCOMPARE(AddServerEntry("gamma.example", "9500", "me"), QStringLiteral("gamma.example,9500=me"));
        QCOMPARE(TSettings::ReadString(TSettingsRoot::User, serverlist::ServersKey, "gamma.example,9500"),
                 QStringLiteral("me"));
        QVERIFY(
            !TSettings::ValueExists(TSettingsRoot::Machine, serverlist::ServersKey, "gamma.example,9500"));
    }

    void numericAddress_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("IPv4 as is") << "10.1.2.3" << QStringList{"10.1.2.3"};
        QTest::newRow("IPv6 as is") << "FE80::1" << QStringList{"FE80::1"};
        // A system may resolve localhost to either protocol's loopback address, so the expected
        // column is a list and one match is enough.
        QTest::newRow("name looked up") << "localhost" << QStringList{"127.0.0.1", "::1"};
    }
    void numericAddress() {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QVERIFY2(expected.contains(NumericAddress(name)), qPrintable(NumericAddress(name)));
    }
};

class TestOpenServerSession : public QObject {
    Q_OBJECT
    std::unique_ptr<TSessionEnvironment> FEnv;

    // Gives both server and port, so the server list is not needed; the port comes from the
    // scripted server because it differs between runs.
    QStringList Args(const TScriptedServer& server, const QStringList& more = {}) {
        return QStringList{"S=127.0.0.1", QStringLiteral("P=%1").arg(server.Port())} + more;
    }

private slots:
    void init() { FEnv = std::make_unique<TSessionEnvironment>(); }
    void cleanup() { FEnv.reset(); }

    void opensSessionWithContext() {
        TScriptedServer server;
        server.SetReply(rpc::GetBrokerInfo, TScriptedReply::Text("600"));
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        // The switches arrive in mixed case. D=12345 starts like the debug switch but must not set
        // it, as the check of Debug below shows.
        SetBrokerArguments(Args(server, {"showrpcs", "RpcRetryTest", "D=12345"}));
        SetChooseServerHandler(NoDialog);
        TMessageBoxScript boxes;
        QVERIFY(OpenServerSession(Option));
        TRPCBroker* b = SharedBroker();
        QVERIFY(b && b->Connected());
        QCOMPARE(b->ListenerPort(), int(server.Port()));
        QCOMPARE(b->CurrentContext(), Option);
        QCOMPARE(ProgramContext(), Option);
        QCOMPARE(b->RPCTimeLimit(), 300);
        QCOMPARE(b->Pulse().interval(), 270000);
        QVERIFY(SessionSwitches().ShowRpcs);
        QVERIFY(SessionSwitches().RpcRetryTest);
        QVERIFY(!SessionSwitches().RpcRetryFail);
        QVERIFY(!SessionSwitches().Debug);
        VERIFY_BOXES(boxes);

        // a later context does not replace the program's
        QVERIFY(AuthorizeOption("OTHER CONTEXT"));
        QCOMPARE(ProgramContext(), Option);
    }

    void portThatIsNotANumberMeans9200() {
        SetBrokerArguments({"SERVER=nohost.invalid", "PORT=abc"});
        TMessageBoxScript boxes;
        // The .invalid domain is reserved and does not resolve, so opening fails at the name
        // lookup, before any connection. The broker object still exists afterwards and keeps the
        // server and port that were tried.
        boxes.Expect("Error", mb::IDOK, "getaddrinfo (Server)");
        QVERIFY(!OpenServerSession(Option));
        QCOMPARE(SharedBroker()->Server(), QStringLiteral("nohost.invalid"));
        QCOMPARE(SharedBroker()->ListenerPort(), 9200);
        QVERIFY(!SharedBroker()->Connected());
        QCOMPARE(boxes.Shown().first().Flags, 16);
        VERIFY_BOXES(boxes);
    }

    void debugSwitchShowsTheDebugNotice() {
        TScriptedServer server;
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        SetBrokerArguments(Args(server, {"debug"}));
        TMessageBoxScript boxes;
        boxes.Expect("Tessaline", mb::IDOK, "DO DEBUG^NQBTCPM.");
        QVERIFY(OpenServerSession(Option));
        QVERIFY(SessionSwitches().Debug);
        QVERIFY(SharedBroker()->DebugMode());
        VERIFY_BOXES(boxes);
    }

    // A refusal for lack of access to the option gives false without a box and leaves the program
    // context empty. Compare missingKeyIsPassedOn, where the same call fails with another text and
    // the exception reaches the caller.
    void refusedContextFailsQuietly() {
        TScriptedServer server;
        server.SetReply(
            rpc::CreateContext,
            TScriptedReply::Error("User does not have access to option PLOV ANTICOAGULATION CONTEXT"));
        SetBrokerArguments(Args(server));
        TMessageBoxScript boxes;
        QVERIFY(!OpenServerSession(Option));
        QVERIFY(ProgramContext().isEmpty());
        VERIFY_BOXES(boxes);
    }

    void signOnNotCompletedShowsNothing() {
        TScriptedServer server;
        // Replaces the sign-on set by the fixture, whose destructor puts back the one from before
        // the test. The exception comes once the connection stands, so this covers the clean-up of
        // an open socket.
        TRPCBroker::SetSignOnFunction(
            [](TRPCBroker&) { throw EBrokerError("Signon", 20004, TNQBWinsock::ErrorMnemonic(20004)); });
        SetBrokerArguments(Args(server));
        TMessageBoxScript boxes;
        QVERIFY(!OpenServerSession(Option));
        QVERIFY(!SharedBroker()->Connected());
        // The server must see the connection close; a false result from OpenServerSession alone
        // would not show that.
        QVERIFY(server.WaitForClientClose());
        VERIFY_BOXES(boxes);
    }

    void missingKeyIsPassedOn() {
        TScriptedServer server;
        server.SetReply(rpc::CreateContext, TScriptedReply::Error("User does not hold the key PLOV MANAGER"));
        SetBrokerArguments(Args(server));
        TMessageBoxScript boxes;
        // The exception has to leave OpenServerSession, and without a box, since none is expected
        // below.
        QVERIFY_THROWS_EXCEPTION(EBrokerError, OpenServerSession(Option));
        VERIFY_BOXES(boxes);
    }

    void serverFromTheListWhenCommandLineIsIncomplete() {
        TScriptedServer server;
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey,
                               QStringLiteral("127.0.0.1,%1").arg(server.Port()), "");
        SetBrokerArguments({"S=elsewhere.invalid"}); // no port: the list decides both
        // The list has a single entry, which is taken without asking, so a dialog here would be an
        // error.
        SetChooseServerHandler(NoDialog);
        TMessageBoxScript boxes;
        QVERIFY(OpenServerSession(Option));
        QCOMPARE(SharedBroker()->Server(), QStringLiteral("127.0.0.1"));
        VERIFY_BOXES(boxes);
    }

    void cancelledServerChoiceOpensNothing() {
        // Two entries are needed, because a single one would be used without calling the handler.
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, "a,1", "");
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, "b,2", "");
        SetChooseServerHandler([](QStringList&, int&) { return 2; });
        TMessageBoxScript boxes;
        QVERIFY(!OpenServerSession(Option));
        // After a cancel no broker has been created at all, unlike a failed sign-on, which leaves
        // one that is not connected.
        QVERIFY(!SharedBroker());
        VERIFY_BOXES(boxes);
    }
};

TESSALINE_TEST(TestServerList)
TESSALINE_TEST(TestOpenServerSession)
#include "tst_session.moc"
