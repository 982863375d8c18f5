/*
 * Adds a cached UTC offset to the system clock and formats the sum as fixed-width text. Stamp
 * takes its time from NowLocalMsecs, which gets the offset from OffsetSeconds; localtime_r is
 * reached only when the cached minute does not match. The cached word is the only shared state,
 * and -1 in it means empty, which is how ZoneChanged forces a new lookup.
 */
#include "uLocalClock.h"

#include <atomic>
#include <ctime>

namespace localclock {
namespace {
// The minute (since the epoch, UTC) the offset was read for, and the offset in
// seconds, packed so that one load sees a matching pair.
std::atomic<qint64> s_cache{-1};

constexpr qint64 kOffsetBias = 1 << 20; // offsets are within +-14 h, well inside this

qint64 OffsetSeconds(qint64 utcSecs) {
    const qint64 minute = utcSecs / 60;
    const qint64 packed = s_cache.load(std::memory_order_relaxed);
    // The minute sits from bit 21 up and the biased offset below it: -18000 is kept as 1030576.
    // Threads that miss together each store a complete pair, so no lock is needed.
    if (packed >= 0 && (packed >> 21) == minute)
        return (packed & ((qint64(1) << 21) - 1)) - kOffsetBias;
    const std::time_t t = std::time_t(utcSecs);
    std::tm local{};
    localtime_r(&t, &local);
    const qint64 offset = local.tm_gmtoff;
    s_cache.store((minute << 21) | (offset + kOffsetBias), std::memory_order_relaxed);
    return offset;
}

void Digits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}
} // namespace

qint64 NowLocalMsecs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 secs = qint64(ts.tv_sec);
    return (secs + OffsetSeconds(secs)) * 1000 + ts.tv_nsec / 1000000;
}

void ZoneChanged() {
    s_cache.store(-1);
}

void Stamp(char out[23]) {
    const qint64 ms = NowLocalMsecs();
    qint64 days = ms / 86400000;
    qint64 rest = ms % 86400000;
    // Division rounds toward zero, so times before 1970 borrow a day: -1 ms becomes day -1,
    // 23:59:59.999.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years here start on 1 March, which puts the leap day last: 14 March 2024 has doy 13 and mp
    // 0, giving day 14, month 3.
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    Digits(out, year, 4);
    out[4] = '-';
    Digits(out + 5, month, 2);
    out[7] = '-';
    Digits(out + 8, day, 2);
    out[10] = ' ';
    Digits(out + 11, int(rest / 3600000), 2);
    out[13] = ':';
    Digits(out + 14, int(rest / 60000 % 60), 2);
    out[16] = ':';
    Digits(out + 17, int(rest / 1000 % 60), 2);
    out[19] = '.';
    Digits(out + 20, int(rest % 1000), 3);
}
} // namespace localclock
