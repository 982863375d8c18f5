/*
 * Builds the small clinic that the record tests read back: two users, one clinic, three patients,
 * and the records, flowsheet entries, complications and laboratory results of those patients.
 * SeedRecordDatabase files them in order of dependence, since each later row needs the number
 * returned for an earlier one, and hands the numbers the tests need back in TRecordSeed. The dates
 * are fixed or counted from RecordSeedNow, so the history stays the same whenever the tests run.
 * The expected replies repeat these values literally, so a change here needs the matching change
 * there.
 */
#include "uRecordSeed.h"

#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"

QDateTime RecordSeedNow() {
    return QDateTime(QDate(2024, 3, 14), QTime(10, 0));
}

namespace {
// The user row comes first because the codes and the option are filed under its number. The option
// is the context the record routines are registered in. The verify code is dated with the real
// day, not the seed's, so it counts as new on the actual calendar.
qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, RecordSeedNow());
    SetAccessCode(store, id, access);
    SetVerifyCode(store, id, verify, QDate::currentDate());
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    return id;
}

// Fills in what the entries have in common, with a weekly dose of 35 from seven daily doses of 5.
// Nothing is stored yet: the caller adds comments or laboratory details and then files it. An
// empty INR stands for a visit without a draw.
TFlowsheetEntry Entry(qint64 patient, const QDate& day, const QString& inr, qint64 user) {
    TFlowsheetEntry e;
    e.PatientId = patient;
    e.EntryDate = day;
    e.InrValue = inr;
    e.PillStrength = QStringLiteral("5");
    e.WeeklyDose = QStringLiteral("35");
    e.DailyMg = {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5"),
                 QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")};
    e.PatientNotice = QStringLiteral("Phone");
    e.EncounterDateTime = day.toString(Qt::ISODate) + QStringLiteral("T08:30:00");
    e.EnteredBy = user;
    e.Indication = QStringLiteral("Atrial fibrillation");
    e.InrGoal = QStringLiteral("2.0-3.0");
    return e;
}

void Lab(TStore& store, qint64 patient, const char* test, const QDateTime& at, const QString& value,
         bool outside = false) {
    TLabResult r;
    r.PatientId = patient;
    r.Test = QString::fromLatin1(test);
    // The hemoglobin test gets its long name, which the last hematocrit reply carries as its third
    // piece; other tests go by their code.
    r.TestName = r.Test == QLatin1String("HGB") ? QStringLiteral("HEMOGLOBIN") : r.Test;
    r.Collected = at;
    r.ValueText = value;
    r.Source = outside ? QStringLiteral("OUTSIDE") : QStringLiteral("LOCAL");
    AddLabResult(store, r, at);
}
} // namespace

TRecordSeed SeedRecordDatabase(const QString& path) {
    TStore store(path);
    // Has to come before the first NewUser, which sets the codes. The tests sign on many times and
    // don't measure the hash work.
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TRecordSeed s;
    s.Anna = NewUser(store, QStringLiteral("CLINICIAN,ANNA"), QStringLiteral("ANNA123"),
                     QStringLiteral("VERIFY123"));
    s.Ben =
        NewUser(store, QStringLiteral("NURSE,BEN"), QStringLiteral("BEN123"), QStringLiteral("VERIFY456"));

    TClinicRow c;
    c.Name = QStringLiteral("MAIN ANTICOAG");
    // The heading is what marks the clinic's parameters as set; SetClinicParametersSet blanks this
    // column.
    c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
    const qint64 clinic = AddClinic(store, c);
    s.ClinicKey = FindClinic(store, clinic)->ClinicKey;

    const QDate today = RecordSeedNow().date();
    TPatientRow p;
    p.Name = QStringLiteral("PATIENT,ONE");
    p.Sex = QStringLiteral("F");
    p.Ssn = QStringLiteral("123456789");
    p.Street1 = QStringLiteral("12 Elm Street");
    p.City = QStringLiteral("Springfield");
    p.State = QStringLiteral("IL");
    p.Zip = QStringLiteral("62701");
    p.TempStreet1 = QStringLiteral("Sunset Park^Space 12"); // a caret must not shift the pieces
    p.TempCity = QStringLiteral("Yuma");
    p.TempState = QStringLiteral("AZ");
    p.TempZip = QStringLiteral("85364");
    // In force from 4 to 24 March 2024, so the seed's now falls in the middle.
    p.TempStart = today.addDays(-10);
    p.TempEnd = today.addDays(10);
    p.BadAddress = true;
    p.HomePhone = QStringLiteral("555-0100");
    p.WorkPhone = QStringLiteral("555-0199");
    s.Enrolled = AddPatient(store, p, RecordSeedNow());

    // The same row is reused, so whatever is not overwritten carries over, such as the street and
    // the home phone. The temporary state, ZIP and dates stay as well; with street and city
    // cleared the permanent address is sent.
    p.Name = QStringLiteral("PATIENT,PLAIN");
    p.Sex = QStringLiteral("M");
    p.Ssn = QStringLiteral("222334444");
    p.TempStreet1.clear();
    p.TempCity.clear();
    p.BadAddress = false;
    p.WorkPhone.clear();
    s.Plain = AddPatient(store, p, RecordSeedNow());

    // No record is saved for this patient, which is what makes the patient not enrolled.
    p.Name = QStringLiteral("PATIENT,NEW");
    p.Ssn = QStringLiteral("987654321");
    s.NotEnrolled = AddPatient(store, p, RecordSeedNow());

    TAcRecord r;
    r.PatientId = s.Enrolled;
    r.ClinicId = clinic;
    r.InrGoal = QStringLiteral("2.0-3.0");
    r.IndicationText = QStringLiteral("Atrial fibrillation");
    r.IndicationCode = QStringLiteral("I48.91");
    r.NextDraw = QDateTime(today.addDays(7), QTime(8, 30));
    r.StartDate = QDate(2020, 1, 6);
    r.StopIndefinite = true;
    r.ExpectedDuration = QStringLiteral("365");
    r.SignedAgreement = QStringLiteral("Y");
    r.OrientationDate = QDate(2020, 1, 6);
    r.Complexity = 1;
    r.MessagePermission = 2;
    r.TakesAmMeds = 1;
    r.SaveMode = QStringLiteral("TEMPSAVE");
    r.FeeBasis = 2;
    r.FeeBasisExpires = QDate(2024, 6, 30);
    r.FiledBy = s.Anna;
    r.StandingLabExpires = QDate(2024, 12, 31);
    // The day before the seed's now, 13 March 2024.
    r.ReminderDate = today.addDays(-1);
    r.NoDrawDays = QStringLiteral("531");
    r.BridgingEligible = true;
    r.EnrolledAt = RecordSeedNow().addYears(-4);
    SaveAcRecord(store, r, RecordSeedNow());
    // The empty line in the middle is deliberate: the text after it must still reach the client.
    SetMemoLines(
        store, s.Enrolled, QStringLiteral("INSTRUCTIONS"),
        {QStringLiteral("Call the cell phone."), QString(), QStringLiteral("Daughter fills the box.")});
    SetMemoLines(store, s.Enrolled, QStringLiteral("RISKS"), {QStringLiteral("History of GI bleed")});
    SetMemoLines(store, s.Enrolled, QStringLiteral("PERSONS"),
                 {QStringLiteral("Husband"), QStringLiteral("Son")});
    SetMemoLines(store, s.Enrolled, QStringLiteral("REMINDER"), {QStringLiteral("Colonoscopy planned.")});
    SetMemoLines(store, s.Enrolled, QStringLiteral("BRIDGING"),
                 {QStringLiteral("Enoxaparin when bridging.")});

    // Only patient, clinic and enrolment date are set, so the reply shows what the server sends
    // for untouched fields.
    TAcRecord plain;
    plain.PatientId = s.Plain;
    plain.ClinicId = clinic;
    plain.EnrolledAt = RecordSeedNow();
    SaveAcRecord(store, plain, RecordSeedNow());

    // Flowsheet: an INR seven years back (outside the six-year window), two clinic
    // draws, an outside draw, and a visit without a draw.
    TFlowsheetEntry e1 = Entry(s.Enrolled, QDate(2017, 2, 1), QStringLiteral("2.2"), s.Anna);
    e1.Comments = {QStringLiteral("Old entry.")};
    AddFlowsheetEntry(store, e1, RecordSeedNow());
    TFlowsheetEntry e2 = Entry(s.Enrolled, QDate(2024, 2, 1), QStringLiteral("3.4"), s.Anna);
    e2.Comments = {QStringLiteral("INR above goal."), QStringLiteral("Next draw: 02/15/2024 -ac")};
    // The number is kept to attach a complication to this entry further down.
    const qint64 id2 = AddFlowsheetEntry(store, e2, RecordSeedNow());
    TFlowsheetEntry e3 = Entry(s.Enrolled, QDate(2024, 2, 15), QStringLiteral(">8.0"), s.Ben);
    e3.LabLocation = QStringLiteral("County Lab");
    e3.LabPhone = QStringLiteral("555-0300");
    e3.LabFax = QStringLiteral("555-0301");
    const qint64 id3 = AddFlowsheetEntry(store, e3, RecordSeedNow());
    TFlowsheetEntry e4 = Entry(s.Enrolled, QDate(2024, 3, 1), QString(), s.Ben);
    e4.Comments = {QStringLiteral("Phone visit,\nno draw.")};
    e4.DrawTiming = 3;
    AddFlowsheetEntry(store, e4, RecordSeedNow());
    AddComplication(store, s.Enrolled, id2, QDate(2024, 1, 30), 10,
                    QStringLiteral("Minor bleed^Epistaxis, stopped with pressure."), s.Anna, RecordSeedNow());
    // Entry 0 means filed without an entry; only the date places it, after the entry of 15
    // February.
    AddComplication(store, s.Enrolled, 0, QDate(2024, 2, 20), 100, QStringLiteral("Thrombotic event"), s.Ben,
                    RecordSeedNow());
    const qint64 removed = AddComplication(store, s.Enrolled, id3, QDate(2024, 2, 14), 1,
                                           QStringLiteral("Struck out"), s.Ben, RecordSeedNow());
    // The row stays in the table and is only marked, so the flowsheet routine has to leave it out.
    store.Prepare("UPDATE complications SET removed = 1 WHERE id = ?").Bind(1, removed).Run();

    Lab(store, s.Enrolled, "INR", QDateTime(QDate(2017, 2, 1), QTime(8, 0)), QStringLiteral("2.2"));
    // Drawn at 08:10, while the flowsheet entry says 08:30: the two belong together by day, not by
    // time.
    Lab(store, s.Enrolled, "INR", QDateTime(QDate(2024, 2, 1), QTime(8, 10)), QStringLiteral("3.4"));
    Lab(store, s.Enrolled, "INR", QDateTime(QDate(2024, 3, 8), QTime(9, 0)), QStringLiteral("2.6"));
    // Same value and day as the third flowsheet entry, to show that an INR known from both sources
    // is listed once.
    Lab(store, s.Enrolled, "INR", QDateTime(QDate(2024, 2, 15), QTime(9, 0)), QStringLiteral(">8.0"), true);
    // No flowsheet entry exists for this day, so the result can only come from the laboratory
    // file.
    Lab(store, s.Enrolled, "INR", QDateTime(QDate(2023, 11, 2), QTime(9, 0)), QStringLiteral("1.9"), true);
    Lab(store, s.Enrolled, "HCT", QDateTime(QDate(2023, 12, 1), QTime(8, 0)), QStringLiteral("41"));
    // Newer than the hematocrit of 1 December, so this one is reported.
    Lab(store, s.Enrolled, "HGB", QDateTime(QDate(2024, 1, 10), QTime(8, 0)), QStringLiteral("13.1"));
    Lab(store, s.Plain, "HCT", QDateTime(QDate(2024, 1, 10), QTime(8, 0)), QStringLiteral("44"));
    return s;
}

void SetClinicParametersSet(const QString& path, bool set) {
    TStore store(path);
    // Without a WHERE clause the update reaches every clinic. The restored text repeats the
    // heading given in SeedRecordDatabase, and the two must stay equal for the restore to be
    // exact.
    store.Prepare("UPDATE clinics SET letter_heading = ?")
        .Bind(1, set ? QStringLiteral("Anticoagulation Clinic") : QStringLiteral(""))
        .Run();
}
