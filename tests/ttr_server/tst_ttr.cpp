// Time in therapeutic range by linear interpolation: the figure itself over
// hand-made series, and the series a patient's flowsheet gives.
#include "uTestRegistry.h"
#include "uTtr.h"

#include <QtTest>

using ttr::TGoalSpan;
using ttr::TInrPoint;

namespace {
// Dates in the tables are written as day numbers counted from here, so day 30 is 31 January 2024.
const QDate kDay0(2024, 1, 1);

// A span has a first day but no last one: it holds until the next span in the list begins.
TGoalSpan Goal(int day, double low, double high) {
    return TGoalSpan{kDay0.addDays(day), TGoalRange{low, high}};
}
// A stretch whose goal is unknown. It ends the span before it, and its days must drop out of the
// count instead of taking over the earlier goal.
TGoalSpan NoGoal(int day) {
    return TGoalSpan{kDay0.addDays(day), std::nullopt};
}
// Keeps the points exactly as given, unsorted and with several on one day, because some of the
// rows test just that.
QList<TInrPoint> Inrs(std::initializer_list<std::pair<int, double>> points) {
    QList<TInrPoint> out;
    for (const auto& p : points)
        out << TInrPoint{kDay0.addDays(p.first), p.second};
    return out;
}

// The defaults describe a finished entry that is not deleted, with the usual goal, so a row spells
// out only what it tests.
TFlowsheetEntry Entry(int number, int day, const char* inr, const char* goal = "2.0-3.0",
                      const char* mode = "SAVE", bool deleted = false) {
    TFlowsheetEntry e;
    e.EntryNumber = number;
    e.EntryDate = kDay0.addDays(day);
    e.InrValue = QString::fromLatin1(inr);
    e.InrGoal = QString::fromLatin1(goal);
    e.SaveMode = QString::fromLatin1(mode);
    e.Deleted = deleted;
    return e;
}
} // namespace

using TInrs = QList<TInrPoint>;
using TGoals = QList<TGoalSpan>;
using TEntries = QList<TFlowsheetEntry>;
// QTest::addColumn and QFETCH carry values through Qt's meta-type system, which has to know these
// types. The aliases give each list a single name to declare.
Q_DECLARE_METATYPE(TInrs)
Q_DECLARE_METATYPE(TGoals)
Q_DECLARE_METATYPE(TEntries)

class TestTtr : public QObject {
    Q_OBJECT
private slots:
    void rosendaal_data() {
        QTest::addColumn<TInrs>("inrs");
        QTest::addColumn<TGoals>("goals");
        QTest::addColumn<int>("fromDay"); // -1: no window
        QTest::addColumn<int>("untilDay");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("inRange");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<double>("percent"); // -1: no figure

        const TGoals usual{Goal(0, 2.0, 3.0)};
        // The worked example of the method: the line crosses 3.0 half way.
        QTest::newRow("2.5 to 3.5 over 30 days")
            << Inrs({{0, 2.5}, {30, 3.5}}) << usual << -1 << -1 << 30 << 15.0 << 0 << 50.0;
        QTest::newRow("falling the same way")
            << Inrs({{0, 3.5}, {30, 2.5}}) << usual << -1 << -1 << 30 << 15.0 << 0 << 50.0;
        QTest::newRow("steady inside")
            << Inrs({{0, 2.5}, {14, 2.5}}) << usual << -1 << -1 << 14 << 14.0 << 0 << 100.0;
        // The bounds belong to the range: an INR of exactly 3.0 counts as inside for all 7 days.
        QTest::newRow("steady on the bound")
            << Inrs({{0, 3.0}, {7, 3.0}}) << usual << -1 << -1 << 7 << 7.0 << 0 << 100.0;
        // 0 % is a real figure, because 10 days were counted; it must stay distinct from the
        // missing percent of a series without counted days.
        QTest::newRow("below throughout")
            << Inrs({{0, 1.5}, {10, 1.8}}) << usual << -1 << -1 << 10 << 0.0 << 0 << 0.0;
        // The INR rises by 0.1 a day, reaches 2.0 on day 10 and 3.0 on day 20, so 10 of the 30
        // days are inside although neither result is.
        QTest::newRow("through the whole range")
            << Inrs({{0, 1.0}, {30, 4.0}}) << usual << -1 << -1 << 30 << 10.0 << 0 << 100.0 / 3;
        QTest::newRow("56 days still count")
            << Inrs({{0, 2.5}, {56, 2.5}}) << usual << -1 << -1 << 56 << 56.0 << 0 << 100.0;
        // One day beyond the limit drops the whole interval; it is not cut down to its first 56
        // days. With nothing counted there is no percent.
        QTest::newRow("57 days are left out")
            << Inrs({{0, 2.5}, {57, 2.5}}) << usual << -1 << -1 << 0 << 0.0 << 1 << -1.0;
        // The 70 days in the middle are left out and add 1 to the count of such intervals. Of the
        // 10 + 10 days that remain, the first ten are inside and the last ten, at 1.0, are not: 50
        // %.
        QTest::newRow("a long gap between counted intervals")
            << Inrs({{0, 2.5}, {10, 2.5}, {80, 1.0}, {90, 1.0}}) << usual << -1 << -1 << 20 << 10.0 << 1
            << 50.0;
        // 3.2 lies above 2.0-3.0 for the first 10 days and inside 2.5-3.5 for the other 10, so an
        // interval has to be split where the goal changes.
        QTest::newRow("goal changed within an interval")
            << Inrs({{0, 3.2}, {20, 3.2}}) << TGoals{Goal(0, 2.0, 3.0), Goal(10, 2.5, 3.5)} << -1 << -1 << 20
            << 10.0 << 0 << 50.0;
        // The first 10 days leave the total too, not just the days in range; otherwise the result
        // would be 50 %.
        QTest::newRow("days without a known goal are not counted")
            << Inrs({{0, 2.5}, {20, 2.5}}) << TGoals{NoGoal(0), Goal(10, 2.0, 3.0)} << -1 << -1 << 10 << 10.0
            << 0 << 100.0;
        // Days 15 to 30 are counted, and the line still runs from the real result on day 0: it is
        // at 3.0 on day 15 and above the range from then on. The window's end on day 40 adds no
        // days after the last result.
        QTest::newRow("window from the middle")
            << Inrs({{0, 2.5}, {30, 3.5}}) << usual << 15 << 40 << 15 << 0.0 << 0 << 0.0;
        QTest::newRow("window up to the middle")
            << Inrs({{0, 2.5}, {30, 3.5}}) << usual << -5 << 15 << 15 << 15.0 << 0 << 100.0;
        // The gap of 100 days ends on the very day the window starts, so no day of it lies inside
        // and it is not counted as left out.
        QTest::newRow("a long gap outside the window is not reported")
            << Inrs({{0, 2.5}, {100, 2.5}, {110, 2.5}}) << usual << 100 << 120 << 10 << 10.0 << 0 << 100.0;
        // Several results on one day: the last one starts the next interval.
        QTest::newRow("two results on one day")
            << Inrs({{0, 2.5}, {0, 3.5}, {10, 3.5}}) << usual << -1 << -1 << 10 << 0.0 << 0 << 0.0;
        QTest::newRow("two results on one day, other order")
            << Inrs({{0, 3.5}, {0, 2.5}, {10, 2.5}}) << usual << -1 << -1 << 10 << 10.0 << 0 << 100.0;
        // Points have to be sorted by date without disturbing those of the same day; the two rows
        // above depend on that order.
        QTest::newRow("given out of date order")
            << Inrs({{30, 3.5}, {0, 2.5}}) << usual << -1 << -1 << 30 << 15.0 << 0 << 50.0;
        // A single result forms no interval, so the percent is missing and not 0.
        QTest::newRow("one result") << Inrs({{0, 2.5}}) << usual << -1 << -1 << 0 << 0.0 << 0 << -1.0;
        QTest::newRow("no result") << TInrs() << usual << -1 << -1 << 0 << 0.0 << 0 << -1.0;
    }
    void rosendaal() {
        QFETCH(TInrs, inrs);
        QFETCH(TGoals, goals);
        QFETCH(int, fromDay);
        QFETCH(int, untilDay);
        QFETCH(int, days);
        QFETCH(double, inRange);
        QFETCH(int, leftOut);
        QFETCH(double, percent);
        // A null date leaves that side of the window open. The comparison is with -1 exactly,
        // because other negative days are real ones: a row above starts its window on day -5.
        const QDate from = fromDay == -1 ? QDate() : kDay0.addDays(fromDay);
        const QDate until = untilDay == -1 ? QDate() : kDay0.addDays(untilDay);
        const ttr::TTtrFigure f = ttr::Rosendaal(inrs, goals, ttr::DefaultMaxGapDays, from, until);
        QCOMPARE(f.DaysCounted, days);
        // The days are added up from interpolated fractions, so they are compared within a
        // tolerance and not for equality.
        QVERIFY2(qAbs(f.DaysInRange - inRange) < 1e-9, qPrintable(QString::number(f.DaysInRange)));
        QCOMPARE(f.IntervalsLeftOut, leftOut);
        if (percent < 0) {
            QVERIFY(!f.Percent());
        } else {
            // QVERIFY returns from the test when the percent is missing, so the next line does not
            // read an empty optional.
            QVERIFY(f.Percent());
            QVERIFY2(qAbs(*f.Percent() - percent) < 1e-9, qPrintable(QString::number(*f.Percent())));
        }
    }

    // The same 90 days are dropped under a limit of 56 and counted under one of 90: the limit is
    // the argument, not a constant inside the calculation.
    void theGapIsTheCaller() {
        const TInrs inrs = Inrs({{0, 2.5}, {90, 2.5}});
        QCOMPARE(ttr::Rosendaal(inrs, {Goal(0, 2.0, 3.0)}, 56).DaysCounted, 0);
        QCOMPARE(ttr::Rosendaal(inrs, {Goal(0, 2.0, 3.0)}, 90).DaysCounted, 90);
    }

    void fromTheFlowsheet_data() {
        QTest::addColumn<TEntries>("entries");
        QTest::addColumn<QString>("currentGoal");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("percent");

        QTest::newRow("finished entries")
            << TEntries{Entry(1, 0, "2.5"), Entry(2, 30, "3.5")} << "2.0-3.0" << 30 << 50.0;
        // The blank entry must vanish from the series. Read as 0, it would pull the line out of
        // the range and the result below 100 %.
        QTest::newRow("entry without an INR does not break the interval")
            << TEntries{Entry(1, 0, "2.5"), Entry(2, 10, ""), Entry(3, 20, "2.5")} << "2.0-3.0" << 20
            << 100.0;
        QTest::newRow("a text that is no number is left out")
            << TEntries{Entry(1, 0, "2.5"), Entry(2, 10, "HEMOLYZED"), Entry(3, 20, "2.5")} << "2.0-3.0" << 20
            << 100.0;
        // The 9.0 on day 10 would push the line far above the range, so 100 % is reached only if
        // the entry is skipped; the next row does the same for a deleted one.
        QTest::newRow("temporarily saved entries are left out")
            << TEntries{Entry(1, 0, "2.5"), Entry(2, 10, "9.0", "2.0-3.0", "TEMPSAVE"), Entry(3, 20, "2.5")}
            << "2.0-3.0" << 20 << 100.0;
        QTest::newRow("deleted entries are left out")
            << TEntries{Entry(1, 0, "2.5"), Entry(2, 10, "9.0", "2.0-3.0", "SAVE", true), Entry(3, 20, "2.5")}
            << "2.0-3.0" << 20 << 100.0;
        // 8 down to 1 over 10 days: inside 2-3 for a seventh of them.
        QTest::newRow("beyond the reporting limits count at their number")
            << TEntries{Entry(1, 0, ">8.0"), Entry(2, 10, "<1.0")} << "2.0-3.0" << 10 << 100.0 / 7;
        // The visit on day 10 has no INR but still changes the goal: 3.2 is outside for 10 days,
        // then inside for 10.
        QTest::newRow("the goal of each visit holds until the next")
            << TEntries{Entry(1, 0, "3.2", "2.0-3.0"), Entry(2, 10, "", "2.5-3.5"),
                        Entry(3, 20, "3.2", "2.5-3.5")}
            << "2.0-3.0" << 20 << 50.0;
        // Neither "Other" nor a blank can be read as a range, so the record's 2.5-3.5 applies to
        // both entries, and 3.2 lies inside it.
        QTest::newRow("a goal that is no range takes the record's")
            << TEntries{Entry(1, 0, "3.2", "Other"), Entry(2, 20, "3.2", "")} << "2.5-3.5" << 20 << 100.0;
        QTest::newRow("no goal at all")
            << TEntries{Entry(1, 0, "2.5", ""), Entry(2, 20, "2.5", "")} << "Other" << 0 << -1.0;
        // The later date has the lower entry number, so the series must follow the dates and not
        // the numbering.
        QTest::newRow("a historical entry filed later")
            << TEntries{Entry(1, 30, "3.5"), Entry(2, 0, "2.5")} << "2.0-3.0" << 30 << 50.0;
    }
    void fromTheFlowsheet() {
        QFETCH(TEntries, entries);
        QFETCH(QString, currentGoal);
        QFETCH(int, days);
        QFETCH(double, percent);
        // Two steps as separate calls: the entries are filtered and turned into results and goal
        // spans, then the figure is calculated from those without a window.
        const ttr::TTtrSeries s = ttr::SeriesFromEntries(entries, currentGoal);
        const ttr::TTtrFigure f = ttr::Rosendaal(s.Inrs, s.Goals, ttr::DefaultMaxGapDays);
        QCOMPARE(f.DaysCounted, days);
        QCOMPARE(bool(f.Percent()), percent >= 0);
        if (f.Percent())
            QVERIFY2(qAbs(*f.Percent() - percent) < 1e-9, qPrintable(QString::number(*f.Percent())));
    }

    void percentTextIsFixed() {
        for (const char* name : {"de_DE", "en_US", "C"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            QCOMPARE(ttr::PercentText(100.0 / 3), QStringLiteral("33.3"));
            QCOMPARE(ttr::PercentText(100), QStringLiteral("100.0"));
        }
        // The default locale belongs to the whole process, so later tests would inherit the last
        // one set in the loop.
        QLocale::setDefault(QLocale::c());
    }
};

TESSALINE_TEST(TestTtr)
#include "tst_ttr.moc"
