// The dosing group on the New Flow Sheet Entry page: the fill at record load,
// typing in either column, the two warnings, the strength box, open/OK/Cancel.
#include "fAccess.h"
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uTestLocale.h"
#include "uTestRegistry.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Titles given to the box scripts: the first for a tablet fraction other than one half, the second
// for a day above 30 mg.
const QString kPartial = QStringLiteral("Unreliable Partial Tablet");
const QString kExcessive = QStringLiteral("Excessive Dosage Entered");

// The dosing grid is typed on a US workstation, from the window's creation on.
struct TUsWorkstation {
    TUsWorkstation() {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~TUsWorkstation() { TWorkstationFormats::Instance().SetLocale(TestLocale()); }
};

// A main window past start-up, on the dosing page, active so that focus rules apply.
struct TDosingWindow {
    // Members are built in the order written and destroyed in reverse. The locale must come before
    // the window, so that the controls are created under it and are gone before it is put back,
    // and the window must exist before the reference to its dosing area is bound.
    TUsWorkstation us;
    TfrmVoviradudiror w{TfrmVoviradudiror::TStartup::Skip};
    TDosingArea& d = *w.Dosing;
    explicit TDosingWindow(const QString& lastEntry = QString(), int newPatient = 0) {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        w.State().NewPatient = newPatient;
        // The default is set before the fill, which falls back to it when the entry carries no
        // strength or the patient is new.
        w.State().ClinicParameters.DefaultPillStrength = 5;
        d.FillDosingFromRecord(lastEntry, newPatient == 1);
        w.SetCreateProgress(99);
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::NewEntry);
        w.show();
    }
    // Focus is only given in an active window, so a test that types or checks focus must verify
    // this result first.
    bool Activate() { return QTest::qWaitForWindowActive(&w); }
    // Both columns hold the days in the same order: index 0 is Sunday, 1 is Monday and 6 is
    // Saturday.
    QStringList Column(const std::array<QLineEdit*, 7>& fields) const {
        QStringList texts;
        for (QLineEdit* e : fields)
            texts << e->text();
        return texts;
    }
    QStringList Tablets() const { return Column(d.edtCT); }
    QStringList Mg() const { return Column(d.edtCM); }
    // Replaces a day's text by typing, as the user would.
    void Type(QLineEdit* e, const QString& keys) {
        // Focus moves first, so that the typing counts as a stay in this field; the warnings are
        // limited to one per stay.
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        // An emptied day shows a selected 0, which the first key then replaces. Typing 1.5
        // therefore gives "1.5" and not "01.5".
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, keys);
    }
};

QStringList Seven(const char* text) {
    return QStringList(7, QLatin1String(text));
}
} // namespace

// Drives the dosing group in a real main window, one window per test or row. An entry text fills
// the grid, simulated keys and clicks change it, and the checks read the fields, the totals and
// the window's state. Message boxes are answered by a script that has to be set up before the
// action that raises them; a script with nothing expected shows that no box came up. The day
// fields can be typed in only after the change button has opened the schedule.
class TestDosingArea : public QObject {
    Q_OBJECT
private slots:
    void controlsAndHooks() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        // The main window's summary and tab-order code read the area's own totals.
        QCOMPARE(t.w.Dosing->edtTotM, t.d.edtTotM);
        QCOMPARE(t.w.Dosing->edtTotT, t.d.edtTotT);
        // The name is looked up in the whole window, so a second set of day fields on another page
        // would be found here.
        QCOMPARE(t.w.findChildren<QLineEdit*>(QStringLiteral("edtCTThu")).size(), 1);
        QCOMPARE(t.d.edtCT[1]->toolTip(), QStringLiteral("Enter number of tablets to be taken Monday"));
        QVERIFY(!t.d.edtCM[0]->isEnabled());
        QVERIFY(!t.d.edtTotM->isEnabled());
        QVERIFY(t.d.edtTotM->isReadOnly());
        QVERIFY(!(t.d.edtTotM->focusPolicy() & Qt::TabFocus));
        QVERIFY(t.d.lblAM->isHidden());
        QVERIFY(t.d.btnCanDose->isHidden());
        QVERIFY(t.d.ckbTWD->isChecked());
        QStringList strengths;
        for (const char* s : {"1", "2", "2.5", "3", "4", "5", "6", "7.5", "10"})
            strengths << wire::ToShown(QLatin1String(s));
        QCOMPARE(t.d.cboPS->Items(), strengths);
        // The clinic choice reaches the grid through its signal.
        t.w.State().PillStrength = 2.5;
        // The week is 5 mg a day, so 2.5 mg pills give 5 / 2.5 = 2 tablets a day and 14 a week.
        emit t.w.ClinicSettings->pillStrengthChanged(2.5f);
        QCOMPARE(t.Tablets(), Seven("2"));
        QCOMPARE(t.d.edtTotT->text(), QStringLiteral("14"));
    }

    // An entry is split by carets: the fifth piece is the pill strength and the seventh the daily
    // milligrams from Sunday on, joined by bars. The other pieces do not show in the grid.
    void fillFromRecord_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("newPatient");
        QTest::addColumn<QStringList>("tablets");
        QTest::addColumn<QStringList>("mg");
        QTest::addColumn<QString>("totT");
        QTest::addColumn<QString>("totM");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("caption");
        QTest::newRow("last dosing") << "3240101^2.5^x^^5^x^5|5|7.5|5|5|5|2.5" << 0
                                     << QStringList{"1", "1", "1.5", "1", "1", "1", "0.5"}
                                     << QStringList{"5", "5", "7.5", "5", "5", "5", "2.5"} << "7"
                                     << "35"
                                     << "5"
                                     << "Current Daily Dosing";
        // The missing day reads 0. Sunday's 0.5 / 2.5 tablets show as "0.20" with two decimals,
        // while the total, 25.5 / 2.5, shows as "10.2" because totals drop a closing zero. The
        // milligrams keep the filed ".5".
        QTest::newRow("empty days and a half milligram")
            << "3240101^2.5^x^^2.5^x^.5||5|5|5|5|5" << 0 << QStringList{"0.20", "0", "2", "2", "2", "2", "2"}
            << QStringList{".5", "0", "5", "5", "5", "5", "5"} << "10.2"
            << "25.5"
            << "2.5"
            << "Current Daily Dosing";
        // 1.5 is not among the strengths offered in the list, yet the box must show it and the
        // tablets follow it: 3 / 1.5 = 2.
        QTest::newRow("strength not listed")
            << "3240101^2.5^x^^1.5^x^3|3|3|3|3|3|3" << 0 << Seven("2") << Seven("3") << "14"
            << "21"
            << "1.5"
            << "Current Daily Dosing";
        // With no days on file the grid suggests one tablet a day of the filed strength, 7 x 2.5 =
        // 17.5 mg, and the caption says that it is a suggestion.
        QTest::newRow("no dosing, strength filed")
            << "3240101^2.5^x^^2.5^x^" << 0 << Seven("1") << Seven("2.5") << "7"
            << "17.5"
            << "2.5"
            << "Suggested Daily Dosing";
        // The fifth piece is empty, so the clinic's 5 mg is used; the filed days still count as
        // the current dosing.
        QTest::newRow("no strength, clinic default")
            << "3240101^2.5^x^^^x^5|5|5|5|5|5|5" << 0 << Seven("1") << Seven("5") << "7"
            << "35"
            << "5"
            << "Current Daily Dosing";
        // A filed day that is no number reads as 0, without a box, and the totals are the filed ones.
        QTest::newRow("a day no number")
            << "3240101^2.5^x^^5^x^5|x|5|5|5|5|5" << 0 << QStringList{"1", "0", "1", "1", "1", "1", "1"}
            << QStringList{"5", "0", "5", "5", "5", "5", "5"} << "6"
            << "30"
            << "5"
            << "Current Daily Dosing";
        QTest::newRow("new patient") << "" << 1 << Seven("1") << Seven("5") << "7"
                                     << "35"
                                     << "5"
                                     << "Suggested Daily Dosing";
    }
    void fillFromRecord() {
        QFETCH(QString, entry);
        QFETCH(int, newPatient);
        QFETCH(QStringList, tablets);
        QFETCH(QStringList, mg);
        QFETCH(QString, totT);
        QFETCH(QString, totM);
        QFETCH(QString, strength);
        QFETCH(QString, caption);
        TMessageBoxScript boxes; // the fill never warns
        // The fill runs in this constructor, so the script above has to exist already to catch a
        // box raised by it.
        TDosingWindow t(entry, newPatient);
        VERIFY_BOXES(boxes);
        QCOMPARE(t.Tablets(), tablets);
        QCOMPARE(t.Mg(), mg);
        QCOMPARE(t.d.edtTotT->text(), totT);
        QCOMPARE(t.d.edtTotM->text(), totM);
        QCOMPARE(t.d.cboPS->Text(), strength);
        QCOMPARE(t.d.gbxDailyDosing->title(), caption);
    }

    void filledStrengthRemembered() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^2.5^x^"));
        QCOMPARE(t.w.State().PillStrength, 2.5f);
        QCOMPARE(t.w.State().EntryPillStrength, 2.5f);
        // The suggested week is on screen, but it must not be remembered as a last dosing: nothing
        // was filed.
        QCOMPARE(t.w.State().LastDailyMg, QString());
    }

    void openAndOk() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        // The probe is replaced just for the click and put back before the first check, since a
        // failing check returns at once and would leave the false answer to later tests.
        const TScreenReaderProbe previous = SetScreenReaderProbe([] { return true; });
        t.d.btnDD->click();
        SetScreenReaderProbe(previous);
        QCOMPARE(t.d.btnDD->text(), QStringLiteral("&OK"));
        QVERIFY(!t.d.btnCanDose->isHidden());
        QVERIFY(t.d.edtCM[6]->isEnabled());
        QVERIFY(t.d.edtTotT->isEnabled()); // reachable by the screen reader
        // The strength is locked while the days are being edited and comes free again with OK or
        // Cancel.
        QVERIFY(!t.d.cboPS->isEnabled());
        QVERIFY(t.d.edtCT[0]->hasFocus());
        QCOMPARE(t.d.gbxDailyDosing->title(), QStringLiteral("New Daily Dosing"));
        t.Type(t.d.edtCT[1], QStringLiteral("1.5"));
        t.d.btnDD->click();
        QCOMPARE(t.d.btnDD->text(), QStringLiteral("Change &daily dosing"));
        QVERIFY(t.d.btnCanDose->isHidden());
        QVERIFY(!t.d.edtCT[1]->isEnabled());
        QVERIFY(!t.d.edtTotT->isEnabled());
        QVERIFY(t.d.cboPS->isEnabled());
        // OK leaves the caption at the new dosing; only Cancel goes back to the one from the fill.
        QCOMPARE(t.d.gbxDailyDosing->title(), QStringLiteral("New Daily Dosing"));
        // The values stay as typed.
        QCOMPARE(t.d.edtCM[1]->text(), QStringLiteral("7.5"));
        // Six days of 5 mg and Monday's 1.5 x 5 = 7.5 mg make 37.5.
        QCOMPARE(t.d.edtTotM->text(), QStringLiteral("37.5"));
    }

    void typingTablets() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        t.d.btnDD->click();
        TMessageBoxScript boxes;
        t.Type(t.d.edtCT[1], QStringLiteral("1.5"));
        VERIFY_BOXES(boxes); // one half is allowed
        QCOMPARE(t.d.edtCM[1]->text(), QStringLiteral("7.5"));
        QCOMPARE(t.d.edtTotM->text(), QStringLiteral("37.5"));
        // The week's tablets are 37.5 / 5 = 7.5, in step with the milligrams.
        QCOMPARE(t.d.edtTotT->text(), QStringLiteral("7.5"));
        // The state has to follow the fields while the user types, before OK is pressed.
        QCOMPARE(t.w.State().WeeklyMg, 37.5f);
        QCOMPARE(t.w.State().DailyMg[1], 7.5f);
    }

    void partialTabletWarning() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        t.d.btnDD->click();
        QLineEdit* sun = t.d.edtCT[0];
        {
            TMessageBoxScript boxes;
            boxes.Expect(kPartial, mb::IDOK, QStringLiteral("other than one half"));
            // "0." is still fine; the box comes with the 2, which makes the fraction a fifth.
            // Afterwards only the fraction is selected, so the next digit corrects it.
            t.Type(sun, QStringLiteral("0.2"));
            VERIFY_BOXES(boxes);
            QCOMPARE(sun->selectedText(), QStringLiteral("2"));
        }
        {
            TMessageBoxScript boxes; // the selected digit is replaced; no second box in this stay
            QTest::keyClicks(sun, QStringLiteral("5"));
            QCOMPARE(sun->text(), QStringLiteral("0.5"));
            // 0.55 is as unreliable as 0.2, but the one warning of this stay has been given. The
            // milligrams are still worked out: 0.55 x 5 = 2.75.
            QTest::keyClicks(sun, QStringLiteral("5"));
            VERIFY_BOXES(boxes);
            QCOMPARE(sun->text(), QStringLiteral("0.55"));
            QCOMPARE(t.d.edtCM[0]->text(), QStringLiteral("2.75"));
        }
        {
            TMessageBoxScript boxes; // leaving and coming back allows it again
            // Moving the focus to another field ends the stay and makes Sunday ready to warn
            // again.
            t.d.edtCM[3]->setFocus(Qt::TabFocusReason);
            boxes.Expect(kPartial);
            // One box for four keys: at "1.0" the fraction is zero and passes, and only "05"
            // warns.
            t.Type(sun, QStringLiteral("1.05"));
            VERIFY_BOXES(boxes);
            QCOMPARE(sun->text(), QStringLiteral("1.05"));
            QCOMPARE(sun->selectedText(), QStringLiteral("05"));
        }
    }

    void excessiveDose() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        t.d.btnDD->click();
        {
            TMessageBoxScript boxes;
            boxes.Expect(kExcessive, mb::IDOK, QStringLiteral("daily maximum of 30 mg."));
            // The 3 passes and 35 is above 30. The whole text is then selected, so the next digits
            // replace it instead of making "3540".
            t.Type(t.d.edtCM[2], QStringLiteral("35"));
            QCOMPARE(t.d.edtCM[2]->selectedText(), QStringLiteral("35"));
            QTest::keyClicks(t.d.edtCM[2], QStringLiteral("40"));
            VERIFY_BOXES(boxes); // once per stay
            // The second entry is above the maximum too, but is worked out all the same: 40 / 5 =
            // 8 tablets.
            QCOMPARE(t.d.edtCT[2]->text(), QStringLiteral("8"));
        }
        {
            // Tablets times strength above the maximum raises it while typing tablets.
            TMessageBoxScript boxes;
            t.d.edtCT[4]->setFocus(Qt::TabFocusReason); // leaves the milligram column
            boxes.Expect(kExcessive);
            // Seven whole tablets raise no partial tablet warning, so the only box is the one for
            // 7 x 5 = 35 mg.
            t.Type(t.d.edtCT[4], QStringLiteral("7"));
            VERIFY_BOXES(boxes);
            QCOMPARE(t.d.edtCM[4]->text(), QStringLiteral("35"));
        }
    }

    void thirdsDoNotDrift() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^3^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        QCOMPARE(t.Tablets(), Seven("1.67"));
        // The total comes from the milligrams, 35 / 3 = 11.67. Adding up the shown days would give
        // 7 x 1.67 = 11.69.
        QCOMPARE(t.d.edtTotT->text(), QStringLiteral("11.67"));
        t.d.btnDD->click();
        // Moving through the tablets and editing another day keeps the other days' milligrams.
        QTest::keyClick(t.d.edtCT[0], Qt::Key_Right);
        t.Type(t.d.edtCT[6], QStringLiteral("1"));
        // Only Saturday is worked out anew, 1 x 3 = 3 mg. Taking the other days back from their
        // rounded tablets would make each 1.67 x 3 = 5.01 mg.
        QCOMPARE(t.Mg(), (QStringList{"5", "5", "5", "5", "5", "5", "3"}));
        QCOMPARE(t.d.edtTotM->text(), QStringLiteral("33"));
    }

    void keyFilterAndNoNumber() {
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        t.d.btnDD->click();
        QLineEdit* mon = t.d.edtCM[1];
        TMessageBoxScript boxes;
        // The letters, the minus and the second separator are dropped key by key, which leaves
        // "2.5".
        t.Type(mon, QStringLiteral("2a-.5.x"));
        QCOMPARE(mon->text(), QStringLiteral("2.5"));
        mon->selectAll();
        QTest::keyClicks(mon, QStringLiteral(".")); // a selected separator is still one
        QCOMPARE(mon->text(), QStringLiteral("2.5"));
        VERIFY_BOXES(boxes);
        // The refused keys leave the total alone: 6 x 5 + 2.5 = 32.5.
        QCOMPARE(t.d.edtTotM->text(), QStringLiteral("32.5"));

        // Emptied shows 0 at once, all selected; a lone separator is refused as a number.
        mon->selectAll();
        QTest::keyClick(mon, Qt::Key_Backspace);
        QCOMPARE(mon->text(), QStringLiteral("0"));
        QCOMPARE(mon->selectedText(), QStringLiteral("0"));
        boxes.Expect(QStringLiteral("Invalid Number"), mb::IDOK, QStringLiteral("'.'"));
        QTest::keyClicks(mon, QStringLiteral("."));
        // Lets pending events run before the script is checked, so that a box raised from the
        // event loop is counted as well.
        QCoreApplication::processEvents();
        VERIFY_BOXES(boxes);
        QCOMPARE(t.d.edtTotM->text(), QStringLiteral("30")); // kept from the 0
        QCOMPARE(t.d.edtCT[1]->text(), QStringLiteral("0"));
        // OK does not close the schedule over a day that is no dose.
        TMessageBoxScript refused;
        refused.Expect(QStringLiteral("Invalid Number"));
        // The day still holds the lone separator. OK has to warn again, keep the schedule open and
        // bring the user back to that day.
        t.d.btnDD->click();
        VERIFY_BOXES(refused);
        QCOMPARE(t.d.btnDD->text(), QStringLiteral("&OK"));
        QVERIFY(mon->hasFocus());
        // A paste of anything but a dose is refused by the field.
        mon->selectAll();
        // The text goes in without key presses, so the key filter cannot stop it; the field's own
        // check has to refuse it and keep the old text.
        mon->insert(QStringLiteral("abc"));
        QCOMPARE(mon->text(), QStringLiteral("."));
    }

    // The last column is the title of the expected box; empty means that the change passes
    // silently.
    void strengthBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("strength");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        QTest::newRow("listed") << "2.5" << 2.5f << "2.5"
                                << "";
        // A strength below 1 is refused with a box, and the one in use before, 5, returns.
        QTest::newRow("below 1") << "0.5" << 5.0f << "5"
                                 << "Invalid Pill Strength";
        // A patient with an entry gets the old strength back without a word;
        // newPatientNeedsStrength shows the stricter rule.
        QTest::newRow("emptied") << "" << 5.0f << "5"
                                 << "";
    }
    void strengthBox() {
        QFETCH(QString, typed);
        QFETCH(float, strength);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        TDosingWindow t(QStringLiteral("3240101^2.5^x^^5^x^5|5|5|5|5|5|5"));
        QVERIFY(t.Activate());
        t.d.cboPS->setFocus(Qt::TabFocusReason);
        t.d.cboPS->lineEdit()->selectAll();
        QTest::keyClick(t.d.cboPS->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(t.d.cboPS->lineEdit(), typed);
        TMessageBoxScript boxes;
        if (!box.isEmpty())
            boxes.Expect(box);
        // The typed strength takes effect when the focus leaves the box, so this line is what
        // raises the box or changes the tablets.
        t.d.ckbTWD->setFocus(Qt::TabFocusReason);
        VERIFY_BOXES(boxes);
        QCOMPARE(t.w.State().PillStrength, strength);
        // The strength in use follows the box, but the one remembered from the entry stays at 5.
        QCOMPARE(t.w.State().EntryPillStrength, 5.0f);
        QCOMPARE(t.d.cboPS->Text(), shown);
        QCOMPARE(t.Mg(), Seven("5")); // the milligrams stay, the tablets follow the strength
        // At 2.5 mg the same 5 mg a day needs 2 tablets; in the two other rows the strength is 5
        // again and one tablet remains.
        QCOMPARE(t.Tablets(), Seven(strength == 5.0f ? "1" : "2"));
    }

    // A new patient has no filed strength to return to, so leaving the box empty is refused and
    // the user is sent back to it.
    void newPatientNeedsStrength() {
        TDosingWindow t(QString(), 1);
        QVERIFY(t.Activate());
        t.d.cboPS->setFocus(Qt::TabFocusReason);
        t.d.cboPS->lineEdit()->selectAll();
        QTest::keyClick(t.d.cboPS->lineEdit(), Qt::Key_Backspace);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Pill Strength Required"), mb::IDOK,
                     QStringLiteral("Please enter a valid strenght in milligrams (e.g., 5)..."));
        t.d.ckbTWD->setFocus(Qt::TabFocusReason);
        VERIFY_BOXES(boxes);
        // The focus may return only after further events have run, so this check retries instead
        // of looking once.
        QTRY_VERIFY(t.d.cboPS->hasFocus());
        // 0 stands for no strength entered; the clinic's default must not pass for one.
        QCOMPARE(t.w.State().EntryPillStrength, 0.0f);
    }

    void cancel_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("newPatient");
        QTest::addColumn<QStringList>("tablets");
        QTest::addColumn<QStringList>("mg");
        QTest::addColumn<QString>("caption");
        // Strength changed once from 5 to 2.5 before opening: Cancel brings both back.
        QTest::newRow("established") << "3240101^2.5^x^^5^x^5|5|5|5|5|5|7.5" << 0
                                     << QStringList{"1", "1", "1", "1", "1", "1", "1.5"}
                                     << QStringList{"5", "5", "5", "5", "5", "5", "7.5"}
                                     << "Current Daily Dosing";
        QTest::newRow("new patient") << "" << 1 << Seven("1") << Seven("5") << "Suggested Daily Dosing";
        // Nothing on file to return to: the suggestion comes back, never a week of zeros.
        QTest::newRow("no dosing on file")
            << "3240101^2.5^x^^5^x^" << 0 << Seven("1") << Seven("5") << "Suggested Daily Dosing";
    }
    // Changes the strength, then a day in each column, and expects Cancel to undo all of it,
    // including the strength changed before the schedule was opened.
    void cancel() {
        QFETCH(QString, entry);
        QFETCH(int, newPatient);
        QFETCH(QStringList, tablets);
        QFETCH(QStringList, mg);
        QFETCH(QString, caption);
        TDosingWindow t(entry, newPatient);
        QVERIFY(t.Activate());
        t.d.cboPS->setFocus(Qt::TabFocusReason);
        t.d.cboPS->SetText(QStringLiteral("2.5"));
        t.d.ckbTWD->setFocus(Qt::TabFocusReason);
        // Confirms that the change took effect. Otherwise finding 5 after Cancel would prove
        // nothing.
        QCOMPARE(t.w.State().PillStrength, 2.5f);
        t.d.btnDD->click();
        t.Type(t.d.edtCM[0], QStringLiteral("10"));
        // The strength is now 2.5, so this makes Wednesday 7.5 mg, and Sunday's 10 mg above is 4
        // tablets. Cancel must not carry either over.
        t.Type(t.d.edtCT[3], QStringLiteral("3"));
        t.d.btnCanDose->click();
        QCOMPARE(t.Tablets(), tablets);
        QCOMPARE(t.Mg(), mg);
        QCOMPARE(t.w.State().PillStrength, 5.0f);
        QCOMPARE(t.d.cboPS->Text(), QStringLiteral("5"));
        QCOMPARE(t.d.gbxDailyDosing->title(), caption);
        // Seven single tablets give 7; the established week has 1.5 on Saturday, so 6 + 1.5 = 7.5.
        QCOMPARE(t.d.edtTotT->text(), tablets == Seven("1") ? QStringLiteral("7") : QStringLiteral("7.5"));
        QCOMPARE(t.d.btnDD->text(), QStringLiteral("Change &daily dosing"));
        QVERIFY(t.d.btnCanDose->isHidden());
        QVERIFY(!t.d.edtCT[0]->isEnabled());
        QVERIFY(t.d.cboPS->isEnabled());
    }
};

TESSALINE_TEST(TestDosingArea)
#include "tst_dosing_gui.moc"
