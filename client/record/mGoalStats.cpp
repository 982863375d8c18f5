/*
 * Formats two statistics answers as a value with its denominator, and grades the last INR against
 * the goal range. The range is kept by the caller: ColourLastInr writes both bounds only once both
 * are readable, so a rejected goal leaves the previous range whole.
 */
#include "mGoalStats.h"

#include "uHelpers.h"
#include "uPieces.h"

TGoalFigures PercentInGoalFigures(const QString& line) {
    return {Piece(line, 1) + QLatin1Char('%'),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" INR values:")};
}

TGoalFigures ShowRateFigures(const QString& line) {
    if (Piece(line, 1).isEmpty())
        return {QStringLiteral("None"), QString()};
    return {Piece(line, 1) + QLatin1Char('%'),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" visits:")};
}

TInrColour ColourLastInr(const QString& v, const QString& goal, float& GoalLow, float& GoalHigh) {
    if (v.startsWith(QLatin1String("  ")))
        return TInrColour::Unchanged;
    if (v.contains(QLatin1Char('>')) || v.contains(QLatin1Char('<')))
        return TInrColour::OutOfGoal;
    if (v.isEmpty() || goal.isEmpty())
        return TInrColour::Unchanged;
    const double value = StrToFloatDefault(v, 999);
    if (value == 999)
        return TInrColour::Unchanged;
    const QString lowText = Piece(goal, QLatin1Char('-'), 1);
    const QString highText = Piece(goal, QLatin1Char('-'), 2);
    // A goal that is not made of numbers is no range to test against.
    const double low = lowText.isEmpty() ? GoalLow : StrToFloatDefault(lowText, 999);
    // With the goal "2-" the low bound becomes 2 and the high bound stays as the last valid goal
    // left it.
    const double high = highText.isEmpty() ? GoalHigh : StrToFloatDefault(highText, 999);
    if (low == 999 || high == 999)
        return TInrColour::Unchanged;
    GoalLow = float(low);
    GoalHigh = float(high);
    // Narrowed to float like the bounds: a double 2.1 is greater than the float 2.1, so an INR
    // equal to the upper bound would count as outside.
    const float inr = float(value);
    return inr > GoalHigh || inr < GoalLow ? TInrColour::OutOfGoal : TInrColour::InGoal;
}
