// Start-up of the main window against tolvad on the demo database: the session,
// the version check and the selected patient, each refusal ending the program
// with its box before the window shows.
#include "fMain.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uDemo.h"
#include "uMessageBoxScript.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTestToday.h"
#include "uTolvadInProcess.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// These belong to the demo's clinician, who has a patient selected already, so no test here has to
// select one.
const QString kClinicianCodes = QStringLiteral("CLIN1234;CLIN1234!");
// Must match the two halves that initTestCase stores for NOPATIENT,NORA.
const QString kNoPatientCodes = QStringLiteral("NOPT1234;NOPT1234!");
} // namespace

// Start-up happens in the window's constructor, so a test sets up the broker and the box script
// first, builds the window, and then reads the outcome from ProgramEnded and CreateProgress. A
// completed start gives 99, while the refusals tested here stop at 30. The tests share one server
// and database, so a test that changes a server parameter has to put it back.
class TestStartupAgainstTolvad : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;

    // Writes to the database file of the running server, so the next start-up meets the new value
    // without a restart.
    void SetParam(const QString& name, const QString& value) {
        TStore store(FServer->DbPath());
        SetServerParam(store, name, value);
    }

    // A broker set up as the command line and a silent sign-on would leave it.
    void PrepareSession(const QString& codes) {
        // Any earlier broker goes before the new one is made, and the arguments are set before
        // CreateSharedBroker so that the new session points at this server's port.
        delete SharedBroker();
        ClearProgramContext();
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(FServer->Port())});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(codes);
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The demo and both clocks stand on the run's day, not on the day it runs.
        TClock::SetFixed(TestNow());
        recdate::SetNowForTests(TestNow());
        CreateDemoDatabase(FServer->DbPath(), TestToday());
        {
            // This user gets codes and the option but no SelectPatient call.
            // noSelectedPatientEndsStartup depends on that.
            TStore store(FServer->DbPath());
            TUserRow row;
            row.Name = QStringLiteral("NOPATIENT,NORA");
            const qint64 id = AddUser(store, row, QDateTime::currentDateTime());
            SetAccessCode(store, id, QStringLiteral("NOPT1234"));
            SetVerifyCode(store, id, QStringLiteral("NOPT1234!"), QDate::currentDate());
            GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
        }
        FServer->Start();
    }
    void cleanup() {
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        delete SharedBroker();
        ClearProgramContext();
        ResetBrokerArguments();
    }
    void cleanupTestCase() {
        FServer.reset();
        TClock::SetFixed(QDateTime());
        recdate::SetNowForTests(QDateTime());
    }

    void startsForTheSelectedPatient() {
        PrepareSession(kClinicianCodes);
        TMessageBoxScript script;
        TfrmVoviradudiror w;
        VERIFY_BOXES(script);
        QVERIFY(!w.ProgramEnded());
        QVERIFY(SharedBroker()->Connected());
        QVERIFY(!w.State().PatientId.isEmpty());
        QVERIFY(w.State().PatientId != QLatin1String("0"));
        QVERIFY(w.State().PatientName.contains(QLatin1Char(',')));
        // The label carries one space after the name, and the comparison includes it.
        QCOMPARE(Ctl<QLabel>(w, "lblPname")->text(), w.State().PatientName + QLatin1Char(' '));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{3}-\\d{2}-\\d{4}$"))
                    .match(Ctl<QLabel>(w, "lblSSN")->text())
                    .hasMatch());
        // The state keeps the visit date with a two-digit year: 14 March 2024 would be "03/14/24".
        QCOMPARE(w.State().VisitDate, TestToday().toString(QStringLiteral("MM/dd/yy")));
        QVERIFY(!w.State().ClinicKey.isEmpty());
        QVERIFY(w.State().TimeoutSeconds > 0);
        QVERIFY(!w.State().UserId.isEmpty());
        QVERIFY(w.State().UserName.startsWith(QLatin1String("ANDERSEN")));
        QVERIFY(w.mnuHelpBroker->isVisible()); // the clinician holds the programmer key
        QVERIFY(w.CreateProgress() == 99);
    }

    void versionTooOldEndsStartup() {
        SetParam(QStringLiteral("PLOV GUI VERSION"), QStringLiteral("1.0.0.29"));
        PrepareSession(kClinicianCodes);
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Version Mismatch"));
        TfrmVoviradudiror w;
        // Put back as soon as the constructor has returned and before any check. A failing check
        // leaves the function at once, and the later tests would then meet the wrong required
        // version.
        SetParam(QStringLiteral("PLOV GUI VERSION"), QStringLiteral("1.0.0.30"));
        VERIFY_BOXES(script);
        QVERIFY(script.Shown().at(0).Text.endsWith(QLatin1String("'1.0.0.29' is the required version.")));
        QVERIFY(w.ProgramEnded());
        QCOMPARE(w.CreateProgress(), 30);
        // Asking for the window after a refused start must not bring it up.
        w.show();
        QVERIFY(!w.isVisible());
    }

    void noSelectedPatientEndsStartup() {
        PrepareSession(kNoPatientCodes);
        TMessageBoxScript script;
        script.Expect(QStringLiteral("No Patient Selected"));
        TfrmVoviradudiror w;
        VERIFY_BOXES(script);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(w.CreateProgress(), 30);
        w.show();
        QVERIFY(!w.isVisible());
    }

    void noServerEndsStartupWithTheBrokerError() {
        // Listening without naming a port makes the system pick a free one. Closing the listener
        // again leaves a port number where a connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there now
        // PrepareSession is no use here, as it fills in the port of the running server.
        delete SharedBroker();
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(port)});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(kClinicianCodes);
        TMessageBoxScript script;
        // The broker reports the refused connection, then start-up shows its last error.
        script.Expect(QStringLiteral("Error"), mb::IDOK, QStringLiteral("WSAECONNREFUSED"));
        script.Expect(QStringLiteral("Error"), mb::IDOK, QStringLiteral("WSAECONNREFUSED"));
        TfrmVoviradudiror w;
        VERIFY_BOXES(script);
        // Index 1 is the second box, the one start-up itself shows.
        QCOMPARE(script.Shown().at(1).Flags, 16);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(w.CreateProgress(), 30);
    }
};

TESSALINE_TEST(TestStartupAgainstTolvad)
#include "tst_startup.moc"
