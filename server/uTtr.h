#pragma once
// Time in therapeutic range by linear interpolation between consecutive INRs
// (the Rosendaal method): the INR is taken to move in a straight line from one
// result to the next, and the share of those days on which the line lies
// inside the goal in force that day is the patient's TTR. Pure functions: the
// store is read elsewhere and handed in as plain lists.
#include "uStoreClinical.h"
#include "uStoreFiling.h"

#include <QDate>
#include <QList>

#include <optional>

namespace ttr {

// The gap a clinic uses unless it sets its own: a longer interval between two
// results says too little about the days between them to be counted.
inline constexpr int DefaultMaxGapDays = 56;

struct TInrPoint {
    QDate Day;
    double Inr = 0;
};

// A goal in force from Day until the next span begins; no Goal: unknown, and
// the days under it are not counted.
struct TGoalSpan {
    QDate Day;
    std::optional<TGoalRange> Goal;
};

struct TTtrFigure {
    int DaysCounted = 0;      // days between results that were counted
    double DaysInRange = 0;   // of those, the (interpolated) days inside the goal
    int IntervalsLeftOut = 0; // intervals longer than the gap (inside the window)
    // 0..100; nullopt when no day was counted.
    std::optional<double> Percent() const;
};

// The INRs in date order (several on one day are taken in the order given, the
// last one starting the next interval). Goals in date order. An interval of
// more than maxGapDays is left out whole. When from/until are valid only the
// part of each interval between them counts (the INR interpolated at the edge).
TTtrFigure Rosendaal(const QList<TInrPoint>& inrs, const QList<TGoalSpan>& goals, int maxGapDays,
                     const QDate& from = QDate(), const QDate& until = QDate());

struct TTtrSeries {
    QList<TInrPoint> Inrs;
    QList<TGoalSpan> Goals;
};
// The series of a patient's flowsheet: finished (not temporarily saved, not
// deleted) entries only, as percent in goal counts them. An INR that is no
// number is left out; ">8" and "<1" count at their number. Every finished entry
// states the goal in force from its day on; an entry without a goal range uses
// the record's current goal.
TTtrSeries SeriesFromEntries(const QList<TFlowsheetEntry>& entries, const QString& currentGoal);

// A percentage as the routines send it: one decimal, "." whatever the locale.
QString PercentText(double percent);

} // namespace ttr
