// The Utilities tab against the scripted broker server: the three clinic
// queries, the record unlock panel and the hover help.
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
#include "fUtilities.h"
#include "uBrokerTestClient.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace {
// Clicks the real controls of the Utilities page and checks the widgets and the requests sent,
// with replies scripted in advance. Each test creates the environment first and the window second,
// so the window is destroyed while the scripted session still exists. A reply has to be set before
// the click that asks for it, because the result is checked as soon as the click returns. The
// speech handler and screen reader probe are set outside the window, so the environment's
// destructor clears them for the next test.
class TUtilEnvironment : public TScriptedSession {
public:
    TUtilEnvironment() : TScriptedSession(QDateTime(QDate(2024, 3, 14), QTime(10, 0))) {}
    // The speech test installs a handler that refers to a list local to that test. Left in place,
    // it would refer to a list that no longer exists.
    ~TUtilEnvironment() {
        SetScreenReaderProbe(nullptr);
        SetSpeechHandler(nullptr);
    }
};

// The main window without start-up, working in clinic 7.
class TUtilMain : public TfrmVoviradudiror {
public:
    // With start-up skipped, the state the page works from is filled in by hand. Patient 100
    // stands for the record this window has open, which the unlock list has to leave out.
    TUtilMain() : TfrmVoviradudiror(TStartup::Skip) {
        State().PatientId = QStringLiteral("100");
        SetClinic(QStringLiteral("7;MAIN ANTICOAG"));
    }
    // Sets the whole key and the id cut from it together, as the two must name the same clinic:
    // "7;MAIN ANTICOAG" gives the id "7", which is what the requests and titles carry.
    void SetClinic(const QString& key) {
        State().ClinicKey = key;
        State().ClinicParameters.ClinicId = key.section(QLatin1Char(';'), 0, 0);
    }
    TUtilitiesArea& U() { return *Utilities; }
};

// Builds the complete request expected on the wire, so comparing it with a recorded call checks
// the routine name and the number, order and text of the parameters at once.
QByteArray Call(const char* name, std::initializer_list<QByteArray> literals) {
    QByteArray params;
    for (const QByteArray& l : literals)
        params += testmsg::Literal(l);
    return testmsg::Rpc(name, params);
}

// Splitting an empty string gives a list holding one empty string. The empty memo is handled apart
// so that it compares equal to an empty list.
QStringList MemoLines(const QPlainTextEdit* m) {
    return m->toPlainText().isEmpty() ? QStringList() : m->toPlainText().split(QLatin1Char('\n'));
}

// sendEvent delivers the event before it returns, so the result can be checked on the next line
// without moving a real pointer.
void Hover(QWidget* w, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestUtilities : public QObject {
    Q_OBJECT
private slots:
    void startsWithItsDefaults() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        QCOMPARE(u.edtXDays->text(), QStringLiteral("30"));
        QCOMPARE(u.edtXDays->maxLength(), 3);
        QCOMPARE(u.edtLTF->text(), QStringLiteral("30"));
        QCOMPARE(u.edtLTF->maxLength(), 3);
        // The window is not shown in this test, so isVisible would be false for every child.
        // isHidden tells whether the widget itself was hidden.
        for (QWidget* hidden : {static_cast<QWidget*>(u.sbxXPC), static_cast<QWidget*>(u.pnlXPC),
                                static_cast<QWidget*>(u.pnlCount), static_cast<QWidget*>(u.pnlLTF),
                                static_cast<QWidget*>(u.pnlPtLookUp)})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        QCOMPARE(u.orbxPTlU->accessibleName(),
                 QStringLiteral("Choose a Patient whose Tessaline Record is locked."));
        QCOMPARE(w.Page(TPage::Utilities)->findChild<QPushButton*>(QStringLiteral("btnXPC")), u.btnXPC);
    }

    // The first reply line is the figure and the others go to the memo as they came. A first line
    // that is empty means no activity, with or without patients after it.
    void percentInGoal_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("memo");
        QTest::newRow("figure and patients")
            << QByteArray("85\r\nDOE,JANE (6789)  INR 3.6\r\nROE,RICK (1111)  no INR\r\n") << "30"
            << "7: 85% Last 30 days." << QStringList{"DOE,JANE (6789)  INR 3.6", "ROE,RICK (1111)  no INR"};
        QTest::newRow("no activity with patients")
            << QByteArray("\r\nDOE,JANE (6789)  no INR\r\n") << "30"
            << "7: No Activity Last 30 days." << QStringList{"DOE,JANE (6789)  no INR"};
        QTest::newRow("no activity alone") << QByteArray("\r\n") << "90"
                                           << "7: No Activity Last 90 days." << QStringList();
        // The page does not check the number of days. The text "7x" goes into both the request and
        // the title, and judging it is left to the server.
        QTest::newRow("days passed as typed") << QByteArray("100\r\n") << "7x"
                                              << "7: 100% Last 7x days." << QStringList();
        // An empty reply leaves the title as it was and the memo empty.
        QTest::newRow("empty reply") << QByteArray() << "30"
                                     << "Percent in Goal:" << QStringList();
    }
    void percentInGoal() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, days);
        QFETCH(QString, title);
        QFETCH(QStringList, memo);
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        // Filled beforehand so that the rows expecting an empty memo prove that an earlier result
        // is removed.
        u.memXPC->setPlainText(QStringLiteral("an earlier result"));
        env.Server.SetReply(rpc::AllGoal, TScriptedReply::Text(reply));
        u.edtXDays->setText(days);
        u.btnXPC->click();
        QCOMPARE(u.lblXPC->text(), title);
        QCOMPARE(MemoLines(u.memXPC), memo);
        QVERIFY(!u.sbxXPC->isHidden());
        QVERIFY(!u.pnlPC->isHidden());
        QVERIFY(u.pnlTWeek->isHidden());
        // Days first, then the clinic id: with "30" typed the request carries "30" and "7".
        QCOMPARE(env.Calls(rpc::AllGoal), QList<QByteArray>{Call(rpc::AllGoal, {days.toLatin1(), "7"})});
    }

    void clinicLoad() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        env.Reply(rpc::PtAppt, {"03/14/2024 Thu   4", "03/18/2024 Mon   12"});
        u.btnXPC->click(); // a percent result first: the load panel replaces it
        u.btnTWeek->click();
        QCOMPARE(u.lblBOX->text(), QStringLiteral("7: Forty-five Day Clinic Load"));
        QCOMPARE(MemoLines(u.memTWeek), (QStringList{"03/14/2024 Thu   4", "03/18/2024 Mon   12"}));
        QVERIFY(!u.sbxXPC->isHidden());
        QVERIFY(!u.pnlTWeek->isHidden());
        QVERIFY(u.pnlPC->isHidden());
        // Compared before the second click below, which sends the same request again.
        QCOMPARE(env.Calls(rpc::PtAppt), QList<QByteArray>{Call(rpc::PtAppt, {"7"})});

        // No scheduled day: the memo is left empty, not showing the previous load.
        env.Reply(rpc::PtAppt, {});
        u.btnTWeek->click();
        QVERIFY(MemoLines(u.memTWeek).isEmpty());
    }

    void lostToFollowUp_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("memo");
        QTest::newRow("patients") << QByteArray(
                                         "DOE,JANE (6789)  last 01/02/2024\r\nROE,RICK (1111)  none\r\n")
                                  << QStringList{"DOE,JANE (6789)  last 01/02/2024", "ROE,RICK (1111)  none"};
        // An empty reply is replaced by a sentence in the memo, so the user can tell that the
        // query ran and found nobody.
        QTest::newRow("none") << QByteArray() << QStringList{"No patient lost to follow-up noted"};
    }
    void lostToFollowUp() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, memo);
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        // An old percent title is put in place to show that this query clears it.
        u.lblXPC->setText(QStringLiteral("7: 85% Last 30 days."));
        env.Server.SetReply(rpc::NoAct, TScriptedReply::Text(reply));
        u.edtLTF->setText(QStringLiteral("60"));
        u.btnLost->click();
        QCOMPARE(u.lblXPC->text(), QString());
        QCOMPARE(u.lblBOX->text(), QStringLiteral("7: Patients Lost to Follow-Up"));
        QCOMPARE(MemoLines(u.memTWeek), memo);
        QVERIFY(!u.sbxXPC->isHidden());
        // Both panels are shown after this query, whereas the clinic load hides this one and the
        // percent query hides the other.
        QVERIFY(!u.pnlPC->isHidden());
        QVERIFY(!u.pnlTWeek->isHidden());
        QCOMPARE(env.Calls(rpc::NoAct), QList<QByteArray>{Call(rpc::NoAct, {"60", "7"})});
    }

    // A clinic chosen on the main window is the one queried and named in the titles.
    void followsTheClinicChosen() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        env.Reply(rpc::AllGoal, {"50"});
        env.Reply(rpc::NoAct, {"X"});
        // Changed after the window was built, so the three clicks below show that the clinic is
        // read when a query is made and not kept from the start.
        w.SetClinic(QStringLiteral("12;SOUTH CLINIC"));
        u.btnXPC->click();
        u.btnTWeek->click();
        u.btnLost->click();
        QCOMPARE(u.lblXPC->text(), QString()); // cleared by the lost query
        // The load and the lost query write to the same title, so the last click decides what it
        // says.
        QCOMPARE(u.lblBOX->text(), QStringLiteral("12: Patients Lost to Follow-Up"));
        QCOMPARE(env.Calls(rpc::AllGoal), QList<QByteArray>{Call(rpc::AllGoal, {"30", "12"})});
        QCOMPARE(env.Calls(rpc::PtAppt), QList<QByteArray>{Call(rpc::PtAppt, {"12"})});
        QCOMPARE(env.Calls(rpc::NoAct), QList<QByteArray>{Call(rpc::NoAct, {"30", "12"})});
    }

    void serverErrorIsShown() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        env.Fail(rpc::AllGoal, "M  ERROR=\"0\" is not a number of days");
        TMessageBoxScript boxes;
        // The box comes up while the click is being handled, so its expected title, answer and
        // text are scripted beforehand.
        boxes.Expect(QStringLiteral("Tessaline"), mb::IDOK, QStringLiteral("not a number of days"));
        u.edtXDays->setText(QStringLiteral("0"));
        u.btnXPC->click();
        VERIFY_BOXES(boxes);
        // A failed call leaves the title at its starting text, as no figure arrived.
        QCOMPARE(u.lblXPC->text(), QStringLiteral("Percent in Goal:"));
    }

    void unlockRecord() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        // Each line holds patient id, name, last four digits, holder and lock time, and the time
        // may be empty. ZED is sent first on purpose: after sorting, ABLE (201) is at index 0 and
        // ZED (205) at index 1.
        env.Reply(rpc::GetPt,
                  {"205^ZED,ZOE^4321^NURSE,BEN^03/13/2024 08:00", "201^ABLE,AMY^1234^NURSE,BEN^"});
        env.Reply(rpc::Unlock, {"1"});
        u.btnUnlock->click();
        QVERIFY(!u.pnlPtLookUp->isHidden());
        QCOMPARE(env.Calls(rpc::GetPt).size(), 1);
        // Sorted by what is shown; the first patient is chosen.
        QCOMPARE(u.orbxPTlU->count(), 2);
        QCOMPARE(u.orbxPTlU->ItemID(), QStringLiteral("201"));
        QVERIFY(u.orbxPTlU->itemData(1, Qt::ToolTipRole).toString().contains(QLatin1String("NURSE,BEN")));
        // The holder and the time of the lock are shown, the time in the workstation's format.
        QVERIFY(u.orbxPTlU->itemText(1).contains(QLatin1String("NURSE,BEN")));
        QVERIFY2(u.orbxPTlU->itemText(1).endsWith(QLatin1String("3/13/2024 8:00 AM")),
                 qPrintable(u.orbxPTlU->itemText(1)));

        // No box is expected by this script, so the check at the end shows that a successful
        // release is silent.
        TMessageBoxScript boxes;
        // Index 1 is the second row of the sorted list but the first line of the reply. The
        // request must carry 205, the id belonging to the row shown.
        u.orbxPTlU->SetItemIndex(1);
        u.btnUnlockRec->click();
        QVERIFY(u.pnlPtLookUp->isHidden());
        QCOMPARE(env.Calls(rpc::Unlock), QList<QByteArray>{Call(rpc::Unlock, {"205"})});
        VERIFY_BOXES(boxes);
    }

    // The record this window has open (patient 100) is never listed, so never released.
    void ownOpenRecordIsNeverOffered() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        // The server does list patient 100, so it is the page that drops the line. With nothing
        // left to choose, the release button sends nothing.
        env.Reply(rpc::GetPt, {"100^OWN,OPEN^1111^THIS,USER^03/13/2024 08:00"});
        u.btnUnlock->click();
        QCOMPARE(u.orbxPTlU->count(), 0);
        u.btnUnlockRec->click();
        QVERIFY(env.Calls(rpc::Unlock).isEmpty());

        // Reading the list again with one more patient shows that just the line of the open record
        // is dropped and the rest are kept.
        env.Reply(rpc::GetPt, {"100^OWN,OPEN^1111^THIS,USER^", "205^ZED,ZOE^4321^NURSE,BEN^"});
        u.btnUnlock->click();
        QCOMPARE(u.orbxPTlU->count(), 1);
        QCOMPARE(u.orbxPTlU->ItemID(), QStringLiteral("205"));
    }

    void unlockWithoutChoiceOrCancelled() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        env.Reply(rpc::GetPt, {});
        u.btnUnlock->click();
        QCOMPARE(u.orbxPTlU->count(), 0);
        u.btnUnlockRec->click();
        QVERIFY(!u.pnlPtLookUp->isHidden()); // nothing chosen: nothing sent, the panel stays
        QVERIFY(env.Calls(rpc::Unlock).isEmpty());
        u.btnCancelUnlock->click();
        QVERIFY(u.pnlPtLookUp->isHidden());
        QVERIFY(env.Calls(rpc::Unlock).isEmpty());
    }

    // The server left the lock in place (taken again since the list was read): the user is told.
    void unlockRefusedIsReported() {
        // A reply starting with 0 is a refusal, and its second piece names the present holder. The
        // message takes the patient from the list but the holder from the reply: DOCTOR,CARL, not
        // the NURSE,BEN listed earlier. The panel closes all the same.
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        env.Reply(rpc::GetPt, {"205^ZED,ZOE^4321^NURSE,BEN^"});
        env.Reply(rpc::Unlock, {"0^DOCTOR,CARL"});
        u.btnUnlock->click();
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Unlock Record"), mb::IDOK,
                     QStringLiteral("The record of ZED,ZOE was not unlocked: it is in use by DOCTOR,CARL."));
        u.btnUnlockRec->click();
        VERIFY_BOXES(boxes);
        QVERIFY(u.pnlPtLookUp->isHidden());
    }

    void lookUpSpeaksForScreenReaders() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        QStringList spoken;
        SetSpeechHandler([&](const QString& t) { spoken << t; });
        env.Reply(rpc::GetPt, {"201^ABLE,AMY^1234", "202^BAKER,BO^5678"});
        u.btnUnlock->click();
        // Moved off the first row so that the index check below proves that entering the list goes
        // back to row 0, even with no screen reader running.
        u.orbxPTlU->SetItemIndex(1);
        SetScreenReaderProbe([] { return false; });
        // The handler is called directly, so this test does not depend on the window being active
        // and getting real focus.
        u.orbxPTlUEnter();
        QVERIFY(spoken.isEmpty());
        QCOMPARE(u.orbxPTlU->ItemIndex(), 0);
        SetScreenReaderProbe([] { return true; });
        u.orbxPTlUEnter();
        QCOMPARE(spoken,
                 QStringList{"Type patient name, last initial/last 4, or use the up or down cursor keys "
                             "to find the patient whose record you wish to unlock."});
    }

    void hoverHelp() {
        TUtilEnvironment env;
        TUtilMain w;
        TUtilitiesArea& u = w.U();
        Hover(u.lbl45DayLoad, QEvent::Enter);
        QVERIFY(!u.pnlCount->isHidden());
        // The first label gets no Leave event here. Entering another label must hide the earlier
        // help by itself, or two panels would be open together.
        Hover(u.lblPercentInGoal, QEvent::Enter);
        QVERIFY(!u.pnlXPC->isHidden());
        QVERIFY(u.pnlCount->isHidden());
        Hover(u.lblPercentInGoal, QEvent::Leave);
        QVERIFY(u.pnlXPC->isHidden());
        Hover(u.lbl45DayLoad, QEvent::Enter);
        Hover(u.lblLTFQuery, QEvent::Enter);
        QVERIFY(!u.pnlLTF->isHidden());
        QVERIFY(u.pnlCount->isHidden());
        Hover(u.lblLTFQuery, QEvent::Leave);
        QVERIFY(u.pnlLTF->isHidden());
        Hover(u.lbl45DayLoad, QEvent::Enter);
        Hover(u.lbl45DayLoad, QEvent::Leave);
        QVERIFY(u.pnlCount->isHidden());
    }

    void focusOnPercentButtonShowsItsHelp() {
        TUtilEnvironment env;
        TUtilMain w;
        w.show();
        w.activateWindow();
        // Focus events reach a widget once its window is active, so the test waits for that before
        // it sets any focus. The later checks retry because focus may arrive after setFocus has
        // returned.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TUtilitiesArea& u = w.U();
        w.ShowPage(TPage::Utilities);
        u.btnXPC->setFocus();
        QTRY_VERIFY(!u.pnlXPC->isHidden());
        u.edtXDays->setFocus();
        QTRY_VERIFY(u.pnlXPC->isHidden());

        // Entering a memo puts the caret at its start.
        u.memTWeek->setPlainText(QStringLiteral("one\ntwo"));
        QTextCursor c = u.memTWeek->textCursor();
        // The caret is first moved to the end, since a position of 0 would otherwise prove
        // nothing.
        c.movePosition(QTextCursor::End);
        u.memTWeek->setTextCursor(c);
        // A hidden widget cannot take focus, so the scroll box and the panel around the memo are
        // shown by hand, without running a query.
        u.sbxXPC->show();
        u.pnlTWeek->show();
        u.memTWeek->setFocus();
        QTRY_COMPARE(u.memTWeek->textCursor().position(), 0);
    }
};

TESSALINE_TEST(TestUtilities)
#include "tst_utilities.moc"
