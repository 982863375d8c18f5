#pragma once
// The one form of every date and number exchanged with the server, whatever the
// workstation's locale: dates as month/day/year with a four-digit year
// ("03/14/2024"), times as "8:30 AM", numbers with a "." decimal point and no
// thousands groups. The workstation's formats (uFormats) are for what the user
// sees and types; values cross between the two here, once.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace wire {
// "03/14/2024"; empty for an invalid date.
QString Date(const QDate& d);
// "8:30 AM", "12:05 PM"; empty for an invalid time.
QString Time(const QTime& t);
// A date the server wrote: "M/d/yyyy", "M/d/yy" (century within 50 years of
// today) or the internal "YYYMMDD[.HHMM]". Invalid for anything else, never read
// in the workstation's form.
QDate ReadDate(const QString& text);

// "2.5", "35", "0.25": up to fifteen significant digits, "." decimal point.
QString Number(double v);
// A number the server wrote: optional sign, digits, "." and digits, optional
// exponent. ok=false for anything else (no groups, no ",").
double ReadNumber(const QString& text, bool* ok);
double ReadNumberOr(const QString& text, double fallback);

// A value typed in the workstation's form (an INR, a goal range, a hematocrit)
// in the server's: the workstation's decimal separator becomes ".". Text that is
// no number passes unchanged apart from that.
QString FromTyped(const QString& typed);
// The server's form of such a value as the workstation shows it.
QString ToShown(const QString& wireText);
} // namespace wire
