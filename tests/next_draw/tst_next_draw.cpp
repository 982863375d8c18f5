// The next INR draw on the Exit tab: the date rules as tables, then the group on
// the main window: the shortcuts, the weekend questions, the no-draw days, the
// time of day and the next draw text the record files.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fFieldEvents.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fNextDraw.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "mNextDraw.h"
#include "mRecordDates.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

namespace {
// Adding 14 or 28 days to a Wednesday gives a Wednesday again, so the tests that start from today
// do not run into the weekend question.
const QDate kToday(2024, 6, 12); // a Wednesday

// A fixed day, dates in en-US, the clock put back afterwards.
struct TDrawDay {
    // Create this before the window in a test: the window is then built under the fixed clock,
    // and, being destroyed in reverse order, is gone before the clock is released.
    TDrawDay() {
        TClock::SetFixed(QDateTime(kToday, QTime(9, 0)));
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // An invalid date and time stands for no fixed clock.
    ~TDrawDay() { TClock::SetFixed(QDateTime()); }
};

// The main window without start-up, on its Exit tab.
class TDrawMain : public TfrmVoviradudiror {
public:
    // The shown page is set at once, because the tests work on controls of the Exit tab.
    TDrawMain() : TfrmVoviradudiror(TStartup::Skip) { ShowPage(TPage::Exit); }
    TNextDrawArea& Area() { return *NextDraw; }
    // The patient's restricted weekdays as the preferences hold them, panel shown.
    void Restrict(std::initializer_list<QCheckBox*> days) {
        // Ticking the boxes is not enough by itself: the restrictions count only while the panel
        // is shown, as the hidden-panel row of leavingTheDate proves.
        for (QCheckBox* c : days)
            c->setChecked(true);
        NextDraw->pnlNoDraw->show();
    }
    // Shown with the focus inside the group, away from the header's checked fields.
    bool ShowActive() {
        // The focus is chosen before the window is shown, so activation puts it here and not on a
        // header field that would run its own checks on leaving.
        NextDraw->ckbPlusDay->setFocus();
        show();
        // False if the window does not become active in time. Tests that depend on focus must
        // check it, as an inactive window gives no widget the keyboard focus.
        return QTest::qWaitForWindowActive(this);
    }
};

} // namespace

// Covers the draw rules twice. The first tests call the date and time functions directly with
// tables; the rest build a real main window under a TDrawDay and drive its controls, then read the
// result from the date field, the message boxes and the window's State. Message boxes are scripted
// through TMessageBoxScript, which has to exist before the action that raises them.
class TestNextDraw : public QObject {
    Q_OBJECT
private slots:
    // ---- date rules ----

    void plusDays_data() {
        // The days are added to the INR date, and the result stands if it is today or later;
        // otherwise they are added to today. With no INR date they are added to today as well.
        QTest::addColumn<QDate>("inr");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("INR today, 14") << kToday << 14 << QDate(2024, 6, 26);
        QTest::newRow("INR today, 28") << kToday << 28 << QDate(2024, 7, 10);
        QTest::newRow("no INR date: from today") << QDate() << 14 << QDate(2024, 6, 26);
        // June 2 plus 14 is June 16, still ahead of June 12, so the INR date remains the base.
        QTest::newRow("INR 10 days ago, 14: still ahead") << kToday.addDays(-10) << 14 << QDate(2024, 6, 16);
        // The edge of the rule: May 29 plus 14 is June 12, and a result equal to today is not yet
        // past.
        QTest::newRow("INR 14 days ago, 14: today stays") << kToday.addDays(-14) << 14 << kToday;
        // May 23 plus 14 is June 6, already past, so the count starts again from June 12 and gives
        // June 26.
        QTest::newRow("INR 20 days ago, 14: from today") << kToday.addDays(-20) << 14 << QDate(2024, 6, 26);
        QTest::newRow("INR 40 days ago, 28: from today") << kToday.addDays(-40) << 28 << QDate(2024, 7, 10);
    }
    void plusDays() {
        QFETCH(QDate, inr);
        QFETCH(int, days);
        QFETCH(QDate, expected);
        QCOMPARE(PlusDaysDrawDate(inr, kToday, days), expected);
    }

    void weekendAndRestrictions_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("toMonday");
        // The restricted weekdays as a string of digits, 1 for Monday to 5 for Friday, in the
        // numbering of QDate::dayOfWeek.
        QTest::addColumn<QString>("noDraw");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Wednesday, free") << QDate(2024, 6, 12) << 0 << "15" << false;
        // June 12 is a Wednesday, day 3, and 3 is in "135".
        QTest::newRow("Wednesday, restricted") << QDate(2024, 6, 12) << 0 << "135" << true;
        QTest::newRow("Monday, first digit") << QDate(2024, 6, 10) << 0 << "1" << true;
        QTest::newRow("Friday, last digit") << QDate(2024, 6, 14) << 0 << "5" << true;
        QTest::newRow("no restrictions") << QDate(2024, 6, 14) << 0 << "" << false;
        // Saturday is day 6 and Sunday day 7, which the digits 1 to 5 cannot contain; weekends are
        // handled by the days-to-Monday count instead. From Saturday June 15 that is 2, from
        // Sunday June 16 it is 1.
        QTest::newRow("Saturday never matches") << QDate(2024, 6, 15) << 2 << "12345" << false;
        QTest::newRow("Sunday never matches") << QDate(2024, 6, 16) << 1 << "12345" << false;
    }
    void weekendAndRestrictions() {
        QFETCH(QDate, date);
        QFETCH(int, toMonday);
        QFETCH(QString, noDraw);
        QFETCH(bool, refused);
        QCOMPARE(DaysToMonday(date), toMonday);
        QCOMPARE(IsNoDrawWeekday(date.dayOfWeek(), noDraw), refused);
    }

    void drawTimes_data() {
        // Times from 07:00 up to but not including 18:00 are accepted; the rows sit on both sides
        // of each limit.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("06:45") << QTime(6, 45) << false;
        QTest::newRow("06:59") << QTime(6, 59) << false;
        QTest::newRow("07:00") << QTime(7, 0) << true;
        QTest::newRow("17:30") << QTime(17, 30) << true;
        QTest::newRow("17:59") << QTime(17, 59) << true;
        QTest::newRow("18:00") << QTime(18, 0) << false;
        QTest::newRow("midnight") << QTime(0, 0) << false;
    }
    void drawTimes() {
        QFETCH(QTime, time);
        QFETCH(bool, accepted);
        QCOMPARE(IsAcceptedDrawTime(time), accepted);
    }

    void restoredDate_data() {
        // The date on file is used if it is today or later; a past or absent one gives today.
        QTest::addColumn<QDate>("onFile");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("on file ahead") << QDate(2024, 6, 20) << QDate(2024, 6, 20);
        QTest::newRow("on file today") << kToday << kToday;
        QTest::newRow("none on file") << QDate() << kToday;
        QTest::newRow("on file past: never back into the past") << QDate(2024, 5, 1) << kToday;
    }
    void restoredDate() {
        QFETCH(QDate, onFile);
        QFETCH(QDate, expected);
        QCOMPARE(RestoredDrawDate(onFile, kToday), expected);
    }

    // ---- the group ----

    void controls() {
        TDrawDay day;
        TDrawMain w;
        TNextDrawArea& a = w.Area();
        QCOMPARE(a.gbxReturnForINR->title(), QStringLiteral("Return for INR Draw"));
        QCOMPARE(a.pnlNextDraw->parentWidget(), w.Page(TPage::Exit));
        // Looking the field up by object name must lead to the group's own widget, since other
        // code and tests may find it that way.
        QCOMPARE(w.findChild<QDateEdit*>("dtpNextApp"), a.dtpNextApp);
        QCOMPARE(a.dtpNextApp->toolTip(), QStringLiteral("Enter next appointment date"));
        // The ampersand makes the digit the mnemonic, so Alt+1 stands for 14 days and Alt+2 for
        // 28; plusShortcut relies on the second.
        QCOMPARE(a.lblPlus14->text(), QStringLiteral("+ &14 days"));
        QCOMPARE(a.lblPlus28->text(), QStringLiteral("+ &28 days"));
        QCOMPARE(a.ckbPlusDay->text(), QStringLiteral("next day callback"));
        QCOMPARE(a.ckbPlusDay->toolTip(),
                 QStringLiteral("Patient will be on the team list for the day following the draw date."));
        QCOMPARE(a.dtpAppTime->displayFormat(), QStringLiteral("HH:mm "));
        // isHidden is asked rather than isVisible, because this window is never shown and
        // isVisible would be false for all of its children whatever their own state.
        QVERIFY(a.dtpAppTime->isHidden() && !a.dtpAppTime->isEnabled());
        // One no-draw panel: the group's own.
        QCOMPARE(w.findChildren<QFrame*>("pnlNoDraw").size(), 1);
        QVERIFY(a.pnlNoDraw->isHidden());
    }

    void plusButtons_data() {
        QTest::addColumn<QString>("inrShown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("INR today, +14") << "06/12/2024"
                                        << "btnPlus14" << QDate(2024, 6, 26);
        QTest::newRow("INR today, +28") << "06/12/2024"
                                        << "btnPlus28" << QDate(2024, 7, 10);
        // May 23 plus 14 falls on June 6, before today, so the button counts from today.
        QTest::newRow("INR 20 days ago, +14") << "05/23/2024"
                                              << "btnPlus14" << QDate(2024, 6, 26);
        QTest::newRow("no INR shown, +28") << ""
                                           << "btnPlus28" << QDate(2024, 7, 10);
    }
    void plusButtons() {
        QFETCH(QString, inrShown);
        QFETCH(QString, button);
        QFETCH(QDate, expected);
        TDrawDay day;
        TDrawMain w;
        QVERIFY(w.ShowActive());
        // The empty string does not parse and gives an invalid date, which is how the row without
        // an INR reaches the header.
        w.Header().SetInrDate(QDate::fromString(inrShown, QStringLiteral("MM/dd/yyyy")));
        // Nothing is scripted, since these dates fall on Wednesdays and no restriction is set.
        TMessageBoxScript boxes;
        w.findChild<QPushButton*>(button)->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.Area().dtpNextApp->date(), expected);
        // The press also moves the focus to the date. QTRY is used because the focus change may
        // need the event loop to run.
        QTRY_VERIFY(w.Area().dtpNextApp->hasFocus());
    }

    // The label's mnemonic presses its button.
    void plusShortcut() {
        TDrawDay day;
        TDrawMain w;
        QVERIFY(w.ShowActive());
        w.Header().SetInrDate(QDate(2024, 6, 12));
        // The key goes to the window, not to the button. July 10 is 28 days after the INR, while
        // the other button would give June 26, so the date shows which one was pressed.
        QTest::keyClick(&w, Qt::Key_2, Qt::AltModifier);
        QTRY_COMPARE(w.Area().dtpNextApp->date(), QDate(2024, 7, 10));
    }

    // A shortcut that lands on a weekend asks whether to keep the day. Yes keeps it, No moves it
    // on to Monday, and that Monday is then checked against the restricted days.
    void weekendQuestion_data() {
        QTest::addColumn<QString>("inrShown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mondayRestricted");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<bool>("noDrawBox");
        // INR 06/01 + 14 = Saturday 06/15; INR 06/02 + 14 = Sunday 06/16.
        QTest::newRow("Saturday kept")
            << "06/01/2024"
            << "Saturday Draw Date" << int(mb::IDYES) << true << QDate(2024, 6, 15) << false;
        QTest::newRow("Saturday to Monday")
            << "06/01/2024"
            << "Saturday Draw Date" << int(mb::IDNO) << false << QDate(2024, 6, 17) << false;
        QTest::newRow("Sunday to Monday")
            << "06/02/2024"
            << "Sunday Draw Date" << int(mb::IDNO) << false << QDate(2024, 6, 17) << false;
        // The date moves to Monday June 17 and stays there even though it is restricted; the user
        // is warned and has to change it by hand.
        QTest::newRow("Saturday to a restricted Monday: warned")
            << "06/01/2024"
            << "Saturday Draw Date" << int(mb::IDNO) << true << QDate(2024, 6, 17) << true;
    }
    void weekendQuestion() {
        QFETCH(QString, inrShown);
        QFETCH(QString, caption);
        QFETCH(int, answer);
        QFETCH(bool, mondayRestricted);
        QFETCH(QDate, expected);
        QFETCH(bool, noDrawBox);
        TDrawDay day;
        TDrawMain w;
        // The restriction must be in place before the button is pressed, because the check runs as
        // part of the press.
        if (mondayRestricted)
            w.Restrict({w.Prefs->ckbRM});
        w.Header().SetInrDate(QDate::fromString(inrShown, QStringLiteral("MM/dd/yyyy")));
        TMessageBoxScript boxes;
        boxes.Expect(caption, answer,
                     QStringLiteral("Are you sure?\r\n\r\n(If not, we'll increment the draw "
                                    "date to Monday)."));
        // Scripted second, as the warning can come only after the answer has moved the date to
        // Monday.
        if (noDrawBox)
            boxes.Expect(QStringLiteral("No Draw Day"), mb::IDOK,
                         QStringLiteral("This is a \"no draw\" day, please use calender to adjust it."));
        w.Area().btnPlus14->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.Area().dtpNextApp->date(), expected);
        QCOMPARE(boxes.Shown().first().Flags, mb::YesNo | mb::IconQuestion);
        // The ticked Monday is held in State as the digit 1, the form IsNoDrawWeekday takes.
        QCOMPARE(w.State().NoDrawDays, mondayRestricted ? QStringLiteral("1") : QString());
    }

    void leavingTheDate_data() {
        QTest::addColumn<QDate>("typed");
        QTest::addColumn<QDate>("onFile");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<QDate>("expected");
        // June 19 is a Wednesday, the day restricted in these rows, June 20 the free Thursday
        // after it, and June 14 a Friday still ahead of today.
        const QDate wednesday(2024, 6, 19), thursday(2024, 6, 20), onFile(2024, 6, 14);
        QTest::newRow("restricted Wednesday: back to the date on file")
            << wednesday << onFile << true << onFile;
        QTest::newRow("restricted Wednesday, nothing on file: today")
            << wednesday << QDate() << true << kToday;
        // June 1 is on file but already past, so falling back to it would set a draw date behind
        // today; today is used instead.
        QTest::newRow("restricted Wednesday, file date past: today")
            << wednesday << QDate(2024, 6, 1) << true << kToday;
        QTest::newRow("free Thursday kept") << thursday << onFile << true << thursday;
        // The Wednesday box is ticked in this row as well; with the panel hidden it has no effect
        // and the typed date stays.
        QTest::newRow("panel hidden: no restriction applies") << wednesday << onFile << false << wednesday;
    }
    void leavingTheDate() {
        QFETCH(QDate, typed);
        QFETCH(QDate, onFile);
        QFETCH(bool, panelShown);
        QFETCH(QDate, expected);
        TDrawDay day;
        TDrawMain w;
        TNextDrawArea& a = w.Area();
        w.Prefs->ckbRW->setChecked(true);
        // Restrict also ticks Monday, which no row uses; it is called here for showing the panel.
        if (panelShown)
            w.Restrict({w.Prefs->ckbRM});
        // Zero means that no draw date is on file.
        w.State().NextDrawDate = onFile.isValid() ? DateSerial(onFile) : 0;
        QVERIFY(w.ShowActive());
        // The date is checked on leaving the field, so it needs the focus first; otherwise moving
        // on to the check box below would leave nothing.
        a.dtpNextApp->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(a.dtpNextApp->hasFocus());
        a.dtpNextApp->setDate(typed);
        TMessageBoxScript boxes;
        // In these rows a refused date is one that gets replaced, so a difference between typed
        // and expected also tells whether a box is due.
        const bool refused = expected != typed;
        if (refused)
            boxes.Expect(QStringLiteral("No Draw Day"));
        // Moving the focus away is what starts the check, so the box must already be scripted.
        a.ckbPlusDay->setFocus(Qt::TabFocusReason);
        VERIFY_BOXES(boxes);
        QCOMPARE(a.dtpNextApp->date(), expected);
        if (refused) {
            QCOMPARE(boxes.Shown().first().Flags, int(mb::OK | mb::IconWarning));
            // After a refusal the focus returns to the date so it can be corrected; this may
            // happen a little later, hence QTRY.
            QTRY_VERIFY(a.dtpNextApp->hasFocus());
        }
    }

    void timeOfDay_data() {
        QTest::addColumn<QTime>("picked");
        QTest::addColumn<QTime>("shown");
        QTest::addColumn<QString>("apptTime");
        // The time as it is filed: the server's form, whatever the workstation's.
        QTest::newRow("06:45 jumps back") << QTime(6, 45) << QTime(8, 30) << "8:30 AM";
        QTest::newRow("18:05 jumps back") << QTime(18, 5) << QTime(8, 30) << "8:30 AM";
        QTest::newRow("07:00 accepted") << QTime(7, 0) << QTime(7, 0) << "7:00 AM";
        QTest::newRow("17:30 accepted") << QTime(17, 30) << QTime(17, 30) << "5:30 PM";
    }
    void timeOfDay() {
        QFETCH(QTime, picked);
        QFETCH(QTime, shown);
        QFETCH(QString, apptTime);
        TDrawDay day;
        TDrawMain w;
        TNextDrawArea& a = w.Area();
        // An accepted time is set first to give the refused ones something to fall back to;
        // firstTimeRefused covers the case without it.
        a.dtpAppTime->setTime(QTime(8, 30));
        a.dtpAppTime->setTime(picked);
        QCOMPARE(a.dtpAppTime->time(), shown);
        // LastApptTime follows accepted times only: after 06:45 it is still 8:30, after 17:30 it
        // is 17:30.
        QCOMPARE(a.LastApptTime, shown);
        QCOMPARE(w.State().ApptTimeText, apptTime);
    }

    // Before any accepted time there is nothing to append.
    void firstTimeRefused() {
        TDrawDay day;
        TDrawMain w;
        w.Area().dtpAppTime->setTime(QTime(5, 0));
        // With no earlier accepted time the picker falls back to midnight. That is itself outside
        // the accepted hours, so it stands for no time chosen.
        QCOMPARE(w.Area().dtpAppTime->time(), QTime(0, 0));
        QVERIFY(w.State().ApptTimeText.isEmpty());
    }

    void nextDrawText_data() {
        QTest::addColumn<bool>("timeShown");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("discharged");
        QTest::addColumn<QString>("expected");
        // The server's date and time forms, whatever the workstation's.
        const QString date = QStringLiteral("06/26/2024");
        QTest::newRow("date only") << false << QTime() << false << date;
        // A visible picker alone adds nothing; without an accepted time the text is the date by
        // itself.
        QTest::newRow("picker shown, no time chosen") << true << QTime() << false << date;
        QTest::newRow("time in the long form") << true << QTime(17, 30) << false << date + "@5:30 PM";
        QTest::newRow("morning") << true << QTime(8, 30) << false << date + "@8:30 AM";
        // What counts is that a time was accepted, not that the picker is still visible, so hiding
        // it does not drop the time.
        QTest::newRow("time chosen, picker hidden later")
            << false << QTime(8, 30) << false << date + "@8:30 AM";
        // Discharge overrides both the date and the time, because no further draw is due.
        QTest::newRow("discharged: empty") << true << QTime(17, 30) << true << QString();
    }
    void nextDrawText() {
        QFETCH(bool, timeShown);
        QFETCH(QTime, time);
        QFETCH(bool, discharged);
        QFETCH(QString, expected);
        TDrawDay day;
        TDrawMain w;
        TNextDrawArea& a = w.Area();
        a.dtpNextApp->setDate(QDate(2024, 6, 26));
        // An invalid time in the row means the picker is never touched, so it stays without an
        // accepted time.
        if (time.isValid()) {
            a.dtpAppTime->show();
            a.dtpAppTime->setTime(time);
        }
        // Applied after the time is set, which lets a row choose a time first and hide the picker
        // afterwards.
        a.dtpAppTime->setVisible(timeShown);
        if (discharged)
            w.Prefs->ckbDC->setChecked(true);
        // The text is composed on request, so the date, time and discharge box must be in their
        // final state by now.
        a.ComposeNextDrawText();
        QCOMPARE(w.State().NextDrawText, expected);
    }

    // The no-draw panel shows the patient's restricted days once the preferences apply them.
    void noDrawPanelShowsDays() {
        TDrawDay day;
        TDrawMain w;
        QVERIFY(w.ShowActive());
        w.Prefs->ckbRestrict->setChecked(true);
        w.Prefs->ckbRW->setChecked(true);
        TMessageBoxScript boxes;
        // Applying the preferences raises this notice, so it is scripted before the handler is
        // called.
        boxes.Expect(QStringLiteral("Changes Applied on Completion"));
        // The button's handler is called directly, without a click.
        w.Prefs->btnROKClick();
        VERIFY_BOXES(boxes);
        QVERIFY(!w.Area().pnlNoDraw->isHidden());
        const auto* days = w.findChild<QLabel*>(QStringLiteral("lblNoDraw"));
        // Without this check the comparison below would also pass if both labels were empty.
        QVERIFY(!days->text().isEmpty());
        // The group's label must show the same days as the label named lblNoDraw, and may catch up
        // with it a little later.
        QTRY_COMPARE(w.Area().lblNoDrawDays->text(), days->text());
    }
};

// The moc file is included at the end because a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled where the class is visible.
TESSALINE_TEST(TestNextDraw)
#include "tst_next_draw.moc"
