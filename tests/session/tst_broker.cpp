/*
 * Drives TRPCBroker through real loopback sockets and checks its settings, connection lifecycle,
 * call results, error paths and keep-alive messages. A test usually loads replies into a
 * TScriptedServer, connects a broker with ConnectTo, makes calls, and then compares the broker's
 * state with the messages the server received. TResettingServer stands in where the peer must
 * reset the connection instead of answering. The order matters: replies and message boxes that the
 * connect itself will use have to be in place before SetConnected(true), because connecting
 * already sends the handshake and asks for the broker information.
 */
#include "uBroker.h"
#include "uMessageBoxScript.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSessionFixture.h"
#include "uSettings.h"
#include "uTestRegistry.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

// QTest columns travel through QVariant, so the type must be declared as a metatype before
// createContext_data can use it as a column.
Q_DECLARE_METATYPE(TScriptedReply)

namespace {

TScriptedReply Reply(const QByteArray& data) {
    return TScriptedReply::Text(data);
}

// Connects a broker to the scripted server with the given broker information.
void ConnectTo(TRPCBroker& b, const TScriptedServer& server) {
    // Address and port come before SetConnected because the connect uses them at once, and
    // changing the server of a connected broker would disconnect it.
    b.SetServer(QStringLiteral("127.0.0.1"));
    b.SetListenerPort(server.Port());
    b.SetConnected(true);
}

// A server that accepts the handshake, answers Answered calls with empty data and
// then resets the connection (closing with linger 0), as a crashed peer looks.
class TResettingServer {
public:
    // Binds, listens and learns the port before the thread starts, so a client may connect as soon
    // as the constructor returns; the connection waits in the backlog until the thread accepts it.
    explicit TResettingServer(int Answered) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 1);
        // The zeroed sin_port asks the system for a free port, and getsockname reports which one
        // was given. Tests therefore do not collide on a fixed number.
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this, Answered] {
            const int fd = ::accept(FListen, nullptr, nullptr);
            // The accept fails when the destructor shuts the listener down before a client came,
            // and the thread then just ends.
            if (fd < 0)
                return;
            ReadMessage(fd);
            // The length is given explicitly because the reply starts with two zero bytes that
            // would end a C string: 2 zero bytes + 6 letters + 1 terminator = 9.
            const QByteArray accept = QByteArray("\0\0accept\x04", 9);
            (void)!::write(fd, accept.constData(), size_t(accept.size()));
            for (int i = 0; i < Answered; ++i) {
                ReadMessage(fd);
                (void)!::write(fd, "\0\0\x04", 3);
            }
            // One more message is read but left unanswered, so the reset meets a client that is
            // waiting for a reply. With Answered = 1 this is the third message: handshake, broker
            // information, then the test's own call.
            ReadMessage(fd);
            // Linger switched on with a time of 0 makes close send a reset instead of an orderly
            // end of stream, so the client sees a connection error and not a plain end of file.
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(fd);
        });
    }
    // The shutdown wakes a thread still waiting in accept, and the listener is closed only after
    // the join, so the thread never uses a closed descriptor. If the thread is inside a read, the
    // join waits until the client sends or closes; the tests declare the broker after the server,
    // so the broker is destroyed first.
    ~TResettingServer() {
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    quint16 Port() const { return FPort; }

private:
    // Reads a single byte at a time up to the 0x04 terminator so that nothing of a following
    // message is swallowed. End of stream or a read error also ends the loop.
    static void ReadMessage(int fd) {
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\x04') {
        }
    }
    int FListen = -1;
    quint16 FPort = 0;
    // Assigned last in the constructor, when FListen and FPort are already set. It must be joined
    // before destruction, as destroying a joinable std::thread ends the program.
    std::thread FThread;
};

// The literal value of the first parameter of a procedure call message.
QByteArray FirstLiteral(const QByteArray& message, const QByteArray& name) {
    const int at = message.indexOf(name);
    if (at < 0)
        return {};
    // The parameters start right after the name. For "5000001xf", "50" matches at p, the five
    // digits "00001" at p + 2 give length 1, and the value "x" starts at p + 7. A missing name or
    // another parameter kind yields an empty array.
    const int p = at + name.size();
    if (message.mid(p, 2) != "50")
        return {};
    const int len = message.mid(p + 2, 5).toInt();
    return message.mid(p + 7, len);
}

} // namespace

class TestBroker : public QObject {
    Q_OBJECT
    std::unique_ptr<TSessionEnvironment> FEnv;

private slots:
    // QtTest runs init and cleanup around every test function and every data row, so settings and
    // shared state from one row do not reach the next.
    void init() { FEnv = std::make_unique<TSessionEnvironment>(); }
    void cleanup() { FEnv.reset(); }

    void defaultsAreWrittenWhenMissing() {
        TRPCBroker b;
        QCOMPARE(b.Server(), QStringLiteral("BROKERSERVER"));
        QCOMPARE(b.ListenerPort(), 9200);
        QVERIFY(b.ClearParameters());
        QVERIFY(b.ClearResults());
        QCOMPARE(b.RpcVersion(), QStringLiteral("0"));
        QCOMPARE(b.RPCTimeLimit(), 30);
        QCOMPARE(b.BrokerVersion(), QStringLiteral("NQB*1.1*74"));
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        // The interval already has its default before any connection, but the timer stays stopped
        // until the broker connects.
        QCOMPARE(b.Pulse().interval(), 81000);
        QVERIFY(!b.Pulse().isActive());
        // Reads the settings directly and not through the broker, which proves that the defaults
        // were stored. Port and flag are kept as text, "9200" and "1".
        QCOMPARE(TSettings::ReadString(TSettingsRoot::Machine, broker::BrokerKey, "Server"),
                 QStringLiteral("BROKERSERVER"));
        QCOMPARE(TSettings::ReadString(TSettingsRoot::Machine, broker::BrokerKey, "ListenerPort"),
                 QStringLiteral("9200"));
        QCOMPARE(TSettings::ReadString(TSettingsRoot::Machine, broker::BrokerKey, "ClearParameters"),
                 QStringLiteral("1"));
    }

    void storedDefaultsAreRead() {
        // The values are stored before the broker is built, and all four differ from the defaults,
        // so a broker that ignored the settings would fail each check.
        TSettings::WriteString(TSettingsRoot::Machine, broker::BrokerKey, "Server", "tolva.clinic.example");
        TSettings::WriteString(TSettingsRoot::Machine, broker::BrokerKey, "ListenerPort", "9300");
        TSettings::WriteString(TSettingsRoot::Machine, broker::BrokerKey, "ClearParameters", "0");
        TSettings::WriteString(TSettingsRoot::Machine, broker::BrokerKey, "ClearResults", "0");
        TRPCBroker b;
        QCOMPARE(b.Server(), QStringLiteral("tolva.clinic.example"));
        QCOMPARE(b.ListenerPort(), 9300);
        QVERIFY(!b.ClearParameters());
        QVERIFY(!b.ClearResults());
    }

    void timeLimit_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // 30 is the lower limit: 10 and -5 are raised to it, 30 itself stays, and 300 passes
        // unchanged.
        QTest::newRow("10 becomes 30") << 10 << 30;
        QTest::newRow("negative becomes 30") << -5 << 30;
        QTest::newRow("30") << 30 << 30;
        QTest::newRow("300") << 300 << 300;
    }
    void timeLimit() {
        QFETCH(int, value);
        QFETCH(int, expected);
        TRPCBroker b;
        b.SetRPCTimeLimit(value);
        QCOMPARE(b.RPCTimeLimit(), expected);
    }

    void paramErrorsNameTheBroker() {
        TRPCBroker b;
        b.setObjectName("RPCBroker1");
        b.Param()[0].PType = TParamType::list;
        try {
            // Subscript "7" was never set, so reading it must throw. The message has to carry the
            // object name and the parameter index, which is how a program with several brokers
            // finds the faulty one.
            b.Param()[0].Mult.Get("7");
            QFAIL("reading an undefined subscript must fail");
        } catch (const ETessalineError& e) {
            QVERIFY2(e.Message().contains("RPCBroker1.Param[0]"), qPrintable(e.Message()));
        }
    }

    void settingClearFlagsClearsAtOnce() {
        TRPCBroker b;
        // Both flags are switched off first so that the values placed below stay. Switching them
        // on again must empty both lists immediately, without waiting for a call.
        b.SetClearParameters(false);
        b.SetClearResults(false);
        b.Param()[0].Value = "x";
        b.Results() << "line";
        b.SetClearParameters(true);
        b.SetClearResults(true);
        QCOMPARE(int(b.Param().Count()), 0);
        QVERIFY(b.Results().isEmpty());
    }

    void brokerInformationSetsKeepAlive_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<int>("interval");
        QTest::newRow("14 keeps the default") << QByteArray("14") << 81000;
        // The interval is 450 ms for each unit in the reply: 180 gives 81000 and 600 gives 270000.
        // The value 14, text that is no number and an empty reply all end at the default of 81000,
        // so the 180 row alone could not tell a computed interval from the default.
        QTest::newRow("180") << QByteArray("180") << 81000;
        QTest::newRow("600") << QByteArray("600") << 270000;
        QTest::newRow("not a number") << QByteArray("soon") << 81000;
        QTest::newRow("no line") << QByteArray() << 81000;
    }
    void brokerInformationSetsKeepAlive() {
        QFETCH(QByteArray, info);
        QFETCH(int, interval);
        TScriptedServer server;
        // Set before connecting, because the broker asks for this information during the connect.
        server.SetReply(rpc::GetBrokerInfo, Reply(info));
        TRPCBroker b;
        ConnectTo(b, server);
        QVERIFY(b.Connected());
        QVERIFY(b.Socket() != 0);
        QVERIFY(b.Pulse().isActive());
        QCOMPARE(b.Pulse().interval(), interval);
        // No context is asked for until the program names its own.
        QCOMPARE(ReceivedNames(server), (QList<QByteArray>{"TCPConnect", rpc::GetBrokerInfo}));
        QVERIFY(b.CurrentContext().isEmpty());
        QCOMPARE(TRPCBroker::BrokersOnSocket(b.Socket()), 1);
        // Brokers are also counted by server, under a key made of address and port joined by a
        // slash.
        QCOMPARE(TRPCBroker::BrokersOnServer(QStringLiteral("127.0.0.1/%1").arg(server.Port())), 1);
    }

    void brokerInformationErrorIsShownAndSessionGoesOn() {
        TScriptedServer server;
        server.SetReply(rpc::GetBrokerInfo, TScriptedReply::Error("no info today"));
        TMessageBoxScript boxes;
        // The box appears inside ConnectTo, so it must be scripted beforehand. The failure is only
        // reported: the broker stays connected with the default interval.
        boxes.Expect("Tessaline", mb::IDOK, "A problem was encountered getting Broker information.  ");
        TRPCBroker b;
        ConnectTo(b, server);
        QVERIFY(b.Connected());
        QCOMPARE(b.Pulse().interval(), 81000);
        VERIFY_BOXES(boxes);
    }

    void disconnectClosesAndForgets() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        // The handle is kept because Socket() is 0 after the disconnect, and the count for the old
        // handle still has to be checked.
        const TSocketHandle s = b.Socket();
        b.SetConnected(false);
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        QVERIFY(!b.Pulse().isActive());
        QCOMPARE(TRPCBroker::BrokersOnSocket(s), 0);
        // Waiting for the close first ensures that the farewell message has reached the server
        // before the list of names is read.
        QVERIFY(server.WaitForClientClose());
        QCOMPARE(ReceivedNames(server).last(), QByteArray("#BYE#"));
    }

    void changingServerWhileConnectedDisconnects() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        b.SetServer("127.0.0.1"); // same server: stays
        QVERIFY(b.Connected());
        b.SetServer("other.example");
        QVERIFY(!b.Connected());
        QVERIFY(server.WaitForClientClose());
    }

    void secondBrokerOnSameSocketLeavesConnectionOpen() {
        TScriptedServer server;
        server.SetReply("ZZ ECHO", Reply("pong"));
        TRPCBroker first;
        ConnectTo(first, server);
        {
            TRPCBroker second;
            // Giving the second broker an open socket before SetConnected makes it join that
            // connection instead of opening its own, so the count for the socket rises to 2.
            second.SetSocket(first.Socket());
            second.SetServer(first.Server());
            second.SetListenerPort(first.ListenerPort());
            second.SetConnected(true);
            QVERIFY(second.Connected());
            QCOMPARE(TRPCBroker::BrokersOnSocket(first.Socket()), 2);
            second.SetRemoteProcedure("ZZ ECHO");
            QCOMPARE(second.strCall(), QStringLiteral("pong"));
        }
        QVERIFY(first.Connected());
        QCOMPARE(TRPCBroker::BrokersOnSocket(first.Socket()), 1);
        // The wait must run out without a close: destroying the second broker only lowers the
        // count from 2 to 1.
        QVERIFY(!server.WaitForClientClose(200));
        first.SetRemoteProcedure("ZZ ECHO");
        QCOMPARE(first.strCall(), QStringLiteral("pong"));
    }

    void lastBrokerOnSocketClosesIt() {
        TScriptedServer server;
        auto first = std::make_unique<TRPCBroker>();
        ConnectTo(*first, server);
        TRPCBroker second;
        second.SetSocket(first->Socket());
        second.SetConnected(true);
        // The broker that opened the socket goes first here. The connection belongs to whichever
        // brokers still use it, so it closes only when the second one disconnects.
        first.reset();
        QVERIFY(!server.WaitForClientClose(200));
        second.SetConnected(false);
        QVERIFY(server.WaitForClientClose());
    }

    void createContext_data() {
        QTest::addColumn<TScriptedReply>("reply");
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << Reply("1") << true;
        QTest::newRow("refused") << Reply("0") << false;
        // This error text counts as a refusal: CreateContext returns false like for the reply "0"
        // and does not throw.
        QTest::newRow("no access to option")
            << TScriptedReply::Error(
                   "User DOE,JANE does not have access to option PLOV ANTICOAGULATION CONTEXT")
            << false;
    }
    void createContext() {
        QFETCH(TScriptedReply, reply);
        QFETCH(bool, granted);
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        TMessageBoxScript boxes; // none may appear
        // Queued only after the connect, so that the connect's own calls do not use up the reply
        // meant for CreateContext.
        server.Enqueue(reply);
        const QString name = QStringLiteral("PLOV ANTICOAGULATION CONTEXT");
        QCOMPARE(b.CreateContext(name), granted);
        QCOMPARE(b.CurrentContext(), granted ? name : QString());
        QVERIFY(b.Connected());
        const QByteArray sent = FirstLiteral(server.Messages().last(), rpc::CreateContext);
        QVERIFY(!sent.isEmpty());
        QVERIFY(sent != name.toLatin1()); // never in the clear
        // The sent text is turned back and compared with the name, which proves that the server
        // side can recover it.
        QCOMPARE(UnobscureText(QString::fromLatin1(sent)), name);
        VERIFY_BOXES(boxes);
    }

    void createContextOtherErrorIsRaised() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        // An error other than missing access to the option must throw, yet it leaves the
        // connection open and the current context empty.
        server.Enqueue(TScriptedReply::Error("context file damaged"));
        QVERIFY_THROWS_EXCEPTION(EBrokerError, b.CreateContext("PLOV ANTICOAGULATION CONTEXT"));
        QVERIFY(b.CurrentContext().isEmpty());
        QVERIFY(b.Connected());
    }

    void callResults() {
        TScriptedServer server;
        server.SetReply("ZZ LINES", Reply("a\r\nb^c\r\n"));
        TRPCBroker b;
        ConnectTo(b, server);
        QString seen;
        // The handler sees the reply as received, line ends included, while lstCall hands out the
        // split lines.
        b.OnRPCCall = [&](TRPCBroker& br) { seen = br.OnCallResultStr; };
        // The old entry must disappear: lstCall replaces the content of the list it is given.
        QStringList out{"old"};
        b.SetRemoteProcedure("ZZ LINES");
        b.lstCall(out);
        QCOMPARE(out, (QStringList{"a", "b^c"}));
        QCOMPARE(seen, QStringLiteral("a\r\nb^c\r\n"));

        // Without clearing, Call appends its lines after "kept"; with clearing on, only the lines
        // of the latest call remain. The procedure name is not set again, so it must outlast a
        // call.
        b.SetClearResults(false);
        b.Results() << "kept";
        b.Call();
        QCOMPARE(b.Results(), (QStringList{"kept", "a", "b^c"}));
        b.SetClearResults(true);
        b.Call();
        QCOMPARE(b.Results(), (QStringList{"a", "b^c"}));
    }

    // Lines end at CR LF only; a final CR LF ends the last line; Latin-1 text stays as sent.
    void replyLines_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("one line") << QByteArray("a^b") << QStringList{"a^b"};
        QTest::newRow("final CR LF") << QByteArray("a\r\n") << QStringList{"a"};
        // A lone CR LF ends one empty line, whereas an empty reply has no lines at all.
        QTest::newRow("only CR LF") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("bare LF and CR stay") << QByteArray("a\nb\rc\r\nd") << QStringList{"a\nb\rc", "d"};
        // Only the second CR pairs with the LF; the first stays as part of the text, giving "a\r"
        // and "b".
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a\r", "b"};
        QTest::newRow("Latin-1") << QByteArray("M\xfcller\r\n\xe9") << QStringList{"M\u00fcller", "\u00e9"};
    }
    void replyLines() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, lines);
        TScriptedServer server;
        server.SetReply("ZZ LINES", Reply(reply));
        TRPCBroker b;
        ConnectTo(b, server);
        b.SetRemoteProcedure("ZZ LINES");
        QStringList out{"old"};
        b.lstCall(out);
        QCOMPARE(out, lines);
        b.SetRemoteProcedure("ZZ LINES");
        // strCall returns the whole reply unsplit, with its CR LF pairs and any bare CR or LF
        // still in it.
        QCOMPARE(b.strCall(), QString::fromLatin1(reply));
    }

    void parametersClearedAfterCallOnlyWhenAsked() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        b.SetRemoteProcedure("ZZ ANY");
        b.Param()[0].Value = "x";
        b.Param()[0].PType = TParamType::literal;
        b.strCall();
        // Clearing is on by default, so the parameter is gone after the call. With the flag off
        // below it remains for the next call.
        QCOMPARE(int(b.Param().Count()), 0);
        b.SetClearParameters(false);
        b.Param()[0].Value = "x";
        b.Param()[0].PType = TParamType::literal;
        b.strCall();
        QCOMPARE(int(b.Param().Count()), 1);
        // The pieces join to "000001xf": 0 for a literal, the length 1 as five digits, the value
        // and the closing f.
        QVERIFY(server.Messages().last().contains("0"
                                                  "00001"
                                                  "x"
                                                  "f"));
    }

    void securitySegmentIsAnError() {
        TScriptedServer server;
        TScriptedReply denied;
        denied.Security = "Application context has not been created!";
        server.SetReply("ZZ SECURE", denied);
        TRPCBroker b;
        ConnectTo(b, server);
        b.SetRemoteProcedure("ZZ SECURE");
        try {
            b.strCall();
            QFAIL("a security segment must raise");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Application context has not been created!"));
            QCOMPARE(e.Action, QStringLiteral("Error Returned"));
            QCOMPARE(e.Code, 0);
        }
        QCOMPARE(b.RPCBError(), QStringLiteral("Application context has not been created!"));
        // A security error concerns the call and not the connection, so the broker stays connected
        // and its keep-alive timer keeps running.
        QVERIFY(b.Connected());
        QVERIFY(b.Pulse().isActive());

        // In quiet mode the same failure no longer throws: strCall returns an empty string, and
        // the caller has to look at RPCBError to notice it.
        b.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
        b.SetRemoteProcedure("ZZ SECURE");
        QCOMPARE(b.strCall(), QString());
        QCOMPARE(b.RPCBError(), QStringLiteral("Application context has not been created!"));
    }

    void failureHandlerReplacesRaiseAndRestoresContext() {
        TScriptedServer server;
        server.SetReply("ZZ FAIL", TScriptedReply::Error("bad input"));
        server.SetReply(rpc::CreateContext, Reply("1"));
        TRPCBroker b;
        ConnectTo(b, server);
        QVERIFY(b.CreateContext("PLOV ANTICOAGULATION CONTEXT"));
        int failures = 0;
        // With a handler set, the failure goes to it instead of being thrown, and strCall returns
        // an empty string.
        b.OnRPCBFailure = [&](TRPCBroker& br) {
            ++failures;
            QVERIFY(br.RPCBError().contains("bad input"));
        };
        // Counting the messages beforehand separates the connect and the first CreateContext from
        // what the failing call causes. After the failure the broker must ask for its context
        // again, so exactly two names follow.
        const int before = server.Messages().size();
        b.SetRemoteProcedure("ZZ FAIL");
        QCOMPARE(b.strCall(), QString());
        QCOMPARE(failures, 1);
        const QList<QByteArray> names = ReceivedNames(server).mid(before);
        QCOMPARE(names, (QList<QByteArray>{"ZZ FAIL", rpc::CreateContext}));
    }

    void lostConnectionDisconnects() {
        TScriptedServer server;
        TScriptedReply drop = Reply("half of a long reply");
        // The server breaks off inside the reply. The partial text must not come back as a result;
        // the call throws and the broker drops its socket and stops the timer.
        drop.DropMidReply = true;
        server.SetReply("ZZ DROP", drop);
        TRPCBroker b;
        ConnectTo(b, server);
        b.SetRemoteProcedure("ZZ DROP");
        try {
            b.strCall();
            QFAIL("a dropped connection must raise");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QStringLiteral("connection lost"));
        }
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        QVERIFY(!b.Pulse().isActive());
    }

    void resetDuringCallDisconnects() {
        TResettingServer server(1); // the broker information is answered
        TRPCBroker b;
        b.SetServer("127.0.0.1");
        b.SetListenerPort(server.Port());
        b.SetConnected(true);
        QVERIFY(b.Connected());
        b.SetRemoteProcedure("ZZ ANY");
        try {
            b.strCall();
            QFAIL("the reset must raise");
        } catch (const EBrokerError& e) {
            // 10054 is the Winsock number for a reset connection, which the broker reports here
            // although the test runs on POSIX sockets.
            QCOMPARE(e.Code, 10054);
        }
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        QVERIFY(!b.Pulse().isActive());
    }

    void resetDuringConnectLeavesNothingOpen() {
        TResettingServer server(0); // the broker information of the connect meets the reset
        TRPCBroker b;
        b.SetServer("127.0.0.1");
        b.SetListenerPort(server.Port());
        // Quiet mode keeps the failed connect from throwing, so the test can look at the broker
        // afterwards. The handle must be back at 0 although the handshake had succeeded.
        b.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
        b.SetConnected(true);
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        QVERIFY2(b.RPCBError().contains("WSAECONNRESET"), qPrintable(b.RPCBError()));
    }

    void failedSignOnClosesSocket_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("sign-on not completed") << 20004;
        QTest::newRow("other error during sign-on") << 20002;
    }
    void failedSignOnClosesSocket() {
        QFETCH(int, code);
        TScriptedServer server;
        // Stands in for the sign-on step, which runs while the socket is already open. It leaves a
        // detail in ErrorText before throwing, and the broker must append that text on a new line
        // to the message in RPCBError.
        TRPCBroker::SetSignOnFunction([code](TRPCBroker& b) {
            b.LogIn().ErrorText = "Invalid Access/Verify Codes";
            throw EBrokerError("Signon", code, TNQBWinsock::ErrorMnemonic(code));
        });
        TRPCBroker b;
        try {
            ConnectTo(b, server);
            QFAIL("a failed sign-on must raise");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, code);
            QCOMPARE(b.RPCBError(), e.Message() + "\nInvalid Access/Verify Codes");
        }
        // Both codes must lead to the same cleanup: no open socket, no running timer, and a close
        // seen by the server.
        QVERIFY(!b.Connected());
        QCOMPARE(b.Socket(), TSocketHandle(0));
        QVERIFY(!b.Pulse().isActive());
        QVERIFY(server.WaitForClientClose());
    }

    void keepAliveMessageAndRestore() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        // Clearing is switched off so that the parameter of the prepared call has to outlive the
        // keep-alive, which goes out through the same broker and must put back the name, version,
        // flag and parameters it changed.
        b.SetClearParameters(false);
        b.SetRemoteProcedure("ZZ PENDING");
        b.Param()[0].Value = "kept";
        b.Param()[0].PType = TParamType::literal;
        b.SendKeepAlive();
        const QByteArray m = server.Messages().last();
        // Version and name are each preceded by their length as one byte: 5 for "1.106" and 11 for
        // "NQB IM HERE". The message closes with "54f" and the terminator, so the pending value
        // "kept" is not sent along.
        QVERIFY(m.contains(QByteArray("[NQB]11502") + char(5) + "1.106" + char(11) + "NQB IM HERE" + "54f" +
                           char(4)));
        QCOMPARE(b.RemoteProcedure(), QStringLiteral("ZZ PENDING"));
        QCOMPARE(b.RpcVersion(), QStringLiteral("0"));
        QVERIFY(!b.ClearParameters());
        QCOMPARE(b.Param()[0].Value, QStringLiteral("kept"));
    }

    void keepAliveRunsWhenIdle() {
        TScriptedServer server;
        TRPCBroker b;
        ConnectTo(b, server);
        // Shortened only after the connect, which sets the interval itself. QTRY_VERIFY runs the
        // event loop while it waits, and the timer needs that to fire.
        b.Pulse().setInterval(30);
        QTRY_VERIFY(ReceivedNames(server).contains(rpc::ImHere));
    }

    void lostConnectionDuringKeepAlive_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("attempts");
        // An error reply leaves the connection usable, so the first try is followed by three more.
        // A dropped connection cannot carry another message, so there is just one attempt.
        QTest::newRow("server keeps failing: four tries") << false << 4;
        QTest::newRow("connection gone: no retry") << true << 1;
    }
    void lostConnectionDuringKeepAlive() {
        QFETCH(bool, drop);
        QFETCH(int, attempts);
        TScriptedServer server;
        // The shared broker is used because it is created with an OnPulseError handler, which a
        // plain broker in these tests is not given.
        CreateSharedBroker();
        TRPCBroker& b = *SharedBroker();
        ConnectTo(b, server);
        TScriptedReply failing = drop ? Reply("gone") : TScriptedReply::Error("M ERROR");
        failing.DropMidReply = drop;
        server.SetReply(rpc::ImHere, failing);
        int terminated = 0;
        // Replaces the real end of the program with a counter, so the test survives and can check
        // that termination was asked for once.
        SetTerminateFunction([&] { ++terminated; });
        TMessageBoxScript boxes;
        boxes.Expect("Server Error", mb::IDOK, "Application must shutdown due to lost Tolva Connection.");
        b.SendKeepAlive();
        QCOMPARE(int(ReceivedNames(server).count(rpc::ImHere)), attempts);
        QCOMPARE(terminated, 1);
        QVERIFY(!b.Connected());
        QVERIFY(ApplicationTerminating());
        VERIFY_BOXES(boxes);
        b.SendKeepAlive(); // already ending: no second notice
        VERIFY_BOXES(boxes);
    }

    void keepAliveRecoversOnRetry() {
        TScriptedServer server;
        CreateSharedBroker();
        TRPCBroker& b = *SharedBroker();
        ConnectTo(b, server);
        // The first try receives the error and the second the good answer, so two keep-alive
        // messages are expected, with no termination and the connection intact.
        server.Enqueue(TScriptedReply::Error("busy"));
        server.Enqueue(Reply("1"));
        SetTerminateFunction([] { QFAIL("must not end the program"); });
        b.SendKeepAlive();
        QCOMPARE(int(ReceivedNames(server).count(rpc::ImHere)), 2);
        QVERIFY(b.Connected());
        QVERIFY(!ApplicationTerminating());
    }

    void sharedBrokerLifecycle() {
        QVERIFY(!SharedBroker());
        int created = 0;
        auto previous = SetSharedBrokerCreatedHook([&](TRPCBroker&) { ++created; });
        CreateSharedBroker();
        // A second call must keep the existing broker, so the hook has run once only.
        CreateSharedBroker();
        QCOMPARE(created, 1);
        TRPCBroker* b = SharedBroker();
        QVERIFY(b);
        QCOMPARE(b->parent(), QCoreApplication::instance());
        QCOMPARE(b->LogIn().Mode, TLoginMode::lmAppHandle);
        QVERIFY(b->KernelLogIn());
        QVERIFY(b->OnPulseError);
        // The broker is owned by the application object but may be deleted earlier; SharedBroker()
        // must then return null and not a dangling pointer.
        delete b;
        QVERIFY(!SharedBroker());
        // The hook captures the local counter by reference, so it must be replaced before this
        // function returns.
        SetSharedBrokerCreatedHook(previous);
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
TESSALINE_TEST(TestBroker)
#include "tst_broker.moc"
