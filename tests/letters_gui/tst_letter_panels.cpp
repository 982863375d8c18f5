// The two letter panels with a stand-in for the Exit tab: opening on a future return
// date only, the two stages of the completed visit letter, its options and reset
// rules, "Include in Note?", the missed appointment letter's line warning and printing.
#include "fCompletedVisitLetter.h"
#include "fDialogDriver.h"
#include "fMissedApptLetter.h"
#include "fReportEngine.h"
#include "uClock.h"
#include "uFormats.h"
#include "uLetterFixture.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace letterfixture;

namespace {
// A Wednesday. Expected dates are counted from it: June 5 is a week earlier, June 26 two weeks
// later, and June 13 is the first day that counts as a future return date.
const QDate kToday(2024, 6, 12);

// The Exit tab as the panels see it.
class TExitStandIn : public TLetterHost {
public:
    // LetterInputs returns a copy of this, so a test has to change the field before the click that
    // should see the change.
    TLetterInputs Inputs = letterfixture::Inputs(ShippedReports());
    // True stands for no note being written, the state in which the panels may offer "Include in
    // Note?".
    bool NoteEmpty = true;
    // Senders in call order. Nothing is shown or hidden here; tests compare the pointers to learn
    // which button a panel reported, and clear the list to drop earlier calls.
    QList<QObject*> Toggles;
    int DateFocused = 0;
    TLetterInputs LetterInputs() const override { return Inputs; }
    bool NoteEditorEmpty() const override { return NoteEmpty; }
    void ToggleExitVisible(QObject* Sender) override { Toggles << Sender; }
    void FocusNextAppDate() override { ++DateFocused; }
};

// Wires both panels to one host and one engine, the way the tab would. The members are built
// before the constructor body runs, so the fixed clock and the locale apply from the first click
// on, not while the panels are being constructed.
struct TFixture {
    TFixture() {
        TClock::SetFixed(QDateTime(kToday, QTime(9, 0)));
        // Pins month/day/year order, which the "6/26/2024" label check relies on whatever the
        // machine's own locale is.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        TDialogDriver::ResetMissed();
        btnCV.setObjectName(QStringLiteral("btnCV"));
        btnMA.setObjectName(QStringLiteral("btnMA"));
        CA.SetOpener(&btnCV);
        // Each panel must know the other, because opening one hides the other.
        CA.SetOtherPanel(&MA);
        MA.SetOpener(&btnMA);
        MA.SetOtherPanel(&CA);
        // Both panels write to the same list, so it holds the text of whichever panel emitted
        // last.
        QObject::connect(&CA, &TCompletedVisitLetter::letterTextListReplaced,
                         [this](const QStringList& l) { LetterTextList = l; });
        QObject::connect(&MA, &TMissedApptLetter::letterTextListReplaced,
                         [this](const QStringList& l) { LetterTextList = l; });
        // The code changes only through this signal, so a value still at 0 shows that no missed
        // appointment was marked.
        QObject::connect(&MA, &TMissedApptLetter::missedAppointmentMarked, [this] { DrawTimingCode = 3; });
    }
    // Passes a null date-time so the fixed instant is not left behind for tests that run
    // afterwards.
    ~TFixture() { TClock::SetFixed(QDateTime()); }

    // Chooses a PDF file in the output dialog.
    void PrintToPdf(const QString& pdf) {
        // Must be called before the click that prints: the modal dialog blocks that click, so its
        // answers have to be waiting. The path is captured by value because the handler runs after
        // this method has returned.
        TDialogDriver::OnNextModal([pdf](QWidget* d) {
            TDialogDriver::Click(d, QStringLiteral("rbFile"));
            TDialogDriver::SetText(d, QStringLiteral("edtFileName"), pdf);
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
        });
    }

    // Declaration order matters. Host, Page and Engine must exist before the panels that take them
    // in their constructors. Destruction runs in reverse, so buttons and panels detach from Page
    // before it goes; otherwise Page, as their Qt parent, would try to delete members it did not
    // allocate.
    TExitStandIn Host;
    QWidget Page;
    TReportEngine Engine{&Page};
    QPushButton btnCV{QStringLiteral("Completed &Visit"), &Page};
    QPushButton btnMA{QStringLiteral("Missed &Appointment "), &Page};
    TCompletedVisitLetter CA{Host, Engine, &Page};
    TMissedApptLetter MA{Host, Engine, &Page};
    QStringList LetterTextList;
    int DrawTimingCode = 0;
};

// The letter texts use CRLF while a plain text edit returns bare line feeds, so "a\r\nb" has to
// become "a\nb" before the two can be compared.
QString MemoText(const QString& s) {
    QString t = s;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
} // namespace

// Every test function builds its own TFixture, so no panel state passes from one test or data row
// to the next.
class TestLetterPanels : public QObject {
    Q_OBJECT
private slots:
    void opensOnlyForFutureReturnDate_data() {
        QTest::addColumn<bool>("missed");
        QTest::newRow("completed visit") << false;
        QTest::newRow("missed appointment") << true;
    }
    void opensOnlyForFutureReturnDate() {
        QFETCH(bool, missed);
        TFixture f;
        QWidget* panel = missed ? static_cast<QWidget*>(&f.MA) : &f.CA;
        QWidget* other = missed ? static_cast<QWidget*>(&f.CA) : &f.MA;
        // Calls the panels' handlers directly instead of clicking the opener buttons.
        auto open = [&] { missed ? f.MA.btnMAClick() : f.CA.btnCVClick(); };
        // The boundary case: a return date equal to today is not in the future and is refused.
        f.Host.Inputs.NextAppDate = kToday;
        {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Invalid Return Date for Letter"), mb::IDOK,
                         QStringLiteral("You must select a future Return Date to send a Letter."));
            open();
            VERIFY_BOXES(boxes);
        }
        // Page is never shown here, so isVisible() would be false for every child. isHidden()
        // reports the panel's own explicit state and works without a window.
        QVERIFY(panel->isHidden());
        // A refusal sends the user back to the return date once and leaves the Exit tab untouched.
        QCOMPARE(f.Host.DateFocused, 1);
        QVERIFY(f.Host.Toggles.isEmpty());

        // Shown on purpose, so that the later check proves that opening hides the other panel and
        // not merely that it was never shown.
        other->show();
        f.Host.Inputs.NextAppDate = kToday.addDays(1);
        open();
        QVERIFY(!panel->isHidden());
        QVERIFY(other->isHidden());
        QCOMPARE(panel->geometry().topLeft(), QPoint(3, 203));
        QVERIFY(panel->width() >= 458 && panel->height() >= 155);
        // Just one entry: the refused attempt added none, and the successful one reports the
        // opener button, not the panel.
        QCOMPARE(f.Host.Toggles, QList<QObject*>{missed ? &f.btnMA : &f.btnCV});
    }

    // Follows one button through both stages. As "&OK" it checks the chosen option and builds the
    // text; as "&Preview/Print" it prints whatever the memo then holds. Bad input keeps it in the
    // first stage.
    void medsChangedHoldTwoStages() {
        TFixture f;
        f.CA.btnCVClick();
        f.CA.rbMC->setChecked(true);
        QVERIFY(!f.CA.pnlMChange->isHidden());
        QVERIFY(f.CA.memCL->isHidden() && f.CA.lblCL->isHidden());
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&OK"));
        QVERIFY(!f.CA.btnCVL->isEnabled());
        QVERIFY(!f.CA.ckbCAInclInst->isEnabled());

        f.CA.ckbHold->setChecked(true);
        QVERIFY(f.CA.btnCVL->isEnabled());
        QVERIFY(f.CA.ckbCAInclInst->isEnabled());
        {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Hold Interval Needed"), mb::IDOK,
                         QStringLiteral("Please indicate number of days to hold Warfarin (Coumadin)."));
            f.CA.btnCVL->click();
            VERIFY_BOXES(boxes);
        }
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&OK"));
        QVERIFY(f.CA.memCL->isHidden());
        {
            // Not a whole number: reported, nothing changed.
            TMessageBoxScript boxes;
            // The day count must be a whole number, so "x" brings up the conversion message under
            // the same title as an empty field.
            boxes.Expect(QStringLiteral("Hold Interval Needed"), mb::IDOK,
                         QStringLiteral("'x' is not a valid whole number."));
            f.CA.edtHDays->setText(QStringLiteral("x"));
            f.CA.btnCVL->click();
            VERIFY_BOXES(boxes);
            QVERIFY(f.CA.LetterInstruction.isEmpty());
        }
        f.CA.edtHDays->setText(QStringLiteral("2"));
        f.CA.btnCVL->click();
        QCOMPARE(f.CA.LetterInstruction, letters::HoldInstruction(2, kToday));
        QCOMPARE(f.CA.LetterContactNote, letters::HoldContactNote());
        // LetterInstruction keeps the CRLF text, while the memo shows the same text with bare line
        // feeds, hence the conversion on this side only.
        QCOMPARE(f.CA.memCL->toPlainText(), MemoText(letters::HoldInstruction(2, kToday)));
        QVERIFY(!f.CA.memCL->isHidden() && !f.CA.lblCL->isHidden());
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&Preview/Print"));
        // The longer caption gets a wider button; closing the panel brings it back to 75.
        QCOMPARE(f.CA.btnCVL->width(), 90);

        // The clinician adds text and prints to a PDF file.
        f.CA.memCL->appendPlainText(QStringLiteral("Eat <greens> & rest."));
        // Taken before printing, with the added line included. The angle brackets and ampersand in
        // that line must reach the PDF as plain characters, not as markup.
        const QString typed = f.CA.memCL->toPlainText();
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("visit.pdf"));
        f.PrintToPdf(pdf);
        f.CA.btnCVL->click();
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(f.Engine.LastOutcome(), TReportOutcome::SavedToFile);
        // The whole edited memo arrives as a single entry, not one entry per line.
        QCOMPARE(f.LetterTextList, QStringList{typed});
        QVERIFY(f.CA.isHidden());
        QCOMPARE(f.Host.Toggles.last(), &f.btnCV);
        const QString text = PdfText(pdf);
        // A hold of 2 days from June 12 reads as that Wednesday "and the next day". The tablet
        // line needs fromUtf8 because the fraction signs are not ASCII.
        for (const QString& e :
             {QStringLiteral("as you were directed on Wednesday, June 12, 2024 and the next day."),
              QStringLiteral("Eat <greens> & rest."), QString::fromUtf8("Tablets 1 1½ 1 ½ 1 2¼ 1"),
              QStringLiteral("Please contact us if you have any questions, concerns, signs of bleeding")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in ") + text));
    }

    void optionsExclusiveAndIncludeInNote_data() {
        QTest::addColumn<bool>("noteEmpty");
        QTest::newRow("no note open") << true;
        QTest::newRow("note open") << false;
    }
    void optionsExclusiveAndIncludeInNote() {
        QFETCH(bool, noteEmpty);
        TFixture f;
        f.Host.NoteEmpty = noteEmpty;
        f.CA.btnCVClick();
        f.CA.rbMC->setChecked(true);
        f.CA.ckbHold->setChecked(true);
        f.CA.edtHDays->setText(QStringLiteral("3"));
        QCOMPARE(f.CA.ckbCAInclInst->isEnabled(), noteEmpty);
        // Choosing one option unchecks the other and empties its field, so the 3 days typed above
        // cannot end up in a dose instruction.
        f.CA.ckbTake->setChecked(true);
        QVERIFY(!f.CA.ckbHold->isChecked());
        QVERIFY(f.CA.edtHDays->text().isEmpty());
        QVERIFY(f.CA.btnCVL->isEnabled());
        QCOMPARE(f.CA.ckbCAInclInst->isEnabled(), noteEmpty);
        // With no option left there is nothing to build a letter from, so both the button and
        // "Include in Note?" go off, even when no note is open.
        f.CA.ckbTake->setChecked(false);
        QVERIFY(!f.CA.btnCVL->isEnabled());
        QVERIFY(!f.CA.ckbCAInclInst->isEnabled());
        f.CA.ckbWS->setChecked(true);
        f.CA.ckbWS->setChecked(false);
        // Unchecking the schedule option enables it even while a note is open.
        QVERIFY(!f.CA.btnCVL->isEnabled());
        // Holds for both data rows, unlike the dose option above, where "Include in Note?" ends up
        // disabled.
        QVERIFY(f.CA.ckbCAInclInst->isEnabled());
    }

    void takeAndScheduleInstructions() {
        TFixture f;
        f.CA.btnCVClick();
        f.CA.rbMC->setChecked(true);
        f.CA.ckbTake->setChecked(true);
        {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Number of Tablets Needed"), mb::IDOK,
                         QStringLiteral("Please indicate number of tablets to take for adjustment dose."));
            f.CA.btnCVL->click();
            VERIFY_BOXES(boxes);
        }
        // A fraction is accepted here, while the hold interval takes whole days only. The text
        // goes into the instruction as typed.
        f.CA.edtTTabs->setText(QStringLiteral("1.5"));
        f.CA.btnCVL->click();
        QCOMPARE(f.CA.memCL->toPlainText(),
                 MemoText(letters::TakeInstruction(QStringLiteral("5"), QStringLiteral("1.5"), kToday)));
        QCOMPARE(f.CA.LetterContactNote, letters::DoseReminderContactNote());
        // Another option returns to the first stage with the text cleared.
        f.CA.ckbWS->setChecked(true);
        QVERIFY(f.CA.memCL->toPlainText().isEmpty());
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&OK"));
        // The schedule option has no number to ask for, so this click reaches the second stage
        // without a message box.
        f.CA.btnCVL->click();
        QCOMPARE(f.CA.memCL->toPlainText(), MemoText(letters::ChangedScheduleInstruction()));
    }

    void noMedChangeGoesStraightToPrinting() {
        TFixture f;
        // A note is being written, so "Include in Note?" must stay disabled although the text is
        // ready at once.
        f.Host.NoteEmpty = false;
        f.CA.btnCVClick();
        f.CA.rbNoMC->setChecked(true);
        QVERIFY(f.CA.pnlMChange->isHidden());
        // Compared without MemoText, which works only as long as this text contains no CRLF.
        QCOMPARE(f.CA.memCL->toPlainText(), letters::NoChangeInstruction());
        QCOMPARE(f.CA.LetterContactNote, letters::NoChangeContactNote());
        QVERIFY(!f.CA.memCL->isHidden());
        QVERIFY(f.CA.btnCVL->isEnabled());
        QVERIFY(!f.CA.ckbCAInclInst->isEnabled());
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&Preview/Print"));
    }

    void closeResets_data() {
        QTest::addColumn<QString>("kind");   // MC or NoMC
        QTest::addColumn<QString>("option"); // hold, take, ws or none
        QTest::addColumn<bool>("cvlEnabled");
        QTest::addColumn<bool>("inclEnabled");
        // The expected flags follow from the reset unchecking the option. Unchecking hold or take
        // disables both controls, whereas unchecking the schedule disables the button but enables
        // "Include in Note?". With no option set nothing gets unchecked, and both end up enabled.
        QTest::newRow("meds changed, hold") << "MC"
                                            << "hold" << false << false;
        QTest::newRow("meds changed, take") << "MC"
                                            << "take" << false << false;
        QTest::newRow("meds changed, schedule") << "MC"
                                                << "ws" << false << true;
        QTest::newRow("meds changed, nothing") << "MC"
                                               << "none" << true << true;
        QTest::newRow("no med change") << "NoMC"
                                       << "none" << true << true;
    }
    void closeResets() {
        QFETCH(QString, kind);
        QFETCH(QString, option);
        QFETCH(bool, cvlEnabled);
        QFETCH(bool, inclEnabled);
        TFixture f;
        f.CA.btnCVClick();
        (kind == "MC" ? f.CA.rbMC : f.CA.rbNoMC)->setChecked(true);
        if (option == "hold") {
            f.CA.ckbHold->setChecked(true);
            f.CA.edtHDays->setText("4");
            f.CA.btnCVL->click();
        } else if (option == "take") {
            // The one option closed from the first stage: the number is typed but OK is not
            // pressed. Hold and schedule are closed after their text was built.
            f.CA.ckbTake->setChecked(true);
            f.CA.edtTTabs->setText("2");
        } else if (option == "ws") {
            f.CA.ckbWS->setChecked(true);
            f.CA.btnCVL->click();
        }
        // A marker value. Closing must not send a new letter text, so this entry has to survive to
        // the end.
        f.LetterTextList = QStringList{QStringLiteral("earlier letter")};
        // Checked only where a user could do so. The state is remembered because closing keeps the
        // check mark even when it disables the box.
        f.CA.ckbCAInclInst->setChecked(f.CA.ckbCAInclInst->isEnabled());
        const bool inclChecked = f.CA.ckbCAInclInst->isChecked();
        f.Host.Toggles.clear();
        f.CA.btnCA->click();
        QVERIFY(f.CA.isHidden());
        QVERIFY(!f.CA.ckbHold->isChecked() && !f.CA.ckbTake->isChecked() && !f.CA.ckbWS->isChecked());
        QVERIFY(f.CA.edtHDays->text().isEmpty() && f.CA.edtTTabs->text().isEmpty());
        QVERIFY(f.CA.LetterInstruction.isEmpty());
        QVERIFY(f.CA.memCL->isHidden() && f.CA.lblCL->isHidden());
        QCOMPARE(f.CA.btnCVL->text(), QStringLiteral("&OK"));
        QCOMPARE(f.CA.btnCVL->width(), 75);
        QCOMPARE(f.CA.btnCVL->isEnabled(), cvlEnabled);
        QCOMPARE(f.CA.ckbCAInclInst->isEnabled(), inclEnabled);
        QCOMPARE(f.CA.ckbCAInclInst->isChecked(), inclChecked);
        // The two radio buttons are reset differently: "meds changed" stays chosen with its
        // options panel showing, while "no change" is cleared.
        QCOMPARE(f.CA.rbMC->isChecked(), kind == "MC");
        QVERIFY(!f.CA.rbNoMC->isChecked());
        QCOMPARE(f.CA.pnlMChange->isHidden(), kind != "MC");
        if (kind == "NoMC")
            QVERIFY(f.CA.memCL->toPlainText().isEmpty());
        QCOMPARE(f.LetterTextList, QStringList{QStringLiteral("earlier letter")});
        QCOMPARE(f.Host.Toggles, QList<QObject*>{&f.btnCV});
    }

    // A missing project file: one box naming it, nothing printed, the letter text kept
    // and the panel left open with the text.
    void missingProjectKeepsText() {
        TFixture f;
        QTemporaryDir tmp;
        // The temporary folder is empty, so the project cannot be found. path() has no trailing
        // slash; without the one added here the folder and file names would run together.
        f.Host.Inputs.Clinic.ReportFolder = tmp.path() + QLatin1Char('/');
        f.CA.btnCVClick();
        f.CA.rbNoMC->setChecked(true);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Report Error"), mb::IDOK, tmp.path() + QStringLiteral("/CVisit.rav"));
        f.CA.btnCVL->click();
        VERIFY_BOXES(boxes);
        // The letter text is handed over even though printing failed, so the wording is not lost.
        QCOMPARE(f.LetterTextList, QStringList{letters::NoChangeInstruction()});
        QVERIFY(!f.CA.isHidden());
        QCOMPARE(f.CA.memCL->toPlainText(), letters::NoChangeInstruction());
    }

    void missedAppointmentOpening() {
        TFixture f;
        f.MA.btnMAClick();
        // Comes from the stored draw date, not from the clock; the null date set further down
        // shows the fallback to today.
        QCOMPARE(f.MA.dtpMA->date(), QDate(2024, 6, 5));
        QCOMPARE(f.MA.lblNAppt->text(), QStringLiteral("6/26/2024"));
        QVERIFY(!f.MA.ckbMAInclInst->isEnabled());
        // Without an appointment on file the missed date starts at today.
        f.MA.btnMACloseClick();
        f.Host.Inputs.StoredNextDrawDate = QDate();
        f.MA.btnMAClick();
        QCOMPARE(f.MA.dtpMA->date(), kToday);
    }

    void lineWarning() {
        TFixture f;
        f.MA.btnMAClick();
        f.MA.memMA->setPlainText(QStringLiteral("1\n2\n3\n4\n5"));
        // setPlainText leaves the cursor at the start. Moving it makes Enter add a line after the
        // fifth instead of splitting the text at the top.
        f.MA.memMA->moveCursor(QTextCursor::End);
        {
            TMessageBoxScript boxes; // five lines: no warning
            // The lines present before the key count: five are within the limit, so the sixth is
            // added silently. The next key finds six and warns. Return and the keypad's Enter are
            // each tried once.
            QTest::keyClick(f.MA.memMA, Qt::Key_Return);
            VERIFY_BOXES(boxes);
        }
        QCOMPARE(f.MA.memMA->document()->blockCount(), 6);
        {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Line Limit Exceded"), mb::IDOK,
                         QStringLiteral("Space on letter will not accept more than 5 lines of text."));
            QTest::keyClick(f.MA.memMA, Qt::Key_Enter);
            VERIFY_BOXES(boxes);
        }
        // The key is still taken.
        QCOMPARE(f.MA.memMA->document()->blockCount(), 7);
    }

    // "Include in Note?" becomes available only when there is text and no note is being written;
    // the last two rows each break one of these conditions.
    void leavingInstructions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noteEmpty");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("typed") << "Call us" << true << true;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("note being written") << "Call us" << false << false;
    }
    void leavingInstructions() {
        QFETCH(QString, text);
        QFETCH(bool, noteEmpty);
        QFETCH(bool, enabled);
        TFixture f;
        f.Host.NoteEmpty = noteEmpty;
        f.Page.resize(600, 400);
        f.Page.show();
        // Keyboard focus needs an active window, so this test shows the page, and the memo's loss
        // of focus is what triggers the rule.
        QVERIFY(QTest::qWaitForWindowActive(&f.Page));
        f.MA.btnMAClick();
        f.MA.memMA->setFocus();
        QTRY_VERIFY(f.MA.memMA->hasFocus());
        f.MA.memMA->setPlainText(text);
        f.MA.dtpMA->setFocus();
        QTRY_VERIFY(!f.MA.memMA->hasFocus());
        QCOMPARE(f.MA.ckbMAInclInst->isEnabled(), enabled);
        // Focus was sent to the date field, yet it must end on the check box once that is enabled.
        // The check retries because the move may come through the event loop.
        if (enabled)
            QTRY_VERIFY(f.MA.ckbMAInclInst->hasFocus());
    }

    void missedAppointmentPrints() {
        TFixture f;
        // Text from the other panel, which printing must replace rather than add to.
        f.LetterTextList = QStringList{QStringLiteral("completed visit letter")};
        f.MA.btnMAClick();
        f.MA.memMA->setPlainText(QStringLiteral("Please come in this week.\nBring\tyour tablets."));
        // A parameter no missed appointment letter sets. It must be gone after printing, or values
        // from one letter could show up in the next.
        f.Engine.SetParam(QStringLiteral("Dose"), QStringLiteral("left from another letter"));
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("missed.pdf"));
        f.PrintToPdf(pdf);
        f.Host.Toggles.clear();
        f.MA.btnMAPreview->click();
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(f.DrawTimingCode, 3);
        QCOMPARE(f.LetterTextList,
                 QStringList{QStringLiteral("Please come in this week.\nBring\tyour tablets.")});
        QVERIFY(!f.Engine.Params().Has(QStringLiteral("Dose"))); // cleared before the letter
        // The report gets a converted copy: the line feed becomes CRLF and the tab three spaces.
        // The list above keeps the text as typed.
        QCOMPARE(f.Engine.Params().Value(QStringLiteral("addinfo")),
                 QStringLiteral("Please come in this week.\r\nBring   your tablets."));
        QVERIFY(f.MA.isHidden());
        QCOMPARE(f.Host.Toggles, QList<QObject*>{&f.btnMA});
        const QString text = PdfText(pdf);
        // June 5 is the missed date set on opening and June 26 the next appointment. The line
        // break and the widened gap are expected as single spaces in the extracted text.
        for (const QString& e :
             {QStringLiteral("appointment on Wednesday, June 5, 2024."),
              QStringLiteral("Please come in this week. Bring your tablets."),
              QStringLiteral("Your new appointment is Wednesday, June 26, 2024 in the afternoon.")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in ") + text));
    }

    void missedAppointmentClose() {
        TFixture f;
        f.MA.btnMAClick();
        f.MA.memMA->setPlainText(QStringLiteral("kept"));
        f.MA.dtpMA->setDate(QDate(2024, 6, 4));
        f.Host.Toggles.clear();
        f.MA.btnMAClose->click();
        QVERIFY(f.MA.isHidden());
        // The close button reports itself here, whereas closing the completed visit panel reports
        // its opener.
        QCOMPARE(f.Host.Toggles, QList<QObject*>{f.MA.btnMAClose});
        QCOMPARE(f.DrawTimingCode, 0);
        // Unlike the completed visit panel, closing this one resets nothing: text and changed date
        // both stay.
        QCOMPARE(f.MA.memMA->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(f.MA.dtpMA->date(), QDate(2024, 6, 4));
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a source file;
// without it the class's meta-object code would be missing at link time.
TESSALINE_TEST(TestLetterPanels)
#include "tst_letter_panels.moc"
