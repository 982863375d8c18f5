#include "fAbout.h"
#include "fAccess.h"
#include "fApplication.h"
#include "fBrokerCalls.h"
#include "fBusyCursor.h"
#include "fHelpFile.h"
#include "fMain.h"
#include "fMessageBox.h"
#include "fServerChoice.h"
#include "fSignon.h"
#include "fSplash.h"
#include "uBroker.h"
#include "uCallLayer.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // Disabled fields (the dosing grid until it is opened, say) stay readable.
    QApplication::setPalette(WithReadableDisabledText(QApplication::palette()));

    QPointer<TfrmSplashQRN> splash = new TfrmSplashQRN;
    splash->show();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    SetApplicationHelpFile(QString::fromLatin1(DefaultHelpFile));
    InstallWidgetMessageBox();
    InstallBusyCursor();
    InstallBrokerDialogs();
    InstallSignonDialogs();

    TfrmVoviradudiror frmVoviradudiror(TfrmVoviradudiror::TStartup::Skip, splash);
    QObject::connect(&frmVoviradudiror, &TfrmVoviradudiror::brokerCallsRequested, ShowBrokerCalls);
    QObject::connect(&frmVoviradudiror, &TfrmVoviradudiror::helpRequested, ShowApplicationHelp);
    QObject::connect(&frmVoviradudiror, &TfrmVoviradudiror::aboutRequested, ShowAbout);
    // The show-calls mode names the call in progress in the status bar.
    SetShowCallsHandler([&frmVoviradudiror](const QString& name) {
        QStatusBar* bar = frmVoviradudiror.statusBar();
        if (name.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(name);
        bar->repaint();
    });
    // A lost connection ends the run, also while start-up is still running (before the message loop).
    SetTerminateFunction([&frmVoviradudiror] {
        frmVoviradudiror.EndProgram();
        QCoreApplication::exit(1);
    });
    // The main window's creation is the whole start-up.
    frmVoviradudiror.FormCreate();
    SetMessageBoxFontSource(&frmVoviradudiror);
    if (!frmVoviradudiror.ProgramEnded())
        frmVoviradudiror.CreateRunWindows();

    delete splash.data();

    // A start-up that ended never shows the main window.
    if (frmVoviradudiror.ProgramEnded() || ApplicationTerminating())
        return 1;
    frmVoviradudiror.show();
    return app.exec();
}
