// The dosing arithmetic: display formats of days and totals, reading a dose, the
// normalisation of a day's text, the warning conditions and the filed dosing.
#include "mDosing.h"
#include "uFormats.h"
#include "uTestRegistry.h"

#include "uWireFormats.h"

#include <QtTest>

using namespace dosing;

// Checks the dosing functions without a window: table-driven slots hand text or single-precision
// values to one function at a time and compare the exact text, flag or number that comes back. Qt
// Test runs each slot ending in _data first and then its partner once per row, so a new case is
// normally one more row. The expected texts use US separators, which makes the workstation locale
// a state shared by the slots. The slot that tries other locales has to put the US one back before
// it ends.
class TestDosingArithmetic : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. Without it, texts such as "1,234.50" would
    // depend on the locale of the machine that runs the tests.
    void initTestCase() {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void numberText_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("70 with 2") << 70.0f << 2 << "70.00";
        QTest::newRow("37.5 with 1") << 37.5f << 1 << "37.5";
        QTest::newRow("35 with 0") << 35.0f << 0 << "35";
        // The single nearest to 1.255 is about 1.254999995, just under the halfway point, so two
        // decimals give 1.25 and not 1.26.
        QTest::newRow("single 1.255 rounds down") << 1.255f << 2 << "1.25";
        QTest::newRow("computed 0.4") << 0.4f << 2 << "0.40";
        QTest::newRow("5 / 3") << 5.0f / 3.0f << 2 << "1.67";
        QTest::newRow("thousands") << 1234.5f << 2 << "1,234.50";
        // The value is cut to six significant digits before the decimals are laid out: 12345.678
        // becomes 12345.7 and is then padded to "12,345.70".
        QTest::newRow("six digits cut decimals") << 12345.678f << 2 << "12,345.70";
        // The same cut reaches the whole part here: 1234567 to six digits is 1234570, and the last
        // digit is lost.
        QTest::newRow("seven digits") << 1234567.0f << 2 << "1,234,570.00";
        QTest::newRow("zero") << 0.0f << 2 << "0.00";
    }
    void numberText() {
        QFETCH(float, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(NumberText(value, decimals), text);
    }

    void generalText_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0f << "2";
        QTest::newRow("half") << 0.5f << "0.5";
        // The single is written with 15 significant digits, so its own error shows: 5 / 3 ends in
        // ...62693024, not in a row of sixes. normaliseDayText takes this very text as input.
        QTest::newRow("single 5 / 3") << 5.0f / 3.0f << "1.66666662693024";
        QTest::newRow("single 0.4") << 0.4f << "0.400000005960464";
        QTest::newRow("no separators") << 1234.5f << "1234.5";
    }
    void generalText() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(GeneralText(value), text);
    }

    void totals_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("35") << 35.0f << 0 << "35";
        QTest::newRow("37.5") << 37.5f << 1 << "37.5";
        QTest::newRow("36.25") << 36.25f << 2 << "36.25";
        QTest::newRow("70 tablets") << 70.0f << 0 << "70";
        // The second decimal is kept when only the first is 0: a total is never shown rounded off.
        QTest::newRow("10.05") << 10.05f << 2 << "10.05";
        // The sum in single precision is slightly off 0.3. Decimals are counted after that noise
        // is rounded away, so one is enough.
        QTest::newRow("0.1 + 0.2 in single") << 0.1f + 0.2f << 1 << "0.3";
        QTest::newRow("11.666 tablets") << 35.0f / 3.0f << 2 << "11.67";
        // To two decimals this is 35.00, so it counts as whole and no decimals are shown.
        QTest::newRow("rounds to whole") << 34.999996f << 0 << "35";
    }
    // The decimal count is checked apart from the text, so a failing row tells whether the choice
    // of decimals or the formatting went wrong.
    void totals() {
        QFETCH(float, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(TotalDecimals(value), decimals);
        QCOMPARE(TotalText(value), text);
    }

    void readDose_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<float>("value");
        QTest::newRow("whole") << "5" << true << 5.0f;
        QTest::newRow("leading separator") << ".5" << true << 0.5f;
        QTest::newRow("trailing separator") << "1." << true << 1.0f;
        QTest::newRow("grouped") << "1,234.5" << true << 1234.5f;
        QTest::newRow("lone separator") << "." << false << 0.0f;
        QTest::newRow("empty") << "" << false << 0.0f;
        QTest::newRow("negative") << "-5" << false << 0.0f;
        // A comma must be followed by a full group of three digits. Simply skipping it would turn
        // "2,5" into 25, ten times a dose of 2.5.
        QTest::newRow("bad grouping") << "2,5" << false << 0.0f;
        QTest::newRow("letters") << "5mg" << false << 0.0f;
    }
    void readDose() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(float, value);
        float v = 0;
        QCOMPARE(ReadDose(text, &v), ok);
        // The value counts only when the text was accepted; the 0 in the refused rows fills the
        // column and is not compared.
        if (ok)
            QCOMPARE(v, value);
    }

    void normaliseDayText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fraction");
        // Clearing a day means 0 here, while ReadDose refuses an empty text. Callers have to keep
        // the two apart.
        QTest::newRow("emptied") << "" << true << "0"
                                 << "";
        QTest::newRow("whole stays") << "12" << true << "12"
                                     << "";
        QTest::newRow("one decimal stays") << "1.5" << true << "1.5"
                                           << "5";
        // The text stays as typed so that the user can go on to the decimals; turning "1." into
        // "1" would swallow the separator.
        QTest::newRow("separator typed last") << "1." << true << "1."
                                              << "";
        // Zeros alone after the separator are dropped from the shown text, but the fraction still
        // reports the digits as typed.
        QTest::newRow("two zeros") << "1.00" << true << "1"
                                   << "00";
        QTest::newRow("hundredths kept") << "1.05" << true << "1.05"
                                         << "05";
        // The shown text is rounded through a single, as in numberText, while the fraction keeps
        // all three typed digits.
        QTest::newRow("third digit rounds") << "1.255" << true << "1.25"
                                            << "255";
        QTest::newRow("rounds up to whole") << "1.999" << true << "2"
                                            << "999";
        // Once a text is rounded to two decimals, a closing zero stays: "0.40", not "0.4".
        QTest::newRow("computed single") << "0.400000005960464" << true << "0.40"
                                         << "400000005960464";
        QTest::newRow("computed 5 / 3") << "1.66666662693024" << true << "1.67"
                                        << "66666662693024";
        QTest::newRow("lone separator") << "." << false << ""
                                        << "";
    }
    void normaliseDayText() {
        QFETCH(QString, typed);
        QFETCH(bool, number);
        QFETCH(QString, shown);
        QFETCH(QString, fraction);
        const TDayText r = NormaliseDayText(typed);
        QCOMPARE(r.Number, number);
        // A text that is no number has no meaningful other fields, so the check stops at the flag.
        if (!number)
            return;
        QCOMPARE(r.Text, shown);
        // The flag must be set exactly when the shown text differs from the typed one: "1.00" to
        // "1" sets it, "1." does not.
        QCOMPARE(r.Replaced, shown != typed);
        QCOMPARE(r.Fraction, fraction);
        QCOMPARE(r.Emptied, typed.isEmpty());
    }

    void warnings_data() {
        QTest::addColumn<QString>("fraction");
        QTest::addColumn<bool>("unreliable");
        QTest::newRow("none") << "" << false;
        QTest::newRow("half") << "5" << false;
        QTest::newRow("half, two digits") << "50" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("fifth") << "2" << true;
        QTest::newRow("quarter") << "25" << true;
        // The digits are judged by position: "05" is a twentieth and warns, although "5" is a half
        // and does not.
        QTest::newRow("twentieth") << "05" << true;
    }
    void warnings() {
        QFETCH(QString, fraction);
        QFETCH(bool, unreliable);
        QCOMPARE(UnreliableTabletFraction(fraction), unreliable);
    }

    void excessiveDose() {
        // The limit itself is allowed: 30 passes and the first value above it, 30.01, is
        // excessive.
        QVERIFY(!ExcessiveDailyDose(30));
        QVERIFY(ExcessiveDailyDose(30.01f));
        QCOMPARE(ExcessiveDoseMessage(),
                 QStringLiteral("Dosage excedes daily maximum of 30 mg.\r\nYou may wish to reconsider."));
    }

    void filedDosing_data() {
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<bool>("summed");
        QTest::addColumn<float>("sum");
        QTest::newRow("full week") << "5|5|7.5|5|5|5|2.5"
                                   << QStringList{"5", "5", "7.5", "5", "5", "5", "2.5"} << true << 35.0f;
        // A dose filed as ".5" is half a milligram, not nothing.
        QTest::newRow("leading separator kept")
            << ".5|1|1|1|1|1|1" << QStringList{".5", "1", "1", "1", "1", "1", "1"} << true << 6.5f;
        // The result has seven days whatever was filed: the empty second piece and the four
        // missing ones become "0", so the sum is 5 + 5 = 10.
        QTest::newRow("empty and missing days")
            << "5||5" << QStringList{"5", "0", "5", "0", "0", "0", "0"} << true << 10.0f;
        // A filed piece that is no dose reads as 0, so the totals are those of the filed doses.
        QTest::newRow("negative reads 0")
            << "5|-5|5|5|5|5|5" << QStringList{"5", "0", "5", "5", "5", "5", "5"} << true << 30.0f;
        QTest::newRow("no number reads 0")
            << "5|abc|5|5|5|5|5" << QStringList{"5", "0", "5", "5", "5", "5", "5"} << true << 30.0f;
    }
    void filedDosing() {
        QFETCH(QString, joined);
        QFETCH(QStringList, days);
        QFETCH(bool, summed);
        QFETCH(float, sum);
        // The server's form on every workstation: shown in the workstation's, summed the same.
        for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::English, QLocale::UnitedKingdom),
                                 QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
            TWorkstationFormats::Instance().SetLocale(l);
            QStringList shown;
            // The table holds the days in the server's form. They are converted inside the loop,
            // after the locale is set, because the shown form depends on it.
            for (const QString& d : days)
                shown << wire::ToShown(d);
            const std::array<QString, 7> got = FiledDailyMg(joined);
            QCOMPARE(QStringList(got.begin(), got.end()), shown);
            // No sum of doses can be -1, so a total left unwritten is told apart from a real total
            // of 0.
            float s = -1;
            QCOMPARE(SumTexts(got, &s), summed);
            if (summed)
                QCOMPARE(s, sum);
            else
                QCOMPARE(s, -1.0f);
            // The strength is read in the server's form under each locale; a German reading would
            // not take the point as the decimal separator.
            QCOMPARE(FiledStrength(QStringLiteral("2.5"), 5), 2.5f);
        }
        // Later rows and the slots after this one rely on the US locale again.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // A filed strength that is empty, zero or no number gives way to the fallback passed as the
    // second argument, here 5.
    void filedStrength_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<float>("strength");
        QTest::newRow("filed") << "2.5" << 2.5f;
        QTest::newRow("empty") << "" << 5.0f;
        QTest::newRow("zero") << "0" << 5.0f;
        QTest::newRow("no number") << "abc" << 5.0f;
    }
    void filedStrength() {
        QFETCH(QString, piece);
        QFETCH(float, strength);
        QCOMPARE(FiledStrength(piece, 5), strength);
    }
};

TESSALINE_TEST(TestDosingArithmetic)
#include "tst_dosing.moc"
