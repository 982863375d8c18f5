/*
 * Turns flowsheet entries into dated INR points and goal spans, and works out from them how many
 * days lay inside the goal. SeriesFromEntries filters and sorts the entries and yields both lists;
 * Rosendaal walks the INRs pair by pair, cuts each interval where a new goal span begins and sums
 * the days, from which Percent derives the share. The span lookups stop at the first later span
 * and so need goals in date order, which Rosendaal ensures by sorting its own copies.
 */
#include "uTtr.h"

#include <algorithm>

namespace ttr {
namespace {
// The share of a straight line from v0 to v1 that lies inside [low, high].
double ShareInRange(double v0, double v1, const TGoalRange& g) {
    const double lo = std::min(v0, v1), hi = std::max(v0, v1);
    // A flat line would divide by almost zero below, so it counts wholly in or wholly out, with
    // both goal limits included.
    if (hi - lo < 1e-12)
        return (v0 >= g.Low && v0 <= g.High) ? 1.0 : 0.0;
    const double overlap = std::min(hi, g.High) - std::max(lo, g.Low);
    // From 2.0 to 4.0 with a goal of 2 to 3 the overlap is 1 of 2, giving 0.5; a line wholly
    // outside has a negative overlap and gives 0.
    return overlap > 0 ? overlap / (hi - lo) : 0.0;
}

// The span in force on day d: the last one that began on or before it.
const TGoalSpan* SpanOn(const QList<TGoalSpan>& goals, const QDate& d) {
    const TGoalSpan* found = nullptr;
    for (const TGoalSpan& g : goals) {
        if (g.Day > d)
            break;
        found = &g;
    }
    return found;
}

// The first span that begins after day d, or an invalid date.
QDate NextSpanStart(const QList<TGoalSpan>& goals, const QDate& d) {
    for (const TGoalSpan& g : goals)
        if (g.Day > d)
            return g.Day;
    return QDate();
}
} // namespace

std::optional<double> TTtrFigure::Percent() const {
    if (DaysCounted <= 0)
        return std::nullopt;
    return 100.0 * DaysInRange / DaysCounted;
}

TTtrFigure Rosendaal(const QList<TInrPoint>& inrsIn, const QList<TGoalSpan>& goalsIn, int maxGapDays,
                     const QDate& from, const QDate& until) {
    QList<TInrPoint> inrs = inrsIn;
    std::stable_sort(inrs.begin(), inrs.end(),
                     [](const TInrPoint& a, const TInrPoint& b) { return a.Day < b.Day; });
    QList<TGoalSpan> goals = goalsIn;
    std::stable_sort(goals.begin(), goals.end(),
                     [](const TGoalSpan& a, const TGoalSpan& b) { return a.Day < b.Day; });

    TTtrFigure out;
    for (int i = 1; i < inrs.size(); ++i) {
        const TInrPoint& a = inrs.at(i - 1);
        const TInrPoint& b = inrs.at(i);
        const qint64 length = a.Day.daysTo(b.Day);
        // Two results on one day span no time, and a zero length would be the divisor in inrOn.
        if (length <= 0)
            continue;
        const QDate start = from.isValid() ? std::max(a.Day, from) : a.Day;
        const QDate end = until.isValid() ? std::min(b.Day, until) : b.Day;
        if (start >= end)
            continue;
        // The whole interval is measured here, not just its part inside the window.
        if (length > maxGapDays) {
            ++out.IntervalsLeftOut;
            continue;
        }
        auto inrOn = [&](const QDate& d) {
            return a.Inr + (b.Inr - a.Inr) * double(a.Day.daysTo(d)) / double(length);
        };
        // One piece per goal in force within the interval.
        for (QDate s = start; s < end;) {
            // The next start is strictly after s, so each piece has at least one day and the loop
            // ends.
            QDate e = NextSpanStart(goals, s);
            if (!e.isValid() || e > end)
                e = end;
            const TGoalSpan* span = SpanOn(goals, s);
            if (span && span->Goal) {
                const int days = int(s.daysTo(e));
                out.DaysCounted += days;
                out.DaysInRange += days * ShareInRange(inrOn(s), inrOn(e), *span->Goal);
            }
            s = e;
        }
    }
    return out;
}

TTtrSeries SeriesFromEntries(const QList<TFlowsheetEntry>& entries, const QString& currentGoal) {
    const std::optional<TGoalRange> current = ParseGoalRange(currentGoal);
    QList<TFlowsheetEntry> sorted;
    for (const TFlowsheetEntry& e : entries)
        if (!e.Deleted && e.SaveMode != QLatin1String("TEMPSAVE") && e.EntryDate.isValid())
            sorted << e;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TFlowsheetEntry& a, const TFlowsheetEntry& b) {
        // Within a day the higher entry number comes last, so its goal is the one SpanOn finds.
        return a.EntryDate != b.EntryDate ? a.EntryDate < b.EntryDate : a.EntryNumber < b.EntryNumber;
    });
    TTtrSeries out;
    for (const TFlowsheetEntry& e : sorted) {
        std::optional<TGoalRange> goal = ParseGoalRange(e.InrGoal);
        // With no current goal either, the span is still added, so that the goal before it does
        // not run on.
        if (!goal)
            goal = current;
        out.Goals << TGoalSpan{e.EntryDate, goal};
        if (const std::optional<double> inr = LabNumber(e.InrValue.trimmed()))
            out.Inrs << TInrPoint{e.EntryDate, *inr};
    }
    return out;
}

QString PercentText(double percent) {
    return QString::number(percent, 'f', 1);
}

} // namespace ttr
