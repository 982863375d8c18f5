// The record load routines against tolvad running in-process, called over the
// broker protocol by signed-on clients, their replies read with the client's
// own record, flowsheet and chart parsers.
#include "mAcRecord.h"
#include "mFlowsheet.h"
#include "mInrSeries.h"
#include "mRecordDates.h"
#include "rRoutines.h"
#include "uRecordDates.h"
#include "uRecordSeed.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Patient and user numbers travel as decimal text in the broker calls.
QString Id(qint64 id) {
    return QString::number(id);
}
// Chart dates count days from 30 December 1899, the zero day of spreadsheet serial dates, so 8
// March 2024 becomes 45359. The expected replies are built with it instead of bare day numbers.
QString ChartDay(int y, int m, int d) {
    return QString::number(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

} // namespace

// One server and one seeded database serve all the tests, which run in the order they are
// declared. Each test signs on its own clients, so session state such as the current patient
// starts afresh, but locks and clinic settings live in the database. A test that changes those has
// to put them back before it ends.
class TestRecordServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Held by pointer because the server may only be built once initTestCase has redirected the
    // settings and fixed the clock.
    std::unique_ptr<TTolvadInProcess> FServer;
    TRecordSeed FSeed;

    // Each call signs on a new session, so two calls give two windows of the same user. The codes
    // have to match those filed by SeedRecordDatabase.
    std::unique_ptr<TClient> Anna() {
        return std::make_unique<TClient>(*FServer, QStringLiteral("ANNA123;VERIFY123"));
    }
    std::unique_ptr<TClient> Ben() {
        return std::make_unique<TClient>(*FServer, QStringLiteral("BEN123;VERIFY456"));
    }
    // Reads the record as the given session sees it; the lock tests depend on that, since the lock
    // piece differs between the holder and others. The second parameter is the seed's now in
    // FileMan form: 2024 minus 1700 gives 324, then 0314 and the time 1000.
    static TAcRecord RecordOf(TClient& c, qint64 patient) {
        return ParseAcData(c.Call(rpc::AcData, {Id(patient), QStringLiteral("3240314.1000")})).Record;
    }

private slots:
    void initTestCase() {
        // Both scopes point into the temporary directory before the server is built, so that where
        // Qt honours these paths a developer's own settings neither influence the run nor get
        // changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // The clock is fixed before the server exists. With the real date the temporary address
        // would have run out and the six-year window would have moved, and the expected replies
        // would no longer hold.
        recdate::SetNowForTests(RecordSeedNow());
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The database path is known as soon as the server object exists, so the data is filed
        // before Start lets clients in.
        FSeed = SeedRecordDatabase(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes first, so that it never runs on after the fixed time has been taken
        // away.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::PtCheck, rpc::Lock, rpc::Unlock, rpc::AcData, rpc::PtAddress,
                                 rpc::PtPhone, rpc::Hct, rpc::Inr, rpc::OutInr, rpc::FlowTT}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            // A failed check returns from the test, so the lines below never dereference a null
            // definition; the message names the routine.
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    void patientCheck() {
        auto a = Anna();
        // The reply is 0 for an enrolled patient, whether the record is full or empty, and 1 for a
        // known patient who is not enrolled.
        QCOMPARE(a->Call(rpc::PtCheck, {Id(FSeed.Enrolled)}), QStringList{QStringLiteral("0")});
        QCOMPARE(a->Call(rpc::PtCheck, {Id(FSeed.Plain)}), QStringList{QStringLiteral("0")});
        QCOMPARE(a->Call(rpc::PtCheck, {Id(FSeed.NotEnrolled)}), QStringList{QStringLiteral("1")});
        // No clinic can take a new patient: 99 for the new one, an enrolled one opens as before.
        SetClinicParametersSet(FServer->DbPath(), false);
        const QStringList notSet = a->Call(rpc::PtCheck, {Id(FSeed.NotEnrolled)});
        const QStringList enrolled = a->Call(rpc::PtCheck, {Id(FSeed.Enrolled)});
        // Restored before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // blank headings would then spoil later tests.
        SetClinicParametersSet(FServer->DbPath(), true);
        QCOMPARE(notSet, QStringList{QStringLiteral("99")});
        QCOMPARE(enrolled, QStringList{QStringLiteral("0")});
    }

    void unknownPatientIsAnError_data() {
        QTest::addColumn<QByteArray>("routine");
        QTest::addColumn<QString>("param");
        // Eight routines with two rows each: a well-formed number that no patient has, and a text
        // that begins with a digit. The text must be refused as a whole, not read as patient 1.
        // OutInr is absent because it takes no patient parameter.
        for (const char* name : {rpc::PtCheck, rpc::AcData, rpc::PtAddress, rpc::PtPhone, rpc::Hct, rpc::Inr,
                                 rpc::FlowTT, rpc::Unlock}) {
            QTest::newRow(QByteArray(name) + " number") << QByteArray(name) << QStringLiteral("999999");
            QTest::newRow(QByteArray(name) + " text") << QByteArray(name) << QStringLiteral("1 OR 1=1");
        }
        // Lock packs patient and user into one parameter, divided by a caret, so it needs rows of
        // its own.
        QTest::newRow("lock") << QByteArray(rpc::Lock) << QStringLiteral("999999^1");
        QTest::newRow("lock empty") << QByteArray(rpc::Lock) << QString();
    }
    void unknownPatientIsAnError() {
        QFETCH(QByteArray, routine);
        QFETCH(QString, param);
        auto a = Anna();
        QVERIFY(a->Error(routine.constData(), {param}).contains(QLatin1String("not known to this server")));
    }

    void recordLineRoundTrip() {
        auto a = Anna();
        const QStringList lines = a->Call(rpc::AcData, {Id(FSeed.Enrolled), QStringLiteral("3240314.1000")});
        // The reply has six lines whatever is on file; the record line is the fourth, index 3.
        QCOMPARE(lines.size(), 6);
        const TAcData d = ParseAcData(lines);
        // A blank memo line is left out instead of ending the text there.
        QCOMPARE(d.Instructions, (QStringList{"Call the cell phone.", "Daughter fills the box."}));
        QCOMPARE(d.Risks, QStringList{"History of GI bleed"});
        QCOMPARE(d.People, (QStringList{"Husband", "Son"}));
        QCOMPARE(d.Reminder, QStringList{"Colonoscopy planned."});
        QVERIFY(d.BridgingEligible);
        QCOMPARE(d.BridgingComments, QStringList{"Enoxaparin when bridging."});

        const TAcRecord& r = d.Record;
        QCOMPARE(r.PatientIen, Id(FSeed.Enrolled));
        QCOMPARE(r.InrGoal, QStringLiteral("2.0-3.0"));
        QCOMPARE(IndicationText(r), QStringLiteral("Atrial fibrillation"));
        QCOMPARE(IndicationCode(r), QStringLiteral("I48.91"));
        // The seed sets the next draw seven days after 14 March at 08:30, which gives this text.
        QCOMPARE(r.NextDrawDate, QStringLiteral("03/21/2024 08:30"));
        QCOMPARE(ExternalDateTime(r.NextDrawDate), QDateTime(QDate(2024, 3, 21), QTime(8, 30)));
        QCOMPARE(r.StartDate, QStringLiteral("01/06/2020"));
        QVERIFY(StopIsIndefinite(r));
        QCOMPARE(r.Duration, QStringLiteral("365"));
        QCOMPARE(r.SignedAgreement, QStringLiteral("Y"));
        QCOMPARE(r.OrientationDate, QStringLiteral("01/06/2020"));
        QCOMPARE(AcRecordInteger(r.Complexity), 1);
        QCOMPARE(AcRecordInteger(r.MessagePermission), 2);
        QCOMPARE(AcRecordInteger(r.AmMeds), 1);
        QCOMPARE(r.SaveMode, QStringLiteral("TEMPSAVE"));
        QCOMPARE(AcRecordInteger(r.FeeBasis), 2);
        QCOMPARE(r.FeeBasisExpiration, QStringLiteral("06/30/2024"));
        QCOMPARE(r.LabOrderExpiration, QStringLiteral("12/31/2024"));
        QCOMPARE(r.ReminderDate, QStringLiteral("03/13/2024"));
        QVERIFY(!AcRecordLocked(r));
        // The days are stored as digits in the order filed, here 5, 3, 1, while the text puts them
        // in week order: 1 is Mon, 3 is Wed, 5 is Fri.
        QCOMPARE(r.NoDrawDays, QStringLiteral("531"));
        QCOMPARE(NoDrawDaysText(r.NoDrawDays), QStringLiteral("Mon Wed Fri"));
        QVERIFY(r.Extra.isEmpty());
        // The filing sends the very line back.
        QCOMPARE(BuildAcRecord(r), lines.at(3));
    }

    void emptyRecordKeepsItsPieces() {
        auto a = Anna();
        const QStringList lines = a->Call(rpc::AcData, {Id(FSeed.Plain), QString()});
        QCOMPARE(lines.size(), 6);
        // Twenty carets make 21 pieces. The client finds fields by position, so empty ones must
        // keep their carets.
        QCOMPARE(lines.at(3).count(QLatin1Char('^')), 20);
        const TAcData d = ParseAcData(lines);
        QVERIFY(d.Instructions.isEmpty() && d.People.isEmpty() && d.Reminder.isEmpty());
        QVERIFY(!d.BridgingEligible);
        QCOMPARE(d.Record.InrGoal, QString());
        QCOMPARE(d.Record.StopDate, QString());
        QCOMPARE(d.Record.NextDrawDate, QString());
        // Complexity and the lock state come as zeros even in an empty record, unlike the goal and
        // the dates, which come as empty text.
        QCOMPARE(d.Record.Complexity, QStringLiteral("0"));
        QCOMPARE(d.Record.LockState, QStringLiteral("0|"));
        QCOMPARE(ParseAcRecord(BuildAcRecord(d.Record)), d.Record);
    }

    void notEnrolledPatient() {
        auto a = Anna();
        const QString patient = Id(FSeed.NotEnrolled);
        QVERIFY(a->Error(rpc::AcData, {patient, QString()})
                    .contains(QLatin1String("not in the anticoagulation")));
        QVERIFY(a->Error(rpc::Lock, {patient + "^" + Id(FSeed.Anna)}).contains(QLatin1String("not in the")));
        QVERIFY(a->Call(rpc::FlowTT, {patient}).isEmpty());
        // Unlocking a record that nobody holds counts as done, even for a patient without a
        // record.
        QCOMPARE(a->Call(rpc::Unlock, {patient}), QStringList{"1"});
        // With no result on file the reply is still one line, with its three pieces empty.
        QCOMPARE(a->Call(rpc::Hct, {patient}), QStringList{"^^"});
        QVERIFY(a->Call(rpc::Inr, {patient}).isEmpty());
        // A new patient's outside INRs: none, and no error.
        QVERIFY(a->Call(rpc::OutInr, {QString()}).isEmpty());
    }

    void lockByTwoUsers() {
        auto a = Anna();
        auto b = Ben();
        const QString patient = Id(FSeed.Enrolled);
        QVERIFY(!AcRecordLocked(RecordOf(*a, FSeed.Enrolled)));
        // Error gives the error text of a call, so an empty string means that the lock was
        // granted.
        QCOMPARE(a->Error(rpc::Lock, {patient + "^" + Id(FSeed.Anna)}), QString());

        // The second user is told who holds it, and cannot take or break the lock.
        QString holder;
        // The call also fills in the holder's name through the pointer.
        QVERIFY(AcRecordLocked(RecordOf(*b, FSeed.Enrolled), &holder));
        QCOMPARE(holder, QStringLiteral("CLINICIAN,ANNA"));
        QVERIFY(b->Error(rpc::Lock, {patient + "^" + Id(FSeed.Ben)}).contains(QLatin1String("in use by")));
        // A refused unlock is an ordinary reply, 0 and the holder's name, whereas a refused lock
        // is an error.
        QCOMPARE(b->Call(rpc::Unlock, {patient}), QStringList{QStringLiteral("0^CLINICIAN,ANNA")});
        QVERIFY(AcRecordLocked(RecordOf(*b, FSeed.Enrolled)));

        // Nobody locks in another user's name.
        QVERIFY(
            b->Error(rpc::Lock, {patient + "^" + Id(FSeed.Anna)}).contains(QLatin1String("signed-on user")));

        // The holder sees the record free and may lock it again, e.g. from a second window.
        QVERIFY(!AcRecordLocked(RecordOf(*a, FSeed.Enrolled)));
        // The lock belongs to the user and not to the connection, so a second session of the same
        // user may take it too.
        auto again = Anna();
        QCOMPARE(again->Error(rpc::Lock, {patient + "^" + Id(FSeed.Anna)}), QString());

        // One unlock frees the record although it was locked twice: locks are not counted.
        QCOMPARE(a->Call(rpc::Unlock, {patient}), QStringList{"1"});
        QVERIFY(!AcRecordLocked(RecordOf(*b, FSeed.Enrolled)));
        QCOMPARE(b->Error(rpc::Lock, {patient}), QString()); // the user piece may be left out
        QVERIFY(AcRecordLocked(RecordOf(*a, FSeed.Enrolled), &holder));
        QCOMPARE(holder, QStringLiteral("NURSE,BEN"));
        // Leaves the record free, since the next test begins by locking it as the other user.
        QCOMPARE(b->Call(rpc::Unlock, {patient}), QStringList{"1"});
    }

    // A refused unlock leaves the session as it was: it does not become the record worked on.
    void refusedUnlockChangesNothing() {
        auto a = Anna();
        const QString patient = Id(FSeed.Enrolled);
        QCOMPARE(a->Error(rpc::Lock, {patient + "^" + Id(FSeed.Anna)}), QString());
        // A fresh session that has read no patient. Had the refused unlock made this patient
        // current, OutInr below would answer instead of failing.
        auto b = Ben();
        QCOMPARE(b->Call(rpc::Unlock, {patient}), QStringList{QStringLiteral("0^CLINICIAN,ANNA")});
        QVERIFY(
            b->Error(rpc::OutInr, {QString()}).contains(QLatin1String("No patient record has been read")));
        QCOMPARE(a->Call(rpc::Unlock, {patient}), QStringList{"1"});
    }

    void addressAndPhones() {
        auto a = Anna();
        // The temporary address in force today, flagged; a caret in it does not shift the pieces.
        const QStringList temp = a->Call(rpc::PtAddress, {Id(FSeed.Enrolled)});
        // The seed's street holds a caret, which comes back as a space. City, state and ZIP
        // therefore stay in pieces four to six, and the last two pieces carry the flags that the
        // parser turns into BadAddress and Temporary.
        QCOMPARE(temp, QStringList{QStringLiteral("Sunset Park Space 12^^^Yuma^AZ^85364^1^.121")});
        const TPatientAddress t = ParsePatientAddress(temp.first());
        QVERIFY(t.BadAddress);
        QVERIFY(t.Temporary);
        QCOMPARE(a->Call(rpc::PtAddress, {Id(FSeed.Plain)}),
                 QStringList{QStringLiteral("12 Elm Street^^^Springfield^IL^62701^0^")});
        QCOMPARE(a->Call(rpc::PtPhone, {Id(FSeed.Enrolled)}),
                 QStringList{QStringLiteral("555-0100^555-0199")});
        // Without a work phone the caret stays, so the home phone is still the first piece.
        QCOMPARE(a->Call(rpc::PtPhone, {Id(FSeed.Plain)}), QStringList{QStringLiteral("555-0100^")});
    }

    void lastHematocrit() {
        auto a = Anna();
        // The newer of hematocrit and hemoglobin, named so the client can tell them apart.
        QCOMPARE(a->Call(rpc::Hct, {Id(FSeed.Enrolled)}),
                 QStringList{QStringLiteral("13.1^01/10/2024^HEMOGLOBIN")});
        QCOMPARE(a->Call(rpc::Hct, {Id(FSeed.Plain)}), QStringList{QStringLiteral("44^01/10/2024^HCT")});
    }

    void localInrHistory() {
        auto a = Anna();
        const QStringList lines = a->Call(rpc::Inr, {Id(FSeed.Enrolled)});
        // Clinic laboratory only, newest first.
        QCOMPARE(lines, (QStringList{"2.6^3240308.0900^03/08/2024^" + ChartDay(2024, 3, 8),
                                     "3.4^3240201.0810^02/01/2024^" + ChartDay(2024, 2, 1),
                                     "2.2^3170201.0800^02/01/2017^" + ChartDay(2017, 2, 1)}));
        QVector<tSeriesValues> values;
        TInrSeries series(values);
        // The reply is newest first, so it is walked backwards to add the points oldest first; the
        // last point is then the newest draw.
        for (int i = lines.size() - 1; i >= 0; --i)
            QVERIFY(series.AddInrPoint(lines.at(i).section('^', 0, 0), lines.at(i).section('^', 3, 3),
                                       lines.at(i).section('^', 2, 2), false));
        QCOMPARE(series.Points().size(), 3);
        QCOMPARE(series.Points().last().Label, QStringLiteral("03/08/2024"));
    }

    void flowsheetAndOutsideInrs() {
        auto a = Anna();
        // This call also makes the patient current for the session, which the OutInr calls further
        // down rely on.
        const QStringList lines = a->Call(rpc::FlowTT, {Id(FSeed.Enrolled)});
        const TFlowsheet f = ParseFlowsheet(lines, RecordSeedNow());
        QCOMPARE(f.EntryCount(), 4);
        // The number is the entry's own, as text, while the index counts from zero into the parsed
        // lists.
        QCOMPARE(f.LatestEntryNumber, QStringLiteral("4"));
        QCOMPARE(f.LatestEntryIndex, 3);
        QCOMPARE(f.EntryUsers.mid(0, 4),
                 (QStringList{"CLINICIAN,ANNA", "CLINICIAN,ANNA", "NURSE,BEN", "NURSE,BEN"}));

        QCOMPARE(f.EntryComments.at(0), QStringList{"Old entry."});
        QCOMPARE(f.EntryComments.at(1), (QStringList{"INR above goal.", "Next draw: 02/15/2024 -ac"}));
        // The seed files this complication as one text with a caret in it, and each side becomes a
        // line.
        QCOMPARE(f.EntryComplications.at(1),
                 (QStringList{"Minor bleed", "Epistaxis, stopped with pressure."}));
        // No comments: "none"; the complication filed without an entry joins the entry before it,
        // the one struck out is gone.
        QCOMPARE(f.EntryComments.at(2), QStringList{"none"});
        // It is dated 20 February, between the entries of 15 February and 1 March, and so lands on
        // the earlier one.
        QCOMPARE(f.EntryComplications.at(2), QStringList{"Thrombotic event"});
        // A line break inside a comment stays one line.
        QCOMPARE(f.EntryComments.at(3), QStringList{"Phone visit, no draw."});
        QVERIFY(!f.HasComplications(3));

        const QString outside = f.FlowsheetLines.at(2);
        // The INR stays text all the way, because a value such as >8.0 is not a number.
        QCOMPARE(FlowsheetGridRow(outside, true), (QStringList{"02/15/2024", ">8.0", "Phone", "35", " *"}));
        QCOMPARE(FlowEntryLocation(outside), QStringLiteral("County Lab"));
        QCOMPARE(FlowEntryLabPhone(outside), QStringLiteral("555-0300"));
        QCOMPARE(FlowEntryLabFax(outside), QStringLiteral("555-0301"));
        QCOMPARE(outside.section('^', 4, 4), QStringLiteral("5"));
        // The seven daily doses share one caret piece, divided by bars, so that they don't shift
        // the pieces after them.
        QCOMPARE(outside.section('^', 6, 6), QStringLiteral("5|5|5|5|5|5|5"));
        QCOMPARE(outside.section('^', 8, 8), QStringLiteral("3240215.0830"));
        // A visit without a draw has an empty INR but keeps its draw timing.
        QCOMPARE(FlowEntryInr(f.FlowsheetLines.at(3)), QString());
        QCOMPARE(FlowEntryDrawTiming(f.FlowsheetLines.at(3)), QStringLiteral("3"));

        // The 2017 draw is outside the six-year window.
        QCOMPARE(f.SixYearInrList, QStringLiteral("^^3.4^02/01/2024^>8.0^02/15/2024"));
        // Outside results only (the clinic's 3.4 is left out), each once, the newest last.
        QCOMPARE(a->Call(rpc::OutInr, {f.SixYearInrList}),
                 (QStringList{"1.9^" + ChartDay(2023, 11, 2) + "^11/02/2023",
                              ">8.0^" + ChartDay(2024, 2, 15) + "^02/15/2024"}));
        // A flowsheet INR without a clinic result that day is an outside one; unreadable pairs are skipped.
        QCOMPARE(a->Call(rpc::OutInr, {"^^2.5^01/05/2024^abc^no date"}),
                 (QStringList{"1.9^" + ChartDay(2023, 11, 2) + "^11/02/2023",
                              "2.5^" + ChartDay(2024, 1, 5) + "^01/05/2024",
                              ">8.0^" + ChartDay(2024, 2, 15) + "^02/15/2024"}));
    }

    void outsideInrsNeedAPatient() {
        auto b = Ben();
        // The list itself is well formed; the call fails only because this session has no current
        // patient.
        QVERIFY(!b->Error(rpc::OutInr, {QStringLiteral("^^2.5^01/05/2024")}).isEmpty());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for Qt to find
// the signals, slots and test functions.
TESSALINE_TEST(TestRecordServer)
#include "tst_record_server.moc"
