/*
 * Files and reads the clinical tables: patients, clinics, anticoagulation records, lab results,
 * flowsheets, notes, encounters and the word index of the code lexicon. Row structs go in through
 * numbered placeholders and come back through reader functions, so column lists, bind order and
 * read order must change together. Missing ids are stored as NULL and read back as 0. Inserts that
 * also write child rows run inside one InFiling call and take the new id before the child rows are
 * written. Unacceptable input is refused with EStoreRefusal, database errors surface as
 * EStoreError.
 */
#include "uStoreClinical.h"

#include "uRecordDates.h"

#include <QRegularExpression>

// The order matters: AddEncounter pairs entry c with answer c of the encounter, so moving a code
// here would file answers under the wrong condition.
const std::array<const char*, 8> kScConditions = {{"SC", "AO", "IR", "EC", "MST", "HNC", "CV", "SHAD"}};

namespace {
// The stored text read as the fixed form it is, as wall-clock values (see uRecordDates.h).
QDate DateOf(const QString& s) {
    // Accepts a text of exactly ten characters, such as "2024-03-05". A longer one such as
    // "2024-03-05T10:00" is passed on as a null string, so a date with a time is not cut down to
    // its day.
    return s.isEmpty() ? QDate() : recdate::FromIso(s.size() == 10 ? s : QString());
}
QDateTime DateTimeOf(const QString& s) {
    return recdate::FromIsoDateTime(s);
}
// A null QString binds NULL, so text that may be unset goes through here and is stored as an empty
// text instead.
QString Txt(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}
// Ids of 0 or below mean "none" and become NULL. A NULL column reads back as 0 through TStmt::Int,
// so the value survives the round trip, and a column that references another table is not asked
// for a row 0.
void BindId(TStmt& s, int i, qint64 id) {
    if (id > 0)
        s.Bind(i, id);
    else
        s.BindNull(i);
}

// Checks that a row exists before a filing relies on it. The sql must have one placeholder for the
// id and be a literal or otherwise permanent string, because TStore caches statements by its
// address. The parameter what is just the word used in the refusal.
void Require(TStore& store, const char* sql, qint64 id, const QString& what) {
    TStmt s = store.Prepare(sql);
    TStmtScope scope{s};
    s.Bind(1, id);
    if (!s.Step())
        throw EStoreRefusal(QStringLiteral("no %1 with the number %2").arg(what).arg(id));
}

// ReadPatient reads these by fixed position, id at 0 up to work_phone at 21. Insert or move a
// column here and the numbers after it must move as well.
const char* const kPatientColumns =
    "id, name, sex, ssn, dob, street1, street2, street3, city, state, zip, temp_street1, temp_street2, "
    "temp_street3, temp_city, temp_state, temp_zip, temp_start, temp_end, bad_address, home_phone, "
    "work_phone";

// The statement must be on a row of kPatientColumns, that is, after a Step that returned true. The
// texts are copied out, so the result stays valid after the statement is reset.
TPatientRow ReadPatient(const TStmt& s) {
    TPatientRow p;
    p.Id = s.Int(0);
    p.Name = s.Text(1);
    p.Sex = s.Text(2);
    p.Ssn = s.Text(3);
    p.Dob = DateOf(s.Text(4));
    p.Street1 = s.Text(5);
    p.Street2 = s.Text(6);
    p.Street3 = s.Text(7);
    p.City = s.Text(8);
    p.State = s.Text(9);
    p.Zip = s.Text(10);
    p.TempStreet1 = s.Text(11);
    p.TempStreet2 = s.Text(12);
    p.TempStreet3 = s.Text(13);
    p.TempCity = s.Text(14);
    p.TempState = s.Text(15);
    p.TempZip = s.Text(16);
    p.TempStart = DateOf(s.Text(17));
    p.TempEnd = DateOf(s.Text(18));
    p.BadAddress = s.Int(19) != 0;
    p.HomePhone = s.Text(20);
    p.WorkPhone = s.Text(21);
    return p;
}

// ReadClinic walks these 40 columns in order: four leading ones, eight titles and visit codes at 4
// to 11, two flags, the 23 letter fields at 14 to 36, and the last three.
const char* const kClinicColumns =
    "id, clinic_key, name, division_id, intake_note_title, interim_note_title, discharge_note_title, "
    "visit_code_phone_simple, visit_code_subsequent_office, visit_code_phone_complex, "
    "visit_code_orientation_class, visit_code_initial_office, consults_enabled, encounter_filing_enabled, "
    "visit_code_letter_sent, clinic_address1, clinic_address2, clinic_address3, letter_signer, "
    "letter_signer_title, letter_clinic_name, clinic_phone, clinic_fax, letter_heading, "
    "default_pill_strength, draw_time_mode, toll_free_phone, encounter_location_visit, "
    "encounter_location_phone, encounter_location_none, inr_order_item, cbc_order_item, "
    "encounter_credit_code, consult_service, report_folder, auto_primary_code, auto_primary_text, "
    "icd10_active, auto_secondary_code, auto_secondary_text";

// The text fields in their column order, shared by reading and adding a clinic:
// the note titles and visit codes, then the letter, location and order fields.
QString TClinicRow::*const kClinicTitleFields[] = {
    &TClinicRow::IntakeNoteTitle,           &TClinicRow::InterimNoteTitle,
    &TClinicRow::DischargeNoteTitle,        &TClinicRow::VisitCodePhoneSimple,
    &TClinicRow::VisitCodeSubsequentOffice, &TClinicRow::VisitCodePhoneComplex,
    &TClinicRow::VisitCodeOrientationClass, &TClinicRow::VisitCodeInitialOffice};
// A text field added to the clinic needs its pointer here at the same place as its name in
// kClinicColumns and in the INSERT of AddClinic. A mismatch still compiles but shifts the fields
// after it into the wrong columns.
QString TClinicRow::*const kClinicLetterFields[] = {
    &TClinicRow::VisitCodeLetterSent,
    &TClinicRow::ClinicAddress1,
    &TClinicRow::ClinicAddress2,
    &TClinicRow::ClinicAddress3,
    &TClinicRow::LetterSigner,
    &TClinicRow::LetterSignerTitle,
    &TClinicRow::LetterClinicName,
    &TClinicRow::ClinicPhone,
    &TClinicRow::ClinicFax,
    &TClinicRow::LetterHeading,
    &TClinicRow::DefaultPillStrength,
    &TClinicRow::DrawTimeMode,
    &TClinicRow::TollFreePhone,
    &TClinicRow::EncounterLocationVisit,
    &TClinicRow::EncounterLocationPhone,
    &TClinicRow::EncounterLocationNone,
    &TClinicRow::InrOrderItem,
    &TClinicRow::CbcOrderItem,
    &TClinicRow::EncounterCreditCode,
    &TClinicRow::ConsultService,
    &TClinicRow::ReportFolder,
    &TClinicRow::AutoPrimaryCode,
    &TClinicRow::AutoPrimaryText,
};

// The counter i moves one column per read, so the order of these statements is the column order.
// The loops assign through member pointers, which keeps them in step with the binding loops of
// AddClinic.
TClinicRow ReadClinic(const TStmt& s) {
    TClinicRow c;
    int i = 0;
    c.Id = s.Int(i++);
    c.ClinicKey = s.Text(i++);
    c.Name = s.Text(i++);
    c.DivisionId = s.Int(i++);
    for (QString TClinicRow::*f : kClinicTitleFields)
        c.*f = s.Text(i++);
    c.ConsultsEnabled = s.Int(i++) != 0;
    c.EncounterFilingEnabled = s.Int(i++) != 0;
    for (QString TClinicRow::*f : kClinicLetterFields)
        c.*f = s.Text(i++);
    c.Icd10Active = s.Int(i++) != 0;
    c.AutoSecondaryCode = s.Text(i++);
    c.AutoSecondaryText = s.Text(i++);
    return c;
}

// Positions 0 to 29 are used as plain numbers in ReadAc. The updated_at column that SaveAcRecord
// writes is left out, so it is not available to readers of the record.
const char* const kAcColumns =
    "patient_id, clinic_id, inr_goal, indication_text, indication_code, next_draw, start_date, stop_date, "
    "stop_indefinite, expected_duration, signed_agreement, orientation_date, complexity, message_permission, "
    "takes_am_meds, save_mode, fee_basis, fee_basis_expires, filed_by, standing_lab_expires, reminder_date, "
    "lock_user_id, lock_at, next_day_callback, no_draw_days, bridging_eligible, discharged, enrolled_at, "
    "discharged_at, start_note";

TAcRecord ReadAc(const TStmt& s) {
    TAcRecord r;
    r.PatientId = s.Int(0);
    r.ClinicId = s.Int(1);
    r.InrGoal = s.Text(2);
    r.IndicationText = s.Text(3);
    r.IndicationCode = s.Text(4);
    r.NextDraw = DateTimeOf(s.Text(5));
    r.StartDate = DateOf(s.Text(6));
    r.StopDate = DateOf(s.Text(7));
    r.StopIndefinite = s.Int(8) != 0;
    r.ExpectedDuration = s.Text(9);
    r.SignedAgreement = s.Text(10);
    r.OrientationDate = DateOf(s.Text(11));
    r.Complexity = int(s.Int(12));
    r.MessagePermission = int(s.Int(13));
    r.TakesAmMeds = int(s.Int(14));
    r.SaveMode = s.Text(15);
    r.FeeBasis = int(s.Int(16));
    r.FeeBasisExpires = DateOf(s.Text(17));
    r.FiledBy = s.Int(18);
    r.StandingLabExpires = DateOf(s.Text(19));
    r.ReminderDate = DateOf(s.Text(20));
    // A lock column of NULL reads as 0, which is how a caller sees that nobody holds the record.
    r.LockUserId = s.Int(21);
    r.LockAt = DateTimeOf(s.Text(22));
    r.NextDayCallback = s.Int(23) != 0;
    r.NoDrawDays = s.Text(24);
    r.BridgingEligible = s.Int(25) != 0;
    r.Discharged = s.Int(26) != 0;
    r.EnrolledAt = DateTimeOf(s.Text(27));
    r.DischargedAt = DateTimeOf(s.Text(28));
    r.StartNote = s.Text(29);
    return r;
}

// The match is exact and in capitals: "RISKS" is a kind, "risks" is not. The list is built once,
// on the first call. A new kind has to be added here before SetMemoLines accepts it.
bool IsMemoKind(const QString& k) {
    static const QStringList kinds = {QStringLiteral("INSTRUCTIONS"), QStringLiteral("RISKS"),
                                      QStringLiteral("PERSONS"), QStringLiteral("REMINDER"),
                                      QStringLiteral("BRIDGING")};
    return kinds.contains(k);
}
} // namespace

// Checks name, sex, number and duplicates before anything is written, so a refused patient leaves
// no row. Id is ignored in the input; the new id is the return value.
qint64 AddPatient(TStore& store, const TPatientRow& p, const QDateTime& now) {
    if (!IsValidPersonName(p.Name))
        throw EStoreRefusal(QStringLiteral("the patient name must be LAST,FIRST in capital letters"));
    if (p.Sex != QLatin1String("M") && p.Sex != QLatin1String("F"))
        throw EStoreRefusal(QStringLiteral("sex must be M or F"));
    // Digits alone count: "123456789" passes, while "123-45-6789" is refused, so callers must
    // strip separators first. A null or empty number is refused too.
    static const QRegularExpression nine(QStringLiteral("^[0-9]{9}$"));
    if (!nine.match(p.Ssn).hasMatch())
        throw EStoreRefusal(QStringLiteral("the identification number must have nine digits"));
    // The lookup compares the stored text as it is, which works because the format check above
    // admits one spelling of a number.
    if (FindPatientBySsn(store, p.Ssn))
        throw EStoreRefusal(QStringLiteral("a patient with that identification number exists already"));
    TStmt s = store.Prepare(
        "INSERT INTO patients(name, sex, ssn, dob, street1, street2, street3, city, state, zip, "
        "temp_street1, "
        "temp_street2, temp_street3, temp_city, temp_state, temp_zip, temp_start, temp_end, bad_address, "
        "home_phone, work_phone, created) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    int i = 1;
    s.Bind(i++, p.Name);
    s.Bind(i++, p.Sex);
    s.Bind(i++, p.Ssn);
    s.Bind(i++, IsoDate(p.Dob));
    // These twelve texts fill placeholders 5 to 16, after name, sex, number and birth date. Their
    // order has to follow the INSERT's column list; the two temporary dates then take 17 and 18.
    for (const QString* f : {&p.Street1, &p.Street2, &p.Street3, &p.City, &p.State, &p.Zip, &p.TempStreet1,
                             &p.TempStreet2, &p.TempStreet3, &p.TempCity, &p.TempState, &p.TempZip})
        s.Bind(i++, Txt(*f));
    s.Bind(i++, IsoDate(p.TempStart));
    s.Bind(i++, IsoDate(p.TempEnd));
    s.Bind(i++, p.BadAddress ? 1 : 0);
    s.Bind(i++, Txt(p.HomePhone));
    s.Bind(i++, Txt(p.WorkPhone));
    s.Bind(i++, IsoDateTime(now));
    s.Run();
    // Refers to the latest insert on this connection, so no other insert may come between Run and
    // this call.
    return store.LastInsertId();
}

std::optional<TPatientRow> FindPatient(TStore& store, qint64 id) {
    // Static because the statement cache keys on the address of the text. A local string would be
    // freed on return, and its address could later hold a different query that would then get this
    // statement.
    static const std::string sql = std::string("SELECT ") + kPatientColumns + " FROM patients WHERE id = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope scope{s};
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    // The result is built before the local TStmt is destroyed, so the columns are still readable
    // here.
    return ReadPatient(s);
}

std::optional<TPatientRow> FindPatientBySsn(TStore& store, const QString& ssn) {
    // A string of its own, and with it a cached statement separate from the one FindPatient uses.
    static const std::string sql = std::string("SELECT ") + kPatientColumns + " FROM patients WHERE ssn = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope scope{s};
    s.Bind(1, ssn);
    if (!s.Step())
        return std::nullopt;
    return ReadPatient(s);
}

// Patients sharing a name are ordered by id, which keeps the list stable between calls. An empty
// table gives an empty list.
QList<TPatientRow> ListPatients(TStore& store) {
    static const std::string sql =
        std::string("SELECT ") + kPatientColumns + " FROM patients ORDER BY name, id";
    TStmt s = store.Prepare(sql.c_str());
    QList<TPatientRow> out;
    while (s.Step())
        out << ReadPatient(s);
    return out;
}

// Tests just for a row in ac_records. The discharged column is not looked at, so a discharged
// patient still counts as enrolled.
bool IsEnrolled(TStore& store, qint64 patientId) {
    TStmt s = store.Prepare("SELECT 1 FROM ac_records WHERE patient_id = ?");
    TStmtScope scope{s};
    s.Bind(1, patientId);
    return s.Step();
}

// One row is kept per patient and condition: the first call inserts it, later calls overwrite both
// flags. ON CONFLICT relies on a unique key over these two columns. The condition is stored as
// passed and not compared with kScConditions.
void SetScCondition(TStore& store, qint64 patientId, const QString& condition, bool allow, bool dflt) {
    store
        .Prepare(
            "INSERT INTO patient_sc_conditions(patient_id, condition, allow, dflt) VALUES (?, ?, ?, ?) "
            "ON CONFLICT(patient_id, condition) DO UPDATE SET allow = excluded.allow, dflt = excluded.dflt")
        .Bind(1, patientId)
        .Bind(2, condition)
        .Bind(3, allow ? 1 : 0)
        .Bind(4, dflt ? 1 : 0)
        .Run();
}

// Replaces the whole list rather than adding to it, so an empty list removes what was there. Both
// steps share one InFiling call because the delete without the inserts would lose lines.
void SetDisabilities(TStore& store, qint64 patientId, const QStringList& lines) {
    InFiling(store, [&] {
        store.Prepare("DELETE FROM patient_disabilities WHERE patient_id = ?").Bind(1, patientId).Run();
        // The sequence starts at 1: two lines are stored as 1 and 2. Prepare returns the same
        // cached statement on each pass, reset and with cleared bindings.
        for (int i = 0; i < lines.size(); ++i)
            store.Prepare("INSERT INTO patient_disabilities(patient_id, seq, text) VALUES (?, ?, ?)")
                .Bind(1, patientId)
                .Bind(2, i + 1)
                .Bind(3, Txt(lines[i]))
                .Run();
    });
}

// The name is tested trimmed but stored as given. The semicolon is kept out because the clinic key
// uses it as the separator between id and name. ClinicKey and Id of the input are ignored, since
// both are made here.
qint64 AddClinic(TStore& store, const TClinicRow& c) {
    if (c.Name.trimmed().isEmpty() || c.Name.contains(QLatin1Char('^')) || c.Name.contains(QLatin1Char(';')))
        throw EStoreRefusal(QStringLiteral("a clinic needs a name without \"^\" or \";\""));
    return InFiling(store, [&] {
        TStmt s = store.Prepare(
            "INSERT INTO clinics(clinic_key, name, division_id, intake_note_title, interim_note_title, "
            "discharge_note_title, visit_code_phone_simple, visit_code_subsequent_office, "
            "visit_code_phone_complex, visit_code_orientation_class, visit_code_initial_office, "
            "consults_enabled, encounter_filing_enabled, visit_code_letter_sent, clinic_address1, "
            "clinic_address2, clinic_address3, letter_signer, letter_signer_title, letter_clinic_name, "
            "clinic_phone, clinic_fax, letter_heading, default_pill_strength, draw_time_mode, "
            "toll_free_phone, "
            "encounter_location_visit, encounter_location_phone, encounter_location_none, inr_order_item, "
            "cbc_order_item, encounter_credit_code, consult_service, report_folder, auto_primary_code, "
            "auto_primary_text, icd10_active, auto_secondary_code, auto_secondary_text) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // The INSERT has no id column, and placeholders count from 1 while result columns count
        // from 0. A field therefore has the same number here as in ReadClinic: the key is 1 and
        // the titles are 4 to 11 in both.
        int i = 1;
        // A unique placeholder until the id is known: the key is "<id>;<name>".
        s.Bind(i++, QStringLiteral("new;") + c.Name);
        s.Bind(i++, c.Name);
        // A clinic without a division is stored with NULL and comes back with DivisionId 0.
        BindId(s, i++, c.DivisionId);
        for (QString TClinicRow::*f : kClinicTitleFields)
            s.Bind(i++, Txt(c.*f));
        s.Bind(i++, c.ConsultsEnabled ? 1 : 0);
        s.Bind(i++, c.EncounterFilingEnabled ? 1 : 0);
        for (QString TClinicRow::*f : kClinicLetterFields)
            s.Bind(i++, Txt(c.*f));
        s.Bind(i++, c.Icd10Active ? 1 : 0);
        s.Bind(i++, Txt(c.AutoSecondaryCode));
        s.Bind(i++, Txt(c.AutoSecondaryText));
        s.Run();
        // The id exists only after the INSERT, hence the second statement for the key. For id 7
        // and the name "Main" the row is first stored with "new;Main" and then changed to
        // "7;Main".
        const qint64 id = store.LastInsertId();
        store.Prepare("UPDATE clinics SET clinic_key = ? WHERE id = ?")
            .Bind(1, QString::number(id) + QLatin1Char(';') + c.Name)
            .Bind(2, id)
            .Run();
        return id;
    });
}

// An empty result means that no clinic has this id; it is not an error.
std::optional<TClinicRow> FindClinic(TStore& store, qint64 id) {
    static const std::string sql = std::string("SELECT ") + kClinicColumns + " FROM clinics WHERE id = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope scope{s};
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return ReadClinic(s);
}

// Uses just the part before the first semicolon: "7;Main" looks up clinic 7 whatever the name
// says, and a bare "7" works as well. An empty key or a text such as "new;Main" has no number in
// front and gives an empty result without a query.
std::optional<TClinicRow> FindClinicByKey(TStore& store, const QString& clinicKey) {
    bool ok = false;
    const qint64 id = clinicKey.section(QLatin1Char(';'), 0, 0).trimmed().toLongLong(&ok);
    return ok ? FindClinic(store, id) : std::nullopt;
}

// Ordered by id, which is independent of later changes to a name.
QList<TClinicRow> ListClinics(TStore& store) {
    static const std::string sql = std::string("SELECT ") + kClinicColumns + " FROM clinics ORDER BY id";
    TStmt s = store.Prepare(sql.c_str());
    QList<TClinicRow> out;
    while (s.Step())
        out << ReadClinic(s);
    return out;
}

// The strings are bound without Txt, so a null one goes in as NULL, unlike an empty one.
void AddIndication(TStore& store, const QString& text, const QString& code, const QString& codeSystem,
                   int sortOrder) {
    store.Prepare("INSERT INTO indications(text, code, code_system, sort_order) VALUES (?, ?, ?, ?)")
        .Bind(1, text)
        .Bind(2, code)
        .Bind(3, codeSystem)
        .Bind(4, sortOrder)
        .Run();
}

// Reads a result as a number where it is one, allowing spaces and a leading comparison sign.
// "<2.0" gives 2.0 and ">=8" gives 8, so the sign is lost and must be taken from the text if it
// matters. "2.5 H", "-1", "1,5" and an empty text give no value.
std::optional<double> LabNumber(const QString& valueText) {
    static const QRegularExpression num(
        QStringLiteral("^\\s*[<>]?=?\\s*([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\s*$"));
    const auto m = num.match(valueText);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

// Stores the result twice: the text as received and, in value_num, the number LabNumber finds in
// it. Test and Source are bound without Txt, so callers should set them.
qint64 AddLabResult(TStore& store, const TLabResult& r, const QDateTime& now) {
    TStmt s = store.Prepare(
        "INSERT INTO lab_results(patient_id, test, test_name, collected, value_text, value_num, source, "
        "location, phone, fax, entered_by, entered_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, r.PatientId).Bind(2, r.Test).Bind(3, Txt(r.TestName)).Bind(4, IsoDateTime(r.Collected));
    s.Bind(5, Txt(r.ValueText));
    // A result such as "pending" has no number and is stored as NULL, not as 0, which could be
    // taken for a measured value.
    if (auto n = LabNumber(r.ValueText))
        s.Bind(6, *n);
    else
        s.BindNull(6);
    s.Bind(7, r.Source).Bind(8, Txt(r.Location)).Bind(9, Txt(r.Phone)).Bind(10, Txt(r.Fax));
    BindId(s, 11, r.EnteredBy);
    s.Bind(12, IsoDateTime(now));
    s.Run();
    return store.LastInsertId();
}

// The newest result comes first; among equal collection times the one filed last leads. The number
// in value_num is not returned, so a caller who needs it applies LabNumber to ValueText.
QList<TLabResult> LabResults(TStore& store, qint64 patientId, const QString& test) {
    TStmt s =
        store.Prepare("SELECT id, patient_id, test, test_name, collected, value_text, source, location, "
                      "phone, fax, entered_by FROM lab_results WHERE patient_id = ? AND test = ? "
                      "ORDER BY collected DESC, id DESC");
    s.Bind(1, patientId).Bind(2, test);
    QList<TLabResult> out;
    while (s.Step()) {
        TLabResult r;
        r.Id = s.Int(0);
        r.PatientId = s.Int(1);
        r.Test = s.Text(2);
        r.TestName = s.Text(3);
        r.Collected = DateTimeOf(s.Text(4));
        r.ValueText = s.Text(5);
        r.Source = s.Text(6);
        r.Location = s.Text(7);
        r.Phone = s.Text(8);
        r.Fax = s.Text(9);
        r.EnteredBy = s.Int(10);
        // Moved because r is not used again in this pass, which spares copying its strings.
        out.append(std::move(r));
    }
    return out;
}

// Inserts the patient's record or, if there is one, overwrites it; patient_id is the conflict key,
// so a patient has a single record. The update covers the lock columns too: saving a record read
// before the lock was taken writes the old lock state back. Only enrolled_at is left out of the
// update, so the first enrolment time survives later saves.
void SaveAcRecord(TStore& store, const TAcRecord& r, const QDateTime& now) {
    // Both checks come before the write, so an unknown patient or clinic is refused by its number
    // and nothing is changed.
    Require(store, "SELECT 1 FROM patients WHERE id = ?", r.PatientId, QStringLiteral("patient"));
    Require(store, "SELECT 1 FROM clinics WHERE id = ?", r.ClinicId, QStringLiteral("clinic"));
    TStmt s = store.Prepare(
        "INSERT INTO ac_records(patient_id, clinic_id, inr_goal, indication_text, indication_code, "
        "next_draw, "
        "start_date, stop_date, stop_indefinite, expected_duration, signed_agreement, orientation_date, "
        "complexity, message_permission, takes_am_meds, save_mode, fee_basis, fee_basis_expires, filed_by, "
        "standing_lab_expires, reminder_date, lock_user_id, lock_at, next_day_callback, no_draw_days, "
        "bridging_eligible, discharged, enrolled_at, discharged_at, updated_at, start_note) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT(patient_id) DO UPDATE SET clinic_id = excluded.clinic_id, inr_goal = excluded.inr_goal, "
        "indication_text = excluded.indication_text, indication_code = excluded.indication_code, "
        "next_draw = excluded.next_draw, start_date = excluded.start_date, stop_date = excluded.stop_date, "
        "stop_indefinite = excluded.stop_indefinite, expected_duration = excluded.expected_duration, "
        "signed_agreement = excluded.signed_agreement, orientation_date = excluded.orientation_date, "
        "complexity = excluded.complexity, message_permission = excluded.message_permission, "
        "takes_am_meds = excluded.takes_am_meds, save_mode = excluded.save_mode, "
        "fee_basis = excluded.fee_basis, fee_basis_expires = excluded.fee_basis_expires, "
        "filed_by = excluded.filed_by, standing_lab_expires = excluded.standing_lab_expires, "
        "reminder_date = excluded.reminder_date, lock_user_id = excluded.lock_user_id, "
        "lock_at = excluded.lock_at, next_day_callback = excluded.next_day_callback, "
        "no_draw_days = excluded.no_draw_days, bridging_eligible = excluded.bridging_eligible, "
        "discharged = excluded.discharged, discharged_at = excluded.discharged_at, "
        "updated_at = excluded.updated_at, start_note = excluded.start_note");
    // There are 31 placeholders for the 30 columns of kAcColumns plus updated_at, which sits at
    // 30, between discharged_at and start_note. A field added to the record needs the column list,
    // a placeholder, the update list and a bind here, besides kAcColumns and ReadAc.
    int i = 1;
    s.Bind(i++, r.PatientId);
    s.Bind(i++, r.ClinicId);
    s.Bind(i++, Txt(r.InrGoal));
    s.Bind(i++, Txt(r.IndicationText));
    s.Bind(i++, Txt(r.IndicationCode));
    s.Bind(i++, IsoDateTime(r.NextDraw));
    s.Bind(i++, IsoDate(r.StartDate));
    s.Bind(i++, IsoDate(r.StopDate));
    s.Bind(i++, r.StopIndefinite ? 1 : 0);
    s.Bind(i++, Txt(r.ExpectedDuration));
    // An unset answer is stored as "N", so it reads back as "N" and not as empty. SaveMode below
    // gets "SAVE" in the same way.
    s.Bind(i++, r.SignedAgreement.isEmpty() ? QStringLiteral("N") : r.SignedAgreement);
    s.Bind(i++, IsoDate(r.OrientationDate));
    s.Bind(i++, r.Complexity);
    s.Bind(i++, r.MessagePermission);
    s.Bind(i++, r.TakesAmMeds);
    s.Bind(i++, r.SaveMode.isEmpty() ? QStringLiteral("SAVE") : r.SaveMode);
    s.Bind(i++, r.FeeBasis);
    s.Bind(i++, IsoDate(r.FeeBasisExpires));
    BindId(s, i++, r.FiledBy);
    s.Bind(i++, IsoDate(r.StandingLabExpires));
    s.Bind(i++, IsoDate(r.ReminderDate));
    // LockUserId 0 is stored as NULL, the value TakeRecordLock looks for in a free record. A
    // stored 0 would look like a lock held by user 0.
    BindId(s, i++, r.LockUserId);
    s.Bind(i++, IsoDateTime(r.LockAt));
    s.Bind(i++, r.NextDayCallback ? 1 : 0);
    s.Bind(i++, Txt(r.NoDrawDays));
    s.Bind(i++, r.BridgingEligible ? 1 : 0);
    s.Bind(i++, r.Discharged ? 1 : 0);
    // The fallback to now takes effect for a new record; for an existing one the update ignores
    // this value.
    s.Bind(i++, IsoDateTime(r.EnrolledAt.isValid() ? r.EnrolledAt : now));
    s.Bind(i++, IsoDateTime(r.DischargedAt));
    s.Bind(i++, IsoDateTime(now));
    s.Bind(i++, Txt(r.StartNote));
    s.Run();
}

// Returns the record whether or not the patient is discharged; the caller checks Discharged. An
// empty result means the patient has no record.
std::optional<TAcRecord> FindAcRecord(TStore& store, qint64 patientId) {
    static const std::string sql =
        std::string("SELECT ") + kAcColumns + " FROM ac_records WHERE patient_id = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope scope{s};
    s.Bind(1, patientId);
    if (!s.Step())
        return std::nullopt;
    return ReadAc(s);
}

// Replaces the lines of one kind and leaves the patient's other kinds alone. The kind is checked
// first, so a misspelled one is refused before the delete. An empty list clears the memo.
void SetMemoLines(TStore& store, qint64 patientId, const QString& kind, const QStringList& lines) {
    if (!IsMemoKind(kind))
        throw EStoreRefusal(QStringLiteral("no memo kind \"%1\"").arg(kind));
    InFiling(store, [&] {
        store.Prepare("DELETE FROM ac_memo_lines WHERE patient_id = ? AND kind = ?")
            .Bind(1, patientId)
            .Bind(2, kind)
            .Run();
        for (int i = 0; i < lines.size(); ++i)
            store.Prepare("INSERT INTO ac_memo_lines(patient_id, kind, seq, text) VALUES (?, ?, ?, ?)")
                .Bind(1, patientId)
                .Bind(2, kind)
                .Bind(3, i + 1)
                .Bind(4, Txt(lines[i]))
                .Run();
    });
}

// Lines come back in the order they were given to SetMemoLines. An unknown kind is not refused
// here; it gives an empty list, just as a memo without lines does.
QStringList MemoLines(TStore& store, qint64 patientId, const QString& kind) {
    TStmt s = store.Prepare("SELECT text FROM ac_memo_lines WHERE patient_id = ? AND kind = ? ORDER BY seq");
    s.Bind(1, patientId).Bind(2, kind);
    QStringList out;
    while (s.Step())
        out << s.Text(0);
    return out;
}

// Succeeds when the record is free or already held by the same user, whose lock time is then
// renewed. If user 5 holds it, a call for 5 changes one row and returns true, while a call for 8
// changes none and returns false. A patient without a record also gives false. The age of a lock
// plays no part, so it stays until it is released or overwritten.
bool TakeRecordLock(TStore& store, qint64 patientId, qint64 userId, const QDateTime& now) {
    // One statement, so two sessions racing for the same record cannot both win.
    store
        .Prepare("UPDATE ac_records SET lock_user_id = ?, lock_at = ? "
                 "WHERE patient_id = ? AND (lock_user_id IS NULL OR lock_user_id = ?)")
        .Bind(1, userId)
        .Bind(2, IsoDateTime(now))
        .Bind(3, patientId)
        .Bind(4, userId)
        .Run();
    // Must directly follow the UPDATE: another write on this connection would replace the count.
    return store.Changes() > 0;
}

// Clears the lock whoever holds it, so the caller decides whether the user may release it. For a
// free record or an unknown patient the call has no visible effect.
void ReleaseRecordLock(TStore& store, qint64 patientId) {
    store.Prepare("UPDATE ac_records SET lock_user_id = NULL, lock_at = NULL WHERE patient_id = ?")
        .Bind(1, patientId)
        .Run();
}

// Files the entry with its comments and writes the new Id, and the number if one was chosen here,
// back into e. Passing the same e again would therefore reuse that number. Choosing the number and
// inserting the row belong in one InFiling call, since another session could otherwise take the
// same number in between.
qint64 AddFlowsheetEntry(TStore& store, TFlowsheetEntry& e, const QDateTime& now) {
    return InFiling(store, [&] {
        // A positive number is kept. Otherwise the next one is used: entries 1, 2 and 5 give 6,
        // and a patient without entries gets 1 because COALESCE turns the missing maximum into 0.
        // Deleted entries count as well, so their numbers are not given out again.
        if (e.EntryNumber <= 0) {
            TStmt n = store.Prepare(
                "SELECT COALESCE(MAX(entry_number), 0) + 1 FROM flowsheet_entries WHERE patient_id = ?");
            TStmtScope scope{n};
            n.Bind(1, e.PatientId);
            // An aggregate without GROUP BY yields one row even for an empty table, so the result
            // needs no test.
            n.Step();
            e.EntryNumber = int(n.Int(0));
        }
        TStmt s = store.Prepare(
            "INSERT INTO flowsheet_entries(patient_id, entry_number, entry_date, inr_value, lab_location, "
            "lab_phone, lab_fax, pill_strength, weekly_dose, mg_sun, mg_mon, mg_tue, mg_wed, mg_thu, mg_fri, "
            "mg_sat, patient_notice, encounter_datetime, entered_by, indication, inr_goal, draw_timing, "
            "save_mode, deleted, filed_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        int i = 1;
        s.Bind(i++, e.PatientId);
        s.Bind(i++, e.EntryNumber);
        s.Bind(i++, IsoDate(e.EntryDate));
        s.Bind(i++, Txt(e.InrValue));
        s.Bind(i++, Txt(e.LabLocation));
        s.Bind(i++, Txt(e.LabPhone));
        s.Bind(i++, Txt(e.LabFax));
        s.Bind(i++, Txt(e.PillStrength));
        s.Bind(i++, Txt(e.WeeklyDose));
        // The week runs from Sunday to Saturday in placeholders 10 to 16. The array has to hold
        // exactly seven values, or the fields after it would land in the wrong columns.
        for (const QString& mg : e.DailyMg)
            s.Bind(i++, Txt(mg));
        s.Bind(i++, Txt(e.PatientNotice));
        s.Bind(i++, Txt(e.EncounterDateTime));
        BindId(s, i++, e.EnteredBy);
        s.Bind(i++, Txt(e.Indication));
        s.Bind(i++, Txt(e.InrGoal));
        s.Bind(i++, e.DrawTiming);
        // An empty mode is filed as "SAVE", but e itself keeps its empty value.
        s.Bind(i++, e.SaveMode.isEmpty() ? QStringLiteral("SAVE") : e.SaveMode);
        s.Bind(i++, e.Deleted ? 1 : 0);
        s.Bind(i++, IsoDateTime(now));
        s.Run();
        // Taken before the comments are inserted, because each of those inserts changes
        // LastInsertId.
        e.Id = store.LastInsertId();
        for (int c = 0; c < e.Comments.size(); ++c)
            store.Prepare("INSERT INTO flowsheet_comments(entry_id, seq, text) VALUES (?, ?, ?)")
                .Bind(1, e.Id)
                .Bind(2, c + 1)
                .Bind(3, Txt(e.Comments[c]))
                .Run();
        return e.Id;
    });
}

// Returns the entries that are not marked deleted, by entry number, with their comments attached.
// The numbers can have gaps where entries were deleted, so they are not positions in the list.
QList<TFlowsheetEntry> FlowsheetEntries(TStore& store, qint64 patientId) {
    TStmt s = store.Prepare(
        "SELECT id, patient_id, entry_number, entry_date, inr_value, lab_location, lab_phone, lab_fax, "
        "pill_strength, weekly_dose, mg_sun, mg_mon, mg_tue, mg_wed, mg_thu, mg_fri, mg_sat, patient_notice, "
        "encounter_datetime, entered_by, indication, inr_goal, draw_timing, save_mode FROM flowsheet_entries "
        "WHERE patient_id = ? AND deleted = 0 ORDER BY entry_number");
    s.Bind(1, patientId);
    QList<TFlowsheetEntry> out;
    while (s.Step()) {
        TFlowsheetEntry e;
        // The reads below follow the SELECT list one by one; a column added there needs its read
        // at the same place.
        int i = 0;
        e.Id = s.Int(i++);
        e.PatientId = s.Int(i++);
        e.EntryNumber = int(s.Int(i++));
        e.EntryDate = DateOf(s.Text(i++));
        e.InrValue = s.Text(i++);
        e.LabLocation = s.Text(i++);
        e.LabPhone = s.Text(i++);
        e.LabFax = s.Text(i++);
        e.PillStrength = s.Text(i++);
        e.WeeklyDose = s.Text(i++);
        // Fills the seven daily doses in place, Sunday first, from columns 10 to 16.
        for (QString& mg : e.DailyMg)
            mg = s.Text(i++);
        e.PatientNotice = s.Text(i++);
        e.EncounterDateTime = s.Text(i++);
        e.EnteredBy = s.Int(i++);
        e.Indication = s.Text(i++);
        e.InrGoal = s.Text(i++);
        e.DrawTiming = int(s.Int(i++));
        e.SaveMode = s.Text(i++);
        out << e;
    }
    // Comments are fetched in a second pass, once the entry query has run to its end. This takes
    // one query per entry on the same cached statement; the reference lets the lines go straight
    // into the returned list.
    for (TFlowsheetEntry& e : out) {
        TStmt c = store.Prepare("SELECT text FROM flowsheet_comments WHERE entry_id = ? ORDER BY seq");
        c.Bind(1, e.Id);
        while (c.Step())
            e.Comments << c.Text(0);
    }
    return out;
}

// A score of 0 or less is refused before any write. The event may stand alone: an entryId of 0 is
// stored as NULL, and so is a userId of 0. Several parameters are plain integers, so swapped
// arguments would still compile.
qint64 AddComplication(TStore& store, qint64 patientId, qint64 entryId, const QDate& eventDate, int score,
                       const QString& text, qint64 userId, const QDateTime& now) {
    if (score <= 0)
        throw EStoreRefusal(QStringLiteral("a complication needs a score above 0"));
    TStmt s =
        store.Prepare("INSERT INTO complications(patient_id, entry_id, event_date, score, text, filed_by, "
                      "filed_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, patientId);
    BindId(s, 2, entryId);
    s.Bind(3, IsoDate(eventDate)).Bind(4, score).Bind(5, Txt(text));
    BindId(s, 6, userId);
    s.Bind(7, IsoDateTime(now));
    s.Run();
    return store.LastInsertId();
}

// The time of the appointment is at, the time of filing is now. Patient and clinic ids are bound
// as given and not checked with Require. The status is passed through unchanged, and a userId of 0
// becomes NULL.
qint64 AddAppointment(TStore& store, qint64 patientId, qint64 clinicId, const QDateTime& at,
                      const QString& status, qint64 userId, const QDateTime& now) {
    TStmt s = store.Prepare("INSERT INTO appointments(patient_id, clinic_id, appt_at, status, created_by, "
                            "created_at) VALUES (?, ?, ?, ?, ?, ?)");
    s.Bind(1, patientId).Bind(2, clinicId).Bind(3, IsoDateTime(at)).Bind(4, status);
    BindId(s, 5, userId);
    s.Bind(6, IsoDateTime(now));
    s.Run();
    return store.LastInsertId();
}

// Three ids of the same type stand in a row, patient, provider and the user entering the order, so
// check their order at each call. The provider is bound as given, while an enteredBy of 0 becomes
// NULL. The draw time is kept as text in its own column beside the date.
qint64 AddLabOrder(TStore& store, qint64 patientId, qint64 providerId, qint64 enteredBy, const QString& kind,
                   const QString& orderItem, const QString& location, const QDate& drawDate,
                   const QString& drawTime, const QDateTime& now) {
    TStmt s = store.Prepare("INSERT INTO lab_orders(patient_id, provider_id, entered_by, kind, order_item, "
                            "location, draw_date, draw_time, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, patientId).Bind(2, providerId);
    BindId(s, 3, enteredBy);
    s.Bind(4, kind).Bind(5, Txt(orderItem)).Bind(6, Txt(location)).Bind(7, IsoDate(drawDate));
    s.Bind(8, Txt(drawTime)).Bind(9, IsoDateTime(now));
    s.Run();
    return store.LastInsertId();
}

// Stores the note's header, then its lines. Signing data is taken from the row as it is, so a note
// can be filed already signed; Status is not compared with SignedBy or SignedAt. Title and Status
// have no default here.
qint64 AddNote(TStore& store, const TNoteRow& n, const QDateTime& now) {
    return InFiling(store, [&] {
        TStmt s = store.Prepare(
            "INSERT INTO notes(patient_id, title, author_id, encounter_location, encounter_datetime, "
            "encounter_class, status, cosigner_id, signed_by, signed_at, cosigned_at, consult_id, "
            "created_at, "
            "updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        s.Bind(1, n.PatientId).Bind(2, n.Title).Bind(3, n.AuthorId).Bind(4, Txt(n.EncounterLocation));
        s.Bind(5, Txt(n.EncounterDateTime)).Bind(6, Txt(n.EncounterClass)).Bind(7, n.Status);
        // An unsigned note has neither cosigner nor signer: ids of 0 become NULL, as does a
        // missing consult further down.
        BindId(s, 8, n.CosignerId);
        BindId(s, 9, n.SignedBy);
        s.Bind(10, IsoDateTime(n.SignedAt)).Bind(11, IsoDateTime(n.CosignedAt));
        BindId(s, 12, n.ConsultId);
        s.Bind(13, IsoDateTime(now)).Bind(14, IsoDateTime(now));
        s.Run();
        // Read before the line inserts, which would otherwise replace it with the id of a line.
        const qint64 id = store.LastInsertId();
        // Empty lines are stored as rows too, so the spacing of the text is kept. The sequence
        // counts from 1.
        for (int i = 0; i < n.Lines.size(); ++i)
            store.Prepare("INSERT INTO note_lines(note_id, seq, text) VALUES (?, ?, ?)")
                .Bind(1, id)
                .Bind(2, i + 1)
                .Bind(3, Txt(n.Lines[i]))
                .Run();
        return id;
    });
}

// Calling it again for a known name changes its cosignature flag and adds no second title. This
// relies on the name being unique in the table.
void AddNoteTitle(TStore& store, const QString& name, bool requiresCosignature) {
    store
        .Prepare("INSERT INTO note_titles(name, requires_cosignature) VALUES (?, ?) "
                 "ON CONFLICT(name) DO UPDATE SET requires_cosignature = excluded.requires_cosignature")
        .Bind(1, name)
        .Bind(2, requiresCosignature ? 1 : 0)
        .Run();
}

// The caller supplies the request time through at. A null reason is stored as an empty text and a
// requestedBy of 0 as NULL, while service is bound as given.
qint64 AddConsult(TStore& store, qint64 patientId, const QString& service, const QString& reason,
                  qint64 requestedBy, const QDateTime& at) {
    TStmt s = store.Prepare("INSERT INTO consults(patient_id, service, requested_at, requested_by, reason) "
                            "VALUES (?, ?, ?, ?, ?)");
    s.Bind(1, patientId).Bind(2, service).Bind(3, IsoDateTime(at));
    BindId(s, 4, requestedBy);
    s.Bind(5, Txt(reason));
    s.Run();
    return store.LastInsertId();
}

// Stores the encounter and one answer row per entry of kScConditions, in one InFiling call, so the
// answers can refer to the new encounter's id.
qint64 AddEncounter(TStore& store, const TEncounterRow& e, const QDateTime& now) {
    return InFiling(store, [&] {
        TStmt s = store.Prepare(
            "INSERT INTO encounters(patient_id, provider_id, cosigner_id, location, encounter_datetime, "
            "encounter_class, visit_code, credit_code, diagnosis_code, filed_indication, auto_primary_code, "
            "auto_primary_text, auto_secondary_code, auto_secondary_text, filed_by, filed_at) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        s.Bind(1, e.PatientId);
        BindId(s, 2, e.ProviderId);
        BindId(s, 3, e.CosignerId);
        int i = 4;
        // Eleven texts for placeholders 4 to 14, in the order of the column list. The counter then
        // stands at 15 for filed_by and 16 for the filing time.
        for (const QString* f : {&e.Location, &e.EncounterDateTime, &e.EncounterClass, &e.VisitCode,
                                 &e.CreditCode, &e.DiagnosisCode, &e.FiledIndication, &e.AutoPrimaryCode,
                                 &e.AutoPrimaryText, &e.AutoSecondaryCode, &e.AutoSecondaryText})
            s.Bind(i++, Txt(*f));
        BindId(s, i++, e.FiledBy);
        s.Bind(i++, IsoDateTime(now));
        s.Run();
        const qint64 id = store.LastInsertId();
        // Eight rows are written for each encounter, whatever the answers are, so a condition left
        // unanswered still has a row with its default value. ScAnswers must be as long as
        // kScConditions and in the same order.
        for (size_t c = 0; c < kScConditions.size(); ++c)
            store
                .Prepare("INSERT INTO encounter_sc_answers(encounter_id, condition, answer) VALUES (?, ?, ?)")
                .Bind(1, id)
                .Bind(2, QString::fromLatin1(kScConditions[c]))
                .Bind(3, e.ScAnswers[c])
                .Run();
        return id;
    });
}

// Splits a text into index words: capitals, digits and inner dots, at least two characters,
// without repeats and in order of appearance. "Atrial fib., type 2 (I48.91)" gives ATRIAL, FIB,
// TYPE and I48.91; the lone 2 is too short. An accented letter separates words like a space does.
QStringList LexWords(const QString& text) {
    QStringList out;
    static const QRegularExpression split(QStringLiteral("[^A-Z0-9.]+"));
    for (QString w : text.toUpper().split(split, Qt::SkipEmptyParts)) {
        // Dots belong to words so that codes stay whole, but a full stop at the end of a word must
        // go, or "fib." and "fib" would be different entries. A piece made of dots alone ends up
        // empty and fails the length test.
        while (w.endsWith(QLatin1Char('.')))
            w.chop(1);
        while (w.startsWith(QLatin1Char('.')))
            w.remove(0, 1);
        if (w.size() >= 2 && !out.contains(w))
            out << w;
    }
    return out;
}

// Files a concept together with the words it can be found by. The words come from the display text
// and the code, so a later change to either would need the lex_words rows renewed as well.
qint64 AddLexConcept(TStore& store, const TLexConcept& c) {
    return InFiling(store, [&] {
        TStmt s =
            store.Prepare("INSERT INTO lex_concepts(code_system, code, display, target_system, target_code, "
                          "parent_id, selectable) VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.Bind(1, c.CodeSystem).Bind(2, c.Code).Bind(3, c.Display).Bind(4, Txt(c.TargetSystem));
        s.Bind(5, Txt(c.TargetCode));
        // A concept without a parent is stored with NULL and read back by FindLexConcept with
        // parent 0.
        BindId(s, 6, c.ParentId);
        s.Bind(7, c.Selectable ? 1 : 0);
        s.Run();
        const qint64 id = store.LastInsertId();
        QStringList words = LexWords(c.Display);
        // The code is added whole, even where LexWords would split or drop it: "A-10" stays "A-10"
        // although the splitter would give just "10". The test avoids a repeat when the display
        // text already contains the code.
        if (!words.contains(c.Code.toUpper()))
            words << c.Code.toUpper();
        for (const QString& w : words)
            store.Prepare("INSERT OR IGNORE INTO lex_words(word, concept_id) VALUES (?, ?)")
                .Bind(1, w)
                .Bind(2, id)
                .Run();
        return id;
    });
}

// Needs both the system and the code, since the same code may occur in two systems. Returns an
// empty result if there is no match and reads one row at most.
std::optional<TLexConcept> FindLexConcept(TStore& store, const QString& codeSystem, const QString& code) {
    TStmt s = store.Prepare("SELECT id, code_system, code, display, target_system, target_code, parent_id, "
                            "selectable FROM lex_concepts WHERE code_system = ? AND code = ?");
    TStmtScope scope{s};
    s.Bind(1, codeSystem).Bind(2, code);
    if (!s.Step())
        return std::nullopt;
    // Fills the struct by position, so the SELECT list must follow the order in which TLexConcept
    // declares its fields. Two text fields exchanged on either side would still compile.
    return TLexConcept{s.Int(0),  s.Text(1), s.Text(2), s.Text(3),
                       s.Text(4), s.Text(5), s.Int(6),  s.Int(7) != 0};
}
