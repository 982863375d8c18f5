/*
 * Sends each event through DeliverShowingErrors, where a std::exception is caught, shown in a box
 * and answered with false, so the event loop goes on.
 */
#include "fApplication.h"

#include "uMessageBox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}

bool DeliverShowingErrors(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        ShowApplicationError(e);
    }
    return false;
}
