#pragma once
// An advisory change of the weekly warfarin dose for the INR just entered,
// read from one published maintenance nomogram kept as a table below. The
// result is advice shown to the clinician with the rule and its source; it
// never changes the dosing grid or anything filed.
#include "mTabletSchedule.h"

#include <QString>
#include <QVector>

#include <limits>
#include <optional>

namespace nomogram {

enum class TAction {
    Increase,        // raise the weekly dose by the percentages
    NoChange,        // in range
    Decrease,        // lower the weekly dose by the percentages
    HoldAndDecrease, // hold up to one dose, then lower the weekly dose
    HoldAndReassess, // hold; the next dose is the clinician's decision
};

// One band of INR values: above the previous band's bound, up to UpTo
// (included when UpToIncluded). Change percentages are signed (+5..+15, -15..0).
struct TRule {
    double UpTo = std::numeric_limits<double>::infinity();
    bool UpToIncluded = true;
    TAction Action = TAction::NoChange;
    double ChangeLowPct = 0, ChangeHighPct = 0;
    QString Text; // the rule as the clinician reads it
};

struct TTable {
    double GoalLow = 0, GoalHigh = 0;
    QString Source;
    QVector<TRule> Rules; // in order of INR
};

// Every table the advice uses: goal 2.0-3.0 and 2.5-3.5. Any INR above this
// gets "hold and reassess" and no new dose, whatever the goal.
inline constexpr double HoldAndReassessAbove = 4.0;
const QVector<TTable>& Tables();
// The table of a goal text such as "2.0-3.0" or "2-3"; null for any other goal.
const TTable* TableForGoal(const QString& goal);

// An INR as entered or filed: "2.4", ">8", "<1.0" (counted at their number).
std::optional<double> InrValue(const QString& text);

struct TInput {
    QString InrText;
    QString Goal;
    double WeeklyMg = 0;   // the dose now in force
    double StrengthMg = 0; // the pill strength
    bool NewPatient = false;
    bool HalvesAllowed = true;
};

struct TAdvice {
    bool Given = false;
    QString Reason; // no advice: why
    TAction Action = TAction::NoChange;
    QString Rule;   // the band that applied
    QString Source; // the table's source
    double Inr = 0;
    double CurrentMg = 0; // the weekly dose the advice starts from
    // The weekly totals the rule allows, and the one suggested, which the
    // tablets can give: the one nearest the middle of the range, or, when no
    // total of whole and half tablets lies in it, the nearest one that changes
    // the dose the way the rule asks (SuggestedInRange false).
    double RangeLowMg = 0, RangeHighMg = 0;
    std::optional<double> SuggestedMg;
    bool SuggestedInRange = false;
    std::optional<schedule::TWeek> SuggestedWeek;
    QString NoDoseReason; // Given, but no new total (no dose on file, no strength)
    // The suggestion against the dose now, in percent.
    double ChangePct() const;
};

TAdvice Advise(const TInput& in);

} // namespace nomogram
