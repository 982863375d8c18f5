// The INR chart's points: which results become points, where they go, what
// duplicates of one day show, and when an outside result raises the axis.
#include "mInrSeries.h"
#include "uTestRegistry.h"

#include <QtTest>

namespace {
// One result as it is handed to AddInrPoint. Value and date stay text, because the tests include
// values and dates that cannot be read as numbers.
struct TResult {
    QString Value;
    QString ChartDate;
    bool Outside;
};
using TResults = QList<TResult>;
} // namespace
// Placed outside the namespace, since the macro specializes a Qt template and must stand at global
// scope.
Q_DECLARE_METATYPE(TResults)

class TestInrSeries : public QObject {
    Q_OBJECT
private slots:
    void addsPoints_data() {
        QTest::addColumn<TResults>("results");
        QTest::addColumn<QList<double>>("ys");  // the points' values, in X order
        QTest::addColumn<QStringList>("marks"); // the text drawn at each point
        QTest::addColumn<double>("axisMaximum");
        QTest::newRow("plain") << TResults{{"2.5", "45450", false}} << QList<double>{2.5}
                               << QStringList{"2.5"} << 7.0;
        // The sign is dropped for the position but kept in the mark. The axis stays at 7, because
        // the result is not an outside one.
        QTest::newRow("above range keeps its sign in the mark")
            << TResults{{">8.0", "45450", false}} << QList<double>{8.0} << QStringList{">8.0"} << 7.0;
        QTest::newRow("below range") << TResults{{"<1.0", "45450", false}} << QList<double>{1.0}
                                     << QStringList{"<1.0"} << 7.0;
        // Both texts give 2.5 on the same day, so they share one point and their marks are joined.
        QTest::newRow("same day and value joined")
            << TResults{{"2.5", "45450", false}, {">2.5", "45450", true}} << QList<double>{2.5}
            << QStringList{"2.5 / >2.5"} << 7.0;
        QTest::newRow("same text twice stays one")
            << TResults{{"2.5", "45450", false}, {"2.5", "45450", true}} << QList<double>{2.5}
            << QStringList{"2.5"} << 7.0;
        QTest::newRow("same day, other value: two points")
            << TResults{{"2.5", "45450", false}, {"3.0", "45450", true}} << QList<double>{2.5, 3.0}
            << QStringList{"2.5", "3.0"} << 7.0;
        // Only an outside result raises the axis; the next row has the same value as a local one
        // and leaves it at 7.
        QTest::newRow("outside 9.5 raises the axis")
            << TResults{{"9.5", "45450", true}} << QList<double>{9.5} << QStringList{"9.5"} << 9.5;
        QTest::newRow("local 9.5 leaves the axis")
            << TResults{{"9.5", "45450", false}} << QList<double>{9.5} << QStringList{"9.5"} << 7.0;
        // The maximum follows the latest outside value above 7, not the largest: 12 sets it to 12,
        // then 8 brings it down to 8.
        QTest::newRow("last outside value above 7 wins")
            << TResults{{"12", "45450", true}, {"8", "45451", true}} << QList<double>{12, 8}
            << QStringList{"12", "8"} << 8.0;
        QTest::newRow("negative local left out")
            << TResults{{"-1", "45450", false}} << QList<double>{} << QStringList{} << 7.0;
        QTest::newRow("not a number left out") << TResults{{"HEMOLYZED", "45450", false}, {"", "45451", true}}
                                               << QList<double>{} << QStringList{} << 7.0;
        QTest::newRow("999 counts as not a number")
            << TResults{{"999", "45450", true}} << QList<double>{} << QStringList{} << 7.0;
        // The third result has the earliest date, 45455, so it is inserted in front. Its mark must
        // move with it, or 2.6 would be drawn at another point.
        QTest::newRow("an older result goes before, marks follow their points")
            << TResults{{"2.0", "45460", false}, {"3.0", "45470", false}, {"2.6", "45455", true}}
            << QList<double>{2.6, 2.0, 3.0} << QStringList{"2.6", "2.0", "3.0"} << 7.0;
        QTest::newRow("unreadable chart date left out")
            << TResults{{"2.5", "soon", false}} << QList<double>{} << QStringList{} << 7.0;
    }
    // Adds the results in row order, then reads the points back in the order the series keeps
    // them.
    void addsPoints() {
        QFETCH(TResults, results);
        QFETCH(QList<double>, ys);
        QFETCH(QStringList, marks);
        QFETCH(double, axisMaximum);
        QVector<tSeriesValues> values;
        TInrSeries series(values);
        for (const TResult& r : results)
            series.AddInrPoint(r.Value, r.ChartDate, QStringLiteral("date"), r.Outside);
        QList<double> gotY;
        QStringList gotMarks;
        for (int i = 0; i < series.Points().size(); ++i) {
            gotY << series.Points().at(i).Y;
            gotMarks << series.MarkText(i);
            // Equal X values are allowed, because one day can have two points with different
            // values.
            if (i > 0)
                QVERIFY(series.Points().at(i - 1).X <= series.Points().at(i).X);
        }
        QCOMPARE(gotY, ys);
        QCOMPARE(gotMarks, marks);
        QCOMPARE(series.AxisMaximum(), axisMaximum);
    }

    // Clear must empty the caller's vector, put the axis back to 7 and forget the earlier points.
    void clearStartsAnew() {
        QVector<tSeriesValues> values;
        TInrSeries series(values);
        QVERIFY(series.AddInrPoint(QStringLiteral("9"), QStringLiteral("45450"), QString(), true));
        series.Clear();
        QVERIFY(values.isEmpty());
        QCOMPARE(series.AxisMaximum(), 7.0);
        // The same day and value is a new point again after the clear.
        QVERIFY(series.AddInrPoint(QStringLiteral("9"), QStringLiteral("45450"), QString(), false));
        QCOMPARE(series.Points().size(), 1);
    }
};

TESSALINE_TEST(TestInrSeries)
#include "tst_inr_series.moc"
