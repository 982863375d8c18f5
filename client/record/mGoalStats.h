#pragma once
// Goal statistics: the percent-in-goal and show-rate answers as display texts, and
// whether the last INR lies inside the goal range.
#include <QString>

struct TGoalFigures {
    QString Value;       // "72%" or "None"
    QString Denominator; // "of 25 INR values:", "of 12 visits:" or empty
};

// First line of "PLOV1 PCGOAL": piece 1 percentage, piece 2 count.
TGoalFigures PercentInGoalFigures(const QString& line);
// First line of "PLOV2 SHOWRATE"; an empty percentage shows "None".
TGoalFigures ShowRateFigures(const QString& line);

// How the last-INR panel is to be painted.
enum class TInrColour {
    Unchanged, // leave the panel as it is
    InGoal,    // light green, black text
    OutOfGoal, // red, white text
};

// v is the last INR as shown, goal the goal box's text. GoalLow and GoalHigh are
// the bounds of the last valid goal: a non-empty piece replaces its bound, an
// empty one keeps it. The bounds count as inside. A value beyond the laboratory's
// reporting limit (">"/"<") is out of goal whatever the goal; a goal whose pieces
// are not numbers (such as "Other") changes nothing.
TInrColour ColourLastInr(const QString& v, const QString& goal, float& GoalLow, float& GoalHigh);
