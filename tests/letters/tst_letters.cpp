// The letters' texts and parameters as tables, and the report project format: the
// shipped projects, faults named by line, fields, and where project files are read.
#include "mLetters.h"
#include "uFormats.h"
#include "uReportProject.h"
#include "uTestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {
const QDate kToday(2024, 6, 12); // a Wednesday
// The same day as kToday, written out in full. The hold and take instructions are compared with
// it, so the two constants have to change together.
const QString kTodayLong = QStringLiteral("Wednesday, June 12, 2024");

// Starts from the folder of this source file, as compiled in, and goes two levels up to reports.
// The tests thus read the shipped projects themselves and need the source tree to be present when
// they run.
QString ShippedReport(const QString& name) {
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath())
        .filePath(QStringLiteral("../../reports/") + name);
}

// A file that cannot be opened gives an empty string, the same as an empty file. shippedProjects
// checks for that before parsing, so a missing project is not mistaken for a parse fault.
QString ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A complete set of inputs in which the optional clinic lines are filled. Tests take a copy and
// change or clear only the fields they are about.
TLetterInputs FullInputs() {
    TLetterInputs in;
    in.LetterName = QStringLiteral("Mr. JOHN Q DOE");
    // The third line is empty while the fourth is filled. The letter must keep that gap:
    // completedVisitParameters expects "adr3=" and does not expect the city line to move up.
    in.Address = {QStringLiteral("12 Elm St"), QStringLiteral("Apt 4"), QString(),
                  QStringLiteral("EUGENE, OR 97401")};
    in.InrValue = QStringLiteral("2.4");
    in.InrDateText = QStringLiteral("6/10/2024");
    // Seven values starting with Sunday: the second, 1.5, is expected as MONT and the fourth, 0.5,
    // as WEDT. The milligrams below are the tablets times the strength, for example 1.5 x 5 = 7.5.
    in.Tablets = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("1"), QStringLiteral("0.5"),
                  QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("1")};
    in.Milligrams = {QStringLiteral("5"), QStringLiteral("7.5"), QStringLiteral("5"), QStringLiteral("2.5"),
                     QStringLiteral("5"), QStringLiteral("7.5"), QStringLiteral("5")};
    in.PillStrength = QStringLiteral("5");
    in.NextAppDate = QDate(2024, 6, 26);
    in.ApptTime = QTime(14, 30);
    // With the time not shown, the next appointment reads as a date only, although a time of 14:30
    // is set.
    in.ApptTimeShown = false;
    in.StoredNextDrawDate = QDate(2024, 6, 5);
    in.UserName = QStringLiteral("ANDERSEN,MARIA");
    TClinicParameters& c = in.Clinic;
    c.LetterHeading = QStringLiteral("TOLVA MEDICAL CENTER");
    c.ClinicAddress1 = QStringLiteral("Tolva Medical Center");
    c.ClinicAddress2 = QStringLiteral("1200 Harbor Road");
    c.ClinicAddress3 = QStringLiteral("Springfield, OR 97477");
    c.ClinicFax = QStringLiteral("(541) 555-0101");
    c.LetterClinicName = QStringLiteral("Anticoagulation Clinic");
    c.ClinicPhone = QStringLiteral("(541) 555-0100");
    c.TollFreePhone = QStringLiteral("(800) 555-0199");
    c.LetterSigner = QStringLiteral("Maria Andersen, MD");
    c.LetterSignerTitle = QStringLiteral("Director");
    c.DrawTimeMode = QStringLiteral("1");
    return in;
}

// Returns "name=value", so that a parameter with an empty value ("adr3=") can be told from one
// that is not there at all, which gives an empty string. A failed comparison also prints the name.
QString Value(const TLetterParams& p, const QString& name) {
    for (const TLetterParam& v : p)
        if (v.first == name)
            return v.first + QLatin1Char('=') + v.second;
    return QString();
}

// Keeps the order and any duplicates, so comparing the result with a list also checks the sequence
// of the parameters.
QStringList NamesOf(const TLetterParams& p) {
    QStringList out;
    for (const TLetterParam& v : p)
        out << v.first;
    return out;
}
} // namespace

class TestLetterTexts : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Qt Test calls init before each test row. Setting the shared formats there makes texts
        // built in a test body come out with English day names, a decimal point and "PM", whatever
        // the machine's own settings are.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The functions are called while the table is being filled, so the test body only compares two
    // strings. The texts are checked to the letter, with double blanks and line breaks, because
    // they are printed as they stand.
    void instructions_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const QString hold =
            QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on ") +
            kTodayLong;
        // A hold of 0 days reads the same as a hold of 1 day: only the day of the instruction is
        // named.
        QTest::newRow("hold 0 days") << letters::HoldInstruction(0, kToday)
                                     << hold +
                                            QStringLiteral(".  Then continue with the schedule below.\r\n");
        QTest::newRow("hold 1 day") << letters::HoldInstruction(1, kToday)
                                    << hold + QStringLiteral(".  Then continue with the schedule below.\r\n");
        QTest::newRow("hold 2 days")
            << letters::HoldInstruction(2, kToday)
            << hold + QStringLiteral(" and the next day.  Then continue with the schedule below.\r\n");
        // The first day is named by its date, so the rest is one less than the number given: 5
        // days become "for the next 4 days". Two days have their own wording, "and the next day".
        QTest::newRow("hold 5 days") << letters::HoldInstruction(5, kToday)
                                     << hold +
                                            QStringLiteral(
                                                " and for the next 4 days.  \r\n\r\nThen continue with the "
                                                "schedule below.\r\n");
        QTest::newRow("take") << letters::TakeInstruction(QStringLiteral("2.5"), QStringLiteral("1.5"),
                                                          kToday)
                              << QStringLiteral("Using a 2.5mg tablet please take 1.5 tablets on ") +
                                     kTodayLong +
                                     QStringLiteral(".  Then continue with the schedule below.\r\n");
        QTest::newRow("changed schedule")
            << letters::ChangedScheduleInstruction()
            << QStringLiteral(
                   "There is a ***CHANGE*** to your weekly Warfarin (Coumadin) dosing, please see the weekly "
                   "dosing schedule below.\r\n");
        QTest::newRow("no change") << letters::NoChangeInstruction()
                                   << QStringLiteral(
                                          "Please do not make any changes in your weekly dosages.  Continue "
                                          "weekly schedule as below.");
        QTest::newRow("no change note")
            << letters::NoChangeContactNote()
            << QStringLiteral(
                   "Please contact us if you are taking a different dosage of warfarin or if you have any "
                   "questions, concerns, signs of bleeding, or if you need to reschedule this appointment. "
                   "\r\n");
        QTest::newRow("hold note") << letters::HoldContactNote()
                                   << QStringLiteral(
                                          "Please contact us if you have any questions, concerns, signs of "
                                          "bleeding, or if you need to reschedule this appointment. \r\n");
        // The expected text has a typographic apostrophe (U+2019) in "you've"; a plain one would
        // fail the comparison.
        QTest::newRow("reminder note")
            << letters::DoseReminderContactNote()
            << QString::fromUtf8(
                   "Remember to let us know if you have missed Warfarin (Coumadin) doses, taken extra "
                   "Warfarin (Coumadin) doses, or if you\u2019ve had changes in your other medications, "
                   "your diet, or your health.\r\n");
        QTest::newRow("dose heading")
            << letters::DoseHeading(QStringLiteral("5"))
            << QStringLiteral("Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):");
        // The text and the caption are two functions, joined here with "|" so that one row covers
        // both.
        QTest::newRow("line limit") << letters::MissedAppointmentLineText() + QLatin1Char('|') +
                                           letters::MissedAppointmentLineCaption()
                                    << QStringLiteral(
                                           "Space on letter will not accept more than 5 lines of text.|Line "
                                           "Limit Exceded");
    }
    void instructions() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Single characters that may stand in a number field without being a number, a dot or a minus
    // sign, must be refused just like a letter. Zero is a valid entry and differs from a refusal
    // only by the return value.
    void holdDays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("days");
        QTest::newRow("3") << QStringLiteral("3") << true << 3;
        QTest::newRow("0") << QStringLiteral("0") << true << 0;
        QTest::newRow("letter") << QStringLiteral("x") << false << 0;
        QTest::newRow("dot") << QStringLiteral(".") << false << 0;
        QTest::newRow("minus") << QStringLiteral("-") << false << 0;
    }
    void holdDays() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, days);
        // Starts at 0, and the refused rows expect 0 as well: a refusal must not leave some other
        // number behind.
        int got = 0;
        QCOMPARE(letters::ParseHoldDays(text, &got), ok);
        QCOMPARE(got, days);
    }

    // Only the fractions 5, 25 and 75 become a glyph, and a whole part of 0 is dropped: "0.75"
    // prints as the glyph alone, "2.25" as 2 and the glyph. Anything else stays as typed, even
    // "2.50", which is equal in value to 2.5.
    void tabletGlyphs_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("printed");
        QTest::newRow("0.5") << "0.5" << QString::fromUtf8("½");
        QTest::newRow("1.5") << "1.5" << QString::fromUtf8("1½");
        QTest::newRow("0.25") << "0.25" << QString::fromUtf8("¼");
        QTest::newRow("2.25") << "2.25" << QString::fromUtf8("2¼");
        QTest::newRow("1.75") << "1.75" << QString::fromUtf8("1¾");
        QTest::newRow("0.75") << "0.75" << QString::fromUtf8("¾");
        QTest::newRow("2") << "2"
                           << "2";
        QTest::newRow("2.50") << "2.50"
                              << "2.50";
        QTest::newRow("3.125") << "3.125"
                               << "3.125";
        QTest::newRow("empty") << ""
                               << "";
        // What follows a second dot is ignored, so "1.5.0" is read as 1 and 5. In the next row the
        // missing whole part is treated like 0.
        QTest::newRow("second dot") << "1.5.0" << QString::fromUtf8("1½");
        QTest::newRow(".5") << ".5" << QString::fromUtf8("½");
    }
    void tabletGlyphs() {
        QFETCH(QString, typed);
        QFETCH(QString, printed);
        // Shown as the workstation writes numbers.
        const QChar decimal = TWorkstationFormats::Instance().DecimalSeparator();
        // The table is written with dots and converted to the current separator on both sides. The
        // QString copies are needed because replace() changes the string it is called on.
        QCOMPARE(letters::TabletGlyphs(QString(typed).replace(QLatin1Char('.'), decimal)),
                 QString(printed).replace(QLatin1Char('.'), decimal));
    }

    void inrSentence_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("dated") << "2.4"
                               << "6/10/2024"
                               << "Your last INR was 2.4 taken on Monday, June 10, 2024";
        // The date decides whether there is a sentence at all: with an empty date nothing is
        // printed, although a value is given.
        QTest::newRow("no INR") << "2.4"
                                << ""
                                << "";
        // A date that cannot be read is printed as it was entered, so the sentence is not lost and
        // no wrong day is made up.
        QTest::newRow("unreadable date kept") << "3.1"
                                              << "June"
                                              << "Your last INR was 3.1 taken on June";
    }
    void inrSentence() {
        QFETCH(QString, value);
        QFETCH(QString, date);
        QFETCH(QString, sentence);
        QCOMPARE(letters::InrSentence(value, date), sentence);
    }

    // The mode picks the ending, and the time comes only from the timeShown flag: mode 1 without
    // the flag would print no time. Modes 0 to 4 end in a full stop; mode 5 and a mode that is not
    // a number add nothing, not even that.
    void nextAppointment_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("timeShown");
        QTest::addColumn<QString>("text");
        const QString d = QStringLiteral("Wednesday, June 26, 2024");
        QTest::newRow("0") << "0" << false << d + ".";
        QTest::newRow("1 with time") << "1" << true << d + " at 02:30 PM.";
        QTest::newRow("2") << "2" << false << d + " in the morning.";
        QTest::newRow("3 without time") << "3" << false << d + " in the afternoon.";
        QTest::newRow("4") << "4" << false << d + " per Lab procedures as directed.";
        QTest::newRow("5") << "5" << false << d;
        QTest::newRow("not a number") << "x" << true << d + " at 02:30 PM";
    }
    void nextAppointment() {
        QFETCH(QString, mode);
        QFETCH(bool, timeShown);
        QFETCH(QString, text);
        QCOMPARE(letters::NextAppointmentText(QDate(2024, 6, 26), QTime(14, 30), timeShown, mode), text);
    }

    void completedVisitParameters() {
        TLetterInputs in = FullInputs();
        // The additional text holds a line break and a tab. Both turn into a single blank in this
        // letter, giving "Line one second line".
        const TLetterParams p = letters::CompletedVisitParameters(
            in, QStringLiteral("Line one\nsecond\tline"), letters::HoldContactNote(), kToday);
        QCOMPARE(
            NamesOf(p),
            QString(
                "Heading1 siteadr1 FAX siteadr2 siteadr3 X INR Date adr1 adr2 adr3 adr4 SUNT MONT TUET WEDT "
                "THUT FRIT SATT SUNM MONM TUEM WEDM THUM FRIM SATM addtext ProvN TDate NextAppt MNote Dose "
                "clinic phone TollFreeTag TollFree sig title")
                .split(' '));
        // The published list of names has to match what is really produced, because
        // shippedProjects checks the layouts against that list and not against a built letter.
        QCOMPARE(NamesOf(p), letters::CompletedVisitParameterNames());
        // The label and its blanks are part of the value, so a layout has to print the field
        // alone.
        QCOMPARE(Value(p, "FAX"), QStringLiteral("FAX=FAX:      (541) 555-0101"));
        QCOMPARE(Value(p, "siteadr2"), QStringLiteral("siteadr2=1200 Harbor Road"));
        QCOMPARE(Value(p, "siteadr3"), QStringLiteral("siteadr3=Springfield, OR 97477"));
        QCOMPARE(Value(p, "INR"), QStringLiteral("INR=Your last INR was 2.4 taken on Monday, June 10, 2024"));
        QCOMPARE(Value(p, "Date"), QStringLiteral("Date=6/10/2024"));
        QCOMPARE(Value(p, "adr3"), QStringLiteral("adr3="));
        // The names ending in T carry tablets and use the fraction glyphs; those ending in M carry
        // milligrams and keep the decimal, as MONM shows with 7.5.
        QCOMPARE(Value(p, "MONT"), QString::fromUtf8("MONT=1½"));
        QCOMPARE(Value(p, "WEDT"), QString::fromUtf8("WEDT=½"));
        QCOMPARE(Value(p, "MONM"), QStringLiteral("MONM=7.5"));
        QCOMPARE(Value(p, "addtext"), QStringLiteral("addtext=Line one second line"));
        QCOMPARE(Value(p, "ProvN"), QStringLiteral("ProvN=ANDERSEN,MARIA"));
        // Today's date is written without the weekday here, while the appointment dates in the
        // same letter have it.
        QCOMPARE(Value(p, "TDate"), QStringLiteral("TDate=June 12, 2024"));
        QCOMPARE(Value(p, "NextAppt"), QStringLiteral("NextAppt=Wednesday, June 26, 2024."));
        QCOMPARE(Value(p, "MNote"), QStringLiteral("MNote=") + letters::HoldContactNote());
        // The tag belongs to the number: it is filled only because a toll-free phone is set. The
        // next test clears the phone and expects the tag to be empty.
        QCOMPARE(Value(p, "TollFreeTag"), QStringLiteral("TollFreeTag=or call Toll-free:"));
    }

    void clinicWithoutSecondLineOrTollFree() {
        TLetterInputs in = FullInputs();
        // Without a second address line the third one takes its place as siteadr2, and siteadr3 is
        // left out altogether instead of being sent empty.
        in.Clinic.ClinicAddress2.clear();
        in.Clinic.TollFreePhone.clear();
        in.InrDateText.clear();
        // Both letters must treat the missing clinic data alike, so the same checks run on the
        // parameters of each.
        for (const TLetterParams& p :
             {letters::CompletedVisitParameters(in, QString(), QString(), kToday),
              letters::MissedAppointmentParameters(in, QDate(2024, 6, 5), {}, kToday)}) {
            QCOMPARE(Value(p, "siteadr2"), QStringLiteral("siteadr2=Springfield, OR 97477"));
            QVERIFY(!NamesOf(p).contains("siteadr3"));
            QCOMPARE(Value(p, "TollFreeTag"), QStringLiteral("TollFreeTag="));
            QCOMPARE(Value(p, "Date"), QStringLiteral("Date="));
        }
        // Checked outside the loop because only the completed-visit letter has an INR parameter.
        // With the INR date cleared its sentence is empty, although the value 2.4 is still set.
        QCOMPARE(Value(letters::CompletedVisitParameters(in, QString(), QString(), kToday), "INR"),
                 QStringLiteral("INR="));
    }

    void missedAppointmentParameters() {
        TLetterInputs in = FullInputs();
        // Time and mode are independent: with both set, the text has the time first and then the
        // ending of mode 2, "at 02:30 PM in the morning."
        in.ApptTimeShown = true;
        in.Clinic.DrawTimeMode = QStringLiteral("2");
        // The lines stay separate here and are joined with CR LF, and a tab is widened to the next
        // stop: after "ab" that is 6 blanks. The completed-visit letter instead folds both into
        // one blank.
        const TLetterParams p = letters::MissedAppointmentParameters(
            in, QDate(2024, 6, 5), {QStringLiteral("Call us"), QStringLiteral("ab\tc")}, kToday);
        QCOMPARE(NamesOf(p),
                 QString("Heading1 siteadr1 FAX siteadr2 siteadr3 X Date adr1 adr2 adr3 adr4 MAppt TDate "
                         "NextAppt addinfo clinic phone TollFreeTag TollFree sig title")
                     .split(' '));
        QCOMPARE(NamesOf(p), letters::MissedAppointmentParameterNames());
        QCOMPARE(Value(p, "MAppt"), QStringLiteral("MAppt=Wednesday, June 5, 2024"));
        QCOMPARE(Value(p, "NextAppt"),
                 QStringLiteral("NextAppt=Wednesday, June 26, 2024 at 02:30 PM in the morning."));
        // A tab becomes spaces up to the next multiple of eight.
        QCOMPARE(Value(p, "addinfo"), QStringLiteral("addinfo=Call us\r\nab      c"));
    }

    void lineLimit() {
        // Five lines still fit and the sixth is one too many, in agreement with the "more than 5
        // lines" message checked above.
        QVERIFY(!letters::MissedAppointmentLinesExceeded(5));
        QVERIFY(letters::MissedAppointmentLinesExceeded(6));
    }
};

class TestReportProject : public QObject {
    Q_OBJECT
private slots:
    // Each row ties a project file to the report it must contain and to the parameter names the
    // program offers it.
    void shippedProjects_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("CVisit") << letters::CompletedVisitFile << letters::CompletedVisitReport
                                << letters::CompletedVisitParameterNames();
        QTest::newRow("MAppt") << letters::MissedAppointmentFile << letters::MissedAppointmentReport
                               << letters::MissedAppointmentParameterNames();
    }
    // Each letter's layout opens cleanly, holds its report and uses every parameter offered.
    void shippedProjects() {
        QFETCH(QString, file);
        QFETCH(QString, report);
        QFETCH(QStringList, offered);
        const QString text = ReadAll(ShippedReport(file));
        // Stops here when the file was not found, since the parser would only say that the file
        // holds no report.
        QVERIFY(!text.isEmpty());
        const TReportParseResult r = ParseReportProject(text, file);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY(r.Project.Find(report));
        // Checks one direction, that the layout asks for nothing the program does not offer. The
        // loop below checks the other, so a new parameter needs a field in the layout, and a
        // removed one must go from both.
        QCOMPARE(UnknownReportFields(r, offered), QStringList());
        QStringList used;
        for (const TReportFieldUse& f : r.Fields)
            used << f.Name;
        for (const QString& name : offered)
            QVERIFY2(used.contains(name), qPrintable(name));
    }

    // The expected texts are only the beginnings of the messages. Lines count from 1, and a file
    // without a report has no line to name. A block without an end is reported at the line where
    // it began, not at the end of the file.
    void faults_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no report") << "# nothing\n"
                                   << "the file holds no report";
        QTest::newRow("before report") << "text\nend\n"
                                       << "line 1: \"text\" before the first";
        QTest::newRow("unknown keyword") << "report A\n  txt\n"
                                         << "line 2: unknown keyword \"txt\"";
        QTest::newRow("missing end") << "report A\ntext\n  hello\n"
                                     << "line 2: the text begun here has no \"end\"";
        // The blank between the number and the unit makes two words, so "2" stands alone without a
        // unit.
        QTest::newRow("bad length") << "report A\nmargins 2 in\n"
                                    << "line 2: \"2\" is not a length";
        QTest::newRow("bad page") << "report A\npage B5\n"
                                  << "line 2: the page size must be";
        QTest::newRow("open brace") << "report A\ntext\n a { b\nend\n"
                                    << "line 3: a \"{\" that opens no field";
        QTest::newRow("close brace") << "report A\ntext\n a } b\nend\n"
                                     << "line 3: a \"}\" that closes no field";
        QTest::newRow("ragged table") << "report A\ntable\n a | b\n c\nend\n"
                                      << "line 4: this row has 1 cells";
        QTest::newRow("empty table") << "report A\ntable\nend\n"
                                     << "line 3: the table begun on line 2 has no rows";
        QTest::newRow("second report") << "report A\nreport A\n"
                                       << "line 2: a second report named \"A\"";
        QTest::newRow("unclosed quote") << "report A\nfont \"Deja 10pt\n"
                                        << "line 2: a quoted word has no closing";
        QTest::newRow("stray end") << "report A\nend\n"
                                   << "line 2: \"end\" with no text or table";
        // "bold" is a known word after font, as layoutValues shows, but rule does not take it.
        // Attributes are checked per keyword.
        QTest::newRow("wrong attribute") << "report A\nrule bold\n"
                                         << "line 2: unknown word \"bold\"";
        // Three weights against rows of two cells. The fault is reported at the table's own line,
        // where the weights stand, and not at the row.
        QTest::newRow("columns") << "report A\ntable columns 1,1,1\n a | b\nend\n"
                                 << "line 2: columns names 3";
    }
    void faults() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const TReportParseResult r = ParseReportProject(text, QStringLiteral("x.rav"));
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.startsWith(error), qPrintable(r.Error));
        // A fault yields no reports at all, even when one was begun before it, as in the "second
        // report" row. A caller cannot end up printing half a layout.
        QVERIFY(r.Project.Reports.isEmpty());
    }

    void layoutValues() {
        // The text mixes CR LF and LF line ends and contains an empty line within the text block;
        // neither may disturb the line numbers checked below.
        const TReportParseResult r = ParseReportProject(
            QStringLiteral(
                "report A\r\n  page A4 landscape\n  margins 1in 10mm 2cm 36pt\n  font \"DejaVu Sans\" 9pt "
                "bold\n"
                "  flow-top 3in\n  text at 1in 2in width 3in align right size 12pt italic skip-empty\n"
                "    {{literal}} {X} and {Y}\n\n  end\n  space 6pt\n"
                "  table header 2 columns 2,1 border 0pt\n   | a\n b | {Z}\n c | d\n  end\n"
                "report B\n"),
            QStringLiteral("x.rav"));
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Project.Reports.size(), 2);
        const TReportDef& a = r.Project.Reports[0];
        QCOMPARE(a.PageSize, QStringLiteral("A4"));
        QVERIFY(a.Landscape);
        // Lengths are kept in points, 72 to the inch, and the margins are given in the order left,
        // top, right, bottom: 1in is 72, 10mm about 28.35, 2cm about 56.69.
        QCOMPARE(a.MarginLeft, 72.0);
        // Metric lengths have no exact binary value, so both sides are compared after rounding to
        // hundredths of a point.
        QCOMPARE(qRound(a.MarginTop * 100), qRound(72.0 / 2.54 * 100));
        QCOMPARE(qRound(a.MarginRight * 100), qRound(72.0 / 2.54 * 2 * 100));
        QCOMPARE(a.MarginBottom, 36.0);
        QCOMPARE(a.Font.Family, QStringLiteral("DejaVu Sans"));
        QVERIFY(a.Font.Bold);
        QCOMPARE(a.FlowTop, 216.0);
        // The text, the space and the table are elements. The page, margins, font and flow-top
        // lines set values of the report and do not count.
        QCOMPARE(a.Elements.size(), 3);
        const TReportElement& t = a.Elements[0];
        QVERIFY(t.Placed && t.SkipEmpty && t.Font.Italic);
        QCOMPARE(t.Align, TReportAlign::Right);
        QCOMPARE(t.Lines.size(), 2); // the empty line prints as an empty line
        const TReportElement& tab = a.Elements[2];
        QCOMPARE(tab.Rows.size(), 3);
        // The first row begins with "|", which makes an empty first cell, so it still has two
        // cells like the other rows.
        QCOMPARE(tab.Rows[0].size(), 2);
        QCOMPARE(tab.HeaderRows, 2);
        QCOMPARE(tab.ColumnWeights, QList<double>({2, 1}));
        QCOMPARE(tab.Border, 0.0);
        // Fields in file order with their lines.
        QCOMPARE(r.Fields.size(), 3);
        QCOMPARE(r.Fields[0].Name, QStringLiteral("X"));
        QCOMPARE(r.Fields[0].LineNumber, 7);
        QCOMPARE(r.Fields[2].Name, QStringLiteral("Z"));
        QCOMPARE(r.Fields[2].LineNumber, 13);

        TReportParams p;
        p.Set(QStringLiteral("X"), QStringLiteral("<b>Smith & Sons</b>"));
        // Y has no value and is filled as empty, which leaves the blank after "and". The doubled
        // braces come out as single ones, and markup characters in a value are passed through as
        // they are.
        QCOMPARE(FillReportLine(t.Lines[0], p), QStringLiteral("{literal} <b>Smith & Sons</b> and "));
        // One filled field is enough for the line to count as not empty, although Y has no value.
        // Only after Clear, with X and Y both empty, does it count as empty.
        QVERIFY(!ReportLineFieldsEmpty(t.Lines[0], p));
        p.Clear();
        QVERIFY(ReportLineFieldsEmpty(t.Lines[0], p));
        QVERIFY(!ReportLineFieldsEmpty(t.Lines[1], p)); // no fields: always kept
    }

    void unknownFields() {
        const TReportParseResult r = ParseReportProject(
            QStringLiteral("report A\ntext\n {Heading1}\n {Heading}\nend\ntable\n a | {Sunt}\nend\n"),
            QStringLiteral("x.rav"));
        // An unknown field is no parse fault. The parser knows nothing of the parameters, so the
        // names have to be checked in a separate step against the list of one letter.
        QVERIFY(r.Ok);
        // Names must match exactly, including case: {Heading} is not Heading1, and {Sunt} is not
        // SUNT. Fields in table cells are checked like those in text, and the messages come in
        // file order.
        QCOMPARE(UnknownReportFields(r, letters::CompletedVisitParameterNames()),
                 QStringList({QStringLiteral("line 4: unknown field {Heading}"),
                              QStringLiteral("line 7: unknown field {Sunt}")}));
    }

    void projectPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << "/srv/clinic/reports/"
                                  << "CVisit.rav"
                                  << "/srv/clinic/reports/CVisit.rav";
        QTest::newRow("relative to the program") << "../share/tessaline/reports/"
                                                 << "MAppt.rav"
                                                 << "/opt/t/share/tessaline/reports/MAppt.rav";
        // Folder and name are joined without adding a separator, so a folder setting has to end in
        // one: "reports" with "CVisit.rav" becomes "reportsCVisit.rav".
        QTest::newRow("joined as it stands") << "reports"
                                             << "CVisit.rav"
                                             << "/opt/t/bin/reportsCVisit.rav";
        // An empty folder means the program's own folder. Relative folders start there too, with
        // ".." resolved: "../share" from /opt/t/bin becomes /opt/t/share.
        QTest::newRow("empty folder") << ""
                                      << "CVisit.rav"
                                      << "/opt/t/bin/CVisit.rav";
        // The name must be a plain file name. With a slash, a backslash or as ".." it gives an
        // empty path, so a name cannot lead out of the configured folder; the backslash is refused
        // even next to folders written with slashes.
        QTest::newRow("name with a path") << "/srv/r/"
                                          << "../../etc/passwd"
                                          << "";
        QTest::newRow("name with a folder") << "/srv/r/"
                                            << "sub/CVisit.rav"
                                            << "";
        QTest::newRow("windows separator") << "/srv/r/"
                                           << "..\\x.rav"
                                           << "";
        QTest::newRow("parent") << "/srv/r/"
                                << ".."
                                << "";
    }
    void projectPath() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(ReportProjectPath(folder, name, QStringLiteral("/opt/t/bin")), path);
    }
};

TESSALINE_TEST(TestLetterTexts)
TESSALINE_TEST(TestReportProject)
#include "tst_letters.moc"
