#pragma once
// Patients, clinics, results and the anticoagulation file: typed rows and
// plain functions over prepared statements. Functions that write several rows
// run them in one transaction (or in the caller's, see InFiling).
#include "uStoreUsers.h"

#include <array>

struct TPatientRow {
    qint64 Id = 0;
    QString Name; // LAST,FIRST
    QString Sex;  // "M" or "F"
    QString Ssn;  // nine digits
    QDate Dob;
    QString Street1, Street2, Street3, City, State, Zip;
    QString TempStreet1, TempStreet2, TempStreet3, TempCity, TempState, TempZip;
    QDate TempStart, TempEnd; // the temporary address applies on these days (both inclusive)
    bool BadAddress = false;
    QString HomePhone, WorkPhone;
};
qint64 AddPatient(TStore& store, const TPatientRow& p, const QDateTime& now);
std::optional<TPatientRow> FindPatient(TStore& store, qint64 id);
std::optional<TPatientRow> FindPatientBySsn(TStore& store, const QString& ssn);
QList<TPatientRow> ListPatients(TStore& store); // by name
bool IsEnrolled(TStore& store, qint64 patientId);

// Service connection: the eight conditions in their fixed order, the allow/default flags per patient.
extern const std::array<const char*, 8> kScConditions; // SC AO IR EC MST HNC CV SHAD
void SetScCondition(TStore& store, qint64 patientId, const QString& condition, bool allow, bool dflt);
void SetDisabilities(TStore& store, qint64 patientId, const QStringList& lines);

// A clinic with every parameter the client reads ("PLOVSET GET").
struct TClinicRow {
    qint64 Id = 0;
    QString ClinicKey; // "<id>;<name>", set by AddClinic
    QString Name;
    qint64 DivisionId = 0;
    QString IntakeNoteTitle, InterimNoteTitle, DischargeNoteTitle;
    QString VisitCodePhoneSimple, VisitCodeSubsequentOffice, VisitCodePhoneComplex, VisitCodeOrientationClass,
        VisitCodeInitialOffice, VisitCodeLetterSent;
    bool ConsultsEnabled = false, EncounterFilingEnabled = false;
    QString ClinicAddress1, ClinicAddress2, ClinicAddress3;
    QString LetterSigner, LetterSignerTitle, LetterClinicName, ClinicPhone, ClinicFax, LetterHeading;
    QString DefaultPillStrength = QStringLiteral("5");
    QString DrawTimeMode = QStringLiteral("0");
    QString TollFreePhone;
    QString EncounterLocationVisit, EncounterLocationPhone, EncounterLocationNone;
    QString InrOrderItem, CbcOrderItem, EncounterCreditCode, ConsultService, ReportFolder;
    QString AutoPrimaryCode, AutoPrimaryText;
    bool Icd10Active = true;
    QString AutoSecondaryCode, AutoSecondaryText;
};
qint64 AddClinic(TStore& store, const TClinicRow& c);
std::optional<TClinicRow> FindClinic(TStore& store, qint64 id);
std::optional<TClinicRow> FindClinicByKey(TStore& store, const QString& clinicKey); // whole key or its id
QList<TClinicRow> ListClinics(TStore& store);

void AddIndication(TStore& store, const QString& text, const QString& code, const QString& codeSystem,
                   int sortOrder);

// Laboratory results. ValueText is kept as reported (">8.0", "<1.0"); the number is derived.
struct TLabResult {
    qint64 Id = 0, PatientId = 0;
    QString Test;     // "INR", "HCT" or "HGB"
    QString TestName; // as the laboratory names it
    QDateTime Collected;
    QString ValueText;
    QString Source = QStringLiteral("LOCAL"); // or "OUTSIDE"
    QString Location, Phone, Fax;
    qint64 EnteredBy = 0;
};
qint64 AddLabResult(TStore& store, const TLabResult& r, const QDateTime& now);
QList<TLabResult> LabResults(TStore& store, qint64 patientId, const QString& test); // newest first
// The number in a reported value: "2.4" -> 2.4, ">8.0" -> 8.0; nullopt when there is none.
std::optional<double> LabNumber(const QString& valueText);

// The anticoagulation record of an enrolled patient (one per patient).
struct TAcRecord {
    qint64 PatientId = 0, ClinicId = 0;
    QString InrGoal, IndicationText, IndicationCode;
    QDateTime NextDraw;
    QDate StartDate, StopDate;
    // In place of a start date: "pending", "refused" or "unknown" (empty with a date).
    QString StartNote;
    bool StopIndefinite = false;
    QString ExpectedDuration;
    QString SignedAgreement = QStringLiteral("N");
    QDate OrientationDate;
    int Complexity = 0, MessagePermission = 1, TakesAmMeds = 0;
    QString SaveMode = QStringLiteral("SAVE");
    int FeeBasis = 0;
    QDate FeeBasisExpires;
    qint64 FiledBy = 0;
    QDate StandingLabExpires, ReminderDate;
    qint64 LockUserId = 0;
    QDateTime LockAt;
    bool NextDayCallback = false;
    QString NoDrawDays;
    bool BridgingEligible = false, Discharged = false;
    QDateTime EnrolledAt, DischargedAt;
};
// Inserts or replaces the record's fields (memo lines are kept).
void SaveAcRecord(TStore& store, const TAcRecord& r, const QDateTime& now);
std::optional<TAcRecord> FindAcRecord(TStore& store, qint64 patientId);
// Memo kinds: "INSTRUCTIONS", "RISKS", "PERSONS", "REMINDER", "BRIDGING".
void SetMemoLines(TStore& store, qint64 patientId, const QString& kind, const QStringList& lines);
QStringList MemoLines(TStore& store, qint64 patientId, const QString& kind);
// The record lock: true when taken (free, or already held by userId); false when another user holds it.
bool TakeRecordLock(TStore& store, qint64 patientId, qint64 userId, const QDateTime& now);
void ReleaseRecordLock(TStore& store, qint64 patientId);

// A flowsheet entry with its comment lines.
struct TFlowsheetEntry {
    qint64 Id = 0, PatientId = 0;
    int EntryNumber = 0; // 0: the next number for the patient
    QDate EntryDate;
    QString InrValue;
    QString LabLocation = QStringLiteral("KXMC"), LabPhone, LabFax;
    QString PillStrength, WeeklyDose;
    std::array<QString, 7> DailyMg; // Sunday .. Saturday
    QString PatientNotice, EncounterDateTime;
    qint64 EnteredBy = 0;
    QString Indication, InrGoal;
    int DrawTiming = 0;
    QString SaveMode = QStringLiteral("SAVE");
    bool Deleted = false;
    QStringList Comments;
};
// Files the entry and its comments at once; returns the entry's id.
qint64 AddFlowsheetEntry(TStore& store, TFlowsheetEntry& e, const QDateTime& now);
// Entries in entry-number order, deleted ones left out.
QList<TFlowsheetEntry> FlowsheetEntries(TStore& store, qint64 patientId);

qint64 AddComplication(TStore& store, qint64 patientId, qint64 entryId, const QDate& eventDate, int score,
                       const QString& text, qint64 userId, const QDateTime& now);
qint64 AddAppointment(TStore& store, qint64 patientId, qint64 clinicId, const QDateTime& at,
                      const QString& status, qint64 userId, const QDateTime& now);
qint64 AddLabOrder(TStore& store, qint64 patientId, qint64 providerId, qint64 enteredBy, const QString& kind,
                   const QString& orderItem, const QString& location, const QDate& drawDate,
                   const QString& drawTime, const QDateTime& now);

struct TNoteRow {
    qint64 Id = 0, PatientId = 0, AuthorId = 0, CosignerId = 0, SignedBy = 0, ConsultId = 0;
    QString Title, EncounterLocation, EncounterDateTime, EncounterClass;
    QString Status = QStringLiteral("UNSIGNED");
    QDateTime SignedAt, CosignedAt;
    QStringList Lines;
};
qint64 AddNote(TStore& store, const TNoteRow& n, const QDateTime& now);
void AddNoteTitle(TStore& store, const QString& name, bool requiresCosignature);
qint64 AddConsult(TStore& store, qint64 patientId, const QString& service, const QString& reason,
                  qint64 requestedBy, const QDateTime& at);

struct TEncounterRow {
    qint64 Id = 0, PatientId = 0, ProviderId = 0, CosignerId = 0, FiledBy = 0;
    QString Location, EncounterDateTime, EncounterClass, VisitCode, CreditCode, DiagnosisCode,
        FiledIndication, AutoPrimaryCode, AutoPrimaryText, AutoSecondaryCode, AutoSecondaryText;
    std::array<int, 8> ScAnswers{{-1, -1, -1, -1, -1, -1, -1, -1}}; // order of kScConditions
};
qint64 AddEncounter(TStore& store, const TEncounterRow& e, const QDateTime& now);

// The diagnosis lexicon. AddLexConcept also indexes the display text's words.
struct TLexConcept {
    qint64 Id = 0;
    QString CodeSystem; // "ICD-10-CM", "ICD-9-CM", "SNOMED CT"
    QString Code, Display, TargetSystem, TargetCode;
    qint64 ParentId = 0;
    bool Selectable = true;
};
qint64 AddLexConcept(TStore& store, const TLexConcept& c);
std::optional<TLexConcept> FindLexConcept(TStore& store, const QString& codeSystem, const QString& code);
// The upper-case words a text is indexed under (letters and digits, at least two characters).
QStringList LexWords(const QString& text);
