// The client's sign-on against tolvad running in-process: the broker connects,
// signs on silently and creates the application context over the real protocol.
#include "uBroker.h"
#include "uRoutines.h"
#include "uSignon.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Runs one in-process server for the whole class and signs real brokers on to it. initTestCase
// redirects QSettings, builds the server, fills its database through Seed and then starts it;
// Broker gives each test its own client aimed at that host and port. FUser carries the seeded
// user's number from Seed to the sign-on check. One test covers a good sign-on with context
// creation, the other a rejected verify code.
class TestSignonSession : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FUser = 0;

    // The codes let the user sign on; the granted option is what lets CreateContext succeed for
    // rpc::AppContext.
    void Seed(const QString& path) {
        TStore store(path);
        SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
        TUserRow row;
        row.Name = QStringLiteral("CLINICIAN,ANNA");
        FUser = AddUser(store, row, QDateTime::currentDateTime());
        SetAccessCode(store, FUser, QStringLiteral("ANNA123"));
        SetVerifyCode(store, FUser, QStringLiteral("VERIFY123"), QDate::currentDate());
        GrantOption(store, FUser, QString::fromLatin1(rpc::AppContext));
    }

    std::unique_ptr<TRPCBroker> Broker(const QString& codes) {
        auto b = std::make_unique<TRPCBroker>();
        b->SetServer(FServer->Host());
        b->SetListenerPort(FServer->Port());
        b->SetAccessVerifyCodes(codes);
        return b;
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // Seeding needs the constructed server for DbPath and comes before Start, so the user
        // exists when the first client connects.
        Seed(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() { FServer.reset(); }

    void signsOnAndCreatesContext() {
        // Seed stored these codes in upper case, so this sign-on also shows that case does not
        // matter.
        auto b = Broker(QStringLiteral("anna123;verify123"));
        b->SetConnected(true);
        QVERIFY(b->Connected());
        QCOMPARE(b->LogIn().DUZ, QString::number(FUser));
        QCOMPARE(b->User().Name, QStringLiteral("CLINICIAN,ANNA"));
        QVERIFY(b->CreateContext(QString::fromLatin1(rpc::AppContext)));
        QCOMPARE(b->CurrentContext(), QString::fromLatin1(rpc::AppContext));
        // An option the user does not hold is refused without an error.
        QVERIFY(!b->CreateContext(QStringLiteral("PLOV NO SUCH CONTEXT")));
        b->SetConnected(false);
    }

    void wrongCodesEndTheConnection() {
        // The previous hooks are kept because the replacement outlasts this broker and has to be
        // undone below.
        const TSignonHooks previous = SetSignonHooks(TSignonHooks{}); // no sign-on window here
        auto b = Broker(QStringLiteral("ANNA123;WRONG0001"));
        b->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        try {
            b->SetConnected(true);
            QFAIL("connected with a wrong verify code");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 20004);
        }
        SetSignonHooks(previous);
        QVERIFY(!b->Connected());
        // The reason for the refusal stays readable on the broker after the connection is gone.
        QCOMPARE(b->LogIn().ErrorText, QStringLiteral("Invalid Access/Verify Codes"));
    }
};

TESSALINE_TEST(TestSignonSession)
#include "tst_signon_session.moc"
