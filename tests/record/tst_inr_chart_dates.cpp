// The INR chart's points on its date axis: each point at the instant of its
// date's wall-clock time in the workstation's zone, so that the axis shows the
// same day as the record, also across the zone's clock changes.
#include "fInrChart.h"
#include "mRecordDates.h"
#include "uTestRegistry.h"

#include <QLineSeries>
#include <QtTest>

#include <ctime>

class TestInrChartDates : public QObject {
    Q_OBJECT
private slots:
    void pointsShowTheirDay_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const char* z :
             {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe", "Asia/Kolkata"})
            QTest::newRow(z) << QByteArray(z);
    }
    void pointsShowTheirDay() {
        QFETCH(QByteArray, zone);
        const QByteArray old = qgetenv("TZ");
        const bool had = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        tzset();
        QVector<tSeriesValues> values;
        TInrChart chart(values);
        // Every third day over two years (both clock changes each year), some at a time of day.
        QList<double> serials;
        const double first = DateSerial(QDate(2023, 1, 1));
        for (int i = 0; i < 250; ++i) {
            const double serial = first + 3 * i + (i % 4 == 1 ? 0.375 : 0);
            serials << serial;
            QVERIFY(chart.AddInrPoint(QStringLiteral("2.5"), QString::number(serial, 'f', 6),
                                      QStringLiteral("d%1").arg(i), false));
        }
        chart.Refresh();
        QCOMPARE(chart.serINR->count(), serials.size());
        for (int i = 0; i < serials.size(); ++i) {
            const QDateTime shown = QDateTime::fromMSecsSinceEpoch(qint64(chart.serINR->at(i).x()));
            const QDateTime wall = DateTimeFromSerial(serials.at(i));
            QCOMPARE(shown.date(), wall.date());
            QCOMPARE(shown, wall);
        }
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
};

TESSALINE_TEST(TestInrChartDates)
#include "tst_inr_chart_dates.moc"
