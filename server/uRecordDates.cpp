#include "uRecordDates.h"

#include <QRegularExpression>

#include <mutex>

namespace recdate {
namespace {
std::mutex s_clockMutex;
QDateTime s_pinned;

QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Two-digit years are taken within twenty years ahead of today, else the century before.
int FullYear(int yy) {
    const int limit = Today().year() + 20;
    int y = 2000 + yy;
    if (y > limit)
        y -= 100;
    return y;
}

std::optional<QTime> TimeFromDigits(QString digits) {
    if (digits.size() > 6)
        return std::nullopt;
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

QString Internal(const QDate& d) {
    if (!d.isValid() || d.year() < 1700 || d.year() > 2699)
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(d.year() - 1700, 3, 10, QLatin1Char('0'))
        .arg(Two(d.month()), Two(d.day()));
}

QString InternalDateTime(const QDateTime& t) {
    const QString d = Internal(t.date());
    if (d.isEmpty())
        return d;
    return d + QLatin1Char('.') + Two(t.time().hour()) + Two(t.time().minute());
}

std::optional<QDateTime> FromInternal(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{3})(\\d{2})(\\d{2})(?:\\.(\\d{0,6}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(1700 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    const auto t = TimeFromDigits(m.captured(4));
    if (!t)
        return std::nullopt;
    return QDateTime(d, *t);
}

QString External(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QString ExternalDateTime(const QDateTime& t) {
    if (!t.isValid())
        return QString();
    const QString d = External(t.date());
    if (t.time().hour() == 0 && t.time().minute() == 0)
        return d;
    return d + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm"));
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
    if (const auto f = FromInternal(s))
        return f;
    QString datePart = s, timePart;
    const int at = s.indexOf(QLatin1Char('@'));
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
    if (timePart.trimmed().isEmpty())
        return at >= 0 ? std::nullopt : std::optional<QDateTime>(QDateTime(*d, QTime(0, 0)));
    const auto t = TimeFromClient(timePart);
    if (!t)
        return std::nullopt;
    return QDateTime(*d, *t);
}

QString ChartDay(const QDate& d) {
    return d.isValid() ? QString::number(QDate(1899, 12, 30).daysTo(d)) : QString();
}

QDate FromIso(const QString& iso) {
    if (iso.isEmpty())
        return QDate();
    return QDate::fromString(iso.left(10), Qt::ISODate);
}

QDateTime FromIsoDateTime(const QString& iso) {
    if (iso.isEmpty())
        return QDateTime();
    if (iso.size() == 10)
        return QDateTime(FromIso(iso), QTime(0, 0));
    return QDateTime::fromString(iso, Qt::ISODate);
}

QDateTime Now() {
    {
        std::lock_guard<std::mutex> g(s_clockMutex);
        if (s_pinned.isValid())
            return s_pinned;
    }
    return QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

void SetNowForTests(const QDateTime& t) {
    std::lock_guard<std::mutex> g(s_clockMutex);
    s_pinned = t;
}
} // namespace recdate
