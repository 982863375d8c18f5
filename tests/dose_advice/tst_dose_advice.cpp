// The two pieces of dose advice: a week of whole and half tablets for a weekly
// total, and the nomogram's change of the weekly dose for the INR just entered.
#include "mNomogram.h"
#include "mTabletSchedule.h"
#include "uTestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>

using schedule::TDailyTablets;

namespace {
// The days run from Sunday to Saturday, the order in which the tests compare weeks.
TDailyTablets Days(float sun, float mon, float tue, float wed, float thu, float fri, float sat) {
    return TDailyTablets{sun, mon, tue, wed, thu, fri, sat};
}
TDailyTablets Every(float t) {
    return Days(t, t, t, t, t, t, t);
}
// A week of zeros. In the rows it fills the column that does not apply, and hasBelow tells whether
// a week below is expected.
const TDailyTablets kNone{};
} // namespace

// Lets QTest::addColumn and QFETCH carry the type in a QVariant. It has to stand outside any
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(TDailyTablets)
Q_DECLARE_METATYPE(nomogram::TAction)

class TestTabletSchedule : public QObject {
    Q_OBJECT
private slots:
    // Rows of exact totals walk through the remainders of a week counted in half tablets. 35 mg of
    // 5 mg tablets is 14 halves, 2 a day; each further 2.5 mg adds one half, and its place depends
    // on how many are left over.
    void propose_data() {
        QTest::addColumn<double>("weekly");
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("halves");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<TDailyTablets>("week");  // the exact week, or the one below
        QTest::addColumn<TDailyTablets>("above"); // when not exact
        QTest::addColumn<bool>("hasBelow");

        const TDailyTablets none = kNone;
        QTest::newRow("one a day") << 35.0 << 5.0 << true << true << Every(1) << none << false;
        QTest::newRow("one extra half on Monday")
            << 37.5 << 5.0 << true << true << Days(1, 1.5, 1, 1, 1, 1, 1) << none << false;
        // 40 mg is 16 halves: 2 a day use 14, and the other 2 go to Monday and Thursday.
        QTest::newRow("two: Monday and Thursday")
            << 40.0 << 5.0 << true << true << Days(1, 1.5, 1, 1, 1.5, 1, 1) << none << false;
        // With 3 left over the days are chosen anew: Thursday gives way to Wednesday and Friday.
        QTest::newRow("three: Mon/Wed/Fri")
            << 42.5 << 5.0 << true << true << Days(1, 1.5, 1, 1.5, 1, 1.5, 1) << none << false;
        QTest::newRow("four: and Sunday")
            << 45.0 << 5.0 << true << true << Days(1.5, 1.5, 1, 1.5, 1, 1.5, 1) << none << false;
        QTest::newRow("five: and Thursday")
            << 47.5 << 5.0 << true << true << Days(1.5, 1.5, 1, 1.5, 1.5, 1.5, 1) << none << false;
        QTest::newRow("six: all but Saturday")
            << 50.0 << 5.0 << true << true << Days(1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1) << none << false;
        // One half in the whole week; the other six days have none.
        QTest::newRow("a single half")
            << 2.5 << 5.0 << true << true << Days(0, 0.5, 0, 0, 0, 0, 0) << none << false;
        QTest::newRow("nothing") << 0.0 << 5.0 << true << true << Every(0) << none << false;
        // A half of these tablets is 1.25 mg, so 36.25 mg is 29 halves: 4 a day and 1 left for
        // Monday.
        QTest::newRow("2.5 mg tablets, 36.25 mg")
            << 36.25 << 2.5 << true << true << Days(2, 2.5, 2, 2, 2, 2, 2) << none << false;
        // 21 halves divide evenly into 3 a day, so no day stands out.
        QTest::newRow("3 mg tablets, 31.5 mg") << 31.5 << 3.0 << true << true << Every(1.5) << none << false;
        QTest::newRow("single precision total from the grid")
            << double(float(7.5f * 7)) << 7.5 << true << true << Every(1) << none << false;
        // Totals the tablets cannot give: the nearest on each side.
        QTest::newRow("36 mg of 5 mg tablets")
            << 36.0 << 5.0 << true << false << Every(1) << Days(1, 1.5, 1, 1, 1, 1, 1) << true;
        // 1 mg is 0.4 of a half tablet. The nearest lower week would be empty and is not offered,
        // so only the week with one half, 2.5 mg, is proposed.
        QTest::newRow("under one half")
            << 1.0 << 5.0 << true << false << none << Days(0, 0.5, 0, 0, 0, 0, 0) << false;
        // 7.5 tablets lie between 7 and 8. With halves not allowed, the day with the extra gets a
        // whole tablet more.
        QTest::newRow("whole tablets only, 37.5 mg")
            << 37.5 << 5.0 << false << false << Every(1) << Days(1, 2, 1, 1, 1, 1, 1) << true;
        // 9.5 tablets lie between 9 and 10, that is 2 or 3 days with an extra one. These are the
        // same days as for 2 or 3 extra halves.
        QTest::newRow("whole tablets only, 47.5 mg")
            << 47.5 << 5.0 << false << false << Days(1, 2, 1, 1, 2, 1, 1) << Days(1, 2, 1, 2, 1, 2, 1)
            << true;
        // 8 tablets are 7 and one more, so the total is exact without halves.
        QTest::newRow("whole tablets only, 40 mg")
            << 40.0 << 5.0 << false << true << Days(1, 2, 1, 1, 1, 1, 1) << none << false;
    }
    // An exact proposal must come alone. Otherwise Above is required, Below depends on the row,
    // and the total asked for must lie strictly between them.
    void propose() {
        QFETCH(double, weekly);
        QFETCH(double, strength);
        QFETCH(bool, halves);
        QFETCH(bool, exact);
        QFETCH(TDailyTablets, week);
        QFETCH(TDailyTablets, above);
        QFETCH(bool, hasBelow);
        const schedule::TProposal p = schedule::ProposeWeek(weekly, strength, halves);
        QVERIFY2(p.Error.isEmpty(), qPrintable(p.Error));
        QCOMPARE(bool(p.Exact), exact);
        if (exact) {
            QCOMPARE(p.Exact->Tablets(), week);
            // The total is rounded to thousandths of a milligram, so a value that came through
            // single precision can still compare equal.
            QCOMPARE(p.Exact->WeeklyMg(strength), std::round(weekly * 1000) / 1000);
            QVERIFY(!p.Below && !p.Above);
            return;
        }
        QCOMPARE(bool(p.Below), hasBelow);
        if (hasBelow) {
            // The week column holds the lower neighbour when the row is not exact.
            QCOMPARE(p.Below->Tablets(), week);
            QVERIFY(p.Below->WeeklyMg(strength) < weekly);
        }
        QVERIFY(p.Above);
        QCOMPARE(p.Above->Tablets(), above);
        QVERIFY(p.Above->WeeklyMg(strength) > weekly);
    }

    void refusedInputs_data() {
        QTest::addColumn<double>("weekly");
        QTest::addColumn<double>("strength");
        QTest::addColumn<QString>("error");
        QTest::newRow("no strength") << 35.0 << 0.0 << "No pill strength";
        QTest::newRow("negative strength") << 35.0 << -5.0 << "No pill strength";
        QTest::newRow("negative total") << -5.0 << 5.0 << "0 or more";
        // Comparisons with NaN are false, so a test for "less than 0" alone would let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 5.0 << "0 or more";
        // 14 tablets a day of 5 mg make 490 mg a week; 492.5 is one half tablet over.
        QTest::newRow("more than 14 tablets a day") << 7 * 14 * 5.0 + 2.5 << 5.0 << "more than 14 tablets";
        // 491 mg lies between 490, which is allowed, and 492.5, which is not. The request is
        // refused as a whole, without offering 490 as the week below.
        QTest::newRow("above it, not exact") << 7 * 14 * 5.0 + 1 << 5.0 << "more than 14 tablets";
    }
    void refusedInputs() {
        QFETCH(double, weekly);
        QFETCH(double, strength);
        QFETCH(QString, error);
        const schedule::TProposal p = schedule::ProposeWeek(weekly, strength);
        QVERIFY2(p.Error.contains(error), qPrintable(p.Error));
        // An error excludes a proposal, so a caller that tests Error first need not look at the
        // weeks.
        QVERIFY(!p.Exact && !p.Below && !p.Above);
    }

    // Every total: the days differ by at most a half, the sum is the total, and
    // a day with the extra half is one of the table's days for that remainder.
    void everyTotalIsEven() {
        // Goes up to 28 halves a day, the 14 tablets that ProposeWeek accepts at most.
        for (int halves = 0; halves <= 7 * 28; ++halves) {
            const schedule::TWeek w = schedule::SpreadHalves(halves);
            const auto [lo, hi] = std::minmax_element(w.Halves.begin(), w.Halves.end());
            QVERIFY(*hi - *lo <= 1);
            QCOMPARE(w.TotalHalves(), halves);
            // The comparison works both ways: a day has the extra half exactly when the table
            // marks it. For 15 halves the remainder is 1, and one day has 3 while the others have
            // 2. Without a remainder highest equals lowest, so the table must mark no day.
            for (size_t d = 0; d < 7; ++d)
                QCOMPARE(w.Halves[d] == *lo + 1 && *hi > *lo, schedule::ExtraHalfDays(halves % 7)[d]);
        }
    }
};

class TestNomogram : public QObject {
    Q_OBJECT
private slots:
    // The rule column holds the start of the rule text. Where a suggestion is expected, inRange
    // tells whether the tablets reach a total inside the percentage range of the rule.
    void advice_data() {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("inr");
        QTest::addColumn<double>("weekly");
        QTest::addColumn<double>("strength");
        QTest::addColumn<nomogram::TAction>("action");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("suggested"); // -1: none
        QTest::addColumn<bool>("inRange");

        using A = nomogram::TAction;
        const QString usual = QStringLiteral("2.0-3.0"), high = QStringLiteral("2.5-3.5");
        // 35 mg a week of 5 mg tablets.
        QTest::newRow("below: up 5-15 %, 37.5 of 36.75-40.25")
            << usual << "1.8" << 35.0 << 5.0 << A::Increase << "INR below 2.0" << 37.5 << true;
        // A result reported as "<1.0" is still usable and falls in the lowest band.
        QTest::newRow("under the laboratory's limit")
            << usual << "<1.0" << 35.0 << 5.0 << A::Increase << "INR below 2.0" << 37.5 << true;
        // Both ends of the goal belong to it, so 2.0 and 3.0 leave the dose alone.
        QTest::newRow("low bound is in range")
            << usual << "2.0" << 35.0 << 5.0 << A::NoChange << "INR 2.0-3.0" << -1.0 << false;
        QTest::newRow("high bound is in range")
            << usual << "3.0" << 35.0 << 5.0 << A::NoChange << "INR 2.0-3.0" << -1.0 << false;
        // The range runs from 35 less 15 % to 35 itself. Staying at 35 would be inside it, yet the
        // suggestion is one half tablet less.
        QTest::newRow("3.1: down 0-15 %, 32.5 of 29.75-35")
            << usual << "3.1" << 35.0 << 5.0 << A::Decrease << "INR 3.1-3.5" << 32.5 << true;
        QTest::newRow("3.5 still that band")
            << usual << "3.5" << 35.0 << 5.0 << A::Decrease << "INR 3.1-3.5" << 32.5 << true;
        // The range is 29.75 to 33.25 here. 32.5 is inside it and 35 no longer is.
        QTest::newRow("3.6: hold and down 5-15 %") << usual << "3.6" << 35.0 << 5.0 << A::HoldAndDecrease
                                                   << "INR 3.6-4.0: hold 0-1 dose" << 32.5 << true;
        QTest::newRow("4.0 still that band")
            << usual << "4.0" << 35.0 << 5.0 << A::HoldAndDecrease << "INR 3.6-4.0" << 32.5 << true;
        // No range of change belongs to this band, so no dose is suggested and the range is not
        // checked.
        QTest::newRow("4.1: hold and reassess only")
            << usual << "4.1" << 35.0 << 5.0 << A::HoldAndReassess << "INR above 4.0" << -1.0 << false;
        QTest::newRow("over the laboratory's limit")
            << usual << ">8" << 35.0 << 5.0 << A::HoldAndReassess << "INR above 4.0" << -1.0 << false;
        // The goal is compared by its numbers, not by its spelling.
        QTest::newRow("goal written 2-3")
            << "2-3"
            << "1.8" << 35.0 << 5.0 << A::Increase << "INR below 2.0" << 37.5 << true;
        QTest::newRow("decimal comma")
            << usual << "1,8" << 35.0 << 5.0 << A::Increase << "INR below 2.0" << 37.5 << true;
        // Goal 2.5-3.5: the bands moved up by 0.5, and nothing beyond hold above 4.0.
        QTest::newRow("2.5-3.5, 2.4")
            << high << "2.4" << 35.0 << 5.0 << A::Increase << "INR below 2.5" << 37.5 << true;
        QTest::newRow("2.5-3.5, 3.5")
            << high << "3.5" << 35.0 << 5.0 << A::NoChange << "INR 2.5-3.5" << -1.0 << false;
        // The same INR of 3.6 that asks for a hold under goal 2.0-3.0 asks only for a decrease
        // here.
        QTest::newRow("2.5-3.5, 3.6")
            << high << "3.6" << 35.0 << 5.0 << A::Decrease << "INR 3.6-4.0" << 32.5 << true;
        QTest::newRow("2.5-3.5, 4.1")
            << high << "4.1" << 35.0 << 5.0 << A::HoldAndReassess << "INR above 4.0" << -1.0 << false;
        // Tablets that cannot give a total inside the range.
        QTest::newRow("10 mg a week: the next half is +25 %")
            << usual << "1.8" << 10.0 << 5.0 << A::Increase << "INR below 2.0" << 12.5 << false;
        // 5-15 % less is 10.625 to 11.875 mg, but 5 mg tablets step by 2.5 mg. The next week down,
        // 10 mg, is 20 % less, so it is suggested and marked as outside the range.
        QTest::newRow("12.5 mg a week, 3.6: down to 10")
            << usual << "3.6" << 12.5 << 5.0 << A::HoldAndDecrease << "INR 3.6-4.0" << 10.0 << false;
        // Halves of 1.25 mg give 11.25 mg, inside the 10.5 to 11.5 mg that 5-15 % more allows.
        QTest::newRow("2.5 mg tablets reach inside")
            << usual << "1.8" << 10.0 << 2.5 << A::Increase << "INR below 2.0" << 11.25 << true;
        // The week already is a single half tablet, and going down to nothing is not offered as a
        // dose.
        QTest::newRow("no smaller dose than one half a week")
            << usual << "3.6" << 2.5 << 5.0 << A::HoldAndDecrease << "INR 3.6-4.0" << -1.0 << false;
        // A percentage of 0 mg gives no new dose. The action and rule still come back, as they
        // depend on the INR and goal; the same goes for a missing strength.
        QTest::newRow("no dose on file")
            << usual << "1.8" << 0.0 << 5.0 << A::Increase << "INR below 2.0" << -1.0 << false;
        QTest::newRow("no strength") << usual << "1.8" << 35.0 << 0.0 << A::Increase << "INR below 2.0"
                                     << -1.0 << false;
    }
    void advice() {
        QFETCH(QString, goal);
        QFETCH(QString, inr);
        QFETCH(double, weekly);
        QFETCH(double, strength);
        QFETCH(nomogram::TAction, action);
        QFETCH(QString, rule);
        QFETCH(double, suggested);
        QFETCH(bool, inRange);
        nomogram::TInput in;
        in.Goal = goal;
        in.InrText = inr;
        in.WeeklyMg = weekly;
        in.StrengthMg = strength;
        const nomogram::TAdvice a = nomogram::Advise(in);
        // Given means that a rule was found, with or without a dose, so it must be true in all
        // these rows.
        QVERIFY2(a.Given, qPrintable(a.Reason));
        QCOMPARE(a.Action, action);
        QVERIFY2(a.Rule.startsWith(rule), qPrintable(a.Rule));
        QVERIFY(!a.Source.isEmpty());
        // Equal truth values on both sides: the source mentions an adaptation for goal 2.5-3.5 and
        // must not mention it for the others.
        QCOMPARE(a.Source.contains("adaptation"), goal == QLatin1String("2.5-3.5"));
        // A row with -1 expects neither a dose nor a week, as the two come together.
        if (suggested < 0) {
            QVERIFY(!a.SuggestedMg);
            QVERIFY(!a.SuggestedWeek);
            const bool changes =
                action != nomogram::TAction::NoChange && action != nomogram::TAction::HoldAndReassess;
            // A reason is due exactly when the action asks for a change of dose but none can be
            // given. For no change or reassessing the field stays empty.
            QCOMPARE(!a.NoDoseReason.isEmpty(), changes);
            return;
        }
        QVERIFY(a.SuggestedMg);
        QCOMPARE(*a.SuggestedMg, suggested);
        QCOMPARE(a.SuggestedInRange, inRange);
        QVERIFY(a.SuggestedWeek);
        // The week of tablets must add up to the very dose that is suggested.
        QCOMPARE(a.SuggestedWeek->WeeklyMg(strength), suggested);
        QVERIFY(a.RangeLowMg < a.RangeHighMg);
        if (inRange)
            QVERIFY(suggested >= a.RangeLowMg && suggested <= a.RangeHighMg);
        // The suggestion moves the dose the way the rule asks.
        if (action == nomogram::TAction::Increase)
            QVERIFY(suggested > weekly);
        else
            QVERIFY(suggested <= weekly);
    }

    void wholeTabletsOnly() {
        // The last two values are the new patient flag and whether half tablets are allowed.
        nomogram::TInput in{QStringLiteral("1.8"), QStringLiteral("2.0-3.0"), 35, 5, false, false};
        const nomogram::TAdvice a = nomogram::Advise(in);
        // value_or turns a missing dose into a failed comparison and not a read of an empty
        // optional. 37.5 mg would need a half, so the answer is 8 tablets, 40 mg, still under the
        // upper limit of 40.25.
        QCOMPARE(a.SuggestedMg.value_or(-1), 40.0);
        QVERIFY(a.SuggestedInRange);
        QCOMPARE(a.SuggestedWeek->Tablets(), Days(1, 2, 1, 1, 1, 1, 1));
        // 5 mg more on 35 is about 14.3 %, compared with a tolerance because the quotient is not
        // exact in binary.
        QVERIFY(qAbs(a.ChangePct() - 100.0 * 5 / 35) < 1e-9);
    }

    void noAdvice_data() {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("inr");
        QTest::addColumn<bool>("newPatient");
        QTest::addColumn<QString>("reason");
        // INR and goal would be covered, so the flag alone must stop the advice.
        QTest::newRow("new patient") << "2.0-3.0"
                                     << "1.8" << true << "new patient";
        // The reason has to quote the goal that was entered, so the reader sees what is not
        // covered.
        QTest::newRow("another goal") << "1.5-2.5"
                                      << "1.8" << false << "1.5-2.5";
        QTest::newRow("goal Other") << "Other"
                                    << "1.8" << false << "Other";
        QTest::newRow("no goal") << ""
                                 << "1.8" << false << "the nomogram covers";
        QTest::newRow("no INR") << "2.0-3.0"
                                << "" << false << "without an INR";
        // A laboratory remark is handled like an empty field, not read as 0, which would advise an
        // increase.
        QTest::newRow("INR text") << "2.0-3.0"
                                  << "HEMOLYZED" << false << "without an INR";
    }
    void noAdvice() {
        QFETCH(QString, goal);
        QFETCH(QString, inr);
        QFETCH(bool, newPatient);
        QFETCH(QString, reason);
        nomogram::TInput in{inr, goal, 35, 5, newPatient, true};
        const nomogram::TAdvice a = nomogram::Advise(in);
        QVERIFY(!a.Given);
        QVERIFY(!a.SuggestedMg);
        QVERIFY2(a.Reason.contains(reason), qPrintable(a.Reason));
    }

    // The table a clinic reviews: bands in order, the last one open, every change
    // range ordered and pointing the way its action says.
    void tablesAreConsistent() {
        // One table for each goal used above, 2.0-3.0 and 2.5-3.5.
        QCOMPARE(nomogram::Tables().size(), 2);
        for (const nomogram::TTable& t : nomogram::Tables()) {
            double previous = -1;
            for (const nomogram::TRule& r : t.Rules) {
                // Limits must rise strictly, since an equal or lower one would leave a band that
                // no INR can fall in.
                QVERIFY(r.UpTo > previous);
                previous = r.UpTo;
                // Changes are signed percentages, so for a decrease the low end is the larger cut,
                // as in -15 to -5.
                QVERIFY(r.ChangeLowPct <= r.ChangeHighPct);
                if (r.Action == nomogram::TAction::Increase)
                    QVERIFY(r.ChangeLowPct > 0);
                // 0 is allowed at the upper end because the first band above the goal goes down by
                // 0-15 %.
                if (r.Action == nomogram::TAction::Decrease || r.Action == nomogram::TAction::HoldAndDecrease)
                    QVERIFY(r.ChangeHighPct <= 0);
                QVERIFY(!r.Text.isEmpty());
            }
            // With an infinite limit no INR is too high to find a rule.
            QVERIFY(std::isinf(t.Rules.last().UpTo));
            QCOMPARE(t.Rules.last().Action, nomogram::TAction::HoldAndReassess);
            // The band before the open one may not pass the shared hold limit, or an INR above it
            // could still get a change of dose.
            QVERIFY(t.Rules.at(t.Rules.size() - 2).UpTo <= nomogram::HoldAndReassessAbove);
        }
    }
};

// Two classes live in this file, and each needs its own registration.
TESSALINE_TEST(TestTabletSchedule)
TESSALINE_TEST(TestNomogram)
#include "tst_dose_advice.moc"
