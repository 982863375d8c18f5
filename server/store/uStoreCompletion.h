#pragma once
// What a visit completion changes besides the entry itself: the in-progress
// entry it replaces, the letter text, the patient's due appointment, the record's
// save mode, the enrolment of a new patient, the discharge that a discharge note
// brings, and lab orders placed once. Plain functions over the store; every one
// writes inside the caller's transaction or its own (see InFiling).
#include "uStoreClinical.h"

#include <optional>

// A flowsheet entry as the completion needs to tell it apart (deleted ones left out).
struct TEntryStamp {
    qint64 Id = 0;
    int EntryNumber = 0;
    QString EncounterDateTime; // as filed
    QString SaveMode;
};
QList<TEntryStamp> EntryStamps(TStore& store, qint64 patientId);

// Files the visit's entry with its comments and letter lines; returns its id.
// With replacedEntryId, the patient's in-progress (temporarily saved) entry is
// struck from the flowsheet first (the row stays on file, marked deleted) and
// what was filed with it passes to the new entry: its complications, and its
// letter text when the new entry brings none.
qint64 FileVisitEntry(TStore& store, TFlowsheetEntry& e, const QStringList& letterLines,
                      qint64 replacedEntryId, const QDateTime& now);
QStringList VisitLetterLines(TStore& store, qint64 entryId);

// Files a lab result unless the same result (patient, test, source, day and value) is on file.
// True when it was filed.
bool AddLabResultOnce(TStore& store, const TLabResult& r, const QDateTime& now);

// The record after a visit: its save mode, the clinic following the patient
// (0 keeps it), the days without draws and the filing user.
void FileVisitOnRecord(TStore& store, qint64 patientId, const QString& saveMode, qint64 clinicId,
                       const QString& noDrawDays, qint64 userId, const QDateTime& now);

// Settles the appointment the visit answers: the patient's latest scheduled
// appointment on or before `today` takes `status` ("KEPT" or "MISSED"); older
// ones still open from before are cancelled, as the visit supersedes them.
// Returns the id settled, 0 when none was due.
qint64 SettleDueAppointment(TStore& store, qint64 patientId, const QString& status, const QDate& today);

// True when the patient has a discharge note (the title of any clinic's discharge
// note) by authorId for the visit at encounterDateTime that was not deleted.
bool DischargeNoteForVisit(TStore& store, qint64 patientId, qint64 authorId, const QDateTime& encounter);

// Discharges the patient from the clinic: inactive, no next draw, a stop date
// (today unless one is set), and the appointments booked after today cancelled.
// A record already discharged keeps its discharge time.
void DischargeRecord(TStore& store, qint64 patientId, const QDate& today, const QDateTime& now);

// Enrols a patient in the clinic; false (and nothing changed) when already enrolled.
bool EnrolPatient(TStore& store, qint64 patientId, qint64 clinicId, qint64 userId, const QDateTime& now);

// A pending order of the same kind, item, provider and draw day and time; 0 when none.
qint64 FindPendingLabOrder(TStore& store, qint64 patientId, qint64 providerId, const QString& kind,
                           const QString& orderItem, const QDate& drawDate, const QString& drawTime);
