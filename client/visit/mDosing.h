#pragma once
// The arithmetic of the weekly dosing schedule, without widgets: reading a day's
// dose, the display formats of days and totals, tablets and milligrams, and the
// conditions of the two dosing warnings. Every value is single precision, as the
// program files it; texts follow the workstation's number format.
#include <QString>
#include <QStringList>
#include <array>

namespace dosing {

// The most milligrams of one day before the excessive-dose warning.
inline constexpr float DailyMaximumMg = 30;

// The locale's number format with thousands separators and exactly `decimals`
// decimals, at most 6 significant digits (70.00, 37.5, 35).
QString NumberText(float value, int decimals);
// The general form: up to 15 significant digits, no trailing zeros, no separators
// (2, 0.5, 1.66666662693024 for the single-precision 5 / 3).
QString GeneralText(float value);

// Decimals a total is shown with: 0 for a whole number, 1 when the second
// decimal is 0, otherwise 2 (35, 37.5, 36.25, 10.05).
int TotalDecimals(float value);
QString TotalText(float value);

// A day's dose or a strength as typed: a non-negative number in the workstation's
// format. False for anything else (a lone decimal separator, a sign, letters).
bool ReadDose(const QString& text, float* value);

// The text after the first decimal separator; empty when there is none.
QString FractionDigits(const QString& text);

// What a change of a day field's text leads to.
struct TDayText {
    bool Number = false;   // the text is a dose (otherwise nothing else is set)
    bool Emptied = false;  // the field was emptied: it shows "0", all selected
    float Value = 0;       // the dose read
    QString Fraction;      // the fraction digits as typed (before any replacement)
    bool Replaced = false; // Text differs from what was typed
    QString Text;          // what the field shows afterwards
};
// An empty text becomes "0"; a text with two or more fraction digits is shown with
// two decimals, or with none when those round to .00 (1.00 and 1.001 become 1,
// 1.255 in single precision becomes 1.25); a shorter fraction stays as typed.
TDayText NormaliseDayText(const QString& text);

// True for a tablet fraction other than none or one half (".25", ".2", ".05").
bool UnreliableTabletFraction(const QString& fraction);
bool ExcessiveDailyDose(float mg);
QString ExcessiveDoseMessage();

// The seven milligram texts of a filed entry ("5|5|7.5|...", the server's form),
// Sunday first, as the workstation shows them. A missing or empty day, and a day
// that is no dose, reads "0".
std::array<QString, 7> FiledDailyMg(const QString& joined);
// The plain sum of seven texts; false (and sum untouched) when one is no dose.
bool SumTexts(const std::array<QString, 7>& texts, float* sum);

// The strength of a filed entry (the server's form): its number when it is a dose
// above 0, else the clinic's default.
float FiledStrength(const QString& piece, float clinicDefault);

} // namespace dosing
