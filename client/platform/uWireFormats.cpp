/*
 * Turns dates, times and numbers into the server's text and back. The readers match the whole
 * trimmed text against a strict pattern before converting, so a bad value comes back as an invalid
 * date or ok=false rather than a guess. FromTyped and ToShown swap only the decimal separator and
 * check nothing.
 */
#include "uWireFormats.h"

#include "uClock.h"
#include "uFormats.h"

#include <QRegularExpression>

#include <cmath>

namespace wire {
namespace {
// In 2024, 80 first becomes 2080, which is past 2074, and ends as 1980, while 74 stays 2074. In
// 2060, 05 becomes 2005, which is not after 2010, and ends as 2105.
int WindowedYear(int twoDigits) {
    const int thisYear = TClock::Today().year();
    int year = (thisYear / 100) * 100 + twoDigits;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}
} // namespace

QString Date(const QDate& d) {
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString Time(const QTime& t) {
    if (!t.isValid())
        return QString();
    // Hours 0 and 12 both leave 0 here and are written as 12; AM or PM comes from the full hour.
    int hour = t.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QDate ReadDate(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression slash(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    if (const auto m = slash.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year = WindowedYear(year);
        return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    }
    // The year counts from 1700: 3240314.0830 gives 1700 + 324 = 2024, March 14, and the time part
    // is dropped.
    static const QRegularExpression internal(QStringLiteral("^(\\d{3})(\\d{2})(\\d{2})(?:\\.\\d{0,6})?$"));
    if (const auto m = internal.match(t); m.hasMatch())
        return QDate(1700 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return QDate();
}

QString Number(double v) {
    if (!std::isfinite(v))
        return QString();
    // Rounding noise such as -1E-14 is written as a plain 0, not in exponent form.
    if (std::fabs(v) < 1E-13)
        return QStringLiteral("0");
    // 'g' never groups and always writes "."; fifteen digits keep a single's value exact.
    return QString::number(v, 'g', 15);
}

double ReadNumber(const QString& text, bool* ok) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    bool good = re.match(t).hasMatch();
    double v = 0;
    if (good)
        v = t.toDouble(&good); // QString::toDouble reads the C form whatever the locale
    good = good && std::isfinite(v);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

double ReadNumberOr(const QString& text, double fallback) {
    bool ok = false;
    const double v = ReadNumber(text, &ok);
    return ok ? v : fallback;
}

QString FromTyped(const QString& typed) {
    const QChar decimal = TWorkstationFormats::Instance().DecimalSeparator();
    QString t = typed;
    if (decimal != QLatin1Char('.'))
        t.replace(decimal, QLatin1Char('.'));
    return t;
}

QString ToShown(const QString& wireText) {
    const QChar decimal = TWorkstationFormats::Instance().DecimalSeparator();
    QString t = wireText;
    if (decimal != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), decimal);
    return t;
}
} // namespace wire
