#include "fBusyCursor.h"

#include "uBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

void InstallBusyCursor() {
    TBusyCursor::SetHandler([](bool show) {
        // The broker signs off while the application object is being destroyed: no cursor then.
        if (!qGuiApp)
            return;
        if (show)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else if (QGuiApplication::overrideCursor())
            // A network error restores the cursor early; the end of the call then finds none to restore.
            QGuiApplication::restoreOverrideCursor();
    });
}
