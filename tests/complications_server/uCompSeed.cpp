/*
 * Builds the database for the complication filing tests through the store's own functions.
 * SeedCompDatabase opens the store at the given path, adds the users and the clinic, then the
 * patients, and passes the returned ids on to the enrolments, flowsheet entries and lock that
 * refer to them. The ids come back in TCompSeed. CompSeedNow() supplies the fixed time for the
 * records, and the tests set the server's clock to the same value.
 */
#include "uCompSeed.h"

#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"

QDateTime CompSeedNow() {
    return QDateTime(QDate(2024, 3, 14), QTime(10, 0));
}

namespace {
qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, CompSeedNow());
    SetAccessCode(store, id, access);
    // Takes the real date, unlike the rest of the seed, which uses CompSeedNow().
    SetVerifyCode(store, id, verify, QDate::currentDate());
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    return id;
}

qint64 NewPatient(TStore& store, const QString& name, const QString& ssn) {
    TPatientRow p;
    p.Name = name;
    p.Sex = QStringLiteral("F");
    p.Ssn = ssn;
    p.Dob = QDate(1950, 5, 1);
    return AddPatient(store, p, CompSeedNow());
}

void Enrol(TStore& store, qint64 patient, qint64 clinic) {
    TAcRecord r;
    r.PatientId = patient;
    r.ClinicId = clinic;
    r.InrGoal = QStringLiteral("2.0-3.0");
    // One year back, 03/14/2023, so the seeded entries of 2024 fall after the enrolment.
    r.EnrolledAt = CompSeedNow().addYears(-1);
    SaveAcRecord(store, r, CompSeedNow());
}

void Entry(TStore& store, qint64 patient, const QDate& day, qint64 user) {
    TFlowsheetEntry e;
    e.PatientId = patient;
    e.EntryDate = day;
    e.InrValue = QStringLiteral("2.4");
    e.PillStrength = QStringLiteral("5");
    e.WeeklyDose = QStringLiteral("35");
    // 5 mg a day over seven days is the 35 mg in WeeklyDose.
    e.DailyMg.fill(QStringLiteral("5"));
    e.EnteredBy = user;
    e.InrGoal = QStringLiteral("2.0-3.0");
    e.Comments = {QStringLiteral("Stable.")};
    AddFlowsheetEntry(store, e, CompSeedNow());
}
} // namespace

TCompSeed SeedCompDatabase(const QString& path) {
    TStore store(path);
    // Set before NewUser stores the access and verify codes.
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TCompSeed s;
    s.Anna = NewUser(store, QStringLiteral("CLINICIAN,ANNA"), QStringLiteral("ANNA123"),
                     QStringLiteral("VERIFY123"));
    s.Ben =
        NewUser(store, QStringLiteral("NURSE,BEN"), QStringLiteral("BEN123"), QStringLiteral("VERIFY456"));
    TClinicRow c;
    c.Name = QStringLiteral("MAIN ANTICOAG");
    c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
    const qint64 clinic = AddClinic(store, c);

    s.Enrolled = NewPatient(store, QStringLiteral("PATIENT,ONE"), QStringLiteral("123456789"));
    s.Held = NewPatient(store, QStringLiteral("PATIENT,TWO"), QStringLiteral("223456789"));
    s.NotEnrolled = NewPatient(store, QStringLiteral("PATIENT,THREE"), QStringLiteral("323456789"));
    Enrol(store, s.Enrolled, clinic);
    Enrol(store, s.Held, clinic);
    Entry(store, s.Enrolled, QDate(2024, 2, 1), s.Anna);
    Entry(store, s.Enrolled, QDate(2024, 3, 1), s.Anna);
    Entry(store, s.Held, QDate(2024, 3, 1), s.Ben);
    // Ben holds this lock from the start, so a report filed by Anna for this patient meets a
    // record in use.
    TakeRecordLock(store, s.Held, s.Ben, CompSeedNow());
    return s;
}
