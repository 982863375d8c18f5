#pragma once
// The date and time rules of the next INR draw: the two- and four-week shortcuts,
// the weekend move, the patient's no-draw weekdays and the hours a draw is booked.
#include <QDate>
#include <QString>
#include <QTime>

// The draw date days after the INR date (today when there is no INR date); when
// that is already past, days after today instead.
QDate PlusDaysDrawDate(const QDate& inrDate, const QDate& today, int days);

// Days to move a weekend date on to the Monday: 2 for a Saturday, 1 for a Sunday,
// 0 otherwise.
int DaysToMonday(const QDate& date);

// Whether the weekday (Monday 1 to Sunday 7) is one of the patient's no-draw days,
// given as digits "1" to "5". Weekends never match: restrictions cover Monday to Friday.
bool IsNoDrawWeekday(int weekday, const QString& noDrawDays);

// The first and last hour in which a draw time is accepted (07:00 to 17:59).
inline constexpr int FirstDrawHour = 7;
inline constexpr int LastDrawHour = 17;
bool IsAcceptedDrawTime(const QTime& time);

// Where the draw date goes back to when a chosen day is refused: the date on file,
// but never a day before today (today also when nothing is on file).
QDate RestoredDrawDate(const QDate& onFile, const QDate& today);
