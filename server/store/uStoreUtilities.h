#pragma once
// The clinic-wide figures of the utilities: last visits against their goal, the
// days ahead with scheduled patients, the active patients without recent
// flowsheet activity, and the records locked in a clinic with the release of a
// lock that another user left behind (kept on file as who released whose lock).
#include "uStoreClinical.h"

// A patient of the clinic and the newest finished flowsheet entry on file.
struct TLastVisit {
    qint64 PatientId = 0;
    QString Name, Ssn;
    QDate VisitDate;
    QString InrValue;
    QString InrGoal; // the goal in force at that visit (the record's when the entry has none)
};
// The patients of the clinic whose newest finished visit lies on or after `from`, by name.
QList<TLastVisit> LastVisitsSince(TStore& store, qint64 clinicId, const QDate& from);

// One day with scheduled patients and how many different patients.
struct TDayLoad {
    QDate Day;
    int Patients = 0;
};
// Scheduled appointments of the clinic from day `from` up to (not including) `until`, by day.
QList<TDayLoad> ScheduledLoad(TStore& store, qint64 clinicId, const QDate& from, const QDate& until);

// An active patient of the clinic and the last day anything was put on the flowsheet.
struct TInactivePatient {
    qint64 PatientId = 0;
    QString Name, Ssn;
    QDate LastActivity; // invalid: no flowsheet entry at all
};
// Active patients (not discharged, not marked inactive) with no flowsheet entry
// dated or filed on or after `since`; a patient enrolled on or after `since` is
// not counted as lost. By name.
QList<TInactivePatient> NoActivitySince(TStore& store, qint64 clinicId, const QDate& since);

// A locked anticoagulation record of the clinic.
struct TLockedRecord {
    qint64 PatientId = 0;
    QString Name, Ssn;
    qint64 HolderId = 0;
    QString HolderName;
    QString LockedAt; // as stored; identifies this particular lock
};
QList<TLockedRecord> LockedRecords(TStore& store, qint64 clinicId);

// Releases the lock only while holderId still holds the one taken at lockedAt,
// and files who released it in the same transaction. False when the record is
// no longer locked that way (released meanwhile, or taken again by anyone).
bool ReleaseLeftLock(TStore& store, qint64 patientId, qint64 holderId, const QString& lockedAt,
                     qint64 releasedBy, const QDateTime& now);

// A lock released by someone other than its holder.
struct TLockRelease {
    qint64 PatientId = 0, HolderId = 0, ReleasedBy = 0;
    QString LockedAt, ReleasedAt;
};
QList<TLockRelease> LockReleases(TStore& store, qint64 patientId);
