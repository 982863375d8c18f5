// The store's and the wire's dates as tolvad reads and writes them: fixed-form
// text, taken as the clinic's wall clock whatever the server's time zone, and
// the call log's local time stamp.
#include "uLocalClock.h"
#include "uRecordDates.h"
#include "uTestRegistry.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {
// Runs f with the process's time zone set to zone, then puts the old one back.
template <class F> void InZone(const char* zone, F f) {
    // An unset variable reads as empty, so whether it was set is kept separately; otherwise an
    // unset TZ would come back as an empty one.
    const QByteArray old = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library takes up the new TZ here, and localclock is told next, so that neither goes on
    // with the former zone. The same pair follows the restore.
    tzset();
    localclock::ZoneChanged();
    // A failing QCOMPARE inside f returns only from f, so the old zone is still put back.
    f();
    if (had)
        qputenv("TZ", old);
    else
        qunsetenv("TZ");
    tzset();
    localclock::ZoneChanged();
}
} // namespace

class TestRecordDates : public QObject {
    Q_OBJECT
private slots:
    // An invalid QDate marks text that must be refused; the time column is then not looked at.
    void storedDateTimes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("date only") << "2024-03-14" << QDate(2024, 3, 14) << QTime(0, 0);
        QTest::newRow("T and seconds") << "2024-03-14T08:30:15" << QDate(2024, 3, 14) << QTime(8, 30, 15);
        QTest::newRow("space, no seconds") << "2024-03-14 08:30" << QDate(2024, 3, 14) << QTime(8, 30);
        QTest::newRow("fraction") << "2024-03-14T08:30:15.250" << QDate(2024, 3, 14) << QTime(8, 30, 15, 250);
        // The digits are a decimal fraction: .5 is 500 ms, not 5.
        QTest::newRow("short fraction")
            << "2024-03-14T08:30:15.5" << QDate(2024, 3, 14) << QTime(8, 30, 15, 500);
        // 02:30 on this day does not exist in New York or Berlin; a wall clock keeps it.
        QTest::newRow("skipped hour") << "2024-03-10T02:30:00" << QDate(2024, 3, 10) << QTime(2, 30);
        QTest::newRow("not a day") << "2024-02-30T08:30:00" << QDate() << QTime();
        QTest::newRow("not an hour") << "2024-03-14T25:30:00" << QDate() << QTime();
        QTest::newRow("letters") << "2024-0A-14T08:30:00" << QDate() << QTime();
        QTest::newRow("empty") << "" << QDate() << QTime();
    }
    void storedDateTimes() {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        // Each row must give the same result in all three zones, because the text is a wall clock
        // reading and not a moment to convert.
        for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin"})
            InZone(zone, [&] {
                const QDateTime t = recdate::FromIsoDateTime(stored);
                QCOMPARE(t.isValid(), date.isValid());
                if (!date.isValid())
                    return;
                QCOMPARE(t.date(), date);
                QCOMPARE(t.time(), time);
                QCOMPARE(t, recdate::Wall(date, time));
                QCOMPARE(recdate::FromIso(stored), date);
            });
    }

    void wireForms() {
        const QDateTime t = recdate::Wall(QDate(2024, 3, 14), QTime(8, 5));
        // The first three digits are the year less 1700: 2024 gives 324, followed by month 03 and
        // day 14.
        QCOMPARE(recdate::Internal(t.date()), QStringLiteral("3240314"));
        QCOMPARE(recdate::InternalDateTime(t), QStringLiteral("3240314.0805"));
        QCOMPARE(recdate::External(t.date()), QStringLiteral("03/14/2024"));
        QCOMPARE(recdate::ExternalDateTime(t), QStringLiteral("03/14/2024 08:05"));
        // At midnight the time part is left out altogether.
        QCOMPARE(recdate::ExternalDateTime(recdate::Wall(t.date(), QTime(0, 0))),
                 QStringLiteral("03/14/2024"));
        // A day count starting from 1899-12-30, which the next check pins as 0.
        QCOMPARE(recdate::ChartDay(QDate(2024, 3, 14)), QStringLiteral("45365"));
        QCOMPARE(recdate::ChartDay(QDate(1899, 12, 30)), QStringLiteral("0"));
        // A year before 1700 has no form here and gives an empty string.
        QCOMPARE(recdate::Internal(QDate(1699, 12, 31)), QString());
        // Trailing zeros of the time may be missing: .083 is read as 0830, which is 08:05 plus 25
        // minutes.
        QCOMPARE(*recdate::FromInternal(QStringLiteral("3240314.083")), t.addSecs(25 * 60));
        QCOMPARE(*recdate::FromInternal(QStringLiteral(" 3240314 ")), recdate::Wall(t.date(), QTime(0, 0)));
        // In turn: a digit short, 30 February, too many time digits, a comma for the point, and a
        // letter l among the digits.
        for (const char* bad : {"324031", "3240230", "3240314.0830001", "3240314,08", "32403l4"})
            QVERIFY2(!recdate::FromInternal(QString::fromLatin1(bad)), bad);
    }

    void pinnedNowIsTheWallClock() {
        InZone("America/New_York", [] {
            // This hour is skipped in New York on that day, so a conversion through the zone would
            // move it.
            recdate::SetNowForTests(recdate::Wall(QDate(2024, 3, 10), QTime(2, 30)));
            QCOMPARE(recdate::Now(), recdate::Wall(QDate(2024, 3, 10), QTime(2, 30)));
            QCOMPARE(recdate::Today(), QDate(2024, 3, 10));
            // An invalid date-time removes the pin, which the check against the real clock below
            // depends on.
            recdate::SetNowForTests(QDateTime());
        });
        const QDateTime local = QDateTime::currentDateTime();
        const QDateTime now = recdate::Now();
        // The local reading is relabelled as UTC so that the difference compares clock readings
        // and leaves out the zone's offset. Five seconds allow for the time between the two calls.
        QVERIFY(qAbs(QDateTime(local.date(), local.time(), Qt::UTC).msecsTo(now)) < 5000);
    }

    // The call log's stamp: the local time in "yyyy-MM-dd hh:mm:ss.zzz", also across zones.
    void logStampIsLocalTime() {
        for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"})
            InZone(zone, [&] {
                // 23 characters and a closing zero.
                char stamp[24] = {0};
                localclock::Stamp(stamp);
                const QDateTime read = QDateTime::fromString(QString::fromLatin1(stamp, 23),
                                                             QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
                QVERIFY2(read.isValid(), stamp);
                // The stamp is parsed in the zone InZone has just set, so one written with the
                // previous zone's offset would be off by hours.
                QVERIFY2(qAbs(read.msecsTo(QDateTime::currentDateTime())) < 5000, stamp);
            });
    }
};

TESSALINE_TEST(TestRecordDates)
#include "tst_record_dates.moc"
