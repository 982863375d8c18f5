#pragma once
// The wall clock of the server's own time zone, read without consulting the zone
// rules on every call: the offset from UTC is looked up once a minute (zone
// changes happen on whole minutes) and kept in one atomic word, so that no
// session waits for another to read the time.
#include <QtGlobal>

namespace localclock {
// Milliseconds since 1970-01-01 00:00 of the local wall clock (UTC plus the zone's offset).
qint64 NowLocalMsecs();
// "yyyy-MM-dd hh:mm:ss.zzz" of the local wall clock, in exactly 23 characters (no terminator).
void Stamp(char out[23]);
// Reads the offset again on the next call, not a minute later: after the process's own zone
// setting (TZ) was changed, as tests do.
void ZoneChanged();
} // namespace localclock
