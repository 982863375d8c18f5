/*
 * Reads the server's date texts and converts between dates and day serials. ExternalDate and
 * ExternalDateTime try one form after another and return an invalid value when none fits.
 * ReadInternal serves both of them and ChartDateValue, which needs no QDateTime.
 */
#include "mRecordDates.h"

#include "uClock.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
const QDate kSerialBase(1899, 12, 30);

// With today in 2024, 30 stays 2030, while 80 gives 2080, which is past 2074 and becomes 1980. The
// other branch matters late in a century: in 2060, 05 becomes 2105.
int WindowedYear(int twoDigits) {
    const int thisYear = TClock::Today().year();
    int year = (thisYear / 100) * 100 + twoDigits;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

// YYYMMDD[.HHMMSS], YYY = years since 1700, as its date and time of day; false when it is not one.
bool ReadInternal(const QString& text, QDate& date, QTime& time) {
    static const QRegularExpression re(QStringLiteral("^(\\d{3})(\\d{2})(\\d{2})(?:\\.(\\d{0,6}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    // "3240315" is 1700 + 324, month 03, day 15: March 15, 2024.
    date = QDate(1700 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    QString t = m.captured(4);
    // The time may come without its trailing zeros: ".083" is filled up to 083000, which is 08:30.
    t = t.leftJustified(6, QLatin1Char('0'));
    time = QTime(t.mid(0, 2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt());
    // A time of day that does not exist, such as hour 24, becomes midnight at the start of the
    // same date; the date itself still counts.
    if (!time.isValid())
        time = QTime(0, 0);
    return true;
}

QDateTime FromInternal(const QString& text) {
    QDate d;
    QTime t;
    return ReadInternal(text, d, t) ? QDateTime(d, t) : QDateTime();
}

QTime ReadTime(const QString& text) {
    const QString t = text.trimmed().toUpper();
    for (const char* f : {"h:mm:ss AP", "h:mm AP", "h:mm:ss", "h:mm", "hh:mm:ss", "hh:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid())
            return time;
    }
    return {};
}
} // namespace

QDate ExternalDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression slash(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    if (const auto m = slash.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year = WindowedYear(year);
        // An impossible month or day ends here as an invalid date; no other form is tried.
        return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    }
    if (const QDateTime internal = FromInternal(t); internal.isValid())
        return internal.date();
    // The C locale has English month names, so the workstation's language plays no part.
    const QLocale c = QLocale::c();
    for (const char* f : {"MMM d,yyyy", "MMM d, yyyy", "MMM dd,yyyy", "MMM dd, yyyy", "d MMM yyyy"}) {
        const QDate d = c.toDate(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime ExternalDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (const QDateTime internal = FromInternal(t); internal.isValid())
        return internal;
    if (const QDate d = ExternalDate(t); d.isValid())
        return QDateTime(d, QTime(0, 0));
    // Date, then the time after the first space ("MMM d,yyyy" has its own space).
    for (qsizetype at = t.indexOf(QLatin1Char(' ')); at > 0; at = t.indexOf(QLatin1Char(' '), at + 1)) {
        // In "Mar 5,2024 14:30" the first cut, "Mar", is no date; the second, "Mar 5,2024", is one
        // and leaves "14:30" as the time.
        const QDate d = ExternalDate(t.left(at));
        if (!d.isValid())
            continue;
        const QTime time = ReadTime(t.mid(at + 1));
        if (time.isValid())
            return QDateTime(d, time);
    }
    return {};
}

double DateSerial(const QDate& d) {
    return d.isValid() ? double(kSerialBase.daysTo(d)) : 0;
}

double DateSerial(const QDateTime& dt) {
    if (!dt.isValid())
        return 0;
    return DateSerial(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DateTimeFromSerial(double serial) {
    // floor rather than truncation keeps the fraction positive before the base date: -1.25 is day
    // -2 plus 0.75, or 18:00.
    const double days = std::floor(serial);
    const QDate d = kSerialBase.addDays(qint64(days));
    // Rounding removes the small error of the fraction; if it reaches a full day, addMSecs carries
    // into the next date.
    const int ms = int(std::lround((serial - days) * 86400000.0));
    return QDateTime(d, QTime(0, 0)).addMSecs(ms);
}

double ChartDateValue(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    // Read as date and time of day: a local date-time would look the time zone up for each point.
    QDate d;
    QTime time;
    // Tried before the plain number, because "3240315" would also read as a valid day serial.
    if (ReadInternal(t, d, time)) {
        *ok = true;
        return DateSerial(d) + time.msecsSinceStartOfDay() / 86400000.0;
    }
    // The server writes its numbers with a point whatever the workstation's locale.
    bool good = false;
    const double v = t.toDouble(&good);
    *ok = good && std::isfinite(v);
    return *ok ? v : 0;
}
