// The note texts as tables: the clinic line, the indication forms, the risks, the
// goal/INR/HCT lines, the letter, the dosing table, the complications, the
// discharge sentences and the rules for opening a note.
#include "mNotes.h"
#include "uFormats.h"
#include "uTestRegistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// A full intake input; each test changes what it looks at.
TNoteInput Sample() {
    // The expected texts below are worked out from these values, so changing one here also means
    // changing kTail and the tests that quote it. Fields not set here, such as ClinicChanged,
    // HgbInsteadOfHct and the automatic indications, keep the defaults of TNoteInput, and a test
    // that needs them sets them itself.
    TNoteInput in;
    in.ClinicId = QStringLiteral("ANTICOAG");
    in.Indication = QStringLiteral("Atrial fibrillation");
    in.DiagnosisCode = QStringLiteral("I48.91");
    // Chooses the wording of the code label: true gives "(ICD-10-CM I48.91)" after the indication,
    // false gives "(ICD-9-CM I48.91)". The code itself is printed the same either way.
    in.Icd10Active = true;
    in.IncludeRisks = true;
    in.Risks = QStringList{QStringLiteral("Prior stroke")};
    in.InrGoal = QStringLiteral("2.0-3.0");
    in.CurrentInr = QStringLiteral("2.4");
    in.Hct = QStringLiteral("41.0");
    in.HctDate = QStringLiteral("05/02/2024");
    in.IncludeLetter = true;
    // One list item holding two lines on purpose: the note has to split it at the CR LF, so kTail
    // shows "Take 5 mg daily." and "Call if bleeding." as separate lines.
    in.LetterTextList = QStringList{QStringLiteral("Take 5 mg daily.\r\nCall if bleeding.")};
    in.RecordTotalWeeklyDose = true;
    in.PillStrength = QStringLiteral("5");
    // Seven entries, Sunday first, in the order of the table's day columns. They are texts, not
    // numbers, and are printed as given: "2" stays "2" and does not become "2.00".
    in.Tablets = {"1.5", "10.25", "2", "0.25", "0", "0", "0"};
    in.Mg = {"7.5", "51.25", "10", "1.25", "0", "0", "0"};
    // The totals are passed in as ready texts next to the daily values. Keep them in step by hand:
    // 1.5 + 10.25 + 2 + 0.25 = 14 tablets, and 14 tablets of 5 mg = 70.00 mg.
    in.TotalTablets = QStringLiteral("14");
    in.TotalMg = QStringLiteral("70.00");
    // Each entry ends with a caret. "MB:" marks a major bleed, "C:" a comment, and an entry
    // without a prefix is printed as it is. The comment holds a second colon, and the text from
    // there on is dropped, so kTail has just "Nosebleed".
    in.Complications = QStringLiteral("MB:GI^Minor Bleed^C:Nosebleed: twice this week^");
    // Shows up in the interim note alone, in its "Patient was started on" sentence; the intake
    // text expected in wholeIntake has no such line.
    in.StartDate = QStringLiteral("01/15/2020");
    return in;
}

// The part that the intake and the interim note have in common, from the INR lines to the closing
// sentence. Blocks in this part are separated by a line holding one space, while the separators
// around the indication are empty strings. QCOMPARE tells the two apart, so they must not be
// swapped.
const QStringList kTail{
    "  INR Target Range: 2.0-3.0",
    "       Current INR: 2.4",
    "          Last HCT: 41.0 on 05/02/2024",
    " ",
    "Patient Instructions (from Letter):",
    "Take 5 mg daily.",
    "Call if bleeding.",
    " ",
    " Total Weekly Dose: 70.00 mg.",
    " ",
    "Current Dosing is (using a 5 mg tablet):",
    "      Sun   Mon   Tue   Wed   Thu   Fri   Sat      Tot",
    "tab   1.5 10.25     2  0.25     0     0     0       14",
    "mgs   7.5 51.25    10  1.25     0     0     0    70.00",
    " ",
    "Complication(s):",
    "  Major Bleed(s):",
    "    GI",
    "  Minor Bleed",
    "  Comments:",
    "    Nosebleed",
    " ",
    "To see the anticoagulation flow sheet for this patient, go to the Reports",
    "Tab. Click on Tessaline.",
};

// The lines from the first one starting with from up to (not with) the next one equal to to.
QStringList Between(const QStringList& lines, const QString& from, const QString& to) {
    // The start is found by prefix but the end by equality, so a separator " " ends the block
    // while an indented line that merely begins with a space does not. Without a starting line the
    // result is empty; without an ending line it runs to the end of the note.
    QStringList out;
    bool in = false;
    for (const QString& l : lines) {
        // Tested before the start check, so the starting line itself is never taken for the end,
        // even if it equals to.
        if (in && l == to)
            break;
        if (l.startsWith(from))
            in = true;
        if (in)
            out << l;
    }
    return out;
}
} // namespace

// Builds notes and sentences from plain input structures and compares them line by line; no server
// or window takes part. Qt Test runs each private slot as a test, and a slot named like another
// plus "_data" supplies its rows: the test body runs once per row and reads the columns with
// QFETCH by name and type. A column name or type changed in one of the two must therefore be
// changed in the other as well.
class TestNoteTexts : public QObject {
    Q_OBJECT
private slots:
    void wholeIntake() {
        // Compares the complete list, so an extra, missing or moved line fails here even if the
        // tests of single blocks still pass. The risks block ends with " ", after which the common
        // tail starts.
        const QStringList expected = QStringList{"Patient is currently enrolled in the ANTICOAG Clinic.",
                                                 "",
                                                 "Primary Indication: Atrial fibrillation (ICD-10-CM I48.91)",
                                                 "",
                                                 " Secondary Indication(s)/Risks:",
                                                 "  Prior stroke",
                                                 " "} +
                                     kTail;
        QCOMPARE(notes::BuildIntakeNote(Sample()), expected);
    }

    void wholeInterim() {
        TNoteInput in = Sample();
        // With the risks off, the two empty strings in a row are the one that ends the indication
        // block and the one before the start sentence. That sentence is followed directly by the
        // tail, with no separator between them.
        in.IncludeRisks = false;
        const QStringList expected = QStringList{"Patient continues to be followed in the ANTICOAG Clinic.",
                                                 "",
                                                 "Primary Indication: Atrial fibrillation (ICD-10-CM I48.91)",
                                                 "",
                                                 "",
                                                 "Patient was started on Warfarin (Coumadin): 01/15/2020."} +
                                     kTail;
        QCOMPARE(notes::BuildInterimNote(in), expected);
    }

    // Two things decide the line. The word "clinic" anywhere in the id, in upper or mixed case,
    // keeps " Clinic." from being added. The changed flag switches the interim wording from
    // "continues to be" to "will now be"; the intake wording is the same with the flag on or off.
    void clinicLine_data() {
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("intake");
        QTest::addColumn<QString>("interim");
        QTest::newRow("plain id") << "ANTICOAG" << false
                                  << "Patient is currently enrolled in the ANTICOAG Clinic."
                                  << "Patient continues to be followed in the ANTICOAG Clinic.";
        // The full stop belongs to the added " Clinic.", so a sentence whose id already holds the
        // word ends without one.
        QTest::newRow("id with Clinic")
            << "Warfarin Clinic" << false << "Patient is currently enrolled in the Warfarin Clinic"
            << "Patient continues to be followed in the Warfarin Clinic";
        // The word counts even in the middle of a longer id: "ACCLINICEAST" contains "CLINIC", so
        // nothing is added.
        QTest::newRow("CLINIC inside, upper case")
            << "ACCLINICEAST" << true << "Patient is currently enrolled in the ACCLINICEAST"
            << "Patient will now be followed in the ACCLINICEAST";
        QTest::newRow("clinic changed")
            << "NORTH" << true << "Patient is currently enrolled in the NORTH Clinic."
            << "Patient will now be followed in the NORTH Clinic.";
    }
    void clinicLine() {
        QFETCH(QString, clinic);
        QFETCH(bool, changed);
        QFETCH(QString, intake);
        QFETCH(QString, interim);
        TNoteInput in = Sample();
        in.ClinicId = clinic;
        in.ClinicChanged = changed;
        // The clinic line is the first line of both notes, which is why first() is enough to pick
        // it.
        QCOMPARE(notes::BuildIntakeNote(in).first(), intake);
        QCOMPARE(notes::BuildInterimNote(in).first(), interim);
    }

    // The block column holds the lines right after the clinic line, including the empty one before
    // and the empty one after. The typed indication and its code come from Sample() and stay the
    // same; the automatic texts decide whether it is printed as the primary or as an additional
    // indication.
    void indicationForms_data() {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("icd10");
        QTest::addColumn<QStringList>("block");
        QTest::newRow("no automatic indication, ICD-9")
            << ""
            << "" << false
            << QStringList{"", "Primary Indication: Atrial fibrillation (ICD-9-CM I48.91)", ""};
        // An automatic secondary text without an automatic primary is left out altogether, and the
        // typed indication stays the primary one.
        QTest::newRow("only the automatic secondary counts as none")
            << ""
            << "Long term use" << true
            << QStringList{"", "Primary Indication: Atrial fibrillation (ICD-10-CM I48.91)", ""};
        // The automatic text takes the primary place and is printed without a code. The typed
        // indication moves down to "Add'l Indication" and keeps its code.
        QTest::newRow("automatic primary")
            << "Long term use of anticoagulants"
            << "" << true
            << QStringList{"", "Primary Indication: Long term use of anticoagulants", "",
                           "  Add'l Indication: Atrial fibrillation (ICD-10-CM I48.91)", ""};
        // With both automatic texts, the typed indication comes last, on a line of its own. It is
        // indented by the width of "  Add'l Indication: ", 20 characters, so that it stands under
        // the text above it.
        QTest::newRow("automatic primary and secondary")
            << "Long term use of anticoagulants"
            << "Drug monitoring" << true
            << QStringList{"",
                           "Primary Indication: Long term use of anticoagulants",
                           "",
                           "  Add'l Indication: Drug monitoring",
                           "                    Atrial fibrillation (ICD-10-CM I48.91)",
                           ""};
    }
    void indicationForms() {
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(bool, icd10);
        QFETCH(QStringList, block);
        TNoteInput in = Sample();
        in.AutoPrimaryIndicationText = primary;
        in.AutoSecondaryIndicationText = secondary;
        in.Icd10Active = icd10;
        // Without the risks the line after the block has a fixed content in both notes, which lets
        // the test check where the block ends.
        in.IncludeRisks = false;
        const QStringList intake = notes::BuildIntakeNote(in);
        // Index 0 is the clinic line, so the block starts at 1. For a block of three lines the
        // intake separator is then at index 4; in the interim note index 4 is the second empty
        // line and index 5 the start sentence.
        QCOMPARE(intake.mid(1, block.size()), block);
        // value() gives an empty string past the end of the list where at() would assert, so a
        // note that is too short fails the comparison with " " and does not stop the program.
        QCOMPARE(intake.value(1 + block.size()), QStringLiteral(" "));
        // The interim note: the clinic line, an empty line, the block (no risks), an empty line.
        const QStringList interim = notes::BuildInterimNote(in);
        QCOMPARE(interim.mid(1, block.size()), block);
        QCOMPARE(interim.value(1 + block.size()), QString());
        QVERIFY(interim.value(2 + block.size()).startsWith(QLatin1String("Patient was started on")));
    }

    void risks_data() {
        QTest::addColumn<bool>("include");
        QTest::addColumn<QStringList>("risks");
        QTest::addColumn<QStringList>("block");
        // The risk text is filled in on purpose: the flag alone has to keep both the header and
        // the risk out of the note.
        QTest::newRow("not included") << false << QStringList{"Prior stroke"} << QStringList{};
        QTest::newRow("two lines") << true << QStringList{"Prior stroke", "Falls"}
                                   << QStringList{" Secondary Indication(s)/Risks:", "  Prior stroke",
                                                  "  Falls"};
        // The flag also decides about the header: with an empty list the header line is still
        // printed, with nothing under it.
        QTest::newRow("included, none typed")
            << true << QStringList{} << QStringList{" Secondary Indication(s)/Risks:"};
    }
    void risks() {
        QFETCH(bool, include);
        QFETCH(QStringList, risks);
        QFETCH(QStringList, block);
        TNoteInput in = Sample();
        in.IncludeRisks = include;
        in.Risks = risks;
        const QStringList lines = notes::BuildIntakeNote(in);
        // Sample() has no automatic indication, so the risks start at index 4, after the clinic
        // line, an empty line, the primary indication and another empty line. An empty block
        // compares equal to mid(4, 0), and then the next check is the one that counts: it wants
        // the separator at index 4 itself.
        QCOMPARE(lines.mid(4, block.size()), block);
        QCOMPARE(lines.value(4 + block.size()), QStringLiteral(" "));
    }

    // The flag changes the label alone, "Last HCT" or "Last Hgb"; the value always comes in
    // through Hct and its date through HctDate.
    void valueLines_data() {
        QTest::addColumn<bool>("hgb");
        QTest::addColumn<QString>("hct");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("line");
        QTest::newRow("HCT with date") << false << "41.0"
                                       << "05/02/2024"
                                       << "          Last HCT: 41.0 on 05/02/2024";
        QTest::newRow("Hgb") << true << "13.2"
                             << "05/02/2024"
                             << "          Last Hgb: 13.2 on 05/02/2024";
        // Without a date the word "on" goes as well, so the line ends right after the value.
        QTest::newRow("no date") << false << "41.0"
                                 << ""
                                 << "          Last HCT: 41.0";
        // The line is kept when there is no value. It then ends with the colon and one space, and
        // the test counts that trailing space.
        QTest::newRow("none on file") << false << ""
                                      << ""
                                      << "          Last HCT: ";
    }
    void valueLines() {
        QFETCH(bool, hgb);
        QFETCH(QString, hct);
        QFETCH(QString, date);
        QFETCH(QString, line);
        TNoteInput in = Sample();
        in.HgbInsteadOfHct = hgb;
        in.Hct = hct;
        in.HctDate = date;
        // Starts at the goal line and stops before the separator, which leaves the goal, the
        // current INR and the last HCT or Hgb, in this order.
        const QStringList lines = Between(notes::BuildIntakeNote(in), "  INR Target", " ");
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2), line);
        // The labels are padded on the left so that their first colons stand under each other. "
        // INR Target Range" has 18 characters, which puts its colon at index 18, and the shorter
        // labels get more leading spaces.
        for (const QString& l : lines)
            QCOMPARE(l.indexOf(QLatin1Char(':')), 18); // column 19
    }

    // The block column includes the separator " " that closes the block, because the separator
    // goes away together with the letter.
    void letterBlock_data() {
        QTest::addColumn<bool>("include");
        QTest::addColumn<QStringList>("letter");
        QTest::addColumn<QStringList>("block");
        // List items and line breaks inside an item both start a new line: two items, the first
        // with one CR LF, give three lines under the header.
        QTest::newRow("included, item with line breaks")
            << true << QStringList{"Hold warfarin 2 days.\r\nThen 5 mg daily.", "Next INR 06/26/2024."}
            << QStringList{"Patient Instructions (from Letter):", "Hold warfarin 2 days.", "Then 5 mg daily.",
                           "Next INR 06/26/2024.", " "};
        QTest::newRow("box not checked") << false << QStringList{"Take 5 mg daily."} << QStringList{};
        // With the box checked but no letter text, the header is left out too. The risks block
        // differs here: it keeps its header when its list is empty.
        QTest::newRow("checked, no letter printed") << true << QStringList{} << QStringList{};
    }
    void letterBlock() {
        QFETCH(bool, include);
        QFETCH(QStringList, letter);
        QFETCH(QStringList, block);
        TNoteInput in = Sample();
        in.IncludeLetter = include;
        in.LetterTextList = letter;
        const QStringList lines = notes::BuildInterimNote(in);
        // QStringList::indexOf matches a regular expression against the whole line, so the pattern
        // needs the ".*" for the value and date. The result is -1 if there is no such line, which
        // the next check catches before the index is used.
        const int hct = int(lines.indexOf(QRegularExpression("^          Last HCT:.*")));
        QVERIFY(hct > 0);
        QCOMPARE(lines.at(hct + 1), QStringLiteral(" "));
        // The block starts two lines below the HCT line, after the separator. The weekly dose must
        // follow it at once: at hct + 2 when there is no letter, at hct + 7 for the five-line
        // block.
        QCOMPARE(lines.mid(hct + 2, block.size()), block);
        QCOMPARE(lines.at(hct + 2 + block.size()), QStringLiteral(" Total Weekly Dose: 70.00 mg."));
    }

    // Column6 pads on the left to six characters, so the last digits stand under each other
    // whatever the number of decimals.
    void dosingColumns_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("column");
        QTest::newRow("1.5") << "1.5"
                             << "   1.5";
        QTest::newRow("10.25") << "10.25"
                               << " 10.25";
        QTest::newRow("2") << "2"
                           << "     2";
        QTest::newRow("70.00") << "70.00"
                               << " 70.00";
        QTest::newRow("six characters") << "100.25"
                                        << "100.25";
        // A value of seven characters comes back whole. It would push the rest of its table row to
        // the right, but no digit of a dose is cut off.
        QTest::newRow("longer") << "1000.25"
                                << "1000.25";
        // An empty value still fills its column with six spaces, so the values after it keep their
        // places.
        QTest::newRow("empty") << ""
                               << "      ";
    }
    void dosingColumns() {
        QFETCH(QString, value);
        QFETCH(QString, column);
        QCOMPARE(notes::Column6(value), column);
    }

    // The day names and "Tot" end in the columns of the values below them.
    void dosingTableAligned() {
        // Each row is a name of three characters, seven columns of six and a total of nine, which
        // makes 3 + 42 + 9 = 54 characters. The header has three spaces in place of the row name.
        const QStringList lines = Between(notes::BuildIntakeNote(Sample()), "      Sun", " ");
        QCOMPARE(lines.size(), 3);
        const QString head = lines.at(0), tabs = lines.at(1), mgs = lines.at(2);
        QCOMPARE(tabs.length(), head.length());
        QCOMPARE(mgs.length(), head.length());
        int from = 0;
        for (const char* label : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Tot"}) {
            // end is the index just after the label. "Sun" is found at 6, so end is 9, and index 8
            // must hold the last digit of "1.5" and of "7.5". A missing label gives -1 + 3 = 2,
            // which the check for more than 2 reports by name. The search goes on from end, so the
            // labels must also appear in this order.
            const int end = int(head.indexOf(QLatin1String(label), from)) + 3;
            QVERIFY2(end > 2, label);
            QVERIFY2(tabs.at(end - 1) != QLatin1Char(' ') && mgs.at(end - 1) != QLatin1Char(' '), label);
            // A blank right after the label's last column shows that the number ends there and
            // does not run on. "Tot" ends the line at 54, so there is no next character to look
            // at.
            QVERIFY2(end == tabs.length() || tabs.at(end) == QLatin1Char(' '), label);
            from = end;
        }
        QVERIFY(tabs.startsWith(QLatin1String("tab   1.5 10.25     2")));
        QVERIFY(mgs.endsWith(QLatin1String("    70.00")));
    }

    void noDosing() {
        TNoteInput in = Sample();
        // The flag takes out the weekly total as well as the table, and "Sun" stands for the
        // table's header, as no other text of Sample() contains it.
        in.RecordTotalWeeklyDose = false;
        const QStringList lines = notes::BuildIntakeNote(in);
        QVERIFY(!lines.join('\n').contains(QLatin1String("Total Weekly Dose")));
        QVERIFY(!lines.join('\n').contains(QLatin1String("Sun")));
    }

    void complications_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("block");
        QTest::newRow("none") << "" << QStringList{};
        // The major bleeds share one header and are indented by four spaces, while other
        // complications stand at two. The expected block ends with its separator " "; with no
        // complications the separator is missing too.
        QTest::newRow("two major bleeds and a thrombosis")
            << "MB:Death^MB:Hospitalized^Thrombotic event^"
            << QStringList{"Complication(s):", "  Major Bleed(s):",  "    Death",
                           "    Hospitalized", "  Thrombotic event", " "};
        // The first colon belongs to the "C:" prefix. The comment is what stands between it and
        // the next colon, so "Gums bled: after flossing" becomes "Gums bled". A comment without a
        // second colon is kept whole, and both go under one "Comments:" header.
        QTest::newRow("comment cut at its second colon")
            << "Minor Bleed^C:Gums bled: after flossing^C:No other signs^"
            << QStringList{"Complication(s):", "  Minor Bleed",      "  Comments:",
                           "    Gums bled",    "    No other signs", " "};
        // The order in the note is fixed and does not follow the order of the entries: major
        // bleeds come before comments even when entered after them.
        QTest::newRow("major bleed after the comments keeps its header first")
            << "C:see below^MB:GI^" << QStringList{"Complication(s):", "  Major Bleed(s):", "    GI",
                                                   "  Comments:",      "    see below",     " "};
    }
    void complications() {
        QFETCH(QString, text);
        QFETCH(QStringList, block);
        TNoteInput in = Sample();
        in.Complications = text;
        const QStringList lines = notes::BuildIntakeNote(in);
        // The block is located from its end, because the closing sentence has a fixed text.
        // Counting back by the size of the block also works for the empty row, where the dosing
        // separator must stand right before the closing sentence.
        const int closing = int(lines.indexOf(
            QStringLiteral("To see the anticoagulation flow sheet for this patient, go to the Reports")));
        QVERIFY(closing > 0);
        QCOMPARE(lines.mid(closing - block.size(), block.size()), block);
        // The dosing block's closing " " comes right before.
        QCOMPARE(lines.at(closing - block.size() - 1), QStringLiteral(" "));
        QVERIFY(lines.at(closing - block.size() - 2).startsWith(QLatin1String("mgs")));
    }

    // Doses come from the screen in the workstation's format and go into the note in one form.
    void noteNumbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("en_GB") << "en_GB";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("C.UTF-8") << "C";
    }
    void noteNumbers() {
        QFETCH(QString, locale);
        const QLocale loc(locale);
        // The formats object is shared by the whole program, so the setting stays in force until
        // the last line of this test puts it back.
        TWorkstationFormats::Instance().SetLocale(loc);
        // The text is made with the locale's own decimal sign, a comma in German ("1,5"), and has
        // to come back with a point. The number of decimals is kept: 70 with two decimals gives
        // "70.00", and a whole "2" gets none.
        QCOMPARE(notes::NoteNumberText(loc.toString(1.5, 'f', 1)), QStringLiteral("1.5"));
        QCOMPARE(notes::NoteNumberText(loc.toString(10.25, 'f', 2)), QStringLiteral("10.25"));
        QCOMPARE(notes::NoteNumberText(loc.toString(70.0, 'f', 2)), QStringLiteral("70.00"));
        QCOMPARE(notes::NoteNumberText(QStringLiteral("2")), QStringLiteral("2"));
        // The discharge date has one form on every workstation.
        notes::TDischargeInput d;
        d.Reason = notes::TDischargeReason::DischargedBy;
        d.DischargedBy = QStringLiteral("Dr. Hale");
        d.Date = QDate(2024, 6, 3);
        d.ReasonLines = QStringList{QStringLiteral("Bleeding risk")};
        QCOMPARE(
            notes::DischargeReasonText(d).Sentence,
            QStringLiteral("Anticoagulation discontinued on 06/03/2024 by Dr. Hale for the following reason: "
                           "\r\nBleeding risk\r\n"));
        // Back to US English, so that tests run later in the same process do not read numbers in
        // the format of the last row.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void openingRules_data() {
        QTest::addColumn<QString>("indication");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("icd10");
        QTest::addColumn<QString>("visitType");
        QTest::addColumn<bool>("noEncounter");
        QTest::addColumn<QString>("text"); // empty: the note opens
        const QString ind10 = "Please choose a valid ICD-10-CM indication before proceeding";
        const QString qev = "Please complete QEV Data before entering note.";
        QTest::newRow("all set") << "Atrial fibrillation"
                                 << "I48.91" << true << "99212" << false << "";
        QTest::newRow("no code") << "Atrial fibrillation"
                                 << "" << true << "99212" << false << ind10;
        // A code of blanks counts as no code.
        QTest::newRow("blank code") << "Atrial fibrillation"
                                    << "  " << true << "99212" << false << ind10;
        // The indication text is required even when a code is there, and the message names the
        // coding system in use, ICD-9-CM here.
        QTest::newRow("no indication, ICD-9")
            << ""
            << "427.31" << false << "99212" << false
            << "Please choose a valid ICD-9-CM indication before proceeding";
        QTest::newRow("no visit type") << "Atrial fibrillation"
                                       << "I48.91" << true << "" << false << qev;
        // With noEncounter set, the visit type is not asked for and the note opens without one.
        QTest::newRow("no visit type, nothing filed") << "Atrial fibrillation"
                                                      << "I48.91" << true << "" << true << "";
        // "0" is a chosen visit type. The check has to look for an empty text and not for the
        // number zero.
        QTest::newRow("visit type 0") << "Atrial fibrillation"
                                      << "I48.91" << true << "0" << false << "";
    }
    void openingRules() {
        QFETCH(QString, indication);
        QFETCH(QString, code);
        QFETCH(bool, icd10);
        QFETCH(QString, visitType);
        QFETCH(bool, noEncounter);
        QFETCH(QString, text);
        // The indication is checked first, and the visit type is looked at just when the first box
        // is empty, so at most one message results. An empty box means that the note may open.
        TNoteBox box = notes::IndicationMissingBox(indication, code, icd10);
        if (box.IsEmpty())
            box = notes::VisitTypeMissingBox(visitType, noEncounter);
        QCOMPARE(box.Text, text);
        if (!text.isEmpty())
            QCOMPARE(box.Caption, QStringLiteral("Incomplete Encounter Information"));
    }

    // complete is the answer while the user is still choosing, proceed the answer when the choice
    // is turned into a sentence. The caption belongs to the message box and is empty when there is
    // none. The reason column holds the enum as an int, which the test casts back.
    void dischargeSentences_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("by");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("complete"); // Sign allowed while choosing
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("sentence");
        using R = notes::TDischargeReason;
        QTest::newRow("moved") << int(R::Moved) << "Fairview VA"
                               << "" << QStringList{} << true << true << ""
                               << "Patient has moved from the ANTICOAG service area and will be transferring "
                                  "anticoagulation management to Fairview VA";
        // A destination of blanks counts as missing, and then no sentence is made at all.
        QTest::newRow("moved, no destination")
            << int(R::Moved) << "  "
            << "" << QStringList{} << false << false << "Destination Needed"
            << "";
        QTest::newRow("violated")
            << int(R::Violated) << ""
            << "" << QStringList{} << true << true << ""
            << "Patient has not maintained conditions of Anticoagulation Treatment "
               "Agreement.  He/she has been notified that they have been discharged from "
               "this clinic, and will no longer receive warfarin from this facility.";
        // "Bleeding" fills columns 0 to 7, so the tab stands at 8 and reaches to the next stop at
        // 16: eight spaces. The expected text splits them into one and seven. Each reason line
        // ends with CR LF, the last one too.
        QTest::newRow("discharged by, two lines")
            << int(R::DischargedBy) << ""
            << "Dr. Hale" << QStringList{"Bleeding\trisk", "Falls"} << true << true << ""
            << "Anticoagulation discontinued on 06/03/2024 by Dr. Hale for the following reason: "
               "\r\nBleeding "
               "       risk\r\nFalls\r\n"; // the tab expanded to width 8
        // The list is not empty but its one line is blank, and that counts as no reason given.
        QTest::newRow("discharged by, no reason")
            << int(R::DischargedBy) << ""
            << "Dr. Hale" << QStringList{" "} << false << false << "Required Information Needed"
            << "";
        QTest::newRow("discharged by, nobody")
            << int(R::DischargedBy) << ""
            << "" << QStringList{"Falls"} << false << false << "Required Information Needed"
            << "";
        // The one row where the two answers differ: the choice is not complete, yet the user may
        // go on with a warning, because the reason is to be typed into the editor after this
        // opening sentence.
        QTest::newRow("other: editor opens with a warning")
            << int(R::Other) << ""
            << "" << QStringList{} << false << true << "Discharge Reason Needed"
            << "Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n";
        QTest::newRow("none") << int(R::None) << ""
                              << "" << QStringList{} << false << false << "Information Required"
                              << "";
    }
    void dischargeSentences() {
        QFETCH(int, reason);
        QFETCH(QString, destination);
        QFETCH(QString, by);
        QFETCH(QStringList, lines);
        QFETCH(bool, complete);
        QFETCH(bool, proceed);
        QFETCH(QString, caption);
        QFETCH(QString, sentence);
        notes::TDischargeInput in;
        in.Reason = notes::TDischargeReason(reason);
        in.ClinicId = QStringLiteral("ANTICOAG");
        in.Destination = destination;
        in.DischargedBy = by;
        in.Date = QDate(2024, 6, 3);
        in.ReasonLines = lines;
        QCOMPARE(notes::DischargeReasonComplete(in), complete);
        const notes::TDischargeText t = notes::DischargeReasonText(in);
        QCOMPARE(t.Proceed, proceed);
        QCOMPARE(t.Box.Caption, caption);
        QCOMPARE(t.Sentence, sentence);
    }

    void otherNeedsTypedReason_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("signable");
        // The editor's text ends its line with a bare "\n", while the sentence passed in the test
        // ends with "\r\n". The comparison has to see both as the same sentence, or the untouched
        // text would count as a typed reason.
        const QString s = "Patient discharged from Anticoagulation Clinic for the following reason(s): \n";
        QTest::newRow("sentence only") << s << false;
        QTest::newRow("sentence and blanks") << s + "   \n  " << false;
        QTest::newRow("emptied") << "" << false;
        QTest::newRow("reason typed") << s + "Moved abroad" << true;
        // The opening sentence need not be kept. Other text that is not blank is enough for
        // signing.
        QTest::newRow("sentence replaced") << "Moved abroad" << true;
    }
    void otherNeedsTypedReason() {
        QFETCH(QString, editor);
        QFETCH(bool, signable);
        const QString sentence =
            "Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n";
        QCOMPARE(notes::DischargeNoteSignable(notes::TDischargeReason::Other, editor, sentence), signable);
        // Any other reason: every change allows signing.
        QVERIFY(notes::DischargeNoteSignable(notes::TDischargeReason::Violated, editor, sentence));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below,
// after the class.
TESSALINE_TEST(TestNoteTexts)
#include "tst_notes_text.moc"
