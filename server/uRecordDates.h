#pragma once
// Dates between the store and the wire. The store keeps ISO text; the client
// reads and writes the server's internal form (YYYMMDD[.HHMM], YYY = year - 1700),
// month/day/year text, and a day number for its chart. "Now" comes from one
// clock that tests may pin, so the date rules can be checked on fixed days.
//
// Every date-time here is the clinic's wall clock as the store writes it, never
// an instant to convert: the values carry the UTC time spec only so that Qt
// consults no time-zone rules (a lock shared by every session) to build them.
// Compare them only with each other (Wall(), Now(), the store's and the wire's).
#include <QDateTime>
#include <QString>

#include <optional>

namespace recdate {
// A wall-clock date-time (see above); invalid when the date is.
QDateTime Wall(const QDate& d, const QTime& t);

// Internal form: "3240314" for 14 March 2024, "3240314.0830" with the time.
QString Internal(const QDate& d);
QString InternalDateTime(const QDateTime& t);
// Reads "YYYMMDD" with an optional "." and up to six time digits (".08" is 08:00,
// ".083" 08:30, ".083015" 08:30:15); nullopt when the text is not such a date.
std::optional<QDateTime> FromInternal(const QString& text);

// Month/day/year text as the client parses it: "03/14/2024"; "03/14/2024 08:30"
// when the time of day is not midnight. Empty for an invalid date.
QString External(const QDate& d);
QString ExternalDateTime(const QDateTime& t);

// A date as the client sends it: "3/14/2024", "03/14/24", "2024-03-14" or the
// internal form. nullopt when it is none of these or not a real day.
std::optional<QDate> FromClient(const QString& text);
// A date with an optional time: "3/14/2024@8:30 AM", "3/14/2024@08:30",
// "3/14/2024 08:30" or the internal form; a missing time is midnight.
std::optional<QDateTime> FromClientDateTime(const QString& text);

// The chart's day number: days since 30 December 1899 (the client's time axis).
QString ChartDay(const QDate& d);

// An ISO date or date-time of the store as a date (invalid when empty or malformed):
// "2024-03-14", "2024-03-14T08:30:00" (also with " " for "T", without seconds,
// with fractions of a second); anything after the date is ignored by FromIso.
QDate FromIso(const QString& iso);
QDateTime FromIsoDateTime(const QString& iso);

// The server's now and today; tests pin them with SetNowForTests.
QDateTime Now();
QDate Today();
// Its date and time of day are taken as wall-clock values; an invalid value returns to the system clock.
void SetNowForTests(const QDateTime& t);
} // namespace recdate
