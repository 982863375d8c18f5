/*
 * Checks both directions of the clinic data: server answers parsed into settings, lists and
 * figures, and edited values put together as text to show or to file. FullClinicAnswer and
 * KnownState each build a fresh complete sample, and the slots alter their own copy, so no slot
 * depends on another. Several helpers change their arguments: the call rewrites the goal, bound or
 * time that a later comparison reads, so the order of lines inside those slots counts. The .moc
 * include at the end serves all four test classes.
 */
#include "mAddTop.h"
#include "mClinicParameters.h"
#include "mClinicPrefs.h"
#include "mGoalStats.h"
#include "uTestRegistry.h"

#include <QtTest>

// QTest columns and QFETCH need a metatype for TInrColour. The macro has to stand at global scope,
// outside the namespace below, and before the first addColumn<TInrColour>.
Q_DECLARE_METATYPE(TInrColour)

namespace {
// A complete answer of "PLOVSET GET" for a clinic with every setting filled in.
QStringList FullClinicAnswer() {
    // Each value has its place by line and caret piece, with "|" dividing some pieces further. The
    // "x" pieces are fillers that keep the later pieces in position; no field is checked against
    // them.
    return {
        QStringLiteral("12^x^x^INTAKE^INTERIM^DISCHARGE^PS^SO^PC^OC^IO^1^1^LS^x^Addr 1^Addr 2^Addr 3"),
        QStringLiteral(
            "Dr Signer^Pharm.D.^Anticoag Clinic^555-0100|555-0199^ANTICOAGULATION CLINIC^2.5^1^800-555"),
        QStringLiteral(
            "LOC1|LOC2|LOC3^INR1|CBC1^x^x^CREDIT^CONSULTSVC^x^RPT\\^Z79.01^Long-term anticoagulants^1"),
        QStringLiteral("I48.91^Atrial fibrillation"),
    };
}
} // namespace

class TestClinicParameters : public QObject {
    Q_OBJECT
private slots:
    void parsesEveryField() {
        TClinicParameters p;
        QVERIFY(ParseClinicParameters(FullClinicAnswer(), p));
        QCOMPARE(p.ClinicId, QStringLiteral("12"));
        QCOMPARE(p.IntakeNoteTitle, QStringLiteral("INTAKE"));
        QCOMPARE(p.InterimNoteTitle, QStringLiteral("INTERIM"));
        QCOMPARE(p.DischargeNoteTitle, QStringLiteral("DISCHARGE"));
        QCOMPARE(p.VisitCodePhoneSimple, QStringLiteral("PS"));
        QCOMPARE(p.VisitCodeSubsequentOffice, QStringLiteral("SO"));
        QCOMPARE(p.VisitCodePhoneComplex, QStringLiteral("PC"));
        QCOMPARE(p.VisitCodeOrientationClass, QStringLiteral("OC"));
        QCOMPARE(p.VisitCodeInitialOffice, QStringLiteral("IO"));
        QCOMPARE(p.ConsultsEnabled, 1);
        QVERIFY(p.EncounterFiling());
        QCOMPARE(p.VisitCodeLetterSent, QStringLiteral("LS"));
        QCOMPARE(p.ClinicAddress1, QStringLiteral("Addr 1"));
        QCOMPARE(p.ClinicAddress3, QStringLiteral("Addr 3"));
        QCOMPARE(p.LetterSigner, QStringLiteral("Dr Signer"));
        QCOMPARE(p.LetterSignerTitle, QStringLiteral("Pharm.D."));
        QCOMPARE(p.LetterClinicName, QStringLiteral("Anticoag Clinic"));
        QCOMPARE(p.ClinicPhone, QStringLiteral("555-0100"));
        QCOMPARE(p.ClinicFax, QStringLiteral("555-0199"));
        QCOMPARE(p.LetterHeading, QStringLiteral("ANTICOAGULATION CLINIC"));
        QCOMPARE(p.DefaultPillStrength, 2.5f);
        QCOMPARE(p.DrawTimeMode, QStringLiteral("1"));
        QVERIFY(p.ApptTimeEnabled);
        QCOMPARE(p.TollFreePhone, QStringLiteral("800-555"));
        QCOMPARE(p.EncounterLocations, (QStringList{"LOC1", "LOC2", "LOC3"}));
        QCOMPARE(p.InrOrderItem, QStringLiteral("INR1"));
        QCOMPARE(p.CbcOrderItem, QStringLiteral("CBC1"));
        QCOMPARE(p.EncounterCreditCode, QStringLiteral("CREDIT"));
        QCOMPARE(p.ConsultService, QStringLiteral("CONSULTSVC"));
        QCOMPARE(p.ReportFolder, QStringLiteral("RPT\\"));
        QCOMPARE(p.AutoPrimaryIndicationCode, QStringLiteral("Z79.01"));
        QCOMPARE(p.AutoPrimaryIndicationText, QStringLiteral("Long-term anticoagulants"));
        QVERIFY(p.Icd10Active);
        QCOMPARE(p.AutoSecondaryIndicationCode, QStringLiteral("I48.91"));
        QCOMPARE(p.AutoSecondaryIndicationText, QStringLiteral("Atrial fibrillation"));
    }

    // Settings that are absent, "0" or not numbers take their documented defaults.
    void defaultsAndDependentFields() {
        // QString::replace changes nothing when its search text is not found, so the edits below
        // work only while they match FullClinicAnswer exactly.
        QStringList lines = FullClinicAnswer();
        // Pieces 12 and 13 of the first line: the consults setting becomes "x", which is no
        // number, and encounter filing becomes 0.
        lines[0].replace(QStringLiteral("^1^1^LS"), QStringLiteral("^x^0^LS"));
        // Pill strength "abc" falls back to 5.0, and the emptied piece after it gives draw time
        // mode "0".
        lines[1].replace(QStringLiteral("^2.5^1^"), QStringLiteral("^abc^^"));
        lines[2].replace(QStringLiteral("INR1|CBC1"), QStringLiteral("0|0"));
        lines[2].replace(QStringLiteral("^1"), QStringLiteral("^0"));
        TClinicParameters p;
        QVERIFY(ParseClinicParameters(lines, p));
        QCOMPARE(p.ConsultsEnabled, 999);
        QVERIFY(p.ConsultService.isEmpty()); // consults not enabled
        QVERIFY(!p.EncounterFiling());
        // Without encounter filing the third location becomes the first.
        QCOMPARE(p.EncounterLocations, (QStringList{"LOC1", "LOC2", "LOC1"}));
        QCOMPARE(p.DefaultPillStrength, 5.0f);
        QCOMPARE(p.DrawTimeMode, QStringLiteral("0"));
        QVERIFY(!p.ApptTimeEnabled);
        QVERIFY(p.InrOrderItem.isEmpty());
        QVERIFY(p.CbcOrderItem.isEmpty());
        QVERIFY(!p.Icd10Active);
    }

    void notSet_data() {
        QTest::addColumn<QStringList>("lines");
        QStringList carets = FullClinicAnswer();
        // The full first line has 18 pieces, so seventeen carets are that line with every piece
        // blank. This counts as no settings even though the other lines are filled.
        carets[0] = QString(17, QLatin1Char('^'));
        QTest::newRow("seventeen carets") << carets;
        QStringList noHeading = FullClinicAnswer();
        // The heading is piece 5, between the two carets before "2.5"; without it the answer
        // counts as not set, although the signer and clinic name are there.
        noHeading[1] = QStringLiteral("Dr Signer^Pharm.D.^Anticoag Clinic^555-0100^^2.5");
        QTest::newRow("empty letter heading") << noHeading;
        QTest::newRow("empty answer") << QStringList();
    }
    void notSet() {
        QFETCH(QStringList, lines);
        QVERIFY(!ClinicParametersSet(lines));
        TClinicParameters p;
        // A marker: a failed parse has to leave the caller's settings as they were, not half
        // overwritten or cleared.
        p.ClinicId = QStringLiteral("kept");
        QVERIFY(!ParseClinicParameters(lines, p));
        QCOMPARE(p.ClinicId, QStringLiteral("kept"));
    }

    void eighteenCaretsAreSet() {
        QStringList lines = FullClinicAnswer();
        // One caret more than the blank first line, and all its pieces are still empty, yet this
        // counts as set. Empty pieces alone therefore do not make an answer unset.
        lines[0] = QString(18, QLatin1Char('^'));
        QVERIFY(ClinicParametersSet(lines));
    }

    void clinicList() {
        QVERIFY(ParseClinicList({QStringLiteral("0")}).NotConfigured);
        QVERIFY(ParseClinicList({}).NotConfigured);
        // The first line is dropped and does not limit the list: it says "1", two clinics follow
        // and both are kept. A lone "0" or no line at all means no clinic is configured.
        const TClinicList list = ParseClinicList({"1", "12^12;ANTICOAG^Main", "13^13;EAST^East"});
        QVERIFY(!list.NotConfigured);
        QCOMPARE(list.Clinics, (QStringList{"12^12;ANTICOAG^Main", "13^13;EAST^East"}));
    }

    void indications() {
        const QStringList answer = {"Atrial fibrillation^I48.91", "DVT^I82.40", "Long-term^Z79.01"};
        // Each line is text^code. The lines whose code equals one of the two automatic codes,
        // Z79.01 and I48.91, are left out, which leaves DVT, and "Other" is added at the end.
        TIndicationList list = ParseIndications(answer, QStringLiteral("Z79.01"), QStringLiteral("I48.91"));
        QVERIFY(!list.Corrupt);
        QCOMPARE(list.Items, (QStringList{"DVT^I82.40", "Other"}));
        // An empty automatic code leaves out nothing, not the lines without a code.
        list = ParseIndications({"No code", "DVT^I82.40"}, QString(), QString());
        QCOMPARE(list.Items, (QStringList{"No code", "DVT^I82.40", "Other"}));
        QVERIFY(ParseIndications({"0"}, QString(), QString()).Corrupt);
    }

    void addIndicationSorted() {
        const QStringList items = {"Atrial fibrillation^I48.91", "DVT^I82.40", "Other"};
        bool added = false;
        // Sorting ignores case: by character code the small "c" would come after "DVT".
        QCOMPARE(AddIndicationSorted(items, QStringLiteral("cardiomyopathy^I42.9"), &added),
                 (QStringList{"Atrial fibrillation^I48.91", "cardiomyopathy^I42.9", "DVT^I82.40", "Other"}));
        QVERIFY(added);
        // An entry already present gives the list back unchanged. added still holds true from the
        // call above, so the function has to write false itself.
        QCOMPARE(AddIndicationSorted(items, QStringLiteral("DVT^I82.40"), &added), items);
        QVERIFY(!added);
    }
};

class TestPreferenceRules : public QObject {
    Q_OBJECT
private slots:
    void goalRange_data() {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("goal");
        QTest::newRow("in order") << "2.5"
                                  << "3.5"
                                  << "2.5-3.5";
        QTest::newRow("swapped") << "3.5"
                                 << "2.5"
                                 << "2.5-3.5";
        // As text "10" sorts before "9"; the two are compared as numbers, so the result is 9-10.
        QTest::newRow("numeric, not text order") << "10"
                                                 << "9"
                                                 << "9-10";
        QTest::newRow("equal") << "2"
                               << "2"
                               << "2-2";
    }
    void goalRange() {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, goal);
        QCOMPARE(GoalRangeText(min, max), goal);
        QCOMPARE(min + "-" + max, goal); // the edits show the swapped values too
    }

    void noDrawDays_data() {
        QTest::addColumn<QList<bool>>("boxes");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("label");
        // Box 0 is Monday and box 4 Friday; each ticked box adds its position plus 1 as a digit,
        // so boxes 0 and 4 give "15".
        QTest::newRow("M and F") << QList<bool>{true, false, false, false, true} << "15"
                                 << "Mon Fri";
        QTest::newRow("none") << QList<bool>{false, false, false, false, false} << ""
                              << "";
        QTest::newRow("all") << QList<bool>{true, true, true, true, true} << "12345"
                             << "Mon Tues Wed Thurs Fri";
        // The space in front belongs to the expected label: the space between two days goes with
        // the later name, and nothing trims it when Wednesday stands alone.
        QTest::newRow("W only") << QList<bool>{false, false, true, false, false} << "3"
                                << " Wed";
    }
    void noDrawDays() {
        QFETCH(QList<bool>, boxes);
        QFETCH(QString, days);
        QFETCH(QString, label);
        // NoDrawDaysFromBoxes gets a fixed array of five, so each row has to supply five values;
        // indexing a shorter QList would be out of range.
        const std::array<bool, 5> b{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4]};
        QCOMPARE(NoDrawDaysFromBoxes(b), days);
        QCOMPARE(NoDrawDaysLabel(days), label);
    }

    void peopleSentence_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("one") << QStringList{"Mary Smith"} << "Mary Smith.";
        QTest::newRow("one with stop") << QStringList{"Mary Smith."} << "Mary Smith.";
        // The last person is joined with a comma, two spaces and "&&". The ampersand is doubled
        // because a single one in the text of a Qt label or button can mark a shortcut key and is
        // then not shown.
        QTest::newRow("two") << QStringList{"Mary", "John"} << "Mary,  && John.";
        QTest::newRow("three") << QStringList{"Mary", "John,", "Ann"} << "Mary, John,  && Ann.";
        // The line brings its own "&", so no second one is added; it is only doubled, and one
        // space remains after the comma.
        QTest::newRow("last begins with &") << QStringList{"Mary", "& John"} << "Mary, && John.";
        QTest::newRow("ampersand in a name") << QStringList{"Smith & Sons"} << "Smith && Sons.";
    }
    void peopleSentence() {
        QFETCH(QStringList, lines);
        QFETCH(QString, sentence);
        QCOMPARE(MessagePeopleSentence(lines), sentence);
    }

    void memoLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one") << "a" << QStringList{"a"};
        // A final line break ends the last line and does not start an empty one, while a blank
        // line in the middle is kept.
        QTest::newRow("final break") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("blank middle") << "a\n\nb" << QStringList{"a", "", "b"};
        QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
    }
    void memoLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(MemoLines(text), lines);
    }
};

class TestGoalStats : public QObject {
    Q_OBJECT
private slots:
    void colour_data() {
        QTest::addColumn<QString>("inr");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<TInrColour>("colour");
        QTest::newRow("upper bound") << "3.0"
                                     << "2.0-3.0" << TInrColour::InGoal;
        QTest::newRow("lower bound") << "2.0"
                                     << "2.0-3.0" << TInrColour::InGoal;
        QTest::newRow("inside") << "2.4"
                                << "2.0-3.0" << TInrColour::InGoal;
        QTest::newRow("above") << "3.1"
                               << "2.0-3.0" << TInrColour::OutOfGoal;
        QTest::newRow("below") << "1.9"
                               << "2.0-3.0" << TInrColour::OutOfGoal;
        QTest::newRow("beyond limit") << ">4"
                                      << "2.0-3.0" << TInrColour::OutOfGoal;
        // The "<" decides without a goal: with an empty goal a plain 2.5 is Unchanged, but "<0.8"
        // is OutOfGoal.
        QTest::newRow("below limit, no goal") << "<0.8"
                                              << "" << TInrColour::OutOfGoal;
        QTest::newRow("empty goal") << "2.5"
                                    << "" << TInrColour::Unchanged;
        QTest::newRow("empty value") << ""
                                     << "2.0-3.0" << TInrColour::Unchanged;
        QTest::newRow("two spaces") << "  2.5"
                                    << "2.0-3.0" << TInrColour::Unchanged;
        QTest::newRow("not a number") << "abc"
                                      << "2.0-3.0" << TInrColour::Unchanged;
        QTest::newRow("999 counts as none") << "999"
                                            << "2.0-3.0" << TInrColour::Unchanged;
        QTest::newRow("goal Other") << "2.5"
                                    << "Other" << TInrColour::Unchanged;
    }
    void colour() {
        QFETCH(QString, inr);
        QFETCH(QString, goal);
        QFETCH(TInrColour, colour);
        // ColourLastInr writes the goal's bounds into low and high and falls back on what they
        // held before, so they belong to the caller; here each row starts from 0.
        float low = 0, high = 0;
        QCOMPARE(ColourLastInr(inr, goal, low, high), colour);
    }

    // An empty piece keeps the bound of the last goal.
    void emptyPieceKeepsBound() {
        float low = 0, high = 0;
        QCOMPARE(ColourLastInr("3.2", "2.0-3.5", low, high), TInrColour::InGoal);
        // The goal "2.5-" has only a lower piece: low moves from 2.0 to 2.5 while high stays 3.5
        // from the call above, so 3.2 is still in goal.
        QCOMPARE(ColourLastInr("3.2", "2.5-", low, high), TInrColour::InGoal);
        QCOMPARE(low, 2.5f);
        QCOMPARE(high, 3.5f);
        // "Other" leaves the bounds alone.
        QCOMPARE(ColourLastInr("3.2", "Other", low, high), TInrColour::Unchanged);
        QCOMPARE(high, 3.5f);
    }

    void figures() {
        TGoalFigures f = PercentInGoalFigures(QStringLiteral("72^25"));
        QCOMPARE(f.Value, QStringLiteral("72%"));
        QCOMPARE(f.Denominator, QStringLiteral("of 25 INR values:"));
        f = ShowRateFigures(QStringLiteral("90^12"));
        QCOMPARE(f.Value, QStringLiteral("90%"));
        QCOMPARE(f.Denominator, QStringLiteral("of 12 visits:"));
        // With an empty rate piece the value reads "None" and the denominator is left out, so no
        // "of 0 visits:" appears.
        f = ShowRateFigures(QStringLiteral("^0"));
        QCOMPARE(f.Value, QStringLiteral("None"));
        QVERIFY(f.Denominator.isEmpty());
    }
};

class TestAddTop : public QObject {
    Q_OBJECT
private:
    // The base record for the slots below, which change single fields of their own copy. The
    // reminder has a date, state 1 and text together; the variants take away the state or the text
    // to see the date go.
    static TAddTopData KnownState() {
        TAddTopData d;
        d.PatientId = "100";
        d.Goal = "2.0-3.0";
        d.Indication = "Atrial fibrillation";
        d.IcdCode = "I48.91";
        d.NextDrawText = "06/14/2024@8:30 AM";
        d.StartDate = "01/02/20";
        d.StopDate = "";
        d.Duration = "INDEFINITE";
        d.SignedAgreement = true;
        d.OrientationDate = "01/05/20";
        d.ComplexityLevel = 1;
        d.MessageCode = "2";
        d.AmMedsCode = "1";
        d.StoredSaveMode = "TEMPSAVE";
        d.FeeBasis = 0;
        d.UserId = "77";
        d.ReminderDate = "07/01/2024";
        d.ReminderState = 1;
        d.Reminder = {"Check diet"};
        d.NextDayCallback = true;
        d.ClinicKey = "12;ANTICOAG";
        return d;
    }

private slots:
    void recordLine() {
        const QString line = AddTopRecordLine(KnownState());
        // Pieces count from 1. The indication and its code share piece 3, joined by "=". The empty
        // stop date leaves an empty piece 6, and pieces 15 and 17 are blank too, so the later
        // values keep their positions.
        QCOMPARE(line, QStringLiteral("100^2.0-3.0^Atrial fibrillation=I48.91^06/14/2024@8:30 AM^01/02/20^^"
                                      "INDEFINITE^Y^01/05/20^1^2^1^TEMPSAVE^0^^77^^07/01/2024^0^1"));
        QCOMPARE(line.count(QLatin1Char('^')), 19);
    }

    // variant picks which fields recordLineVariants changes, and piece is the 1-based position to
    // look at in the result. Two rows may share a variant to check two effects of one change.
    void recordLineVariants_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("value");
        // A discharge overrides the stored complexity of 1 with 2 and blanks the next draw, though
        // KnownState has a value for both.
        QTest::newRow("discharge: complexity 2") << 0 << 10 << "2";
        QTest::newRow("discharge: no next draw") << 0 << 4 << "";
        QTest::newRow("no agreement") << 1 << 8 << "N";
        QTest::newRow("reminder cleared: no date") << 2 << 18 << "";
        // The state is still 1 here; a reminder with no text is enough to drop its date.
        QTest::newRow("reminder without text: no date") << 3 << 18 << "";
        QTest::newRow("no callback") << 1 << 20 << "0";
    }
    void recordLineVariants() {
        QFETCH(int, variant);
        QFETCH(int, piece);
        QFETCH(QString, value);
        TAddTopData d = KnownState();
        if (variant == 0)
            d.Discharged = true;
        if (variant == 1) {
            d.SignedAgreement = false;
            d.NextDayCallback = false;
        }
        if (variant == 2)
            d.ReminderState = 0;
        if (variant == 3)
            d.Reminder.clear();
        const QStringList pieces = AddTopRecordLine(d).split(QLatin1Char('^'));
        QCOMPARE(pieces.size(), 20);
        QCOMPARE(pieces.at(piece - 1), value);
    }

    void list() {
        TAddTopData d = KnownState();
        d.SpecialInstructions = {"No NSAIDs", "Diet"};
        // The Changed marks decide whether a memo is sent: instructions and people are marked and
        // appear in entries 2 and 4, the risks are not, so entry 3 is empty although d.Risks has a
        // line.
        d.InstructionsChanged = 1;
        d.Risks = {"Falls"};
        d.RisksChanged = 0; // unchanged memos are not sent
        d.People = {"Mary"};
        d.PeopleChanged = 1;
        d.Bridging = true;
        d.BridgingComments = {"Enoxaparin", ""};
        const TAddTopList l = AddTopList(d);
        QCOMPARE(l.size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(l.at(i).first, QString::number(i));
        QCOMPARE(l.at(0).second, QStringLiteral("100"));
        QCOMPARE(l.at(1).second, AddTopRecordLine(d));
        QCOMPARE(l.at(2).second, QStringLiteral("No NSAIDs^Diet"));
        QCOMPARE(l.at(3).second, QString());
        QCOMPARE(l.at(4).second, QStringLiteral("Mary"));
        QCOMPARE(l.at(5).second, QStringLiteral("Check diet"));
        QCOMPARE(l.at(6).second, QStringLiteral("1"));
        QCOMPARE(l.at(7).second, QStringLiteral("Enoxaparin"));
        // Only the part of ClinicKey before the semicolon is sent: "12;ANTICOAG" gives "12".
        QCOMPARE(l.at(8).second, QStringLiteral("12"));
        // A due reminder not yet shown (state 2 at start-up) is still on file ...
        d.ReminderState = 2;
        QCOMPARE(AddTopList(d).at(5).second, QStringLiteral("Check diet"));
        // ... a cleared one (state 2, its memo emptied) is not.
        d.Reminder.clear();
        QCOMPARE(AddTopList(d).at(5).second, QString());
        // An emptied memo is filed as cleared; one left unchanged is not filed.
        d.People.clear();
        // One space says cleared; an empty text, as in the last check, says there is nothing to
        // file.
        QCOMPARE(AddTopList(d).at(4).second, QStringLiteral(" "));
        d.PeopleChanged = 0;
        QCOMPARE(AddTopList(d).at(4).second, QString());
    }

    void joinLines_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("joined");
        QTest::newRow("three lines") << QStringList{"one", "two", "three"} << "one^two^three";
        // Empty lines are dropped only from the end; in the middle, as in the next row, an empty
        // line keeps its place as two carets in a row.
        QTest::newRow("trailing empties") << QStringList{"one", "two", "three", "", ""} << "one^two^three";
        QTest::newRow("empty middle kept") << QStringList{"one", "", "three"} << "one^^three";
        QTest::newRow("none") << QStringList() << "";
        // Tabs become spaces with stops every 8 columns, so the tab after "a" turns into 7 spaces.
        QTest::newRow("tab made safe") << QStringList{"a\tb"} << "a       b";
    }
    void joinLines() {
        QFETCH(QStringList, lines);
        QFETCH(QString, joined);
        QCOMPARE(JoinLinesForServer(lines), joined);
    }

    void nextDrawText_data() {
        QTest::addColumn<bool>("timeShown");
        QTest::addColumn<QString>("longTime");
        QTest::addColumn<QString>("earlierTime");
        QTest::addColumn<bool>("discharged");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("apptTime");
        QTest::newRow("date only") << false << ""
                                   << "" << false << "06/14/2024"
                                   << "";
        // The seconds are cut off, and the short time goes both into the text after "@" and back
        // into the time argument.
        QTest::newRow("time chosen") << true << "5:30:00 PM"
                                     << "" << false << "06/14/2024@5:30 PM"
                                     << "5:30 PM";
        // With the picker hidden and no new time, the time chosen earlier is still used.
        QTest::newRow("picker hidden later") << false << ""
                                             << "8:30 AM" << false << "06/14/2024@8:30 AM"
                                             << "8:30 AM";
        // A discharge blanks the text but still passes the chosen time back.
        QTest::newRow("discharge") << true << "5:30:00 PM"
                                   << "" << true << ""
                                   << "5:30 PM";
    }
    void nextDrawText() {
        QFETCH(bool, timeShown);
        QFETCH(QString, longTime);
        QFETCH(QString, earlierTime);
        QFETCH(bool, discharged);
        QFETCH(QString, text);
        QFETCH(QString, apptTime);
        // A copy that the call may overwrite: it goes in as the earlier time and comes out as the
        // time now in force, so it is checked after the call.
        QString appt = earlierTime;
        QCOMPARE(ComposeNextDrawText("06/14/2024", timeShown, longTime, appt, discharged), text);
        QCOMPARE(appt, apptTime);
    }
};

TESSALINE_TEST(TestClinicParameters)
TESSALINE_TEST(TestPreferenceRules)
TESSALINE_TEST(TestGoalStats)
TESSALINE_TEST(TestAddTop)
#include "tst_prefs.moc"
