#pragma once
// Drives our own modal dialogs from a test: Then() queues an action that runs as
// soon as a modal widget is active (polled from the event loop), so the test can
// call the code that opens the dialog and have it filled and closed.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TDialogDriver {
public:
    using TAction = std::function<void(QWidget* dialog)>;
    // Runs action on the next modal widget that becomes active (within timeoutMs).
    static void OnNextModal(TAction action, int timeoutMs = 5000);
    // Helpers for actions: find a child by objectName and act on it.
    static void SetText(QWidget* dialog, const QString& name, const QString& text);
    static void Click(QWidget* dialog, const QString& name);
    static QWidget* Child(QWidget* dialog, const QString& name);
    // True when some queued action's dialog never appeared.
    static bool Missed();
    static void ResetMissed();
};
