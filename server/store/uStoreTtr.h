#pragma once
// What the time-in-therapeutic-range figures read from the store: the clinic's
// longest interval between results that still counts, and the finished INR
// entries of a clinic's patients in one pass.
#include "uStoreClinical.h"

// The clinic's gap in days (the default when the clinic is not known).
int TtrGapDays(TStore& store, qint64 clinicId);
// Refuses (EStoreRefusal) a gap outside 1..3650 days or an unknown clinic.
void SetTtrGapDays(TStore& store, qint64 clinicId, int days);

// A patient of the clinic that is not discharged, with the entries that time
// in range is computed from (flowsheet rows without their comments).
struct TTtrPatient {
    qint64 PatientId = 0;
    QString Name, Ssn, CurrentGoal;
    QList<TFlowsheetEntry> Entries;
};
// By name; deleted and temporarily saved entries are not read.
QList<TTtrPatient> TtrPatients(TStore& store, qint64 clinicId);
