#include "uInit.h"

#include "fTimeout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <limits>

namespace {
QPointer<TACTimeoutTimer>& Instance() {
    static QPointer<TACTimeoutTimer> timer;
    return timer;
}

bool& TimedOutFlag() {
    static bool timedOut = false;
    return timedOut;
}

// The font the main window uses, so the dialog matches the rest of the program.
QFont MainFont() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return w->font();
    }
    return QApplication::font();
}
} // namespace

TACTimeoutTimer::TACTimeoutTimer(QObject* parent) : QTimer(parent) {
    setObjectName(QStringLiteral("ACTimeoutTimer"));
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &TACTimeoutTimer::TimerExpired);
}

TACTimeoutTimer::~TACTimeoutTimer() {
    Unhook();
}

void TACTimeoutTimer::Hook() {
    if (FHooked || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    FHooked = true;
}

void TACTimeoutTimer::Unhook() {
    if (!FHooked)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    FHooked = false;
}

void TACTimeoutTimer::StartPeriod() {
    FRunning = true;
    stop();
    // A QTimer of 0 ms would fire continuously; a period of 0 means no timeout.
    if (uTimeoutInterval > 0)
        start(int(qMin<quint32>(uTimeoutInterval, quint32(std::numeric_limits<int>::max()))));
}

void TACTimeoutTimer::StopPeriod() {
    FRunning = false;
    stop();
}

void TACTimeoutTimer::TimerExpired() {
    if (!FRunning)
        return;
    StopPeriod();
    bool timedOut = false;
    if (FUserCondition && FUserCondition())
        timedOut = true;
    else
        timedOut = ShowTimeoutDialog();
    TimedOutFlag() = timedOut;
    if (!timedOut) {
        StartPeriod();
        return;
    }
    if (FUserAction)
        FUserAction();
}

bool TACTimeoutTimer::eventFilter(QObject* watched, QEvent* event) {
    // Only the events a user's presence makes: releasing a key (not the repeats of
    // a held one), pressing, releasing or double-clicking a button, turning a wheel.
    // Moving the mouse alone keeps nothing alive.
    if (FRunning) {
        switch (event->type()) {
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                RestartIdleTimer();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            RestartIdleTimer();
            break;
        default:
            break;
        }
    }
    return QTimer::eventFilter(watched, event);
}

void StartIdleTimer(TACTimeoutTimerAction Action, TACTimeoutTimerCondition Condition) {
    if (Instance())
        return;
    auto* timer = new TACTimeoutTimer(QCoreApplication::instance());
    Instance() = timer;
    TimedOutFlag() = false;
    timer->FUserAction = std::move(Action);
    timer->FUserCondition = std::move(Condition);
    timer->uTimeoutInterval = InitialIdleInterval;
    timer->Hook();
    timer->StartPeriod();
}

void SetIdleInterval(quint32 Milliseconds) {
    TACTimeoutTimer* timer = Instance();
    if (!timer)
        return;
    timer->uTimeoutInterval = Milliseconds;
    timer->StartPeriod();
}

bool IdleTimedOut() {
    return TimedOutFlag();
}

void RestartIdleTimer() {
    if (TACTimeoutTimer* timer = Instance())
        timer->StartPeriod();
}

void StopIdleTimer() {
    TACTimeoutTimer* timer = Instance();
    if (!timer)
        return;
    timer->StopPeriod();
    timer->Unhook();
    Instance().clear();
    // It may be stopped from its own expiry (the action ends the program).
    timer->deleteLater();
}

TACTimeoutTimer* IdleTimer() {
    return Instance();
}

bool ShowTimeoutDialog() {
    // Over whatever is open, so the countdown is seen even above a modal dialog.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    TfrmTimeout dialog(owner);
    dialog.setFont(MainFont());
    dialog.exec();
    return !dialog.FContinue;
}
