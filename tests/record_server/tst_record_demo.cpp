// The record load routines on the demonstration database: what a new user sees
// when the client is first run against "tolvad init-demo".
#include "mAcRecord.h"
#include "mFlowsheet.h"
#include "uDemo.h"
#include "uPieces.h"
#include "uSignedOnClient.h"
#include "uTestRegistry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the record calls end to end against an in-process server holding a freshly built demo
// database. The server is set up once and shared by the test slots, and each test signs on with
// its own clients, so server-side state such as a record lock can outlast the client call that
// made it. Replies are checked either raw or after the parse functions have turned them into
// records, flowsheets and addresses.
class TestRecordDemo : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;

    // Sends an empty patient argument and takes the first piece of the first reply line as the id.
    // An empty reply gives an empty id, because value(0) does not fail on an empty list.
    QString SelectedPatient(TClient& c) { return Piece(c.Call(rpc::Patient, {QString()}).value(0), 1); }

private slots:
    void initTestCase() {
        // The paths must be redirected before the server or a client is made, since setPath does
        // not affect QSettings objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The database is filled before Start, so the server opens on complete data. Passing
        // today's date ties the demo data to the day of the run.
        CreateDemoDatabase(FServer->DbPath(), QDate::currentDate());
        FServer->Start();
    }
    void cleanupTestCase() { FServer.reset(); }

    void typicalPatientLoads() {
        TClient c(*FServer, QStringLiteral("CLIN1234;CLIN1234!"));
        const QString patient = SelectedPatient(c);
        QCOMPARE(c.Call(rpc::PtCheck, {patient}), QStringList{"0"});
        const TAcData d = ParseAcData(c.Call(rpc::AcData, {patient, QString()}));
        QVERIFY(!d.Record.InrGoal.isEmpty());
        QVERIFY(!IndicationCode(d.Record).isEmpty());
        QVERIFY(!AcRecordLocked(d.Record));
        // The lock argument joins the patient id and the first piece of the provider reply with a
        // caret.
        QCOMPARE(c.Call(rpc::Lock, {patient + "^" + Piece(c.Call(rpc::Provider).value(0), 1)}),
                 QStringList{"1"});

        const TFlowsheet f = ParseFlowsheet(c.Call(rpc::FlowTT, {patient}), QDateTime::currentDateTime());
        QVERIFY(f.EntryCount() > 50);
        // Indexes are zero-based, so with 51 entries the latest must be 50.
        QCOMPARE(f.LatestEntryIndex, f.EntryCount() - 1);
        bool complications = false;
        for (int i = 0; i < f.EntryCount(); ++i) {
            QVERIFY(!f.EntryComments.at(i).isEmpty());
            complications = complications || f.HasComplications(i);
        }
        QVERIFY(complications);
        QVERIFY(!c.Call(rpc::Inr, {patient}).isEmpty());
        // The argument comes from the flowsheet parsed above, so this also checks that the parsed
        // list is accepted by the next call.
        for (const QString& line : c.Call(rpc::OutInr, {f.SixYearInrList}))
            QVERIFY2(!Piece(line, 1).isEmpty() && !Piece(line, 2).isEmpty() && !Piece(line, 3).isEmpty(),
                     qPrintable(line));
        QCOMPARE(c.Call(rpc::Unlock, {patient}), QStringList{"1"});
    }

    void demoCasesShowThroughTheRecord() {
        TClient c(*FServer, QStringLiteral("PHARM1234;PHARM1234!"));
        const TAcData own = ParseAcData(c.Call(rpc::AcData, {SelectedPatient(c), QString()}));
        QCOMPARE(own.Record.SaveMode, QStringLiteral("TEMPSAVE"));

        // Walk the demo patients: one is not enrolled, one is held by the pharmacist
        // (free for himself), one is held for everyone else.
        TClient other(*FServer, QStringLiteral("CLIN1234;CLIN1234!"));
        int notEnrolled = 0, heldForOthers = 0, temporary = 0, badAddress = 0;
        for (int id = 1; id <= 60; ++id) {
            const QString patient = QString::number(id);
            // Ids that return an error are passed over, so the range 1 to 60 may have gaps.
            if (!other.Error(rpc::PtCheck, {patient}).isEmpty())
                continue;
            if (other.Call(rpc::PtCheck, {patient}).value(0) == QLatin1String("1")) {
                ++notEnrolled;
                // Skips the lock and address checks for a patient who is not enrolled.
                continue;
            }
            QString holder;
            if (AcRecordLocked(ParseAcData(other.Call(rpc::AcData, {patient, QString()})).Record, &holder)) {
                ++heldForOthers;
                QCOMPARE(holder, QStringLiteral("OKAFOR,DANIEL"));
                // The same record is read through the pharmacist's session, where the holder's own
                // lock must not count as locked.
                QVERIFY(!AcRecordLocked(ParseAcData(c.Call(rpc::AcData, {patient, QString()})).Record));
            }
            const TPatientAddress a = ParsePatientAddress(other.Call(rpc::PtAddress, {patient}).value(0));
            temporary += a.Temporary;
            badAddress += a.BadAddress;
        }
        QVERIFY(notEnrolled >= 1);
        QCOMPARE(heldForOthers, 1);
        QVERIFY(temporary >= 1);
        QVERIFY(badAddress >= 1);
    }
};

TESSALINE_TEST(TestRecordDemo)
#include "tst_record_demo.moc"
