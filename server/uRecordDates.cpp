/*
 * Converts dates between internal digits, month/day/year text, ISO text and a chart day number.
 * The parsers check the shape of the text first and then let QDate refuse days that do not exist;
 * valid date-times are handed back through Wall or Now, so they carry the same time spec. A failed
 * conversion gives an empty string when writing, and nullopt or an invalid value when reading. The
 * pinned clock is shared by all threads and also affects parsing, because FromClient resolves
 * two-digit years against Today.
 */
#include "uRecordDates.h"

#include "uLocalClock.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <climits>

namespace recdate {
namespace {
// The pinned "now" in wall-clock milliseconds since the epoch; kNotPinned for the system clock.
constexpr qint64 kNotPinned = LLONG_MIN;
std::atomic<qint64> s_pinnedMsecs{kNotPinned};

// The Julian day of 30 December 1899, day 0 of the client's chart axis.
constexpr qint64 kChartEpoch = 2415019;

// Fills from the right and drops digits beyond width, so callers must bound the value first.
void PutDigits(QChar* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(char16_t(u'0' + value % 10));
        value /= 10;
    }
}

// The number in text[from, from + width) when every one of them is an ASCII digit, else -1.
int DigitsAt(const QString& text, qsizetype from, int width) {
    if (from + width > text.size())
        return -1;
    int v = 0;
    for (qsizetype i = from; i < from + width; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "MM/dd/yyyy" of a valid date with a year of four digits.
QString MonthDayYear(const QDate& d) {
    QString out(10, Qt::Uninitialized);
    QChar* p = out.data();
    PutDigits(p, d.month(), 2);
    p[2] = QLatin1Char('/');
    PutDigits(p + 3, d.day(), 2);
    p[5] = QLatin1Char('/');
    PutDigits(p + 6, d.year(), 4);
    return out;
}

// Two-digit years are taken within twenty years ahead of today, else the century before.
int FullYear(int yy) {
    // With today in 2024 the limit is 2044: 44 becomes 2044, but 45 becomes 1945. A pinned clock
    // moves this limit too.
    const int limit = Today().year() + 20;
    int y = 2000 + yy;
    if (y > limit)
        y -= 100;
    return y;
}

std::optional<QTime> TimeFromDigits(QString digits) {
    if (digits.size() > 6)
        return std::nullopt;
    // Padding on the right reads the digits from the hour down: "083" is 08:30:00, while "8"
    // becomes hour 80 and is refused. No digits at all means midnight.
    while (digits.size() < 6)
        digits += QLatin1Char('0');
    const int h = digits.mid(0, 2).toInt(), m = digits.mid(2, 2).toInt(), s = digits.mid(4, 2).toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return QTime(h, m, s);
}

// "8:30 AM", "08:30", "17:05", "5:30 pm"
std::optional<QTime> TimeFromClient(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ap = m.captured(4).toUpper();
    if (!ap.isEmpty()) {
        // With a suffix only hours 1 to 12 pass, so "13:00 PM" and "0:30 AM" are refused. Below,
        // 12 AM becomes 0 and 12 PM stays 12.
        if (h < 1 || h > 12)
            return std::nullopt;
        if (ap == QLatin1String("AM") && h == 12)
            h = 0;
        else if (ap == QLatin1String("PM") && h != 12)
            h += 12;
    }
    if (h > 23 || min > 59 || sec > 59)
        return std::nullopt;
    return QTime(h, min, sec);
}
} // namespace

QDateTime Wall(const QDate& d, const QTime& t) {
    return d.isValid() ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

QString Internal(const QDate& d) {
    // The year has three digits counted from 1700, so 0 to 999 covers 1700 to 2699; a year outside
    // would be cut to a wrong one.
    if (!d.isValid() || d.year() < 1700 || d.year() > 2699)
        return QString();
    QString out(7, Qt::Uninitialized);
    QChar* p = out.data();
    PutDigits(p, d.year() - 1700, 3);
    PutDigits(p + 3, d.month(), 2);
    PutDigits(p + 5, d.day(), 2);
    return out;
}

QString InternalDateTime(const QDateTime& t) {
    const QDate date = t.date();
    if (!date.isValid() || date.year() < 1700 || date.year() > 2699)
        return QString();
    // Midnight is still written, as ".0000", and seconds are dropped.
    const QTime time = t.time();
    QString out(12, Qt::Uninitialized);
    QChar* p = out.data();
    PutDigits(p, date.year() - 1700, 3);
    PutDigits(p + 3, date.month(), 2);
    PutDigits(p + 5, date.day(), 2);
    p[7] = QLatin1Char('.');
    PutDigits(p + 8, time.hour(), 2);
    PutDigits(p + 10, time.minute(), 2);
    return out;
}

std::optional<QDateTime> FromInternal(const QString& text) {
    const QString t = text.trimmed();
    // Either seven characters alone, or a point in eighth place with at most six more after it. A
    // bare trailing point reads as midnight.
    if (t.size() < 7 || (t.size() > 7 && (t.at(7) != QLatin1Char('.') || t.size() > 14)))
        return std::nullopt;
    const int yyy = DigitsAt(t, 0, 3), mm = DigitsAt(t, 3, 2), dd = DigitsAt(t, 5, 2);
    if (yyy < 0 || mm < 0 || dd < 0)
        return std::nullopt;
    const QDate d(1700 + yyy, mm, dd);
    if (!d.isValid())
        return std::nullopt;
    const QString digits = t.size() > 8 ? t.mid(8) : QString();
    // TimeFromDigits relies on this check: toInt gives 0 for letters, so "3240314.ab" would
    // otherwise pass as midnight.
    if (!digits.isEmpty() && DigitsAt(digits, 0, int(digits.size())) < 0)
        return std::nullopt;
    const auto time = TimeFromDigits(digits);
    if (!time)
        return std::nullopt;
    return Wall(d, *time);
}

QString External(const QDate& d) {
    if (!d.isValid())
        return QString();
    if (d.year() < 0 || d.year() > 9999)
        return d.toString(QStringLiteral("MM/dd/yyyy"));
    return MonthDayYear(d);
}

QString ExternalDateTime(const QDateTime& t) {
    if (!t.isValid())
        return QString();
    const QString d = External(t.date());
    const QTime time = t.time();
    // Seconds are not looked at, so 00:00:30 is also written as the date alone.
    if (time.hour() == 0 && time.minute() == 0)
        return d;
    QString hm(6, Qt::Uninitialized);
    hm[0] = QLatin1Char(' ');
    PutDigits(hm.data() + 1, time.hour(), 2);
    hm[3] = QLatin1Char(':');
    PutDigits(hm.data() + 4, time.minute(), 2);
    return d + hm;
}

std::optional<QDate> FromClient(const QString& text) {
    const QString s = text.trimmed();
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate d;
    if (const auto m = mdy.match(s); m.hasMatch()) {
        const QString y = m.captured(3);
        d = QDate(y.size() == 2 ? FullYear(y.toInt()) : y.toInt(), m.captured(1).toInt(),
                  m.captured(2).toInt());
    } else if (const auto i = iso.match(s); i.hasMatch()) {
        d = QDate(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt());
    } else if (const auto f = FromInternal(s)) {
        // A time of day is refused, not cut off: "3240314.0830" gives nullopt, while
        // "3240314.0000" passes.
        if (f->time() != QTime(0, 0))
            return std::nullopt;
        d = f->date();
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> FromClientDateTime(const QString& text) {
    const QString s = text.trimmed();
    // Tried before FromClient, which refuses the internal form when it carries a time.
    if (const auto f = FromInternal(s))
        return f;
    QString datePart = s, timePart;
    const int at = s.indexOf(QLatin1Char('@'));
    // The "@" must be looked for before the space: "3/14/2024@8:30 AM" also has a space, and
    // splitting there would spoil both parts.
    if (at >= 0) {
        datePart = s.left(at);
        timePart = s.mid(at + 1);
    } else if (const int sp = s.indexOf(QLatin1Char(' ')); sp >= 0) {
        datePart = s.left(sp);
        timePart = s.mid(sp + 1);
    }
    const auto d = FromClient(datePart);
    if (!d)
        return std::nullopt;
    // An "@" promises a time, so "3/14/2024@" is refused, while "3/14/2024" is midnight.
    if (timePart.trimmed().isEmpty())
        return at >= 0 ? std::nullopt : std::optional<QDateTime>(Wall(*d, QTime(0, 0)));
    const auto t = TimeFromClient(timePart);
    if (!t)
        return std::nullopt;
    return Wall(*d, *t);
}

QString ChartDay(const QDate& d) {
    // 14 March 2024 is Julian day 2460384, which gives "45365".
    return d.isValid() ? QString::number(d.toJulianDay() - kChartEpoch) : QString();
}

QDate FromIso(const QString& iso) {
    // "yyyy-MM-dd", as the store writes it; the rest (a time of day) is not read.
    const int y = DigitsAt(iso, 0, 4), m = DigitsAt(iso, 5, 2), d = DigitsAt(iso, 8, 2);
    // The digit tests must come first: a day read at position 8 proves there are ten characters,
    // so at(4) and at(7) stay in range.
    if (y < 0 || m < 0 || d < 0 || iso.at(4) != QLatin1Char('-') || iso.at(7) != QLatin1Char('-'))
        return QDate();
    return QDate(y, m, d);
}

QDateTime FromIsoDateTime(const QString& iso) {
    if (iso.isEmpty())
        return QDateTime();
    const QDate d = FromIso(iso);
    if (iso.size() == 10)
        return d.isValid() ? Wall(d, QTime(0, 0)) : QDateTime();
    // "Thh:mm", "Thh:mm:ss" or "Thh:mm:ss.zzz" (or a space for the "T").
    const qsizetype n = iso.size();
    const QChar sep = n > 10 ? iso.at(10) : QChar();
    const int h = DigitsAt(iso, 11, 2), mi = DigitsAt(iso, 14, 2);
    // In the same way, minutes found at position 14 prove that at(13) exists. Lengths 17 and 18
    // match no form here and go on to Qt.
    if (d.isValid() && (sep == QLatin1Char('T') || sep == QLatin1Char(' ')) && h >= 0 && mi >= 0 &&
        iso.at(13) == QLatin1Char(':') && (n == 16 || (n >= 19 && iso.at(16) == QLatin1Char(':')))) {
        const int sec = n == 16 ? 0 : DigitsAt(iso, 17, 2);
        int ms = 0;
        // Length 20, as with a trailing "Z", fails here and is left to Qt, as is an offset such as
        // "+02:00" in place of the point.
        bool ok = sec >= 0 && (n == 16 || n == 19 || (n > 20 && iso.at(19) == QLatin1Char('.')));
        if (ok && n > 20) {
            const int frac = DigitsAt(iso, 20, int(std::min<qsizetype>(n - 20, 3)));
            ok = frac >= 0 && (n - 20 <= 3 || DigitsAt(iso, 23, int(n - 23)) >= 0);
            // Scales a short fraction to milliseconds: ".5" is 500 and ".25" is 250. Digits past
            // the third are checked but cut off, so ".123456" is 123.
            ms = n - 20 == 1 ? frac * 100 : n - 20 == 2 ? frac * 10 : frac;
        }
        const QTime t(h, mi, ok ? sec : 0, ms);
        if (ok && t.isValid())
            return Wall(d, t);
    }
    // Any other ISO form (an offset, a week date): read as Qt reads it, kept as wall-clock time.
    const QDateTime other = QDateTime::fromString(iso, Qt::ISODate);
    // Takes the clock reading as written and drops the offset: "08:30:00+02:00" stays 08:30.
    return other.isValid() ? Wall(other.date(), other.time()) : QDateTime();
}

QDateTime Now() {
    // Loaded once, so that the test and the use see the same value even if another thread changes
    // the pin in between.
    const qint64 pinned = s_pinnedMsecs.load(std::memory_order_relaxed);
    return QDateTime::fromMSecsSinceEpoch(pinned != kNotPinned ? pinned : localclock::NowLocalMsecs(),
                                          Qt::UTC);
}

QDate Today() {
    return Now().date();
}

void SetNowForTests(const QDateTime& t) {
    // Rebuilt from date and time under UTC, so the time spec of t does not shift the pinned
    // reading.
    s_pinnedMsecs.store(t.isValid() ? QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch()
                                    : kNotPinned);
}
} // namespace recdate
