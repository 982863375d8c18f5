// The patient record load of start-up and the Flowsheet tab, against the
// scripted broker server: the patient check, the first half (HCT, INRs, address,
// phones), the record line, the lock, the restore of a temporarily saved visit,
// the new-patient layout, the outside INRs and the history grid.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fFlowsheet.h"
#include "fHeader.h"
#include "fInrChart.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "mAcRecord.h"
#include "mRecordDates.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedServer.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The scripted session on the record tests' day.
class TRecordEnvironment : public TScriptedSession {
public:
    // The clock is fixed at 10 June 2024, 09:00. Reminder states and the age of entries depend on
    // it, so the dates in the cases below are chosen around that day.
    TRecordEnvironment() : TScriptedSession(QDateTime(QDate(2024, 6, 10), QTime(9, 0))) {}
};

// The main form without its start-up run, with the state that start-up would have filled in. The
// using lines make the load steps callable, so that a test can run them one at a time and look at
// the state in between.
class TRecordMain : public TfrmVoviradudiror {
public:
    TRecordMain() : TfrmVoviradudiror(TStartup::Skip) {
        State().PatientId = QStringLiteral("123");
        State().PatientName = QStringLiteral("DOE,JOHN");
        State().PatientSex = QStringLiteral("M");
        State().UserId = QStringLiteral("45");
        State().VisitDate = QStringLiteral("06/10/24");
        // The server's date form counts years from 1700: 2024 gives 324, followed by month and
        // day, and .09 is nine o'clock. It names the same moment as the visit date above and the
        // fixed clock.
        State().EncounterDateTime = QStringLiteral("3240610.09");
    }
    using TfrmVoviradudiror::CheckPatient;
    using TfrmVoviradudiror::LoadRecordFirstHalf;
    using TfrmVoviradudiror::LoadRecordSecondHalf;
};

// A record line of 21 pieces with the given pieces set.
QString RecordLine(const QMap<int, QString>& pieces) {
    // Piece numbers count from 1 as on the server, so key 10 lands in p[9]. Keys must lie between
    // 1 and 21. Pieces that are not named stay empty, but their separators are still written.
    QStringList p(21, QString());
    p[0] = QStringLiteral("123");
    for (auto it = pieces.cbegin(); it != pieces.cend(); ++it)
        p[it.key() - 1] = it.value();
    return p.join(QLatin1Char('^'));
}

// The six parts of the reply in the order the load expects them. The record line is the fourth and
// the reminder the fifth, so a line added or removed before them would shift both.
QStringList AcData(const QString& recordLine, const QString& reminderLine = QStringLiteral("0")) {
    return {QStringLiteral("0^Call before noon^^Not shown"),
            QStringLiteral("0^Falls"),
            QStringLiteral("0^WIFE"),
            recordLine,
            reminderLine,
            QStringLiteral("0")};
}

// An entry line: counts, INR date, number, INR, location, notice, weekly dose.
QString Entry(const QString& counts, const QString& date, int number, const QString& inr,
              const QString& location = QStringLiteral("KXMC||"),
              const QString& notice = QStringLiteral("PHONE"), const QString& drawTiming = QString()) {
    // The first arg call fills %1 and %2, the second %3, and the last %4 to %7. Entry("1,0",
    // "01/01/2023", 1, "2.1") gives 1,0|01/01/2023^1^2.1^KXMC||^5^35^5|5|5|5|5|5|5^PHONE^^45^^^.
    // The weekly 35 is the sum of the seven daily fives, so change them together.
    return QStringLiteral("%1|%2^%3^%4^%5^5^35^5|5|5|5|5|5|5^%6^^45^^^%7")
        .arg(counts, date)
        .arg(number)
        .arg(inr, location, notice, drawTiming);
}

// Rows count from 1, matching the entry numbers, while columns count from 0. A cell without an
// item, or a row beyond the grid, reads as empty text.
QString Cell(const TFlowsheetArea* f, int row, int column) {
    const QTableWidgetItem* item = f->stgAC->item(row - 1, column);
    return item ? item->text() : QString();
}

// Controls of the Pt Preferences area that the load fills by name.
} // namespace

class TestRecordLoad : public QObject {
    Q_OBJECT
private slots:
    void patientCheck_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("newPatient");
        QTest::newRow("enrolled") << "0"
                                  << "" << 0 << false << 0;
        // An answer that is not a number counts as 0: the patient is taken as enrolled and no
        // question is asked.
        QTest::newRow("not a number is enrolled") << "x"
                                                  << "" << 0 << false << 0;
        QTest::newRow("new, added") << "1"
                                    << "New Anticoagulation Patient" << int(mb::IDYES) << false << 1;
        // Refusing ends the program, but NewPatient has already been set to 1 and stays so. Code
        // that runs after the check must look at ProgramEnded first.
        QTest::newRow("new, refused") << "1"
                                      << "New Anticoagulation Patient" << int(mb::IDNO) << true << 1;
        // Here the parameters are missing, which says nothing about the patient, so NewPatient
        // remains 0 although the program ends.
        QTest::newRow("not configured") << "99"
                                        << "Configuration Required" << int(mb::IDOK) << true << 0;
    }
    void patientCheck() {
        QFETCH(QString, answer);
        QFETCH(QString, caption);
        QFETCH(int, reply);
        QFETCH(bool, ended);
        QFETCH(int, newPatient);
        TRecordEnvironment env;
        env.Reply(rpc::PtCheck, {answer});
        TRecordMain w;
        TMessageBoxScript boxes;
        // The script is filled in before the check runs, because the box has to find its answer
        // the moment it opens.
        if (!caption.isEmpty())
            boxes.Expect(caption, reply);
        w.CheckPatient();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.ProgramEnded(), ended);
        QCOMPARE(w.State().NewPatient, newPatient);
        if (answer == QLatin1String("1")) {
            QCOMPARE(boxes.Shown().at(0).Text,
                     QStringLiteral("Patient DOE,JOHN is NOT in Anticoagulation database.\r\nAdd patient to "
                                    "file and continue?"));
            // The flags are the Windows message box values: 36 is Yes/No (4) plus the question
            // icon (32). The 16 in the other branch is the error icon with a plain OK.
            QCOMPARE(boxes.Shown().at(0).Flags, 36);
        } else if (answer == QLatin1String("99")) {
            QCOMPARE(boxes.Shown().at(0).Text,
                     QStringLiteral("Tessaline parameters must be set\r\nbefore patient data can be added"));
            QCOMPARE(boxes.Shown().at(0).Flags, 16);
        }
    }

    void addressGaps_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("shown"); // Sadr1, Sadr2, Sadr3, CSZ
        // The line holds three street pieces, then city, state and zip code. Each shown line ends
        // in one blank, and the city line joins its parts as "city,  state  zip ".
        QTest::newRow("full") << "1 Main St^Apt 2^Bldg C^SPRINGFIELD^IL^62701"
                              << QStringList{"1 Main St ", "Apt 2 ", "Bldg C ", "SPRINGFIELD,  IL  62701 "};
        // With streets 2 and 3 empty, the city line takes the second place and its own place is
        // cleared, so it is not shown twice.
        QTest::newRow("street 1 only: city moves up")
            << "1 Main St^^^SPRINGFIELD^IL^62701"
            << QStringList{"1 Main St ", "SPRINGFIELD,  IL  62701 ", "", ""};
        // Street 3 fills the gap left by street 2, and here the city line keeps its own place.
        QTest::newRow("street 1 and 3: line 3 moves up")
            << "1 Main St^^Bldg C^SPRINGFIELD^IL^62701"
            << QStringList{"1 Main St ", "Bldg C ", "", "SPRINGFIELD,  IL  62701 "};
        // With city, state and zip code all empty the city line is left out altogether, instead of
        // showing its bare comma and blanks.
        QTest::newRow("no city line") << "1 Main St^^^^^" << QStringList{"1 Main St ", "", "", ""};
        // One filled piece is enough to build the city line, so the comma appears without a city.
        // Street 2 is present, so nothing moves up and the empty street 3 is just its closing
        // blank.
        QTest::newRow("state only") << "1 Main St^Apt 2^^^IL^"
                                    << QStringList{"1 Main St ", "Apt 2 ", " ", ",  IL   "};
    }
    void addressGaps() {
        QFETCH(QString, line);
        QFETCH(QStringList, shown);
        const TPatientAddress a = ParsePatientAddress(line);
        QCOMPARE((QStringList{a.Sadr1, a.Sadr2, a.Sadr3, a.CSZ}), shown);
    }

    void firstHalf() {
        TRecordEnvironment env;
        // The third piece names the test. HEMOGLOBIN changes the box title to "Last Hgb" and sets
        // HgbInsteadOfHct; the case with HCT further down gives "Last HCT".
        env.Reply(rpc::Hct, {"12.1^05/20/2024^HEMOGLOBIN"});
        // The server sends the newest result first. The header takes the first line, while the
        // chart turns the order round, so index 0 there is the result of 04/01/2024.
        env.Reply(rpc::Inr,
                  {"2.4^x^05/29/2024^3240529", "3.1^x^05/01/2024^3240501", ">8.0^x^04/01/2024^3240401"});
        // The two pieces after the zip code bring both the warning box and the TEMPORARY title.
        // The address in the next test lacks them and gets neither.
        env.Reply(rpc::PtAddress, {"1 Main St^^^SPRINGFIELD^IL^62701^1^.121"});
        env.Reply(rpc::PtPhone, {"555-1234^555-9876"});
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Bad Address Indicator"), mb::IDOK,
                     QStringLiteral("'Bad Address Indicator' flag"));
        w.LoadRecordFirstHalf();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(0).Flags, 48);
        TRecordArea* r = w.RecordArea;
        QCOMPARE(r->gbxLastHCT->title(), QStringLiteral("Last Hgb"));
        QVERIFY(w.State().HgbInsteadOfHct);
        QCOMPARE(r->lblHCT->text(), wire::ToShown(QStringLiteral("12.1")));
        // The server's date, shown in the workstation's form.
        QCOMPARE(r->lblHCTdate->text(), TWorkstationFormats::Instance().FormatShortDate(QDate(2024, 5, 20)));
        QCOMPARE(w.Header().InrValue(), QStringLiteral("2.4"));
        QCOMPARE(Ctl<QLabel>(w, "lblINRval")->text(), wire::ToShown(QStringLiteral("2.4")));
        QCOMPARE(w.Header().InrDay(), QDate(2024, 5, 29));
        QCOMPARE(Ctl<QLabel>(w, "lblINRdt")->text(),
                 TWorkstationFormats::Instance().FormatShortDate(QDate(2024, 5, 29)));
        // Oldest first on the chart; the ">" result keeps its prefix in the mark.
        QCOMPARE(r->chrtINR->Data().Points().size(), 3);
        QCOMPARE(r->chrtINR->serINRGetMarkText(0), QStringLiteral(">8.0"));
        QCOMPARE(r->chrtINR->Data().AxisMaximum(), 7.0); // local values never raise the axis
        // The address has a single street line, so the city has moved up into the second label, as
        // in the address cases above.
        QCOMPARE(r->lblSadr2->text(), QStringLiteral("SPRINGFIELD,  IL  62701 "));
        QCOMPARE(Ctl<QGroupBox>(w, "gbxContactInfo")->title(), QStringLiteral("TEMPORARY address:"));
        QCOMPARE(r->lblHfone->text(), QStringLiteral("Home Phone: 555-1234 "));
        QCOMPARE(r->lblWfone->text(), QStringLiteral("Work Phone: 555-9876 "));
    }

    void connectionErrorGoesOn() {
        TRecordEnvironment env;
        env.Reply(rpc::Hct, {"41^05/20/2024^HCT"});
        // Of the four calls in the first half just the INR call fails. The HCT before it and the
        // address and phones after it must still be shown.
        env.Fail(rpc::Inr);
        env.Reply(rpc::PtAddress, {"1 Main St^^^SPRINGFIELD^IL^62701"});
        env.Reply(rpc::PtPhone, {"555-1234^"});
        env.Fail(rpc::OutInr);
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Connection Error"), mb::IDOK,
                     QStringLiteral("A problem was encountered communicating with the server."));
        w.LoadRecordFirstHalf();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(0).Flags, 16);
        QCOMPARE(w.RecordArea->gbxLastHCT->title(), QStringLiteral("Last HCT"));
        QVERIFY(Ctl<QLabel>(w, "lblINRval")->text().isEmpty());
        // Without an INR the date label has nothing to show, so it must not remain a stop in the
        // tab order.
        QVERIFY(!(Ctl<QLabel>(w, "lblINRdt")->focusPolicy() & Qt::TabFocus));
        QCOMPARE(w.RecordArea->lblSadr1->text(), QStringLiteral("1 Main St ")); // the load went on
        QCOMPARE(w.RecordArea->lblHfone->text(), QStringLiteral("Home Phone: 555-1234 "));
        QCOMPARE(Ctl<QGroupBox>(w, "gbxContactInfo")->title(),
                 QStringLiteral("Official Contact Information"));

        // The second step has its own failing call and its own box, whose text ends in "servers"
        // where the first ends in "server".
        boxes.Expect(QStringLiteral("Connection Error"), mb::IDOK,
                     QStringLiteral("A problem was encountered communicating with the servers."));
        w.RecordArea->LoadLettersAndOutsideInrs();
        VERIFY_BOXES(boxes);
        // The letter name does not depend on the failed call. It is made from the patient name
        // DOE,JOHN, turned round, with the title chosen from the sex M.
        QCOMPARE(w.State().LetterName, QStringLiteral("Mr. JOHN DOE"));
    }

    void recordLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("complexity");
        QTest::addColumn<QString>("lblComplex");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("feeBasis");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("noDraw");
        QTest::addColumn<QString>("checkedDays"); // of ckbRM..ckbRF
        QTest::addColumn<int>("reminderState");
        // The persons on file apply the preferences at the load, so the agreement
        // label reads as Apply words it.
        const QString kApplied = QStringLiteral("NO signed agreement");
        QTest::newRow("standard, empty pieces")
            << RecordLine({{10, "0"}}) << 0 << "" << 0 << 0 << kApplied << ""
            << "00000" << 0;
        // Piece 10 is the complexity, piece 11 the message permission, where 2 ticks the box,
        // piece 14 the fee basis and piece 8 the agreement.
        QTest::newRow("complex, permission, fee primary")
            << RecordLine({{10, "1"}, {11, "2"}, {14, "1"}, {8, "N"}}) << 1 << "Complex Patient" << 2 << 1
            << kApplied << ""
            << "00000" << 0;
        // Piece 14 is not a number here and counts as 0. Complexity 2 means inactive, which also
        // ticks the discontinue box further down.
        QTest::newRow("inactive") << RecordLine({{10, "2"}, {14, "x"}}) << 2 << "Inactive Patient" << 0 << 0
                                  << kApplied << ""
                                  << "00000" << 0;
        // The digits of piece 21 are weekdays from 1 for Monday to 5 for Friday. 531 ticks the
        // first, third and fifth box, and the text follows the week and not the order of the
        // digits.
        QTest::newRow("no-draw 531 in weekday order")
            << RecordLine({{21, "531"}}) << 0 << "" << 0 << 0 << kApplied << "Mon Wed Fri"
            << "10101" << 0;
        // The later days bring their own blank in front, so without Monday the text starts with
        // one. Trimming it in the form would fail this case.
        QTest::newRow("no-draw without Monday")
            << RecordLine({{21, "42"}}) << 0 << "" << 0 << 0 << kApplied << " Tues Thur"
            << "01010" << 0;
        // The reminder date is compared with the fixed day: the same day gives state 2 and the day
        // after gives 1. The rows without a date give 0.
        QTest::newRow("reminder due today")
            << RecordLine({{18, "06/10/2024"}}) << 0 << "" << 0 << 0 << kApplied << ""
            << "00000" << 2;
        QTest::newRow("reminder later")
            << RecordLine({{18, "06/11/2024"}}) << 0 << "" << 0 << 0 << kApplied << ""
            << "00000" << 1;
        // Piece 19 holds the lock as flag and holder. "0|" means nobody has the chart, so the load
        // goes on and takes the lock.
        QTest::newRow("free lock piece") << RecordLine({{19, "0|"}}) << 0 << "" << 0 << 0 << kApplied << ""
                                         << "00000" << 0;
    }
    void recordLine() {
        QFETCH(QString, line);
        QFETCH(int, complexity);
        QFETCH(QString, lblComplex);
        QFETCH(int, permission);
        QFETCH(int, feeBasis);
        QFETCH(QString, sign);
        QFETCH(QString, noDraw);
        QFETCH(QString, checkedDays);
        QFETCH(int, reminderState);
        TRecordEnvironment env;
        // Every row gets the same reminder line, so the state can only come from the date in the
        // record line. The message uses the second piece; the fourth must not show up in it.
        env.Reply(rpc::AcData, AcData(line, QStringLiteral("0^Recheck CBC^^ignored")));
        TRecordMain w;
        TMessageBoxScript boxes;
        w.LoadRecordSecondHalf();
        VERIFY_BOXES(boxes);
        QVERIFY(!w.ProgramEnded());
        const TProgramState& s = w.State();
        QCOMPARE(s.ComplexityLevel, complexity);
        QCOMPARE(Ctl<QLabel>(w, "lblComplex")->text(), lblComplex);
        if (!lblComplex.isEmpty())
            QVERIFY(!Ctl<QLabel>(w, "lblComplex")->isHidden());
        QCOMPARE(s.MessagePermission, permission);
        QCOMPARE(w.findChild<QCheckBox*>("ckbMsg")->isChecked(), permission == 2);
        QCOMPARE(s.FeeBasis, feeBasis);
        QCOMPARE(Ctl<QLabel>(w, "lblSign")->text(), sign);
        QCOMPARE(w.RecordArea->lblNoDraw->text(), noDraw);
        // The five boxes are read from Monday to Friday into one string, so a single comparison
        // shows which day is wrong: 10101 stands for Monday, Wednesday and Friday.
        QString days;
        for (const char* n : {"ckbRM", "ckbRT", "ckbRW", "ckbRTh", "ckbRF"})
            days += w.findChild<QCheckBox*>(n)->isChecked() ? '1' : '0';
        QCOMPARE(days, checkedDays);
        QCOMPARE(s.ReminderState, reminderState);
        if (reminderState == 2)
            QCOMPARE(s.ReminderMessage,
                     QStringLiteral("Anticoagulation Reminder message for DOE,JOHN: \r\n Recheck CBC"));
        // Inactive checks the discontinue box.
        QCOMPARE(w.findChild<QCheckBox*>("ckbDC")->isChecked(), complexity == 2);
        // The lock is taken with the single literal patient^user.
        const QList<QByteArray> locks = env.Calls(rpc::Lock);
        QCOMPARE(locks.size(), 1);
        QVERIFY(locks.at(0).contains("123^45"));
        QCOMPARE(w.State().LetterName, QString()); // step 20 has not run
    }

    void recordFieldsAndInactiveStop() {
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({{2, "2.5-3.5"},
                                                  {3, "ATRIAL FIBRILLATION=I48.91"},
                                                  {4, "07/01/2024 10:30"},
                                                  {6, "Inactive"},
                                                  {8, "Y"},
                                                  {13, "SAVE"}})));
        TRecordMain w;
        // The box offers a different goal from the one in the record. The stored goal must still
        // appear, both here and in the chart title, or a save could lose it.
        w.Header().GoalBox()->SetItems({"1^2.0-3.0"});
        TMessageBoxScript boxes;
        w.LoadRecordSecondHalf();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.Header().GoalBox()->Text(), QStringLiteral("2.5-3.5")); // a goal not listed is kept
        QCOMPARE(w.RecordArea->chrtINR->Chart()->title(), QStringLiteral("INR  (Goal: 2.5-3.5)"));
        // Dates are day numbers with the time as a fraction: 45474 is 1 July 2024, counted from 30
        // December 1899, and 10:30 is 10.5 / 24 = 0.4375.
        QCOMPARE(w.State().NextDrawDate, 45474 + 10.5 / 24);
        QCOMPARE(w.State().SignedAgreement, QStringLiteral("Y"));
        QVERIFY(w.findChild<QCheckBox*>("ckbSA")->isChecked());
        // Piece 10 is empty in this record, so the word in piece 6 is enough to treat the patient
        // as inactive. The complexity level and the status word are two separate ways to the same
        // display.
        QVERIFY(w.findChild<QCheckBox*>("ckbDC")->isChecked());
        QCOMPARE(Ctl<QLabel>(w, "lblComplex")->text(), QStringLiteral("Inactive Patient"));
        QCOMPARE(w.State().StoredSaveMode, QStringLiteral("SAVE"));
    }

    void chartUnavailableEndsStartup() {
        TRecordEnvironment env;
        // The flag 1 in piece 19 says that the chart is in use, and the name after the bar goes
        // into the message. The no-draw piece is filled as well, so the line is not cut short
        // after the lock.
        env.Reply(rpc::AcData, AcData(RecordLine({{19, "1|SMITH,ANN"}, {21, "1"}})));
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Chart Unavailable"));
        w.LoadRecordSecondHalf();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(0).Text,
                 QStringLiteral("Chart for DOE,JOHN not accessible; in use by SMITH,ANN."));
        QCOMPARE(boxes.Shown().at(0).Flags, 16);
        QVERIFY(w.ProgramEnded());
        // The load stops before it asks for a lock or reads the flowsheet. A request sent here
        // would reach into a chart that someone else has open.
        QVERIFY(env.Calls(rpc::Lock).isEmpty());
        QVERIFY(env.Calls(rpc::FlowTT).isEmpty());
        // Once the program has ended, showing the form must have no effect, so the user does not
        // see a half-loaded record behind the box.
        w.show();
        QVERIFY(!w.isVisible());
    }

    void newPatientLayout() {
        TRecordEnvironment env;
        env.Reply(rpc::PtCheck, {"1"});
        env.Reply(rpc::PtPhone, {"555-1234^"});
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("New Anticoagulation Patient"), mb::IDYES);
        // The order matters: the check sets NewPatient, and the second half reads it to choose the
        // new-patient layout over reading the record.
        w.CheckPatient();
        w.LoadRecordFirstHalf();
        w.LoadRecordSecondHalf();
        VERIFY_BOXES(boxes);
        QVERIFY(!w.ProgramEnded());
        TRecordArea* r = w.RecordArea;
        // A new patient has no record yet, so there is nothing to read and nothing to lock.
        QVERIFY(env.Calls(rpc::AcData).isEmpty());
        QVERIFY(env.Calls(rpc::Lock).isEmpty());
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Demographics));
        QCOMPARE(w.Header().IndicationBox()->palette().color(QPalette::Button), QColor(Qt::yellow));
        QCOMPARE(w.Header().ClinicBox()->palette().color(QPalette::Base), QColor(Qt::yellow));
        // The header's label beside the indication box, whatever its name.
        auto* indicLabel = w.findChild<QLabel*>("lblIndication");
        // Accepts either of two names for the label, so the test depends on what the user sees and
        // not on how the control is called.
        if (!indicLabel)
            indicLabel = w.findChild<QLabel*>("lblIndicCap");
        QVERIFY(indicLabel);
        QVERIFY(indicLabel->text().startsWith(QLatin1String("* ")));
        // The instructions panel takes the place of the chart and the HCT box. They are hidden and
        // not removed, as closing the panel must bring them back.
        QVERIFY(w.FlowsheetArea->sbxComm->isHidden());
        QVERIFY(!r->pnlNewPt->isHidden());
        QVERIFY(r->chrtINR->isHidden());
        QVERIFY(r->gbxLastHCT->isHidden());

        // Closing the instructions shows the Demographics items again.
        w.show();
        r->btnCloseInstr->click();
        QVERIFY(r->pnlNewPt->isHidden());
        QVERIFY(!r->chrtINR->isHidden());
        QVERIFY(!r->gbxLastHCT->isHidden());

        // No flowsheet was read, so outside INRs are asked for with an empty list.
        env.Reply(rpc::OutInr, {""});
        r->LoadLettersAndOutsideInrs();
        const QList<QByteArray> out = env.Calls(rpc::OutInr);
        QCOMPARE(out.size(), 1);
        // Entries are sent as INR and date joined by "^". A request without that character
        // therefore carries no entries.
        QVERIFY(!out.at(0).contains('^'));
    }

    void newPatientRequiredLabelsOnce() {
        TRecordEnvironment env;
        TRecordMain w;
        // Sets the state directly and leaves out the patient check, so the layout step is tested
        // on its own with labels prepared by the test.
        w.State().NewPatient = 1;
        auto* lblIndication = Ctl<QLabel>(w, "lblIndication");
        // This label already has its star and must stay as it is. The goal label has none and gets
        // "* ", which shows that a second run would not add more.
        lblIndication->setText(QStringLiteral("*Indication:"));
        auto* lblINRGoal = Ctl<QLabel>(w, "lblINRGoalCap");
        auto* memSpInE = Ctl<QPlainTextEdit>(w, "memSpInE");
        // The first line of the memo belongs to the program and is replaced by the current phones;
        // the user's text from the second line on is kept.
        memSpInE->setPlainText(QStringLiteral("old phones\nKeep this"));
        w.RecordArea->lblHfone->setText(QStringLiteral("Home Phone: 555-1234 "));
        w.RecordArea->lblWfone->setText(QStringLiteral("Work Phone:  "));
        w.LoadRecordSecondHalf();
        QCOMPARE(lblIndication->text(), QStringLiteral("*Indication:"));
        QCOMPARE(lblINRGoal->text(), QStringLiteral("* INR Goal:"));
        // Each phone label is trimmed before they are joined with ";  ", so the work label, which
        // has no number, ends directly after its colon.
        QCOMPARE(memSpInE->toPlainText(), QStringLiteral("Home Phone: 555-1234;  Work Phone:\nKeep this"));
    }

    void outsideInrHeader_data() {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("outside");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("source");
        // The source is 1 when the local result is kept after comparing, 2 when the outside one
        // takes over and 0 when no comparison took place. On the same day the local result wins.
        // The last outside line is the one compared.
        QTest::newRow("same day keeps local")
            << QStringList{"2.4^x^05/29/2024^3240529"}
            << QStringList{"3.0^3240501^05/01/2024", "3.3^3240529^05/29/2024"} << "2.4"
            << "05/29/2024" << 1;
        QTest::newRow("a day later switches")
            << QStringList{"2.4^x^05/29/2024^3240529"} << QStringList{"3.3^3240530^05/30/2024"} << "3.3"
            << "05/30/2024" << 2;
        // Across the turn of the year a comparison of the shown text would go wrong, as
        // "01/01/2024" sorts before "12/31/2023". The dates themselves have to be compared.
        QTest::newRow("next year switches")
            << QStringList{"2.4^x^12/31/2023^3231231"} << QStringList{"3.3^3240101^01/01/2024"} << "3.3"
            << "01/01/2024" << 2;
        QTest::newRow("older keeps local")
            << QStringList{"2.4^x^05/29/2024^3240529"} << QStringList{"3.3^3240528^05/28/2024"} << "2.4"
            << "05/29/2024" << 1;
        // With no local result there is nothing to compare. The outside value goes straight into
        // the header and the source stays 0.
        QTest::newRow("no local takes outside")
            << QStringList{} << QStringList{"3.3^3240528^05/28/2024"} << "3.3"
            << "05/28/2024" << 0;
        // The last line has its separators but no value. It still counts as the last one, so the
        // better line before it is not used and the header keeps the local result.
        QTest::newRow("last without value changes nothing")
            << QStringList{"2.4^x^05/29/2024^3240529"} << QStringList{"3.3^3240530^05/30/2024", "^^"} << "2.4"
            << "05/29/2024" << 0;
    }
    void outsideInrHeader() {
        QFETCH(QStringList, local);
        QFETCH(QStringList, outside);
        QFETCH(QString, value);
        QFETCH(QString, date);
        QFETCH(int, source);
        TRecordEnvironment env;
        env.Reply(rpc::Inr, local);
        env.Reply(rpc::OutInr, outside);
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Allow(QStringLiteral("Bad Address Indicator"));
        // The first half has to run first, because it puts the local INR and its date into the
        // header, and the outside results are then compared with those.
        w.LoadRecordFirstHalf();
        w.RecordArea->LoadLettersAndOutsideInrs();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.Header().InrValue(), value);
        QCOMPARE(Ctl<QLabel>(w, "lblINRval")->text(), wire::ToShown(value));
        // The server's date shown in the workstation's form.
        QCOMPARE(w.Header().InrDay(), QDate::fromString(date, QStringLiteral("MM/dd/yyyy")));
        QCOMPARE(Ctl<QLabel>(w, "lblINRdt")->text(),
                 TWorkstationFormats::Instance().FormatShortDate(
                     QDate::fromString(date, QStringLiteral("MM/dd/yyyy"))));
        QCOMPARE(w.State().LastInrSource, source);
    }

    void outsideInrRaisesAxis() {
        TRecordEnvironment env;
        // A reply ending in an empty line still switches the header to its last result.
        env.Reply(rpc::Inr, {"2.4^x^05/29/2024^3240529"});
        // Outside results may raise the chart's upper end, here to 9.5, where the local ">8.0" in
        // the earlier test left it at 7.0. The empty line at the end is passed over, unlike a last
        // line of bare separators.
        env.Reply(rpc::OutInr, {"9.5^3240530^05/30/2024", "-1^3240531^05/31/2024", ""});
        TRecordMain w;
        TMessageBoxScript boxes;
        boxes.Allow(QStringLiteral("Bad Address Indicator"));
        w.LoadRecordFirstHalf();
        w.RecordArea->LoadLettersAndOutsideInrs();
        QCOMPARE(w.RecordArea->chrtINR->Data().AxisMaximum(), 9.5);
        QCOMPARE(Ctl<QLabel>(w, "lblINRval")->text(),
                 QStringLiteral("-1")); // the newest line decides, drawn or not
        QCOMPARE(w.State().LastInrSource, 2);
    }
};

class TestFlowsheetTab : public QObject {
    Q_OBJECT
    // Twelve entries, each with one comment; entry 3 has counts "2,1".
    static QStringList TwelveEntries() {
        QStringList lines;
        for (int i = 1; i <= 12; ++i) {
            // The month is padded to two digits, so entry 3 is dated 03/01/2023. All entries fall
            // on the first of a month and are in date order.
            const QString date = QStringLiteral("%1/01/2023").arg(i, 2, 10, QLatin1Char('0'));
            if (i == 3) {
                // The counts "2,1" announce two comments followed by one complication. The reader
                // goes by these counts to find the next entry, so they must match the lines that
                // follow or later entries would be misread.
                lines << Entry("2,1", date, i, "2.5") << "first comment"
                      << "second comment"
                      << "MINOR BLEED";
                continue;
            }
            // The INR grows by 0.1 with each entry, 2.1 for the first and 3.2 for the twelfth, so
            // a value tells which entry it came from.
            lines << Entry("1,0", date, i, QString::number(2.0 + i / 10.0))
                  << QStringLiteral("comment %1").arg(i);
        }
        return lines;
    }

private slots:
    void gridFromFlowsheet() {
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({})));
        env.Reply(rpc::FlowTT, TwelveEntries());
        TRecordMain w;
        w.resize(1000, 900);
        TMessageBoxScript boxes;
        w.LoadRecordSecondHalf();
        VERIFY_BOXES(boxes);
        TFlowsheetArea* f = w.FlowsheetArea;
        const TProgramState& s = w.State();
        // The reply has 26 lines: eleven entries with one comment each and one entry with three
        // further lines. Only the twelve entry lines count here.
        QCOMPARE(s.FlowsheetLines.size(), 12);
        // The lists count from 0, so index 2 is entry 3. Comments and complications end up in
        // separate lists although they arrive one after the other.
        QCOMPARE(s.EntryComments.at(2), (QStringList{"first comment", "second comment"}));
        QCOMPARE(s.EntryComplications.at(2), QStringList{"MINOR BLEED"});
        QCOMPARE(s.LatestEntryNumber, QStringLiteral("12"));
        QCOMPARE(s.LatestEntryIndex, 11);
        QStringList headers;
        for (int c = 0; c < 5; ++c)
            headers << f->stgAC->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"INR date", "INR", "Pt Notice", "TWD", "Comp"}));
        // At least the designed widths, and a full date always fits.
        QVERIFY(f->stgAC->columnWidth(0) >= 66);
        QVERIFY(f->stgAC->columnWidth(4) >= 42);
        QVERIFY(f->stgAC->columnWidth(0) >
                f->stgAC->fontMetrics().horizontalAdvance(QStringLiteral("12/31/2024")));
        QCOMPARE(f->stgAC->rowCount(), 12); // one row per entry, none for the other result lines
        QCOMPARE(Cell(f, 3, 0), TWorkstationFormats::Instance().FormatShortDate(QDate(2023, 3, 1)));
        QCOMPARE(Cell(f, 3, 2), QStringLiteral("PHONE"));
        QCOMPARE(Cell(f, 3, 3), QStringLiteral("35"));
        // Entry 3 has a complication and gets the mark with its leading blank. Entry 4 has just a
        // comment, which does not mark the column.
        QCOMPARE(Cell(f, 3, 4), QStringLiteral(" *"));
        QCOMPARE(Cell(f, 4, 4), QString());
        QVERIFY(Cell(f, 13, 0).isEmpty());
        // Within six years of the fixed today (06/10/2024), each entry joins the OUTINR list.
        env.Reply(rpc::OutInr, {""});
        w.RecordArea->LoadLettersAndOutsideInrs();
        // Each entry adds its INR and date to the request, in the order of the flowsheet, so the
        // server knows which results are already there.
        QVERIFY(env.Calls(rpc::OutInr).at(0).contains("^^2.1^01/01/2023^2.2^02/01/2023"));

        // Opening the tab: scrolled to the last eight, the last entry selected (in a grid
        // with room for eight rows).
        f->stgAC->setFixedHeight(f->stgAC->horizontalHeader()->sizeHint().height() +
                                 8 * f->stgAC->verticalHeader()->defaultSectionSize() +
                                 2 * f->stgAC->frameWidth());
        w.show();
        w.ShowPage(TPage::Flowsheet);
        // With twelve entries and room for eight, the first visible row is 12 - 8 + 1 = 5. The
        // comparison is retried because the scrolling may finish after the page has been shown.
        QTRY_COMPARE(f->stgAC->TopRow(), 5);
        QCOMPARE(f->stgAC->currentRow(), 11);
        QCOMPARE(f->memComm->toPlainText(), QStringLiteral("comment 12"));
        QVERIFY(f->btnEdit->isEnabled());

        // The complication mark shows the complications, any other cell the comments.
        f->stgAC->setCurrentCell(2, 4);
        QCOMPARE(f->lblFS->text(), QStringLiteral("Complications Noted:"));
        QCOMPARE(f->memComm->toPlainText(), QStringLiteral("MINOR BLEED"));
        f->stgAC->setCurrentCell(2, 1);
        QCOMPARE(f->lblFS->text(), QStringLiteral("Comments:"));
        QCOMPARE(f->memComm->toPlainText(), QStringLiteral("first comment\nsecond comment"));

        // There is no row under the last entry to pick (and so no "No Results" box).
        f->stgAC->setCurrentCell(12, 0);
        QVERIFY(f->stgAC->currentRow() < 12);
        VERIFY_BOXES(boxes);
    }

    void entryWithoutCommentsShowsNone() {
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({})));
        // The first entry has counts "0,0" and no further lines; the second has one comment and
        // one complication but an empty INR, which must not upset the reading of its lines.
        env.Reply(rpc::FlowTT, {Entry("0,0", "05/01/2024", 1, "2.2"), Entry("1,1", "05/15/2024", 2, ""),
                                "held dose", "BRUISING"});
        TRecordMain w;
        w.LoadRecordSecondHalf();
        TFlowsheetArea* f = w.FlowsheetArea;
        // An entry without comments still gets a list with the one word "none", so code that shows
        // comments finds text for it.
        QCOMPARE(w.State().EntryComments.at(0), QStringList{"none"});
        QCOMPARE(Cell(f, 1, 4), QString());
        QCOMPARE(Cell(f, 2, 4), QStringLiteral(" *"));
        QCOMPARE(f->stgAC->TopRow(), 1); // fewer than ten entries: not scrolled
        TMessageBoxScript boxes;
        w.ShowPage(TPage::Flowsheet);
        VERIFY_BOXES(boxes);
        // Opening the tab selects the last entry, so its comment is shown and not the "none" of
        // the first.
        QCOMPARE(f->memComm->toPlainText(), QStringLiteral("held dose"));
    }

    void noEntriesWarnsEveryTime() {
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({})));
        env.Reply(rpc::FlowTT, {});
        TRecordMain w;
        w.LoadRecordSecondHalf();
        TFlowsheetArea* f = w.FlowsheetArea;
        // With no entries the column titles are not written either, and the outside lab gets no
        // default location.
        QVERIFY(f->stgAC->horizontalHeaderItem(0)->text().isEmpty());
        QVERIFY(w.OutsideLab->edtLoc->text().isEmpty());
        TMessageBoxScript boxes;
        // Two boxes are expected because the tab is opened twice. The warning comes on each
        // opening, not just on the first one after the load.
        boxes.Expect(QStringLiteral("No Flowsheet Entries"), mb::IDOK,
                     QStringLiteral("This tab is designed for editing existing flowsheet entries,\r\n"));
        boxes.Expect(QStringLiteral("No Flowsheet Entries"));
        w.ShowPage(TPage::Flowsheet);
        QVERIFY(!f->btnEdit->isEnabled());
        // The tab has to be left and opened again, since the warning is tied to the change of
        // page.
        w.ShowPage(TPage::Demographics);
        w.ShowPage(TPage::Flowsheet);
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), 2);
        QCOMPARE(boxes.Shown().at(0).Flags, 48);
    }

    void leavingWithDosingChangeOpen() {
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({})));
        env.Reply(rpc::FlowTT, {Entry("0,0", "05/01/2024", 1, "2.2")});
        TRecordMain w;
        w.LoadRecordSecondHalf();
        w.Dosing->btnDDClick(); // the daily dosing change is opened and left open
        w.ShowPage(TPage::Flowsheet);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Accept Changes"), mb::IDOK,
                     QStringLiteral("Please ACCEPT or CANCEL changes to daily dosing"));
        w.ShowPage(TPage::Demographics);
        // The page is turned back to the Flowsheet, possibly after ShowPage has returned, so the
        // test keeps looking for a while instead of once.
        QTRY_COMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Flowsheet));
        VERIFY_BOXES(boxes);
    }

    void outsideLabDefaultsAndTempSave_data() {
        QTest::addColumn<QString>("saveMode");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("edtLoc");
        QTest::addColumn<bool>("outsidePage");
        // The location piece starts with the lab's name and its phone. The clinic's own lab does
        // not fill the outside location or open that page, yet its phone is still taken over.
        QTest::newRow("clinic lab") << ""
                                    << "KXMC|555|"
                                    << "" << false;
        QTest::newRow("outside lab") << ""
                                     << "QUEST|555-1111|555-2222"
                                     << "QUEST" << true;
        // The save mode decides whether the unfinished visit is restored; the location decides
        // whether it is shown as an outside lab visit. The four rows cover each combination.
        QTest::newRow("outside lab, temp saved") << "TEMPSAVE"
                                                 << "QUEST|555-1111|"
                                                 << "QUEST" << true;
        QTest::newRow("clinic lab, temp saved") << "TEMPSAVE"
                                                << "KXMC||"
                                                << "" << false;
    }
    void outsideLabDefaultsAndTempSave() {
        QFETCH(QString, saveMode);
        QFETCH(QString, location);
        QFETCH(QString, edtLoc);
        QFETCH(bool, outsidePage);
        TRecordEnvironment env;
        env.Reply(rpc::AcData, AcData(RecordLine({{13, saveMode}})));
        // The two entries are deliberately out of step: the first line has the higher number, the
        // second the later date. This shows which values come from the last line and which from
        // the highest number.
        env.Reply(rpc::FlowTT, {Entry("0,0", "05/01/2024", 2, "2.2"),
                                Entry("2,0", "05/20/2024", 1, "3.4", location, "LETTER", "3"), "seen today",
                                "Next draw 06/01/2024"});
        TRecordMain w;
        auto* edtLPhone = Ctl<QLineEdit>(w, "edtLPhone");
        auto* edtPtNote = Ctl<QLineEdit>(w, "edtPtNote");
        // The New Entry page is opened before the load, so a restored visit has to switch the page
        // itself for the check on the Enter Information page to hold.
        w.ShowPage(TPage::NewEntry);
        w.LoadRecordSecondHalf();
        const TProgramState& s = w.State();
        const TLoadedRecord& loaded = w.RecordArea->Loaded();
        QCOMPARE(w.OutsideLab->edtLoc->text(), edtLoc);
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget() == w.Page(TPage::OutsideLab), outsidePage);
        // The phone is the second part of the location in the last line, whichever lab it names.
        QCOMPARE(edtLPhone->text(), location.section('|', 1, 1));
        // The timing text is read in every case, but it reaches DrawTimingCode when a visit is
        // restored and otherwise leaves it at 0.
        QCOMPARE(loaded.DrawTimingText, QStringLiteral("3"));
        QCOMPARE(s.LastDailyMg, QStringLiteral("5|5|5|5|5|5|5"));
        QCOMPARE(s.PillStrength, 5.0f);
        const bool temp = saveMode == QLatin1String("TEMPSAVE");
        QCOMPARE(loaded.TempVisit.Restored, temp);
        QCOMPARE(s.DrawTimingCode, temp ? 3 : 0);
        QCOMPARE(Ctl<QLabel>(w, "lblTemp")->text(), temp ? QStringLiteral("Incomplete Entry") : QString());
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget() == w.Page(TPage::EnterInformation), temp);
        QCOMPARE(w.NewEntry->btnNEntry->isHidden(), !temp);
        if (temp) {
            // The highest-numbered entry is the first one here.
            QCOMPARE(loaded.TempVisit.Comments, QStringList{QString()});
            // PHONE is the notice of the entry numbered 2. The last line has LETTER, so taking the
            // wrong entry would show here.
            QCOMPARE(edtPtNote->text(), QStringLiteral("PHONE"));
            // The INR and its date go back into the outside lab fields for an outside lab visit.
            // For the clinic's lab the restored value stays empty.
            QCOMPARE(loaded.TempVisit.InrValue, outsidePage ? QStringLiteral("2.2") : QString());
            if (outsidePage)
                QCOMPARE(w.OutsideLab->dtpINR->date(), QDate(2024, 5, 1));
        }
    }
};

// Both classes are declared in this .cpp, so the one moc include at the end serves the two of
// them.
TESSALINE_TEST(TestRecordLoad)
TESSALINE_TEST(TestFlowsheetTab)
#include "tst_record.moc"
