#pragma once
// A week of warfarin in whole and half tablets for a weekly milligram total:
// the same dose every day where the total allows, otherwise one half tablet
// more on fixed weekdays, so the pattern stays the same from week to week.
// Advice for the dosing grid only; nothing is filed from here.
#include <QString>

#include <array>
#include <optional>

namespace schedule {

// Sunday first, as the dosing grid.
using TDailyTablets = std::array<float, 7>;

// Which weekdays (Sunday first) take the extra half tablet when n of the seven
// days need one (n = 0..7): spread over the week, Mon/Wed/Fri for three. The
// clinic can review this table as it stands.
const std::array<bool, 7>& ExtraHalfDays(int n);

// One week in halves of a tablet per day.
struct TWeek {
    std::array<int, 7> Halves{}; // Sunday first
    int TotalHalves() const;
    TDailyTablets Tablets() const;            // halves / 2
    double WeeklyMg(double strengthMg) const; // the week's total at that strength
};

// The week of `halves` half tablets: the same on every day, the remainder as
// one extra half on the days of ExtraHalfDays. Days differ by at most a half.
TWeek SpreadHalves(int halves);

struct TProposal {
    QString Error;              // not empty: the inputs cannot give a proposal (why)
    std::optional<TWeek> Exact; // the total met exactly
    // When it is not: the nearest totals that the tablets give, below and above
    // (Below is absent when the total is under the smallest part of a tablet).
    std::optional<TWeek> Below, Above;
};

// Proposes the week for a weekly total in mg and the pill strength in mg.
// halvesAllowed false: whole tablets only. Errors for a strength of 0 or less,
// a negative or non-finite total, or one that needs more than 14 tablets a day.
TProposal ProposeWeek(double weeklyMg, double strengthMg, bool halvesAllowed = true);

} // namespace schedule
