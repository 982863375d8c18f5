#pragma once
// The idle watcher: one timer for the run that every key release and mouse click
// anywhere in the program restarts. When it runs out the main window's condition
// decides whether the program is timed out at once; otherwise the countdown dialog
// asks the user. Once timed out the main window's action runs and the timer stays
// stopped.
#include <QTimer>
#include <functional>

using TACTimeoutTimerCondition = std::function<bool()>;
using TACTimeoutTimerAction = std::function<void()>;

class TACTimeoutTimer : public QTimer {
    Q_OBJECT
public:
    explicit TACTimeoutTimer(QObject* parent = nullptr);
    ~TACTimeoutTimer() override;

    // Watches the keyboard and mouse of every window of the program, modal
    // dialogs included (an application-wide event filter).
    void Hook();
    void Unhook();
    // Starts (or starts anew) the full idle period; an interval of 0 leaves the
    // timer without effect, as the server's timeout of 0 seconds asks.
    void StartPeriod();
    void StopPeriod();
    // True while the idle period is counting (started and not expired or stopped).
    bool Running() const { return FRunning; }
    // The expiry steps: condition or countdown dialog, then continue or act.
    void TimerExpired();

    bool FHooked = false;
    TACTimeoutTimerCondition FUserCondition;
    TACTimeoutTimerAction FUserAction;
    quint32 uTimeoutInterval = 120000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FRunning = false;
};

// Initial idle period, until the user's own timeout is known.
inline constexpr quint32 InitialIdleInterval = 120000;

// Creates the one timer (a second call does nothing), hooks the input and starts
// the initial period.
void StartIdleTimer(TACTimeoutTimerAction Action, TACTimeoutTimerCondition Condition);
// The user's own period; starts it anew.
void SetIdleInterval(quint32 Milliseconds);
// True once the timer has expired and the program counted as timed out.
bool IdleTimedOut();
// Begins the full period anew (every qualifying input calls this).
void RestartIdleTimer();
// Stops the timer, removes the input hooks and forgets the timer (program end).
void StopIdleTimer();
// The countdown dialog; true when the user did not choose to continue.
bool ShowTimeoutDialog();
// The one timer, or null when none is installed.
TACTimeoutTimer* IdleTimer();
