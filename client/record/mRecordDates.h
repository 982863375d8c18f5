#pragma once
// Dates as the record routines write them ("external" texts such as 03/15/2024,
// optionally with a time) and the day serial (days since 12/30/1899, fraction =
// time of day) that the chart axis and the program-wide state keep.
#include <QDate>
#include <QDateTime>
#include <QString>

// Reads M/d/yyyy, M/d/yy (century within 50 years of today), "MMM d,yyyy" and the
// server's seven-digit internal form. Invalid when the text is none of these:
// these are the server's texts, never read in the workstation's form.
QDate ExternalDate(const QString& text);
// The same, with an optional time after a space ("h:mm", "h:mm:ss", "h:mm AP")
// or, for the internal form, after the point. Invalid when the date is not read.
QDateTime ExternalDateTime(const QString& text);

double DateSerial(const QDateTime& dt);
double DateSerial(const QDate& d);
QDateTime DateTimeFromSerial(double serial);

// The chart-date text of an INR line as a day serial: a plain day serial is
// taken as it stands, a seven-digit internal date is converted. ok=false when
// the text is not a number.
double ChartDateValue(const QString& text, bool* ok);
