// The time-in-range routines against tolvad running in-process: one patient's
// figures over twelve months and the whole record, and the clinic's mean with
// the patients under 65 %, on a database seeded for the cases.
#include "rRoutines.h"
#include "rTtrCalls.h"
#include "uAdmin.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uStoreTtr.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The fixed clock behind the dates in the expected replies: 2024-03-14 appears there as 3240314,
// the year less 1700 followed by month and day. Moving it means working those dates out again.
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 0));
const QDate kToday = kNow.date();

struct TSeed {
    qint64 Main = 0, South = 0;
    // Main: 50 %, 33 % now but better before, 100 %, 65 % (as shown), a gap only,
    // nothing on file, discharged at 0 %; a patient outside the file.
    qint64 Half = 0, Low = 0, Full = 0, Edge = 0, Gap = 0, Empty = 0, Gone = 0, NotEnrolled = 0;
};

// Adds the patient first, because the record that enrols them needs the new id. Enrolment is dated
// two years back, so a visit of 400 days ago still falls after it.
qint64 NewPatient(TStore& store, qint64 clinic, const char* name, const char* ssn, bool discharged = false) {
    TPatientRow p;
    p.Name = QString::fromLatin1(name);
    p.Sex = QStringLiteral("M");
    p.Ssn = QString::fromLatin1(ssn);
    const qint64 id = AddPatient(store, p, kNow);
    TAcRecord r;
    r.PatientId = id;
    r.ClinicId = clinic;
    r.InrGoal = QStringLiteral("2.0-3.0");
    r.Discharged = discharged;
    r.EnrolledAt = QDateTime(kToday.addYears(-2), QTime(9, 0));
    SaveAcRecord(store, r, r.EnrolledAt);
    return id;
}

void Visit(TStore& store, qint64 patient, int daysAgo, const char* inr, const char* mode = "SAVE") {
    TFlowsheetEntry e;
    e.PatientId = patient;
    e.EntryDate = kToday.addDays(-daysAgo);
    e.InrValue = QString::fromLatin1(inr);
    e.InrGoal = QStringLiteral("2.0-3.0");
    e.SaveMode = QString::fromLatin1(mode);
    AddFlowsheetEntry(store, e, QDateTime(e.EntryDate, QTime(11, 0)));
}

// Fills the database through its own TStore, which closes on return, before initTestCase starts
// the server on the same file.
TSeed Seed(const QString& path) {
    TStore store(path);
    // Set before the codes are stored, so the level is in place when SetAccessCode and
    // SetVerifyCode run.
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TUserRow u;
    u.Name = QStringLiteral("CLINICIAN,ANNA");
    const qint64 anna = AddUser(store, u, kNow);
    SetAccessCode(store, anna, QStringLiteral("ANNA123"));
    SetVerifyCode(store, anna, QStringLiteral("VERIFY123"), QDate::currentDate());
    GrantOption(store, anna, QString::fromLatin1(rpc::AppContext));

    TSeed s;
    TClinicRow c;
    c.Name = QStringLiteral("MAIN ANTICOAG");
    c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
    s.Main = AddClinic(store, c);
    c.Name = QStringLiteral("SOUTH ANTICOAG");
    s.South = AddClinic(store, c);

    // The INR is taken as a straight line between visits: from 2.5 to 3.5 in 30 days it passes 3.0
    // at day 15, so 15 of 30 days are in range. The unfinished 9.9 would lower that if it counted.
    s.Half = NewPatient(store, s.Main, "ADAMS,AMY", "111221111");
    Visit(store, s.Half, 30, "2.5");
    Visit(store, s.Half, 0, "3.5");
    Visit(store, s.Half, 10, "9.9", "TEMPSAVE");
    s.Low = NewPatient(store, s.Main, "BAKER,BO", "222332222");
    // The first pair gives 20 days in range, before the last twelve months. The last pair climbs
    // from 1.0 to 2.5 in 10 days and is in range for the final third, 3.3 days. That makes 3.3 of
    // 10 for the year and 23.3 of 30 for the whole record.
    Visit(store, s.Low, 400, "2.5");
    Visit(store, s.Low, 380, "2.5");
    Visit(store, s.Low, 10, "1.0"); // after a gap of 370 days
    Visit(store, s.Low, 0, "2.5");
    s.Full = NewPatient(store, s.Main, "CRUZ,CY", "333443333");
    Visit(store, s.Full, 20, "2.5");
    Visit(store, s.Full, 0, "2.5");
    s.Edge = NewPatient(store, s.Main, "DIAZ,DEE", "444554444");
    // Passes 3.0 after 0.65 of the 20 days, which puts the share right at the 65 % threshold.
    Visit(store, s.Edge, 20, "2.35");
    Visit(store, s.Edge, 0, "3.35");
    s.Gap = NewPatient(store, s.Main, "EVANS,EVE", "555665555");
    // 100 days between visits exceed the gap of 56, so the single interval is left out and no day
    // is counted.
    Visit(store, s.Gap, 100, "2.5");
    Visit(store, s.Gap, 0, "2.5");
    s.Empty = NewPatient(store, s.Main, "FOX,FAY", "666776666");
    s.Gone = NewPatient(store, s.Main, "GRAY,GUS", "777887777", true);
    Visit(store, s.Gone, 20, "1.0");
    Visit(store, s.Gone, 0, "1.0");
    // Added without SaveAcRecord, so the server knows this patient but has no enrolment for them.
    TPatientRow p;
    p.Name = QStringLiteral("HALL,HAL");
    p.Sex = QStringLiteral("M");
    p.Ssn = QStringLiteral("888998888");
    s.NotEnrolled = AddPatient(store, p, kNow);
    return s;
}
} // namespace

// One server and one database serve the whole class, and QtTest runs the slots in the order
// written, so a test must leave the stored gap at 56 for those after it.
class TestTtrServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    TSeed FSeed;

    std::unique_ptr<TClient> Anna() {
        return std::make_unique<TClient>(*FServer, QStringLiteral("ANNA123;VERIFY123"));
    }
    // Writes straight to the database while the server runs, without going through a routine.
    void SetGap(int days) {
        TStore store(FServer->DbPath());
        SetTtrGapDays(store, FSeed.Main, days);
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // Fixed before seeding and starting; the server runs in this process and so works out its
        // twelve months from the same date.
        recdate::SetNowForTests(kNow);
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        try {
            FSeed = Seed(FServer->DbPath());
            FServer->Start();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() {
        // The server ends first, while the fixed clock still holds.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::TslTtr, rpc::TslClinicTtr}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            // Returns on failure, so the checks below do not reach through a null def.
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    void patientFigures_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("reply");
        // A figures line holds label, percentage, days counted, days in range, intervals left out,
        // first and last date. The 12M line carries the bounds of the year even without visits;
        // the ALL line starts at the first visit and has empty dates when nothing is on file.
        const QString year = QStringLiteral("^3230314^3240314");
        QTest::newRow("crossing the bound half way; the unfinished visit does not count")
            << "Half"
            << QStringList{"12M^50.0^30^15.0^0" + year, "ALL^50.0^30^15.0^0^3240213^3240314", "GAP^56"};
        // The interval from 380 to 10 days ago is reported as left out on both lines, although it
        // begins before the twelve months do.
        QTest::newRow("the year against the whole record, a long gap left out")
            << "Low"
            << QStringList{"12M^33.3^10^3.3^1" + year, "ALL^77.8^30^23.3^1^3230208^3240314", "GAP^56"};
        QTest::newRow("only a gap") << "Gap"
                                    << QStringList{"12M^^0^0.0^1" + year, "ALL^^0^0.0^1^3231205^3240314",
                                                   "GAP^56"};
        QTest::newRow("nothing on file")
            << "Empty" << QStringList{"12M^^0^0.0^0" + year, "ALL^^0^0.0^0^^", "GAP^56"};
    }
    void patientFigures() {
        QFETCH(QString, who);
        QFETCH(QStringList, reply);
        // A name other than the first three falls through to Empty, so a new row for another
        // patient needs its own branch.
        const qint64 id = who == "Half"  ? FSeed.Half
                          : who == "Low" ? FSeed.Low
                          : who == "Gap" ? FSeed.Gap
                                         : FSeed.Empty;
        auto a = Anna();
        QCOMPARE(a->Call(rpc::TslTtr, {QString::number(id)}), reply);
    }

    // The head line holds mean, patients counted, patients under, their share, gap and threshold:
    // (50 + 33.3 + 100 + 65) / 4 = 62.1, and 2 of 4 is 50.0. The patient lines put the lower
    // percentage first, although ADAMS was added before BAKER.
    void clinicFigures() {
        auto a = Anna();
        // 50, 33.3, 100 and 65 (64.99.. shown as 65.0, so not under it); the gap-only,
        // empty and discharged patients are not counted.
        QCOMPARE(a->Call(rpc::TslClinicTtr, {QString::number(FSeed.Main)}),
                 (QStringList{"62.1^4^2^50.0^56^65", QString::number(FSeed.Low) + "^BAKER,BO^2222^33.3^10",
                              QString::number(FSeed.Half) + "^ADAMS,AMY^1111^50.0^30"}));
        // The id is the part before the semicolon. With nobody to count, mean and share are empty,
        // not 0.
        QCOMPARE(a->Call(rpc::TslClinicTtr, {QString::number(FSeed.South) + ";SOUTH ANTICOAG"}),
                 QStringList{"^0^0^^56^65"});
    }

    // The client's reading of the replies as tolvad writes them.
    void clientReadsTheReplies() {
        auto a = Anna();
        const TPatientTtr t = ParsePatientTtr(a->Call(rpc::TslTtr, {QString::number(FSeed.Low)}));
        QVERIFY(t.Valid);
        QCOMPARE(t.Year.Percent.value_or(-1), 33.3);
        QCOMPARE(t.Year.DaysCounted, 10);
        QCOMPARE(t.Year.From, kToday.addYears(-1));
        QCOMPARE(t.Year.Until, kToday);
        QCOMPARE(t.Whole.Percent.value_or(-1), 77.8);
        QCOMPARE(t.Whole.IntervalsLeftOut, 1);
        QCOMPARE(t.Whole.From, kToday.addDays(-400));
        QCOMPARE(t.GapDays, 56);
        // An empty percentage has to reach the client as no value, which a reader could otherwise
        // take for 0 %.
        QVERIFY(!ParsePatientTtr(a->Call(rpc::TslTtr, {QString::number(FSeed.Empty)})).Whole.Percent);

        const TClinicTtr c = ParseClinicTtr(a->Call(rpc::TslClinicTtr, {QString::number(FSeed.Main)}));
        QVERIFY(c.Valid);
        QCOMPARE(c.MeanPercent.value_or(-1), 62.1);
        QCOMPARE(c.PatientsCounted, 4);
        QCOMPARE(c.PatientsUnder, 2);
        QCOMPARE(c.ShareUnderPercent.value_or(-1), 50.0);
        QCOMPARE(c.ThresholdPercent, 65);
        QCOMPARE(c.Under.size(), 2);
        QCOMPARE(c.Under.first().PatientId, QString::number(FSeed.Low));
        QCOMPARE(c.Under.first().LastFour, QStringLiteral("2222"));
        QCOMPARE(c.Under.first().DaysCounted, 10);
        QVERIFY(!ParseClinicTtr(a->Call(rpc::TslClinicTtr, {QString::number(FSeed.South)})).MeanPercent);
    }

    void theGapIsTheClinics() {
        auto a = Anna();
        // Anna signed on before this change, so the reply shows that the gap is not fixed at
        // sign-on. With 120 allowed, the 100-day interval counts in full.
        SetGap(120);
        const QStringList reply = a->Call(rpc::TslTtr, {QString::number(FSeed.Gap)});
        // Put back before the comparisons, because a failed QCOMPARE leaves the function at once.
        SetGap(56);
        QCOMPARE(reply.value(0), QStringLiteral("12M^100.0^100^100.0^0^3230314^3240314"));
        QCOMPARE(reply.value(2), QStringLiteral("GAP^120"));
        TStore store(FServer->DbPath());
        // South still has 56: the gap is stored per clinic. The refused calls below must leave
        // Main's value alone too.
        QCOMPARE(TtrGapDays(store, FSeed.South), 56);
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, SetTtrGapDays(store, FSeed.Main, 0));
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, SetTtrGapDays(store, 9999, 56));
        QCOMPARE(TtrGapDays(store, FSeed.Main), 56);
    }

    // The clinic sets its gap from the admin command line.
    void gapFromTheCommandLine() {
        const QString db = FServer->DbPath();
        const QString main = QString::number(FSeed.Main);
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, main, "90"}), 0);
        {
            // Scoped so that this store is closed before the next command opens the database.
            TStore store(db);
            QCOMPARE(TtrGapDays(store, FSeed.Main), 90);
        }
        // Exit code 2 covers a gap of 0, text instead of a number, a clinic not on file and a
        // missing argument.
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, main, "0"}), 2);
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, main, "ten"}), 2);
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, "999", "30"}), 2);
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, main}), 2);
        QCOMPARE(RunAdminCommand({"set-ttr-gap", db, main, "56"}), 0);
        TStore store(db);
        QCOMPARE(TtrGapDays(store, FSeed.Main), 56);
    }

    void badParametersAreErrors_data() {
        QTest::addColumn<QByteArray>("routine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown patient") << QByteArray(rpc::TslTtr) << "999"
                                         << "is not known to this server";
        QTest::newRow("no patient") << QByteArray(rpc::TslTtr) << ""
                                    << "is not known to this server";
        // Starts with a digit, yet must not be taken for patient 1: the parameter counts as a
        // whole.
        QTest::newRow("not a number") << QByteArray(rpc::TslTtr) << "1 OR 1=1"
                                      << "is not known to this server";
        QTest::newRow("unknown clinic") << QByteArray(rpc::TslClinicTtr) << "999"
                                        << "is not known to this server";
        QTest::newRow("no clinic") << QByteArray(rpc::TslClinicTtr) << ""
                                   << "is not known to this server";
    }
    void badParametersAreErrors() {
        QFETCH(QByteArray, routine);
        QFETCH(QString, param);
        QFETCH(QString, error);
        auto a = Anna();
        const QString e = a->Error(routine.constData(), {param});
        QVERIFY2(e.contains(error), qPrintable(e));
    }

    void patientOutsideTheFile() {
        auto a = Anna();
        // A different refusal from that for an unknown id, since this patient is on file but not
        // enrolled.
        const QString e = a->Error(rpc::TslTtr, {QString::number(FSeed.NotEnrolled)});
        QVERIFY2(e.contains("not in the anticoagulation file"), qPrintable(e));
    }
};

TESSALINE_TEST(TestTtrServer)
#include "tst_ttr_server.moc"
