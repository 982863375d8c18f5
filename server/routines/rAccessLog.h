#pragma once
// Who opened which patient's record. A routine that gives out or files a
// patient's record calls OpenRecord; the listener then writes the opening to
// the access log in a transaction of its own once the routine has ended, so a
// filing that fails and rolls back cannot take the entry with it, and a reply
// goes out only once its opening is on file.
#include "rRoutines.h"

#include <QString>

class TStore;
struct TSession;

namespace accesslog {
// Notes that the call opens the patient's record, unless this session's last
// opening was of the same patient (one entry per opening, not per call).
void OpenRecord(TCallContext& ctx, qint64 patientId);
// Writes the openings noted during the call. Throws when they cannot be
// written; the session then forgets them, so the next call tries again.
void FileRecordOpenings(TSession& session, TStore& store);
} // namespace accesslog
