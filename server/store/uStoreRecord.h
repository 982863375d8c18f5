#pragma once
// What the record load reads beyond the clinical rows: the complications that
// belong to a patient's flowsheet and the release of a user's own record lock.
#include "uStoreClinical.h"

// A complication not struck out, in the order it was filed.
struct TComplicationRow {
    qint64 Id = 0, EntryId = 0; // EntryId 0: filed without a flowsheet entry
    QDate EventDate;
    int Score = 0;
    QString Text; // "^"-separated lines as filed
};
// The patient's complications that were not removed, by event date.
QList<TComplicationRow> ActiveComplications(TStore& store, qint64 patientId);

// Releases the record lock when userId holds it. True when the record is now
// free of userId's lock (released, or it was not held at all); false when
// another user holds it, which stays as it is.
bool ReleaseOwnRecordLock(TStore& store, qint64 patientId, qint64 userId);
