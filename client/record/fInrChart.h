#pragma once
// The INR chart of the Demographics tab: local and outside results over time,
// each point marked with a small square and the result as received.
#include "mInrSeries.h"

#include <QChartView>
#include <QVector>

class QAreaSeries;
class QChart;
class QDateTimeAxis;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

class TInrChart : public QChartView {
    Q_OBJECT
public:
    // Values is the program's point list (the main window's SeriesValues).
    TInrChart(QVector<tSeriesValues>& values, QWidget* parent = nullptr);
    ~TInrChart() override;

    // "INR", or "INR  (Goal: " + goal + ")" when the record has one.
    void SetGoal(const QString& goal);
    // Adds one result (see TInrSeries); the chart redraws once control returns
    // to the event loop, or at once with Refresh().
    bool AddInrPoint(const QString& valueText, const QString& chartDateText, const QString& dateText,
                     bool isOutside);
    void ClearPoints();
    // Puts the points into the series and lays out axes, markers and marks.
    void Refresh();

    // The text drawn at point ValueIndex.
    QString serINRGetMarkText(int ValueIndex) const;
    // Reads the chart out when a screen reader is running.
    void chrtINREnter();

    // What a screen reader reads for the chart: how many values over which days, the
    // last one and how many lie within the goal.
    QString Summary() const;
    // What a screen reader (and the tooltip) reads for point i: its date and value.
    QString PointText(int index) const;
    // The point drawn nearest to pos (view coordinates), within a few pixels; -1 for none.
    int PointAt(const QPoint& pos) const;
    // Whether the mark of point i is drawn (marks that would overlap another are left out).
    bool MarkShown(int index) const;
    // The goal range shaded behind the line; low > high when there is none.
    double GoalLow() const { return FGoalLow; }
    double GoalHigh() const { return FGoalHigh; }

    const TInrSeries& Data() const { return FData; }
    QChart* Chart() const { return FChart; }
    QLineSeries* serINR = nullptr;
    QDateTimeAxis* AxisBottom = nullptr;
    QValueAxis* AxisLeft = nullptr;

protected:
    void focusInEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    void PlaceOverlay();
    void PlaceGoalBand();
    QString DateText(const TInrPoint& p) const;

    TInrSeries FData;
    QChart* FChart = nullptr;
    // Markers and marks are drawn over the plot so that points beyond the axis
    // range stay visible instead of being cut off at the plot's edge.
    QVector<QGraphicsRectItem*> FMarkers;
    QVector<QGraphicsSimpleTextItem*> FMarks;
    bool FRefreshPending = false;
    QAreaSeries* FGoalBand = nullptr;
    QLineSeries* FGoalLowLine = nullptr;
    QLineSeries* FGoalHighLine = nullptr;
    double FGoalLow = 1, FGoalHigh = 0;
};
