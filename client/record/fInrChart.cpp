#include "fInrChart.h"

#include "fAccess.h"
#include "mRecordDates.h"
#include "uClock.h"

#include <QBrush>
#include <QChart>
#include <QDateTimeAxis>
#include <QFocusEvent>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPen>
#include <QTimeZone>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr qreal kMarker = 5; // side of a point's square, pixels
constexpr qint64 kDayMs = 86400000;
// Days from 30 December 1899 (serial 0) to 1 January 1970.
constexpr qint64 kSerialEpochDays = 25569;

// The date axis shows its values (milliseconds since the epoch) in the
// workstation's time zone, so a point's serial date goes in as the instant of
// that wall-clock time there. The zone's offsets over the chart's span are read
// once per drawing; looking the zone up for each of a long history's points
// took a fifth of the record load.
class TAxisClock {
public:
    TAxisClock(double firstSerial, double lastSerial) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(WallMs(firstSerial) - 2 * kDayMs, Qt::UTC);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(WallMs(lastSerial) + 2 * kDayMs, Qt::UTC);
        FStarts.append(std::numeric_limits<qint64>::min());
        FOffsets.append(qint64(zone.offsetFromUtc(from)) * 1000);
        if (zone.hasTransitions())
            for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
                FStarts.append(t.atUtc.toMSecsSinceEpoch());
                FOffsets.append(qint64(t.offsetFromUtc) * 1000);
            }
    }

    qint64 AxisMs(double serial) const {
        const qint64 wall = WallMs(serial);
        const qint64 guess = OffsetAt(wall);
        const qint64 at = wall - guess;
        const qint64 actual = OffsetAt(at);
        if (actual == guess)
            return at;
        if (OffsetAt(wall - actual) == actual)
            return wall - actual;
        // A wall time the clocks skipped: counted from before the change, as Qt does.
        return wall - std::min(guess, actual);
    }

private:
    // The serial's wall-clock time as if it were UTC.
    static qint64 WallMs(double serial) {
        const double days = std::floor(serial);
        return (qint64(days) - kSerialEpochDays) * kDayMs + std::llround((serial - days) * double(kDayMs));
    }
    qint64 OffsetAt(qint64 utcMs) const {
        const auto it = std::upper_bound(FStarts.cbegin(), FStarts.cend(), utcMs);
        return FOffsets.at(qsizetype(it - FStarts.cbegin()) - 1);
    }

    QVector<qint64> FStarts;  // from when each offset holds, ascending
    QVector<qint64> FOffsets; // milliseconds east of UTC
};
} // namespace

TInrChart::TInrChart(QVector<tSeriesValues>& values, QWidget* parent)
    : QChartView(parent), serINR(new QLineSeries), FData(values), FChart(new QChart) {
    setObjectName(QStringLiteral("chrtINR"));
    setFocusPolicy(Qt::ClickFocus);
    setRenderHint(QPainter::Antialiasing);
    FChart->setTitle(QStringLiteral("INR"));
    FChart->legend()->hide();
    FChart->setAnimationOptions(QChart::NoAnimation);

    serINR->setObjectName(QStringLiteral("serINR"));
    serINR->setPen(QPen(Qt::black, 1));
    FChart->addSeries(serINR);

    AxisBottom = new QDateTimeAxis;
    AxisBottom->setFormat(QStringLiteral("M/d/yyyy"));
    AxisBottom->setGridLineVisible(false);
    AxisBottom->setLabelsAngle(-45);
    AxisLeft = new QValueAxis;
    AxisLeft->setRange(0, 7);
    AxisLeft->setTickCount(8); // increment 1
    AxisLeft->setLabelFormat(QStringLiteral("%d"));
    FChart->addAxis(AxisBottom, Qt::AlignBottom);
    FChart->addAxis(AxisLeft, Qt::AlignLeft);
    serINR->attachAxis(AxisBottom);
    serINR->attachAxis(AxisLeft);
    setChart(FChart);
    connect(FChart, &QChart::plotAreaChanged, this, [this] { PlaceOverlay(); });
    Refresh();
}

TInrChart::~TInrChart() = default;

void TInrChart::SetGoal(const QString& goal) {
    FChart->setTitle(goal.isEmpty() ? QStringLiteral("INR")
                                    : QStringLiteral("INR  (Goal: ") + goal + QLatin1Char(')'));
}

bool TInrChart::AddInrPoint(const QString& valueText, const QString& chartDateText, const QString& dateText,
                            bool isOutside) {
    const bool added = FData.AddInrPoint(valueText, chartDateText, dateText, isOutside);
    if (!FRefreshPending) {
        FRefreshPending = true;
        QTimer::singleShot(0, this, [this] {
            if (FRefreshPending)
                Refresh();
        });
    }
    return added;
}

void TInrChart::ClearPoints() {
    FData.Clear();
    Refresh();
}

void TInrChart::Refresh() {
    FRefreshPending = false;
    const QVector<TInrPoint>& points = FData.Points();
    QList<QPointF> xy;
    xy.reserve(points.size());
    if (!points.isEmpty()) {
        const TAxisClock clock(points.first().X, points.last().X);
        for (const TInrPoint& p : points)
            xy.append(QPointF(qreal(clock.AxisMs(p.X)), p.Y));
    }
    serINR->replace(xy);

    if (points.isEmpty()) {
        const QDateTime today(TClock::Today(), QTime(0, 0));
        AxisBottom->setRange(today.addDays(-28), today);
    } else {
        // A day on either side keeps the first and last marks inside the axis.
        AxisBottom->setRange(DateTimeFromSerial(points.first().X - 1),
                             DateTimeFromSerial(points.last().X + 1));
    }
    AxisLeft->setRange(0, FData.AxisMaximum());
    AxisLeft->setTickCount(int(FData.AxisMaximum()) + 1);

    while (FMarkers.size() > points.size()) {
        delete FMarkers.takeLast();
        delete FMarks.takeLast();
    }
    QFont small = font();
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 2));
    while (FMarkers.size() < points.size()) {
        auto* marker = new QGraphicsRectItem(0, 0, kMarker, kMarker, FChart);
        marker->setBrush(Qt::black);
        marker->setPen(Qt::NoPen);
        marker->setZValue(10);
        auto* mark = new QGraphicsSimpleTextItem(FChart);
        mark->setFont(small);
        mark->setZValue(11);
        FMarkers.append(marker);
        FMarks.append(mark);
    }
    for (int i = 0; i < points.size(); ++i)
        FMarks[i]->setText(serINRGetMarkText(i));
    PlaceOverlay();
}

void TInrChart::PlaceOverlay() {
    const QList<QPointF> xy = serINR->points();
    for (int i = 0; i < FMarkers.size() && i < xy.size(); ++i) {
        const QPointF at = FChart->mapToPosition(xy.at(i), serINR);
        FMarkers[i]->setPos(at.x() - kMarker / 2, at.y() - kMarker / 2);
        const QRectF r = FMarks[i]->boundingRect();
        FMarks[i]->setPos(at.x() - r.width() / 2, at.y() - kMarker - r.height());
    }
}

QString TInrChart::serINRGetMarkText(int ValueIndex) const {
    return FData.MarkText(ValueIndex);
}

void TInrChart::focusInEvent(QFocusEvent* e) {
    QChartView::focusInEvent(e);
    chrtINREnter();
}

void TInrChart::chrtINREnter() {
    if (!ScreenReaderActive())
        return;
    SpeakText(QStringLiteral("This chart plots INR as a function of time."));
    const QVector<TInrPoint>& points = FData.Points();
    if (points.isEmpty())
        SpeakText(QStringLiteral("There are no INR values to report."));
    for (const TInrPoint& p : points) {
        SpeakText(QStringLiteral("The INR value was ") + QString::number(p.Y));
        SpeakText(QStringLiteral("on ") + p.Label);
    }
}
