// The clinic utility routines against tolvad running in-process: percent in
// goal over the clinic, the 45-day load, the patients lost to follow-up, the
// locked-record list and the release of a lock another user left behind.
#include "rRoutines.h"
#include "uBroker.h"
#include "uExceptions.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uStoreClinical.h"
#include "uStoreUtilities.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Signs real clients on to a server running in this process and checks its clinic utility routines
// against a seeded database. The server and its data are created once and shared by the whole
// class, so each test that takes locks also sees them released before it ends. Visits and
// appointments are placed by counting days from this fixed moment, which the server is also given
// as its present time. A changed seed row can therefore alter the expected replies of several
// tests at once.
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 0));
const QDate kToday = kNow.date();

struct TSeed {
    qint64 Anna = 0, Ben = 0, Carl = 0;
    qint64 Main = 0, South = 0;
    QString MainKey;
    // Main clinic: in goal, above goal, no INR at the last visit, last visit 40 days ago,
    // only a temporarily saved visit; discharged, inactive, enrolled this week; South: one patient.
    qint64 InGoal = 0, High = 0, NoInr = 0, Old = 0, TempOnly = 0, Discharged = 0, Inactive = 0, Fresh = 0,
           SouthPt = 0;
};

// Creates a user who can sign on: both codes are stored, and the option granted is the context
// these routines are registered under.
qint64 NewUser(TStore& store, const char* name, const char* access, const char* verify) {
    TUserRow row;
    row.Name = QString::fromLatin1(name);
    const qint64 id = AddUser(store, row, kNow);
    SetAccessCode(store, id, QString::fromLatin1(access));
    SetVerifyCode(store, id, QString::fromLatin1(verify), QDate::currentDate());
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    return id;
}

// Adds the patient together with an anticoagulation record, which the lock helpers need as well.
// The record is saved as of the enrolment date and not today, so a patient enrolled a year ago
// does not look recently added.
qint64 NewPatient(TStore& store, qint64 clinic, const char* name, const char* ssn, const QDate& enrolled,
                  bool discharged = false, int complexity = 0) {
    TPatientRow p;
    p.Name = QString::fromLatin1(name);
    p.Sex = QStringLiteral("F");
    p.Ssn = QString::fromLatin1(ssn);
    const qint64 id = AddPatient(store, p, kNow);
    TAcRecord r;
    r.PatientId = id;
    r.ClinicId = clinic;
    r.InrGoal = QStringLiteral("2.0-3.0");
    r.Discharged = discharged;
    r.Complexity = complexity;
    r.EnrolledAt = QDateTime(enrolled, QTime(9, 0));
    SaveAcRecord(store, r, r.EnrolledAt);
    return id;
}

// Files one flowsheet entry dated the given number of days back: 5 gives 03/09/2024. An empty INR
// is a visit without a result, and the mode separates a finished visit from a temporarily saved
// one.
void Visit(TStore& store, qint64 patient, int daysAgo, const char* inr, const char* goal = "2.0-3.0",
           const char* mode = "SAVE") {
    TFlowsheetEntry e;
    e.PatientId = patient;
    e.EntryDate = kToday.addDays(-daysAgo);
    e.InrValue = QString::fromLatin1(inr);
    e.InrGoal = QString::fromLatin1(goal);
    e.SaveMode = QString::fromLatin1(mode);
    AddFlowsheetEntry(store, e, QDateTime(e.EntryDate, QTime(11, 0)));
}

// Fills the database through a store of its own, which is closed when the function returns, and
// hands back the row ids that the tests use.
TSeed Seed(const QString& path) {
    TStore store(path);
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TSeed s;
    s.Anna = NewUser(store, "CLINICIAN,ANNA", "ANNA123", "VERIFY123");
    s.Ben = NewUser(store, "NURSE,BEN", "BEN123", "VERIFY456");
    s.Carl = NewUser(store, "DOCTOR,CARL", "CARL123", "VERIFY789");
    TClinicRow c;
    c.Name = QStringLiteral("MAIN ANTICOAG");
    c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
    s.Main = AddClinic(store, c);
    s.MainKey = FindClinic(store, s.Main)->ClinicKey;
    c.Name = QStringLiteral("SOUTH ANTICOAG");
    s.South = AddClinic(store, c);

    const QDate longAgo = kToday.addYears(-1);
    s.InGoal = NewPatient(store, s.Main, "ADAMS,AMY", "111221111", longAgo);
    Visit(store, s.InGoal, 60, "4.1");
    Visit(store, s.InGoal, 5, "3.0"); // the bound is inside
    s.High = NewPatient(store, s.Main, "BAKER,BO", "222332222", longAgo);
    // The value is text, not a number. It has to count as above goal and appear in the reply with
    // its sign.
    Visit(store, s.High, 10, ">8.0");
    s.NoInr = NewPatient(store, s.Main, "CRUZ,CY", "333443333", longAgo);
    Visit(store, s.NoInr, 20, "2.5");
    // The latest visit decides. The 2.5 from 20 days ago is in goal, yet this empty value from 3
    // days ago makes the patient count as having no INR.
    Visit(store, s.NoInr, 3, "");
    s.Old = NewPatient(store, s.Main, "DIAZ,DEE", "444554444", longAgo);
    Visit(store, s.Old, 40, "2.2");
    s.TempOnly = NewPatient(store, s.Main, "EVANS,EVE", "555665555", longAgo);
    Visit(store, s.TempOnly, 50, "2.4");
    // Tells the two queries apart: this unfinished visit is ignored for percent in goal but counts
    // as activity when looking for patients lost to follow-up.
    Visit(store, s.TempOnly, 2, "5.0", "2.0-3.0", "TEMPSAVE");
    s.Discharged = NewPatient(store, s.Main, "FOX,FAY", "666776666", longAgo, true);
    s.Inactive = NewPatient(store, s.Main, "GRAY,GUS", "777887777", longAgo, false, 2);
    // Enrolled three days ago and without any visit: not lost when 30 days are asked for, but lost
    // when 1 day is.
    s.Fresh = NewPatient(store, s.Main, "HALL,HAL", "888998888", kToday.addDays(-3));
    s.SouthPt = NewPatient(store, s.South, "IRWIN,IDA", "999009999", longAgo);
    // A recent value far above goal, which would change the main clinic's figure if the clinics
    // were mixed up.
    Visit(store, s.SouthPt, 1, "9.0");

    auto appt = [&](qint64 pt, qint64 clinic, int inDays, int hour, const char* status = "SCHEDULED") {
        AddAppointment(store, pt, clinic, QDateTime(kToday.addDays(inDays), QTime(hour, 0)),
                       QString::fromLatin1(status), s.Anna, kNow);
    };
    appt(s.InGoal, s.Main, 0, 8);
    appt(s.High, s.Main, 10, 8);
    appt(s.NoInr, s.Main, 10, 9);
    appt(s.NoInr, s.Main, 10, 14); // the same patient twice that day counts once
    // The last day that counts. Today is day 0, so 45 days run from 0 to 44, and 44 days on is
    // 04/27/2024.
    appt(s.Old, s.Main, 44, 8);
    appt(s.Old, s.Main, 45, 8);      // past the 45 days
    appt(s.TempOnly, s.Main, -1, 8); // yesterday
    appt(s.TempOnly, s.Main, 3, 8, "CANCELLED");
    appt(s.SouthPt, s.South, 3, 8); // another clinic
    return s;
}
} // namespace

class TestUtilitiesServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    TSeed FSeed;

    // Each call signs on a new client with "access;verify" codes, so two users in one test have
    // separate sessions, each with its own chosen clinic and list.
    std::unique_ptr<TClient> Login(const char* codes) {
        return std::make_unique<TClient>(*FServer, QString::fromLatin1(codes));
    }
    std::unique_ptr<TClient> Anna() { return Login("ANNA123;VERIFY123"); }
    std::unique_ptr<TClient> Ben() { return Login("BEN123;VERIFY456"); }
    std::unique_ptr<TClient> Carl() { return Login("CARL123;VERIFY789"); }
    QString Id(qint64 id) const { return QString::number(id); }
    QString MainId() const { return Id(FSeed.Main); }
    // Reads the holder straight from the database instead of trusting a routine's reply. The
    // patient must have an anticoagulation record, as the result is dereferenced unchecked; 0
    // means nobody holds the lock.
    qint64 LockHolder(qint64 patient) {
        TStore store(FServer->DbPath());
        return FindAcRecord(store, patient)->LockUserId;
    }
    void Lock(TClient& c, qint64 patient, qint64 user) {
        QCOMPARE(c.Call(rpc::Lock, {Id(patient) + "^" + Id(user)}), QStringList{"1"});
    }

private slots:
    void initTestCase() {
        // Done before the server is created, so that where Qt keeps native settings in files they
        // are looked for in the temporary directory and not in the machine's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        recdate::SetNowForTests(kNow);
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The seed is complete before the server starts, so no client can meet a half-filled
        // database.
        FSeed = Seed(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes first and the fixed time after it, so no call is answered under a
        // different date.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::AllGoal, rpc::PtAppt, rpc::NoAct, rpc::GetPt}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    // Patients without an INR count in the total. At 30 days one of three is in goal, giving 33.
    // At 5 days it is one of two, giving 50, which also shows that a visit exactly 5 days back is
    // included.
    void percentInGoal_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("reply");
        // 30 days: in goal (3.0), above goal (>8.0), no INR; the 40-day visit and the
        // unfinished visit do not count; the other clinic's patient is not listed.
        QTest::newRow("30 days") << "30"
                                 << QStringList{"33", "BAKER,BO (2222)  INR >8.0 on 03/04/2024, goal 2.0-3.0",
                                                "CRUZ,CY (3333)  no INR at the last visit, 03/11/2024"};
        QTest::newRow("as typed, spaces around")
            << " 5 " << QStringList{"50", "CRUZ,CY (3333)  no INR at the last visit, 03/11/2024"};
        // The visit of 40 days ago, with 2.2, now counts too, so two of four are in goal. The one
        // of 50 days ago stays out.
        QTest::newRow("45 days") << "45"
                                 << QStringList{"50", "BAKER,BO (2222)  INR >8.0 on 03/04/2024, goal 2.0-3.0",
                                                "CRUZ,CY (3333)  no INR at the last visit, 03/11/2024"};
        // The nearest finished visit is 3 days back and the one 2 days back is unfinished, so
        // nobody counts. The figure is then an empty line and not 0, which the page shows as no
        // activity.
        QTest::newRow("no activity") << "2" << QStringList{""};
    }
    void percentInGoal() {
        QFETCH(QString, days);
        QFETCH(QStringList, reply);
        auto a = Anna();
        QCOMPARE(a->Call(rpc::AllGoal, {days, MainId()}), reply);
    }

    void badParametersAreErrors_data() {
        QTest::addColumn<QByteArray>("routine");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("error");
        for (const char* name : {rpc::AllGoal, rpc::NoAct}) {
            // The whole text must be a number in range: 1000 is too large, and "3;1" is not cut at
            // the semicolon the way a clinic key is.
            for (const char* days : {"0", "-5", "abc", "", "1000", "3;1"})
                QTest::newRow(QByteArray(name) + " days '" + days + "'")
                    << QByteArray(name) << QStringList{days, MainId()} << "is not a number of days";
            QTest::newRow(QByteArray(name) + " clinic")
                << QByteArray(name) << QStringList{"30", "999"} << "is not known to this server";
            QTest::newRow(QByteArray(name) + " no clinic")
                << QByteArray(name) << QStringList{"30", ""} << "is not known to this server";
        }
        // Text that merely begins with a number must not be taken as the clinic with that number.
        QTest::newRow("load clinic") << QByteArray(rpc::PtAppt) << QStringList{"1 OR 1=1"}
                                     << "is not known to this server";
    }
    void badParametersAreErrors() {
        QFETCH(QByteArray, routine);
        QFETCH(QStringList, params);
        QFETCH(QString, error);
        auto a = Anna();
        const QString e = a->Error(routine.constData(), params);
        QVERIFY2(e.contains(error), qPrintable(e));
    }

    void clinicLoad() {
        auto a = Anna();
        // Three appointments on 03/24 belong to two patients, hence 2. Days without a scheduled
        // patient are left out, so yesterday, the cancelled visit and day 45 give no line.
        QCOMPARE(a->Call(rpc::PtAppt, {MainId()}),
                 (QStringList{"03/14/2024 Thu   1", "03/24/2024 Sun   2", "04/27/2024 Sat   1"}));
        // The whole clinic key names the same clinic.
        QCOMPARE(a->Call(rpc::PtAppt, {FSeed.MainKey}).size(), 3);
        // The main clinic's cancelled appointment falls on this same day and does not add to the
        // count.
        QCOMPARE(a->Call(rpc::PtAppt, {Id(FSeed.South)}), QStringList{"03/17/2024 Sun   1"});
    }

    // Thirty days back is 02/13/2024. The patient last seen on 02/03 is before that and is listed,
    // while the others still being followed have later activity or enrolment.
    void lostToFollowUp() {
        auto a = Anna();
        // Active only: not the discharged or inactive patient, nor one enrolled this week.
        QCOMPARE(a->Call(rpc::NoAct, {"30", MainId()}),
                 (QStringList{"DIAZ,DEE (4444)  last flowsheet activity 02/03/2024"}));
        // An unfinished visit is activity too; enrolled before the window with nothing on file is lost.
        QCOMPARE(a->Call(rpc::NoAct, {"1", MainId()}),
                 (QStringList{"ADAMS,AMY (1111)  last flowsheet activity 03/09/2024",
                              "BAKER,BO (2222)  last flowsheet activity 03/04/2024",
                              "CRUZ,CY (3333)  last flowsheet activity 03/11/2024",
                              "DIAZ,DEE (4444)  last flowsheet activity 02/03/2024",
                              "EVANS,EVE (5555)  last flowsheet activity 03/12/2024",
                              "HALL,HAL (8888)  no flowsheet entry on file"}));
        // With nobody lost the reply has no lines at all. The sentence saying so is added by the
        // page.
        QVERIFY(a->Call(rpc::NoAct, {"30", Id(FSeed.South)}).isEmpty());
    }

    // The list is the clinic's locked records; another user's lock chosen from it is
    // released, and who released whose lock is kept.
    void releaseALockLeftBehind() {
        auto a = Anna();
        auto b = Ben();
        // One lock in each clinic, both held by the same user, so that the list has something to
        // leave out.
        Lock(*b, FSeed.High, FSeed.Ben);
        Lock(*b, FSeed.SouthPt, FSeed.Ben);
        // Without a clinic chosen in the session there is no list.
        QVERIFY(a->Error(rpc::GetPt).contains(QLatin1String("No clinic")));
        // Asking for the parameters also makes this the session's clinic, which the list depends
        // on. The second value is 14 March 2024 written as the year less 1700, month and day.
        QCOMPARE(a->Call(rpc::GetClinicParams, {FSeed.MainKey, "3240314"}).size(), 4);
        const QStringList listed = a->Call(rpc::GetPt);
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed.first().startsWith(Id(FSeed.High) + "^BAKER,BO^2222^NURSE,BEN^03/14/2024"),
                 qPrintable(listed.first()));

        // The lock belongs to another user, but the list just read by this session contained it,
        // so the release is accepted.
        QCOMPARE(a->Call(rpc::Unlock, {Id(FSeed.High)}), QStringList{"1"});
        QCOMPARE(LockHolder(FSeed.High), qint64(0));
        TStore store(FServer->DbPath());
        const QList<TLockRelease> released = LockReleases(store, FSeed.High);
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.first().HolderId, FSeed.Ben);
        QCOMPARE(released.first().ReleasedBy, FSeed.Anna);
        // Not listed (another clinic): another user's lock stays.
        QCOMPARE(a->Call(rpc::Unlock, {Id(FSeed.SouthPt)}), QStringList{"0^NURSE,BEN"});
        QCOMPARE(LockHolder(FSeed.SouthPt), FSeed.Ben);
        // The holder can release the lock without reading any list. This also leaves the shared
        // database without the lock for the tests that follow.
        QVERIFY(b->Call(rpc::Unlock, {Id(FSeed.SouthPt)}) == QStringList{"1"});
    }

    // A lock taken again after the list was read is a new user's work: it stays.
    void aLockTakenAgainStays() {
        auto a = Anna();
        auto b = Ben();
        auto c = Carl();
        Lock(*b, FSeed.Old, FSeed.Ben);
        a->Call(rpc::GetClinicParams, {FSeed.MainKey, "3240314"});
        // The list is read while BEN holds the lock. He then releases it and CARL takes it, so
        // what was listed no longer matches, and the release is refused with the new holder's
        // name.
        QCOMPARE(a->Call(rpc::GetPt).size(), 1);
        QCOMPARE(b->Call(rpc::Unlock, {Id(FSeed.Old)}), QStringList{"1"});
        Lock(*c, FSeed.Old, FSeed.Carl);
        QCOMPARE(a->Call(rpc::Unlock, {Id(FSeed.Old)}), QStringList{"0^DOCTOR,CARL"});
        QCOMPARE(LockHolder(FSeed.Old), FSeed.Carl);
        QCOMPARE(c->Call(rpc::Unlock, {Id(FSeed.Old)}), QStringList{"1"});
    }

    // The record this session works on: its own lock is released, another user's is
    // not, so closing the window never breaks the lock of whoever opened it since.
    void theSessionsOwnRecord() {
        auto a = Anna();
        auto b = Ben();
        // Loading this patient's data makes it the record the session works on, which changes how
        // the release below is judged.
        QCOMPARE(a->Call(rpc::AcData, {Id(FSeed.NoInr), "3240314"}).size(), 6);
        Lock(*a, FSeed.NoInr, FSeed.Anna);
        a->Call(rpc::GetClinicParams, {FSeed.MainKey, "3240314"});
        // The server lists the session's own lock as well. Leaving it out of the choice is the
        // page's task.
        QCOMPARE(a->Call(rpc::GetPt).size(), 1);
        QCOMPARE(a->Call(rpc::Unlock, {Id(FSeed.NoInr)}), QStringList{"1"});
        Lock(*b, FSeed.NoInr, FSeed.Ben);
        // The new lock is on the list just read, which was enough to release another patient's
        // lock in the earlier test. For the record the session works on it is not enough, and BEN
        // keeps the lock.
        QCOMPARE(a->Call(rpc::GetPt).size(), 1);
        QCOMPARE(a->Call(rpc::Unlock, {Id(FSeed.NoInr)}), QStringList{"0^NURSE,BEN"});
        QCOMPARE(LockHolder(FSeed.NoInr), FSeed.Ben);
        QCOMPARE(b->Call(rpc::Unlock, {Id(FSeed.NoInr)}), QStringList{"1"});
    }
};

TESSALINE_TEST(TestUtilitiesServer)
#include "tst_utilities_server.moc"
