/*
 * Checks how an idle program ends: the shared timer, the countdown dialog and the main window's
 * closing. When the period runs out, TimerExpired asks a condition: if true, the action runs at
 * once; otherwise the countdown dialog opens, and the action runs unless the user continues. Most
 * tests call TimerExpired and timCountDownTimer directly instead of waiting. Callbacks for the
 * modal dialog must be queued before the expiry, because the expiry does not return while the
 * dialog is open. The timer is shared by the program, so cleanup stops it after the tests that
 * start it.
 */
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDialogDriver.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fTimeout.h"
#include "uInit.h"
#include "uMessageBoxScript.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Counts the countdown dialogs that appear.
class TTimeoutDialogWatch : public QObject {
public:
    TTimeoutDialogWatch() { qApp->installEventFilter(this); }
    ~TTimeoutDialogWatch() override { qApp->removeEventFilter(this); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The cast picks out countdown dialogs by type, since a test holds no pointer to one
        // created during an expiry.
        if (e->type() == QEvent::Show && qobject_cast<TfrmTimeout*>(o))
            ++Shown;
        return false;
    }
};

// Runs the countdown of the next countdown dialog to its end.
void RunOutNextCountdown() {
    // Calls the tick directly, so the countdown takes no real time. The loop ends because the
    // dialog hides itself when the count reaches 0.
    TDialogDriver::OnNextModal([](QWidget* d) {
        auto* t = qobject_cast<TfrmTimeout*>(d);
        QVERIFY(t);
        while (t->isVisible())
            t->timCountDownTimer();
    });
}

// countSeen is written when the dialog opens, not when this is called, so the int must live until
// then. It is read before the click that closes the dialog.
void PressContinueOnNextCountdown(int* countSeen = nullptr) {
    TDialogDriver::OnNextModal([countSeen](QWidget* d) {
        auto* t = qobject_cast<TfrmTimeout*>(d);
        QVERIFY(t);
        if (countSeen)
            *countSeen = t->FCount;
        t->cmdContinue->click();
    });
}

// A message loop left by QCoreApplication::exit stays left until the next exec.
void ResetQuitState() {
    // Entering exec clears the quit state, and the zero timer ends that loop as soon as it runs.
    // Without this, the event loops of later tests would return at once.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
} // namespace

class TestIdleTimer : public QObject {
    Q_OBJECT
    int FActions = 0;
    // The lambda in Start reads this at each expiry, so a test may change it after the timer has
    // been started.
    bool FCondition = false;

    TACTimeoutTimer* Start() {
        ::StartIdleTimer([this] { ++FActions; }, [this] { return FCondition; });
        return IdleTimer();
    }

private slots:
    void init() {
        FActions = 0;
        FCondition = false;
        TDialogDriver::ResetMissed();
    }
    void cleanup() {
        StopIdleTimer();
        QVERIFY(!TDialogDriver::Missed());
    }

    void startsOnceWithInitialPeriod() {
        TACTimeoutTimer* t = Start();
        QVERIFY(t);
        QVERIFY(t->FHooked);
        QVERIFY(t->isActive());
        // In milliseconds: two minutes apply until SetIdleInterval is called.
        QCOMPARE(t->interval(), 120000);
        // A second start keeps the first timer and its action.
        ::StartIdleTimer([] { QFAIL("second action used"); }, [] { return true; });
        QCOMPARE(IdleTimer(), t);
        FCondition = true;
        // With the condition true, the expiry acts without a dialog. FActions becoming 1 proves
        // that the first action is still in use.
        t->TimerExpired();
        QCOMPARE(FActions, 1);
    }

    void inputRestartsPeriod_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("key release") << 0 << true;
        // Neither a press nor a repeated release counts, so a key held down does not keep the
        // program from timing out; letting it go does begin a new period.
        QTest::newRow("key held (repeat release)") << 1 << false;
        QTest::newRow("key press") << 2 << false;
        QTest::newRow("button press") << 3 << true;
        QTest::newRow("button release") << 4 << true;
        QTest::newRow("double click") << 5 << true;
        QTest::newRow("wheel") << 6 << true;
        QTest::newRow("mouse move") << 7 << false;
    }
    void inputRestartsPeriod() {
        QFETCH(int, kind);
        QFETCH(bool, restarts);
        TACTimeoutTimer* t = Start();
        // Differs from the initial 120000, so the interval check at the end shows that the restart
        // uses the period set here.
        SetIdleInterval(60000);
        // Input goes to a window of its own: every window of the program counts.
        QDialog other;
        auto* edit = new QLineEdit(&other);
        other.show();
        // Stopping the underlying timer (the period still counts as running) shows
        // whether the input began the period anew.
        t->QTimer::stop();
        const QPointF at(5, 5);
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            // The last argument marks an auto-repeated event, true for kind 1 alone; kinds 0 and 1
            // are otherwise the same release.
            QKeyEvent e(kind == 2 ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier,
                        QStringLiteral("a"), kind == 1);
            // sendEvent delivers at once, through the application's event filters, so the timer
            // can be checked without running the event loop.
            QApplication::sendEvent(edit, &e);
            break;
        }
        case 3:
        case 4:
        case 5: {
            const QEvent::Type type = kind == 3   ? QEvent::MouseButtonPress
                                      : kind == 4 ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseButtonDblClick;
            QMouseEvent e(type, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &e);
            break;
        }
        case 6: {
            // An angle delta of 120 is one notch of a common wheel: 15 degrees in eighths of a
            // degree.
            QWheelEvent e(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(edit, &e);
            break;
        }
        case 7: {
            QMouseEvent e(QEvent::MouseMove, at, edit->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(edit, &e);
            break;
        }
        }
        QCOMPARE(t->isActive(), restarts);
        if (restarts)
            QCOMPARE(t->interval(), 60000);
    }

    void zeroIntervalHasNoEffect() {
        TACTimeoutTimer* t = Start();
        // A plain QTimer with interval 0 fires whenever the event loop is idle. Here 0 must mean
        // no timeout, so the timer stays stopped even after input, and the wait below gives a
        // wrongly started one time to fire.
        SetIdleInterval(0);
        QVERIFY(!t->isActive());
        QLineEdit edit;
        QTest::keyClick(&edit, Qt::Key_A);
        QVERIFY(!t->isActive());
        QTest::qWait(20);
        QCOMPARE(FActions, 0);
        QVERIFY(!IdleTimedOut());
    }

    void conditionTimesOutWithoutCountdown() {
        TTimeoutDialogWatch watch;
        FCondition = true;
        TACTimeoutTimer* t = Start();
        SetIdleInterval(20); // the real timer, with a short period
        // Runs the event loop until the real timer has fired, instead of relying on a fixed wait.
        QTRY_COMPARE(FActions, 1);
        QVERIFY(IdleTimedOut());
        QCOMPARE(watch.Shown, 0);
        // Timed out for good: input no longer starts it.
        QLineEdit edit;
        QTest::keyClick(&edit, Qt::Key_A);
        QVERIFY(!t->isActive());
        // More than two periods of 20 ms, so a timer started again would have acted a second time.
        QTest::qWait(50);
        QCOMPARE(FActions, 1);
    }

    void continueStartsFullPeriodAndCountdownAgain() {
        TACTimeoutTimer* t = Start();
        SetIdleInterval(90000);
        PressContinueOnNextCountdown();
        t->TimerExpired();
        QCOMPARE(FActions, 0);
        QVERIFY(!IdleTimedOut());
        QVERIFY(t->isActive());
        // The full period counts from the moment the user continues, not the remainder of an old
        // one.
        QCOMPARE(t->interval(), 90000);

        // The next expiry counts down from the start again, and running out acts.
        int firstCount = 0;
        TDialogDriver::OnNextModal([&firstCount](QWidget* d) {
            auto* dlg = qobject_cast<TfrmTimeout*>(d);
            QVERIFY(dlg);
            // Read before the first tick: 20 shows that the second countdown does not go on from
            // where the first one stopped.
            firstCount = dlg->FCount;
            while (dlg->isVisible())
                dlg->timCountDownTimer();
        });
        t->TimerExpired();
        QCOMPARE(firstCount, 20);
        QCOMPARE(FActions, 1);
        QVERIFY(IdleTimedOut());
        QVERIFY(!t->isActive());
    }

    void stopRemovesHook() {
        TACTimeoutTimer* t = Start();
        // StopIdleTimer deletes the timer later, from the event loop. That is why t can still be
        // read just below, and why the guard is waited for rather than checked at once.
        QPointer<TACTimeoutTimer> guard(t);
        StopIdleTimer();
        QVERIFY(!IdleTimer());
        QVERIFY(!t->FHooked);
        QVERIFY(!t->isActive());
        QTRY_VERIFY(guard.isNull());
        // Without a timer these do nothing.
        SetIdleInterval(10);
        RestartIdleTimer();
        QVERIFY(!IdleTimer());
    }
};

class TestTimeoutDialog : public QObject {
    Q_OBJECT
private slots:
    void startsAtTwenty() {
        TfrmTimeout d;
        QCOMPARE(d.windowTitle(), QStringLiteral("QRT Timeout"));
        QCOMPARE(d.lblCount->text(), QStringLiteral("20"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Tolva QRT has been idle and will close!"));
        QCOMPARE(d.lblUnfiled->text(), QStringLiteral("Entries not yet filed will be lost."));
        QCOMPARE(d.Label2->text(), QStringLiteral("Press the button to continue working with QRT."));
        QCOMPARE(d.cmdContinue->text(), QStringLiteral("Don't Close QRT"));
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        // The first tick comes after 5 s; that tick shortens the interval to 1 s for those that
        // follow.
        QCOMPARE(d.timCountDown->interval(), 5000);
        QVERIFY(!d.FContinue);
    }

    void countsDownAfterFirstTick() {
        TfrmTimeout d;
        d.show();
        QVERIFY(d.timCountDown->isActive());
        d.timCountDownTimer();
        QCOMPARE(d.timCountDown->interval(), 1000);
        QCOMPARE(d.lblCount->text(), QStringLiteral("19"));
        // One tick has taken 20 to 19, and these 18 take it to 1, where the dialog must still be
        // open. The next tick reaches 0 and closes it.
        for (int i = 0; i < 18; ++i)
            d.timCountDownTimer();
        QCOMPARE(d.lblCount->text(), QStringLiteral("1"));
        QVERIFY(d.isVisible());
        d.timCountDownTimer(); // 24 s after showing: 5 s, then 19 one-second steps
        QCOMPARE(d.lblCount->text(), QStringLiteral("0"));
        QVERIFY(!d.isVisible());
        QVERIFY(!d.timCountDown->isActive());
        QVERIFY(!d.FContinue);
    }

    // Closing the window is the one way here that does not count as continuing. QDialog by default
    // rejects on Esc and on close alike, so the dialog has to tell the two apart.
    void howItEnds_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("continued");
        QTest::newRow("button") << 0 << true;
        QTest::newRow("Esc") << 1 << true;
        QTest::newRow("window closed") << 2 << false;
        QTest::newRow("Enter on the default button") << 3 << true;
    }
    void howItEnds() {
        QFETCH(int, how);
        QFETCH(bool, continued);
        TfrmTimeout d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        switch (how) {
        case 0:
            QTest::mouseClick(d.cmdContinue, Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(&d, Qt::Key_Escape);
            break;
        case 2:
            d.close();
            break;
        case 3:
            // The key goes to the dialog, not the button; QDialog passes Enter on by clicking its
            // default button.
            QTest::keyClick(&d, Qt::Key_Return);
            break;
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.FContinue, continued);
    }

    void showTimeoutDialogAnswers() {
        PressContinueOnNextCountdown();
        // False means the user continues, true that the program is to close. Closing the window
        // gives true, the same as letting the countdown run out.
        QVERIFY(!ShowTimeoutDialog());
        TDialogDriver::OnNextModal([](QWidget* d) { d->close(); });
        QVERIFY(ShowTimeoutDialog());
        QVERIFY(!TDialogDriver::Missed());
    }
};

namespace {
// A main window whose steps towards the outside are replaced. Skip keeps the constructor from
// running start-up, so a test sets the progress itself or calls FormCreate. Quits and Halts record
// how the program would have ended; unless RealQuit is set, the quit goes no further, so the test
// process keeps its event loop.
class TIdleMain : public TfrmVoviradudiror {
public:
    TIdleMain() : TfrmVoviradudiror(TStartup::Skip) {}
    using TfrmVoviradudiror::ApplyIdleTimeout;
    using TfrmVoviradudiror::StartIdleTimer;
    QList<int> Quits;
    int Halts = 0;
    bool RealQuit = false;
    std::function<void()> OnOpenSession;

protected:
    void OpenServerSession() override {
        if (OnOpenSession)
            OnOpenSession();
    }
    bool CheckClientVersion() override { return true; }
    void QuitApplication(int code) override {
        Quits << code;
        if (RealQuit)
            TfrmVoviradudiror::QuitApplication(code);
    }
    void HaltProcess() override { ++Halts; }
};
} // namespace

class TestIdleMain : public QObject {
    Q_OBJECT
private slots:
    void init() { TDialogDriver::ResetMissed(); }
    void cleanup() {
        StopIdleTimer();
        QVERIFY(!TDialogDriver::Missed());
    }

    // True means the timeout acts at once, false that the user gets a countdown first. The change
    // lies between progress 60 and 70, when the record begins to be loaded.
    void conditionFollowsStartupProgress_data() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("timedOutAtOnce");
        QTest::newRow("clinic parameters loaded") << 60 << true;
        QTest::newRow("first half of the record loaded") << 70 << false;
        QTest::newRow("start-up complete") << 99 << false;
    }
    void conditionFollowsStartupProgress() {
        QFETCH(int, progress);
        QFETCH(bool, timedOutAtOnce);
        TIdleMain w;
        w.SetCreateProgress(progress);
        QCOMPARE(w.TimeoutCondition(), timedOutAtOnce);
    }

    void startupPromptLeftOpenEndsProgram() {
        // The sign-on step waits in a modal prompt nobody answers.
        TTimeoutDialogWatch watch;
        TIdleMain w;
        // The prompt runs its own event loop inside FormCreate. Only a real quit leaves that loop;
        // a merely recorded one would keep the prompt open and the test waiting.
        w.RealQuit = true;
        bool promptEnded = false;
        w.OnOpenSession = [&] {
            // The timer must already be running when the sign-on step begins, or an unanswered
            // prompt would hold the program open without end.
            QVERIFY(IdleTimer());
            QCOMPARE(IdleTimer()->interval(), 120000);
            // Shortens the two minutes to 30 ms so that the timeout comes while the prompt is
            // open.
            SetIdleInterval(30);
            QMessageBox prompt(QMessageBox::Question, QStringLiteral("Sign On"), QStringLiteral("Server?"),
                               QMessageBox::Ok | QMessageBox::Cancel);
            prompt.exec();
            promptEnded = true;
        };
        w.FormCreate();
        ResetQuitState();
        QVERIFY(promptEnded);
        QCOMPARE(watch.Shown, 0);
        QVERIFY(w.GetTimedOut());
        QVERIFY(w.ProgramEnded());
        // Quitting this early gives exit code 1; the closings that release a record, tested below,
        // give 0.
        QCOMPARE(w.Quits, QList<int>{1});
        QCOMPARE(w.CreateProgress(), 30);
        QVERIFY(w.State().SaveMode.isEmpty()); // no later step ran
        // A late show must not bring up the window of a program that has ended.
        w.show();
        QVERIFY(!w.isVisible());
    }

    void countdownRunOutClosesWindowNormally() {
        TScriptedSession s(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        s.Reply(rpc::Unlock, {QStringLiteral("1")});
        s.Reply(rpc::DeleteRecord, {QStringLiteral("1")});
        TMessageBoxScript boxes;
        // Answering No to the pending note leads to the DeleteRecord call counted below, so its
        // reply is scripted above.
        boxes.Expect(QStringLiteral("File Progress Note?"), mb::IDNO);
        TIdleMain w;
        w.State().PatientId = QStringLiteral("77");
        w.State().ProgressNoteId = QStringLiteral("501");
        w.SetCreateProgress(99);
        w.show();
        w.StartIdleTimer();
        // Queued first, because TimerExpired opens the dialog and returns after the countdown and
        // the closing are done.
        RunOutNextCountdown();
        IdleTimer()->TimerExpired();
        VERIFY_BOXES(boxes);
        QVERIFY(w.GetTimedOut());
        QCOMPARE(s.Calls(rpc::Unlock).size(), 1);
        QVERIFY(s.Calls(rpc::Unlock).at(0).contains("77"));
        QCOMPARE(s.Calls(rpc::DeleteRecord).size(), 1);
        QVERIFY(!w.isVisible());
        // The window closed in the normal way, so ProgramEnded stays false. It is true when the
        // timeout cuts start-up short, as in laterStartupPromptTimedOutNeverShowsWindow.
        QVERIFY(!w.ProgramEnded());
        QCOMPARE(w.Quits, QList<int>{0});
        QCOMPARE(w.Halts, 0);
        // Closed once: a later close does not unlock again.
        w.close();
        QCOMPARE(s.Calls(rpc::Unlock).size(), 1);
    }

    void continuedCountdownKeepsWindow() {
        TIdleMain w;
        w.SetCreateProgress(99);
        w.StartIdleTimer();
        PressContinueOnNextCountdown();
        IdleTimer()->TimerExpired();
        QVERIFY(!w.GetTimedOut());
        QVERIFY(w.Quits.isEmpty());
        QVERIFY(IdleTimer()->isActive());
    }

    void laterStartupPromptTimedOutNeverShowsWindow() {
        // Start-up past the record load, a prompt open: the record is released and
        // the rest of start-up does not run.
        TScriptedSession s(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        s.Reply(rpc::Unlock, {QStringLiteral("1")});
        TIdleMain w;
        w.State().PatientId = QStringLiteral("77");
        w.SetCreateProgress(70);
        // Calls the action directly, as if the countdown had already run out. At progress 70 the
        // record is loaded, so its lock has to be released although the window was never shown.
        w.TimeOutAction();
        QCOMPARE(s.Calls(rpc::Unlock).size(), 1);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(w.Quits, QList<int>{0});
    }

    void errorWhileClosingEndsProcess() {
        TScriptedSession s(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        s.Fail(rpc::Unlock);
        TIdleMain w;
        w.State().PatientId = QStringLiteral("77");
        w.SetCreateProgress(99);
        w.TimeOutAction();
        // A failing unlock must not leave the program running: the process is halted instead, and
        // the normal quit is not attempted.
        QCOMPARE(w.Halts, 1);
        QVERIFY(w.Quits.isEmpty());
    }

    void closingEnteredAgainEndsProcess() {
        // The pending-note question is open when the action runs a second time.
        TScriptedSession s(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        s.Reply(rpc::Unlock, {QStringLiteral("1")});
        s.Reply(rpc::DeleteRecord, {QStringLiteral("1")});
        TIdleMain w;
        w.State().PatientId = QStringLiteral("77");
        w.State().ProgressNoteId = QStringLiteral("501");
        w.SetCreateProgress(99);
        // Stays -1 if the question never appears, so the final check fails in that case too.
        int haltsDuringQuestion = -1;
        TMessageBoxHandler previous = SetMessageBoxHandler([&](const QString&, const QString&, int) {
            // Enters the action again while the outer call waits for this answer. The second entry
            // must halt at once. The replaced HaltProcess returns, so the outer closing goes on
            // and needs the replies scripted above.
            w.TimeOutAction();
            haltsDuringQuestion = w.Halts;
            return int(mb::IDNO);
        });
        w.TimeOutAction();
        // The handler refers to local variables of this test, so it must be removed before they go
        // out of scope.
        SetMessageBoxHandler(previous);
        QCOMPARE(haltsDuringQuestion, 1);
    }

    void userTimeoutApplied_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("active");
        QTest::newRow("300 s") << 300 << 300000 << true;
        QTest::newRow("0 s: no timeout") << 0 << 0 << false;
        // A negative setting is replaced by 300 s. Simply multiplied, -5 s would give -5000, which
        // stored as an unsigned 32-bit number is 4294962296 ms, or about 50 days.
        QTest::newRow("negative: default") << -5 << 300000 << true;
    }
    void userTimeoutApplied() {
        QFETCH(int, seconds);
        QFETCH(int, interval);
        QFETCH(bool, active);
        TIdleMain w;
        // ApplyIdleTimeout changes the interval of the running timer, so the timer has to be
        // started first.
        w.StartIdleTimer();
        w.State().TimeoutSeconds = seconds;
        w.ApplyIdleTimeout();
        QCOMPARE(IdleTimer()->uTimeoutInterval, quint32(interval));
        QCOMPARE(IdleTimer()->isActive(), active);
    }
};

TESSALINE_TEST(TestIdleTimer)
TESSALINE_TEST(TestTimeoutDialog)
TESSALINE_TEST(TestIdleMain)
#include "tst_idle.moc"
