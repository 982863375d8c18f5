#pragma once
// The patient's goal statistics, the reminder, the patient record filing and
// the discharge erase of future appointments: plain functions over the store.
// Every write runs in one transaction (or in the caller's, see InFiling).
#include "uStoreClinical.h"

#include <optional>

// A goal range "low-high" as the goal box holds it; nullopt for "Other", an
// empty text or pieces that are not numbers.
struct TGoalRange {
    double Low = 0, High = 0;
};
std::optional<TGoalRange> ParseGoalRange(const QString& goal);

// Flowsheet INRs dated on or after `from` that lie inside the goal in force at
// their visit (the bounds count as inside). Unfinished (temporarily saved) and
// deleted entries do not count; stableOnly leaves out visits recorded as complex.
struct TInGoalCount {
    int InGoal = 0, Count = 0;
};
TInGoalCount CountInrsInGoal(TStore& store, qint64 patientId, const QDate& from, bool stableOnly);

// Appointments on or after `from` and before `until` that were kept or missed.
struct TShowCount {
    int Kept = 0, Count = 0;
};
TShowCount CountKeptAppointments(TStore& store, qint64 patientId, const QDate& from, const QDate& until);

// True when another user than userId holds the record lock.
bool LockedByOther(const TAcRecord& r, qint64 userId);

// Sets the reminder date and its text lines; an invalid date and no lines clear it.
void FileReminder(TStore& store, qint64 patientId, const QDate& date, const QStringList& lines);

// Cancels the patient's scheduled appointments in the clinic from day `from` on;
// returns how many.
int CancelScheduledAppointments(TStore& store, qint64 patientId, qint64 clinicId, const QDate& from);

// Keeps one scheduled appointment in the clinic on the day of `at`: moves the
// day's scheduled one to that time, or books one.
void EnsureScheduledAppointment(TStore& store, qint64 patientId, qint64 clinicId, const QDateTime& at,
                                qint64 userId, const QDateTime& now);

// What one patient record filing changes. A memo left as nullopt keeps its lines.
struct TRecordFiling {
    TAcRecord Record; // the whole record as it is to be stored (lock fields are kept as stored)
    std::optional<QStringList> Instructions, Risks, Persons, Bridging;
    QStringList ReminderLines; // filed with Record.ReminderDate (empty date: no reminder)
    bool ReleaseLock = false;  // the filer's own lock on the record ends with the filing
};
// Files the record, its memos and its reminder, and books the next draw, all
// in one transaction. Refuses (EStoreRefusal) a record that another user has
// locked, checked inside the transaction so no second session can slip in.
void FileRecord(TStore& store, const TRecordFiling& f, qint64 userId, const QDateTime& now);
