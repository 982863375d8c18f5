#pragma once
// The rules of the patient's standing preferences that need no widgets: the
// other goal range, the restricted draw days, the persons allowed to take a
// message, and the long-duration limit.
#include <QString>
#include <QStringList>
#include <array>

// The lines of a memo as its user sees them: no lines for an empty text, and a
// final line break opens no further line.
QStringList MemoLines(const QString& text);

// The goal text of an other range, "min-max" with the two swapped when the
// minimum is the greater. The edits take the swapped texts as well.
QString GoalRangeText(QString& minText, QString& maxText);

// Digits "1".."5" of the checked boxes M, T, W, Th, F, in weekday order.
QString NoDrawDaysFromBoxes(const std::array<bool, 5>& checked);
// "Mon Tues Wed Thurs Fri" for the days named in NoDrawDays.
QString NoDrawDaysLabel(const QString& noDrawDays);

// The sentence of persons shown in the header: lines joined by ", ", the last
// after " & " and ended by "."; every "&" of a name doubled so a label shows it.
QString MessagePeopleSentence(const QStringList& lines);

// A duration longer than the edit allows comes only from the record; at this many
// characters a key press warns and cuts the text to DurationCutLength.
inline constexpr int DurationWarnLength = 29;
inline constexpr int DurationCutLength = 30;
inline constexpr int DurationTypedLength = 12;
