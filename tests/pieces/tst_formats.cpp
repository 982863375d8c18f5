/*
 * Checks date parsing, date and number formatting and separators with the shared
 * TWorkstationFormats instance set to the US locale. Because that instance is shared, init sets
 * the locale before each test function and data row, and cleanup puts the test locale back.
 */
#include "uFormats.h"
#include "uTestLocale.h"
#include "uTestRegistry.h"

#include <QtTest>

// The formats object itself, on a US workstation.
class TestFormats : public QObject {
    Q_OBJECT
private slots:
    void init() {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { TWorkstationFormats::Instance().SetLocale(TestLocale()); }
    void shortDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // The month comes first: 1/5 is January 5.
        QTest::newRow("four-digit year") << "1/5/2024" << QDate(2024, 1, 5);
        QTest::newRow("padded") << "01/05/2024" << QDate(2024, 1, 5);
        QTest::newRow("two-digit year is this century") << "1/5/24" << QDate(2024, 1, 5);
        QTest::newRow("spaces around") << " 12/31/2023 " << QDate(2023, 12, 31);
        // Impossible or unreadable dates give an invalid QDate.
        QTest::newRow("no such day") << "2/30/2024" << QDate();
        QTest::newRow("not a date") << "tomorrow" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void shortDate() {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const TWorkstationFormats& f = TWorkstationFormats::Instance();
        QCOMPARE(f.ParseShortDate(text), expected);
        // Only valid dates can make the round trip through FormatShortDate and back.
        if (expected.isValid())
            QCOMPARE(f.ParseShortDate(f.FormatShortDate(expected)), expected);
    }

    void pinnedFormats() {
        const TWorkstationFormats& f = TWorkstationFormats::Instance();
        QCOMPARE(f.ShortDateFormat(), QString("M/d/yyyy"));
        QCOMPARE(f.DecimalSeparator(), QChar('.'));
        QCOMPARE(f.ThousandSeparator(), QChar(','));
        QCOMPARE(f.FormatShortDate(QDate(2024, 3, 7)), QString("3/7/2024"));
        QCOMPARE(f.FormatNumber(2.5), QString("2.5"));
        // In Qt time formats a t stands for the time zone, which must not appear here.
        QVERIFY(!f.LongTimeFormat().contains('t'));
    }
};
TESSALINE_TEST(TestFormats)
#include "tst_formats.moc"
