/*
 * Converts doses between text and single-precision numbers, holding no state of its own. Typed
 * text is read by ReadDose in the workstation's format, and NormaliseDayText and SumTexts both
 * rest on it; filed pieces go through the wire functions instead, so the two forms must not be
 * mixed. NumberText does the rounding behind both the totals and the rewritten day fields.
 */
#include "mDosing.h"

#include "uFormats.h"
#include "uWireFormats.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace dosing {

namespace {
QChar Decimal() {
    return TWorkstationFormats::Instance().DecimalSeparator();
}
} // namespace

QString NumberText(float value, int decimals) {
    const QLocale& locale = TWorkstationFormats::Instance().Locale();
    const double v = value;
    if (!std::isfinite(v))
        return QString();
    // Six significant digits: the integer digits leave the rest for decimals.
    const int intDigits = v == 0 ? 0 : int(std::floor(std::log10(std::fabs(v)))) + 1;
    // For 12345.67 with two decimals, five integer digits leave room for one: 12345.7 is written
    // and a zero is added below. A negative result means more than six integer digits.
    const int shown = std::min(decimals, 6 - intDigits);
    QString text;
    if (shown >= 0) {
        text = locale.toString(v, 'f', shown);
    } else {
        // Rounds inside the integer part, which 'f' cannot do: 1234567 becomes 1234570.
        const double rounded = QString::number(v, 'e', 5).toDouble();
        text = locale.toString(rounded, 'f', 0);
    }
    const int have = std::max(shown, 0);
    if (decimals > have) {
        // Without decimals the text has no separator yet, so 123456 needs one before its padding
        // zeros.
        if (have == 0)
            text += locale.decimalPoint();
        text += QString(decimals - have, QLatin1Char('0'));
    }
    return text;
}

QString GeneralText(float value) {
    QString s = QString::number(double(value), 'g', 15);
    if (Decimal() != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), Decimal());
    return s;
}

// Works from the rounded text, so 34.999 counts as whole: it reads 35.00 and its fraction gives 0.
int TotalDecimals(float value) {
    const QString text = NumberText(value, 2);
    const int at = int(text.indexOf(Decimal()));
    const int f = at < 0 ? 0 : text.mid(at + 1).toInt();
    if (f == 0)
        return 0;
    // Only a zero second decimal may be left off: 10.05 is no 10.1.
    return f % 10 == 0 ? 1 : 2;
}

QString TotalText(float value) {
    return NumberText(value, TotalDecimals(value));
}

bool ReadDose(const QString& text, float* value) {
    bool ok = false;
    const double v = TWorkstationFormats::Instance().ParseNumber(text, &ok);
    // The minus sign is looked for in the text because -0 is not below zero; the upper bound keeps
    // the narrowing to float from overflowing.
    if (!ok || !std::isfinite(v) || v < 0 || text.trimmed().startsWith(QLatin1Char('-')) ||
        v > double(std::numeric_limits<float>::max()))
        return false;
    if (value)
        *value = float(v);
    return true;
}

QString FractionDigits(const QString& text) {
    const int at = int(text.indexOf(Decimal()));
    return at < 0 ? QString() : text.mid(at + 1);
}

TDayText NormaliseDayText(const QString& text) {
    TDayText r;
    if (text.isEmpty()) {
        r.Number = true;
        r.Emptied = true;
        r.Replaced = true;
        r.Text = QStringLiteral("0");
        return r;
    }
    if (!ReadDose(text, &r.Value))
        return r;
    r.Number = true;
    r.Fraction = FractionDigits(text);
    r.Text = text;
    // Only the text is rounded: 1.001 shows as 1 while Value stays at the dose read.
    if (r.Fraction.size() >= 2) {
        const QString two = NumberText(r.Value, 2);
        r.Text = FractionDigits(two) == QLatin1String("00") ? NumberText(r.Value, 0) : two;
        r.Replaced = r.Text != text;
    }
    return r;
}

bool UnreliableTabletFraction(const QString& fraction) {
    if (fraction.isEmpty())
        return false;
    bool ok = false;
    const double f = (QStringLiteral("0.") + fraction).toDouble(&ok);
    // The exact comparison holds because 0.5 has an exact binary form; "5" and "50" both count as
    // one half.
    return ok && f != 0 && f != 0.5;
}

bool ExcessiveDailyDose(float mg) {
    return mg > DailyMaximumMg;
}

QString ExcessiveDoseMessage() {
    return QStringLiteral("Dosage excedes daily maximum of ") + GeneralText(DailyMaximumMg) +
           QStringLiteral(" mg.") + QStringLiteral("\r\n") + QStringLiteral("You may wish to reconsider.");
}

std::array<QString, 7> FiledDailyMg(const QString& joined) {
    const QStringList parts = joined.split(QLatin1Char('|'));
    std::array<QString, 7> days;
    // Past the end of the list value(d) gives an empty string, so a short entry is filled up with
    // "0"; pieces after the seventh are ignored.
    for (int d = 0; d < 7; ++d) {
        // The server's number in the workstation's form; a piece that is no dose reads as 0.
        const QString piece = parts.value(d).trimmed();
        bool ok = false;
        const double v = wire::ReadNumber(piece, &ok);
        const bool dose = ok && v >= 0 && !piece.startsWith(QLatin1Char('-')) &&
                          v <= double(std::numeric_limits<float>::max());
        days[size_t(d)] = dose ? wire::ToShown(piece) : QStringLiteral("0");
    }
    return days;
}

bool SumTexts(const std::array<QString, 7>& texts, float* sum) {
    float total = 0;
    for (const QString& t : texts) {
        float v = 0;
        if (!ReadDose(t, &v))
            return false;
        total += v;
    }
    if (sum)
        *sum = total;
    return true;
}

float FiledStrength(const QString& piece, float clinicDefault) {
    bool ok = false;
    const double v = wire::ReadNumber(piece, &ok);
    // Zero is refused here, unlike for a day's dose, so a filed 0 gives the default just as an
    // unreadable piece does.
    return ok && v > 0 && v <= double(std::numeric_limits<float>::max()) ? float(v) : clinicDefault;
}

} // namespace dosing
