/*
 * Draws the INR history as a line over time, with a shaded goal range, a square on each point and
 * value marks where they fit, and describes the same data to screen readers. Added points go into
 * FData and schedule one Refresh, which converts dates to axis instants, sets the axis ranges and
 * keeps one square and one mark per point. PlaceOverlay then turns the series into pixel positions
 * and chooses the visible marks; it also runs alone when the plot area or goal changes. Tooltips,
 * the accessible children and the summary share PointText, so they agree.
 */
#include "fInrChart.h"

#include "fAccess.h"
#include "mRecordDates.h"
#include "uClock.h"
#include "uFormats.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAreaSeries>
#include <QBrush>
#include <QChart>
#include <QDateTimeAxis>
#include <QFocusEvent>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QLineSeries>
#include <QPen>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A floating-point constant on purpose: half of it is 2.5, which centres the square on its point,
// where an integer would give 2.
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
    // The span is widened by two days at both ends because the wall times are treated as UTC here,
    // and the true instants differ from them by the zone's offset.
    TAxisClock(double firstSerial, double lastSerial) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(WallMs(firstSerial) - 2 * kDayMs, Qt::UTC);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(WallMs(lastSerial) + 2 * kDayMs, Qt::UTC);
        // The first offset holds from the earliest possible time, so OffsetAt finds an entry for
        // any instant, including one before the first transition.
        FStarts.append(std::numeric_limits<qint64>::min());
        FOffsets.append(qint64(zone.offsetFromUtc(from)) * 1000);
        if (zone.hasTransitions())
            for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
                // The two lists grow together: the offset at an index holds from the start at the
                // same index until the next one.
                FStarts.append(t.atUtc.toMSecsSinceEpoch());
                FOffsets.append(qint64(t.offsetFromUtc) * 1000);
            }
    }

    // Guesses the offset by reading the wall time as UTC, then checks it at the resulting instant.
    // Say the zone goes from UTC-5 to UTC-4 at 07:00 UTC. Wall time 12:00 guesses -4 and gives
    // 16:00 UTC, where -4 holds. Wall time 05:00 guesses -5 and gives 10:00 UTC, but -4 holds
    // there, so the second try returns 09:00 UTC.
    qint64 AxisMs(double serial) const {
        const qint64 wall = WallMs(serial);
        const qint64 guess = OffsetAt(wall);
        const qint64 at = wall - guess;
        const qint64 actual = OffsetAt(at);
        if (actual == guess)
            return at;
        // Fails for a time inside the gap. With the same change, 02:30 tries 06:30 UTC, where -5
        // still holds, so the last line uses the smaller offset, -5, and returns 07:30 UTC, shown
        // as 03:30.
        if (OffsetAt(wall - actual) == actual)
            return wall - actual;
        // A wall time the clocks skipped: counted from before the change, as Qt does.
        return wall - std::min(guess, actual);
    }

private:
    // The serial's wall-clock time as if it were UTC.
    static qint64 WallMs(double serial) {
        // Rounding down keeps the fraction between 0 and 1 for negative serials too. Serial
        // 25570.5 is one day past the epoch plus half a day: 86400000 + 43200000 = 129600000, noon
        // on 2 January 1970.
        const double days = std::floor(serial);
        return (qint64(days) - kSerialEpochDays) * kDayMs + std::llround((serial - days) * double(kDayMs));
    }
    qint64 OffsetAt(qint64 utcMs) const {
        // Finds the first start later than the instant and steps back one, so an instant exactly
        // on a transition already gets the new offset. FStarts must be ascending for the search to
        // work.
        const auto it = std::upper_bound(FStarts.cbegin(), FStarts.cend(), utcMs);
        return FOffsets.at(qsizetype(it - FStarts.cbegin()) - 1);
    }

    QVector<qint64> FStarts;  // from when each offset holds, ascending
    QVector<qint64> FOffsets; // milliseconds east of UTC
};
// One point of the chart as a screen reader sees it.
class TInrPointAccessible : public QAccessibleInterface {
public:
    // Holds the index and no value, so the text follows whatever point stands at that place after
    // the data changes.
    TInrPointAccessible(TInrChart* chart, int index) : FChart(chart), FIndex(index) {}
    // An interface can outlive its point, or the chart itself; it then reports itself invalid and
    // its text is empty.
    bool isValid() const override { return FChart && FIndex < FChart->Data().Points().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FChart ? FChart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FChart); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? FChart->PointText(FIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // No screen position is given for a single point, in keeping with childAt, which finds none.
    QRect rect() const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    // Becomes null when the chart is destroyed, which the null checks above rely on.
    QPointer<TInrChart> FChart;
    int FIndex;
};

// The chart as a screen reader sees it: a summary as its name, its points as children.
class TInrChartAccessible : public QAccessibleWidget {
public:
    explicit TInrChartAccessible(TInrChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    // Registering handed the point interfaces to Qt's accessibility cache, which keeps them until
    // they are deleted by id here.
    ~TInrChartAccessible() override {
        for (QAccessible::Id id : std::as_const(FPoints))
            QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return Chart()->Summary();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(Chart()->Data().Points().size()); }
    // Point interfaces are created on demand and kept, so a screen reader gets the same object for
    // the same index. The list does not shrink with the data: surplus interfaces are cut off by
    // childCount and are used again when points return.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < FPoints.size())
            return QAccessible::accessibleInterface(FPoints.at(index));
        // Fills the gap from the front: asking for child 3 first creates 0 to 3, so the place in
        // FPoints equals the point's index.
        while (FPoints.size() <= index)
            FPoints << QAccessible::registerAccessibleInterface(
                new TInrPointAccessible(Chart(), int(FPoints.size())));
        return QAccessible::accessibleInterface(FPoints.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < FPoints.size(); ++i)
            if (QAccessible::accessibleInterface(FPoints.at(i)) == child)
                return i;
        return -1;
    }

private:
    // The cast holds because InrChartFactory creates this class for a TInrChart and nothing else.
    TInrChart* Chart() const { return static_cast<TInrChart*>(widget()); }
    // Mutable because child() is const in Qt's interface but has to add to the list.
    mutable QList<QAccessible::Id> FPoints;
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* InrChartFactory(const QString&, QObject* object) {
    if (auto* chart = qobject_cast<TInrChart*>(object))
        return new TInrChartAccessible(chart);
    return nullptr;
}
} // namespace

TInrChart::TInrChart(QVector<tSeriesValues>& values, QWidget* parent)
    : QChartView(parent), serINR(new QLineSeries), FData(values), FChart(new QChart) {
    // The static initialiser runs once in the program, so a second chart does not install the
    // factory again.
    static const bool factory = [] {
        QAccessible::installFactory(InrChartFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("chrtINR"));
    // The chart takes focus by mouse click and is no Tab stop; gaining focus is what starts the
    // spoken text in focusInEvent.
    setFocusPolicy(Qt::ClickFocus);
    setRenderHint(QPainter::Antialiasing);
    FChart->setTitle(QStringLiteral("INR"));
    FChart->legend()->hide();
    FChart->setAnimationOptions(QChart::NoAnimation);

    // The goal range, shaded behind the line: added first, so drawn first.
    FGoalLowLine = new QLineSeries(this);
    FGoalHighLine = new QLineSeries(this);
    FGoalBand = new QAreaSeries(FGoalHighLine, FGoalLowLine);
    FGoalBand->setObjectName(QStringLiteral("serGoal"));
    FGoalBand->setBrush(QColor(0xC8, 0xE6, 0xC9));
    FGoalBand->setPen(Qt::NoPen);
    FGoalBand->setVisible(false);
    FChart->addSeries(FGoalBand);

    serINR->setObjectName(QStringLiteral("serINR"));
    serINR->setPen(QPen(Qt::black, 1));
    FChart->addSeries(serINR);

    AxisBottom = new QDateTimeAxis;
    AxisBottom->setFormat(TWorkstationFormats::Instance().ShortDateFormat());
    AxisBottom->setGridLineVisible(false);
    AxisBottom->setLabelsAngle(-45);
    AxisLeft = new QValueAxis;
    AxisLeft->setRange(0, 7);
    AxisLeft->setTickCount(8); // increment 1
    AxisLeft->setLabelFormat(QStringLiteral("%d"));
    // The axes have to belong to the chart before a series can be attached to them. The band gets
    // the same two axes as the line, so both use one scale.
    FChart->addAxis(AxisBottom, Qt::AlignBottom);
    FChart->addAxis(AxisLeft, Qt::AlignLeft);
    serINR->attachAxis(AxisBottom);
    serINR->attachAxis(AxisLeft);
    FGoalBand->attachAxis(AxisBottom);
    FGoalBand->attachAxis(AxisLeft);
    setChart(FChart);
    // Squares and marks are placed in pixels and do not follow the axes by themselves, so a resize
    // has to place them again.
    connect(FChart, &QChart::plotAreaChanged, this, [this] { PlaceOverlay(); });
    Refresh();
}

TInrChart::~TInrChart() = default;

// "2.0 - 3.0" gives a band from 2 to 3. A single number, three parts, text that is no number or a
// range such as "3-2" gives no band, though the title still shows the goal as it was passed.
void TInrChart::SetGoal(const QString& goal) {
    FChart->setTitle(goal.isEmpty() ? QStringLiteral("INR")
                                    : QStringLiteral("INR  (Goal: ") + goal + QLatin1Char(')'));
    // The goal as the record has it: two numbers with a "." point, joined by "-".
    const QStringList range = goal.trimmed().split(QLatin1Char('-'));
    bool okLow = false, okHigh = false;
    const double low = range.size() == 2 ? range.at(0).trimmed().toDouble(&okLow) : 0;
    const double high = range.size() == 2 ? range.at(1).trimmed().toDouble(&okHigh) : 0;
    if (okLow && okHigh && low < high) {
        FGoalLow = low;
        FGoalHigh = high;
    } else {
        // A low end above the high end stands for "no goal"; PlaceGoalBand, PlaceOverlay and
        // Summary test for it with FGoalLow < FGoalHigh.
        FGoalLow = 1;
        FGoalHigh = 0;
    }
    PlaceGoalBand();
    // The goal's middle decides which value marks win, so a new goal can change the visible ones.
    PlaceOverlay();
}

// The band is stretched from one end of the date axis to the other, so it has to be placed again
// after each change of that range, as Refresh does.
void TInrChart::PlaceGoalBand() {
    const bool shown = FGoalLow < FGoalHigh;
    FGoalBand->setVisible(shown);
    if (!shown)
        return;
    const qreal from = qreal(AxisBottom->min().toMSecsSinceEpoch());
    const qreal to = qreal(AxisBottom->max().toMSecsSinceEpoch());
    FGoalLowLine->replace(QList<QPointF>{{from, FGoalLow}, {to, FGoalLow}});
    FGoalHighLine->replace(QList<QPointF>{{from, FGoalHigh}, {to, FGoalHigh}});
}

// The first point added schedules a Refresh for when control returns to the event loop; further
// ones find it pending. Loading 200 points in one go thus redraws once. The result is what FData
// reports for the point.
bool TInrChart::AddInrPoint(const QString& valueText, const QString& chartDateText, const QString& dateText,
                            bool isOutside) {
    const bool added = FData.AddInrPoint(valueText, chartDateText, dateText, isOutside);
    if (!FRefreshPending) {
        FRefreshPending = true;
        QTimer::singleShot(0, this, [this] {
            // A direct Refresh in the meantime, as from ClearPoints, has already cleared the flag
            // and drawn everything, so the timer has nothing left to do.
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

// Brings series, axes, band, squares and marks in line with FData. The order matters: the band
// needs the new date range, and PlaceOverlay needs the final axes, one item per point and the mark
// texts, whose size it measures.
void TInrChart::Refresh() {
    FRefreshPending = false;
    const QVector<TInrPoint>& points = FData.Points();
    QList<QPointF> xy;
    xy.reserve(points.size());
    if (!points.isEmpty()) {
        // The first and last points are taken as the ends of the time span, here and for the axis
        // range, so the points must be in date order.
        const TAxisClock clock(points.first().X, points.last().X);
        for (const TInrPoint& p : points)
            xy.append(QPointF(qreal(clock.AxisMs(p.X)), p.Y));
    }
    serINR->replace(xy);

    if (points.isEmpty()) {
        // Without data the axis shows the four weeks up to today, so it still has a sensible
        // range.
        const QDateTime today(TClock::Today(), QTime(0, 0));
        AxisBottom->setRange(today.addDays(-28), today);
    } else {
        // A day on either side keeps the first and last marks inside the axis.
        AxisBottom->setRange(DateTimeFromSerial(points.first().X - 1),
                             DateTimeFromSerial(points.last().X + 1));
    }
    AxisLeft->setRange(0, FData.AxisMaximum());
    // One tick more than the maximum gives steps of 1: a maximum of 7 needs 8 ticks, from 0 to 7.
    AxisLeft->setTickCount(int(FData.AxisMaximum()) + 1);
    PlaceGoalBand();

    // Existing items are reused and just the difference is deleted or created. Both lists change
    // in pairs, as PlaceOverlay uses one index for both.
    while (FMarkers.size() > points.size()) {
        delete FMarkers.takeLast();
        delete FMarks.takeLast();
    }
    QFont small = font();
    // Two points smaller than the view's font but at least 6. A font sized in pixels reports -1
    // here and so gets 6 as well.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 2));
    while (FMarkers.size() < points.size()) {
        // As children of the chart the items use its coordinates, which is what mapToPosition
        // returns, and they are deleted with it.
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
    // The counts differ for a while inside Refresh, after the series is replaced and before the
    // squares are matched; the smaller one keeps a call at that moment within both lists.
    const int n = int(qMin(FMarkers.size(), xy.size()));
    for (int i = 0; i < n; ++i) {
        const QPointF at = FChart->mapToPosition(xy.at(i), serINR);
        FMarkers[i]->setPos(at.x() - kMarker / 2, at.y() - kMarker / 2);
        const QRectF r = FMarks[i]->boundingRect();
        // Centres the mark above its point. Its lower edge lies 5 pixels up and the square reaches
        // 2.5, which leaves a small gap.
        FMarks[i]->setPos(at.x() - r.width() / 2, at.y() - kMarker - r.height());
    }
    // Every point keeps its square; a value mark is drawn only where it covers no
    // other mark and no other point's square. The newest value and the values farthest from the goal go
    // first, as they matter most; hovering any point shows its value and date.
    const double middle = FGoalLow < FGoalHigh ? (FGoalLow + FGoalHigh) / 2 : 2.5;
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // With a goal of 2 to 3 and the values 2.4, 4.0, 1.2 and 2.6, the order is 2.6 as the newest,
    // then 4.0 (1.5 from the middle), 1.2 (1.3) and 2.4 (0.1). The stable sort keeps equally
    // distant values in date order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if ((a == n - 1) != (b == n - 1))
            return a == n - 1;
        return qAbs(xy.at(a).y() - middle) > qAbs(xy.at(b).y() - middle);
    });
    QVector<QRectF> squares(n);
    for (int i = 0; i < n; ++i)
        squares[i] = FMarkers[i]->mapRectToParent(FMarkers[i]->rect());
    QVector<QRectF> taken;
    for (int i : order) {
        // One pixel wider on either side, so that neighbouring numbers do not run together.
        const QRectF r = FMarks[i]->mapRectToParent(FMarks[i]->boundingRect()).adjusted(-1, 0, 1, 0);
        bool free = true;
        for (const QRectF& t : std::as_const(taken))
            if (t.intersects(r)) {
                free = false;
                break;
            }
        // The newest value is always marked.
        for (int j = 0; free && i != n - 1 && j < n; ++j)
            if (j != i && squares.at(j).intersects(r))
                free = false;
        // Set in both directions, because a mark hidden in one layout may fit after a resize.
        // Hidden marks are not added to taken and so block no others.
        FMarks[i]->setVisible(free);
        if (free)
            taken << r;
    }
}

bool TInrChart::MarkShown(int index) const {
    return index >= 0 && index < FMarks.size() && FMarks.at(index)->isVisible();
}

// Falls back to the label stored with the point when its serial gives no valid date.
QString TInrChart::DateText(const TInrPoint& p) const {
    const QDate d = DateTimeFromSerial(p.X).date();
    return d.isValid() ? TWorkstationFormats::Instance().FormatShortDate(d) : p.Label;
}

QString TInrChart::PointText(int index) const {
    const QVector<TInrPoint>& points = FData.Points();
    if (index < 0 || index >= points.size())
        return QString();
    return DateText(points.at(index)) + QStringLiteral(": INR ") + serINRGetMarkText(index);
}

QString TInrChart::Summary() const {
    const QVector<TInrPoint>& points = FData.Points();
    QString s = FChart->title();
    if (points.isEmpty())
        return s + QStringLiteral(": no INR values");
    // The count goes in first and the three texts in a single call, so a percent sign within one
    // of them is not taken for a placeholder.
    s += QStringLiteral(": %1 values from %2 to %3; last %4")
             .arg(points.size())
             .arg(DateText(points.first()), DateText(points.last()), PointText(int(points.size()) - 1));
    if (FGoalLow < FGoalHigh) {
        // Both ends belong to the goal: for 2 to 3, the values 2.0 and 3.0 count as within.
        int within = 0;
        for (const TInrPoint& p : points)
            if (p.Y >= FGoalLow && p.Y <= FGoalHigh)
                ++within;
        s += QStringLiteral("; %1 of %2 within the goal").arg(within).arg(points.size());
    }
    return s;
}

// Index of the point nearest to a viewport position, or -1 when none is close enough. The position
// goes through the scene into chart coordinates, where the points are mapped too.
int TInrChart::PointAt(const QPoint& pos) const {
    const QList<QPointF> xy = serINR->points();
    const QPointF scene = mapToScene(pos);
    const QPointF at = FChart->mapFromScene(scene);
    int best = -1;
    // Distances are compared squared, which saves the root: the reach is 6 pixels. An offset of 3
    // and 5 gives 34 and hits, 5 and 5 gives 50 and misses. At equal distance the later point
    // wins.
    qreal bestDistance = 6 * 6;
    for (int i = 0; i < xy.size(); ++i) {
        const QPointF p = FChart->mapToPosition(xy.at(i), serINR) - at;
        const qreal d = p.x() * p.x() + p.y() * p.y();
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Tooltip requests are answered here for single points and reported as handled, even where no
// point is near; other events go on to the base class.
bool TInrChart::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = PointAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), PointText(i), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QChartView::viewportEvent(e);
}

QString TInrChart::serINRGetMarkText(int ValueIndex) const {
    return FData.MarkText(ValueIndex);
}

void TInrChart::focusInEvent(QFocusEvent* e) {
    QChartView::focusInEvent(e);
    chrtINREnter();
}

// Speaks the whole history point by point each time the chart gains focus, and does nothing
// without a screen reader. The date is the point's stored label, not the workstation's format used
// by PointText.
void TInrChart::chrtINREnter() {
    if (!ScreenReaderActive())
        return;
    SpeakText(QStringLiteral("This chart plots INR as a function of time."));
    const QVector<TInrPoint>& points = FData.Points();
    if (points.isEmpty())
        SpeakText(QStringLiteral("There are no INR values to report."));
    for (const TInrPoint& p : points) {
        // QString::number drops trailing zeros, so 2.0 is spoken as "2".
        SpeakText(QStringLiteral("The INR value was ") + QString::number(p.Y));
        SpeakText(QStringLiteral("on ") + p.Label);
    }
}
