#pragma once
// What the record unlock shares with the clinic utilities: the release of a
// lock that another user left behind, chosen from the clinic's locked records.
#include "rRoutines.h"

namespace utilities {
// The session value naming the clinic the client works in now.
inline const QString kCurrentClinic = QStringLiteral("utilities.clinic");

// Releases another user's lock on the patient's record when this session was
// shown exactly that lock in its list of locked records and the record is not
// the one this session works on (workingPatient; 0 for none). The release is
// filed with who released whose lock. True when released.
bool ReleaseListedLock(TCallContext& ctx, qint64 patient, qint64 workingPatient);
} // namespace utilities
