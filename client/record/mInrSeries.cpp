/*
 * Keeps INR results as chart points in date order, beside the caller's list of received values
 * that supplies their marks. AddInrPoint joins a duplicate to its earlier value or inserts a new
 * point, and keeps each SeriesIndex in step with the positions in FPoints. The list is held by
 * reference and must outlive the series; the day index and the mark table are only derived from
 * it.
 */
#include "mInrSeries.h"

#include "mRecordDates.h"
#include "uHelpers.h"

#include <algorithm>

namespace {
// A text without the mark comes back whole, so the two nested calls can be applied to a plain
// number. ">8.0" gives "8.0".
QString Between(const QString& text, QChar mark) {
    const qsizetype first = text.indexOf(mark);
    if (first < 0)
        return text;
    const qsizetype next = text.indexOf(mark, first + 1);
    return next < 0 ? text.mid(first + 1) : text.mid(first + 1, next - first - 1);
}

// The separator keeps the parts distinct; without it "1" with "23" and "12" with "3" would make
// the same key.
QString DayKey(const QString& chartDate, const QString& numeric) {
    return chartDate + QChar(0x1f) + numeric;
}
} // namespace

QString TInrSeries::NumericInrText(const QString& valueText) {
    return Between(Between(valueText, QLatin1Char('>')), QLatin1Char('<'));
}

void TInrSeries::Reindex() {
    if (FIndexed == FValues.size())
        return;
    // The list was changed from outside: rebuild the day index from it.
    FByDay.clear();
    for (int i = 0; i < FValues.size(); ++i)
        FByDay.insert(DayKey(FValues.at(i).SeriesDTH, FValues.at(i).SeriesFloat), i);
    FIndexed = FValues.size();
    FMarksValid = false;
}

bool TInrSeries::AddInrPoint(const QString& valueText, const QString& chartDateText, const QString& dateText,
                             bool isOutside) {
    Reindex();
    const QString n = NumericInrText(valueText);
    // 999 is the "not a number" default, so a result of exactly 999 is never drawn.
    const double y = StrToFloatDefault(n.trimmed(), 999);
    if (y == 999)
        return false;
    if (!isOutside && y < 0)
        return false;
    if (isOutside && y > 7)
        FAxisMax = y;

    const QString key = DayKey(chartDateText, n);
    // "2.5" followed by ">2.5" on the same chart date has the same key and is shown as "2.5 /
    // >2.5". The mark table holds positions, not texts, so it stays valid here.
    if (const auto it = FByDay.constFind(key); it != FByDay.constEnd()) {
        tSeriesValues& first = FValues[*it];
        if (first.SeriesValue != valueText)
            first.SeriesValue += QStringLiteral(" / ") + valueText;
        return false;
    }

    bool ok = false;
    const double x = ChartDateValue(chartDateText, &ok);
    if (!ok)
        return false;
    // Points stay sorted by X; a point of an X already present goes after it.
    const auto at = std::upper_bound(FPoints.begin(), FPoints.end(), x,
                                     [](double v, const TInrPoint& p) { return v < p.X; });
    // Taken before the insert, which may move the points in memory and leave the iterator invalid.
    const int index = int(at - FPoints.begin());
    FPoints.insert(at, TInrPoint{x, y, dateText});
    // Results arrive oldest first, so most points are appended and nothing moves.
    if (index < FPoints.size() - 1)
        for (tSeriesValues& v : FValues)
            if (v.SeriesIndex >= index)
                ++v.SeriesIndex;
    // Appended after the shift, so its own index is not raised. With points at days 10 and 20, a
    // new one at day 15 gets index 1 and the value of day 20 moves from 1 to 2.
    FValues.append(tSeriesValues{index, valueText, chartDateText, n});
    FByDay.insert(key, int(FValues.size() - 1));
    // Records the new size, so that the next Reindex does not take this append for an outside
    // change.
    FIndexed = FValues.size();
    FMarksValid = false;
    return true;
}

void TInrSeries::Clear() {
    FValues.clear();
    FPoints.clear();
    FByDay.clear();
    FIndexed = 0;
    FMarksValid = false;
    FAxisMax = 7;
}

QString TInrSeries::MarkText(int index) const {
    if (index < 0 || index >= FPoints.size())
        return QString();
    if (!FMarksValid) {
        FMarkOf.fill(-1, FPoints.size());
        // Runs backwards so that the first value of an index is written last and wins.
        for (int i = int(FValues.size()) - 1; i >= 0; --i) {
            const int at = FValues.at(i).SeriesIndex;
            if (at >= 0 && at < FMarkOf.size())
                FMarkOf[at] = i;
        }
        FMarksValid = true;
    }
    const int v = FMarkOf.at(index);
    return v >= 0 ? FValues.at(v).SeriesValue : QString::number(FPoints.at(index).Y);
}
