#include "fAbout.h"
#include "fApplication.h"
#include "fBrokerCalls.h"
#include "fBusyCursor.h"
#include "fCosign.h"
#include "fEncounter.h"
#include "fHelpFile.h"
#include "fMain.h"
#include "fMessageBox.h"
#include "fPrefs.h"
#include "fQEVLex.h"
#include "fServerChoice.h"
#include "fSignon.h"
#include "fSplash.h"
#include "uBroker.h"
#include "uCallLayer.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>

namespace {
// The windows that live for the whole run besides the main window (co-signer,
// service connection, bridging comments) are created here by their areas.
void CreateRunWindows(TfrmVoviradudiror& main) {
    main.Prefs->CreateBridgeCommentDlg();
    main.Encounter->CreateQEVDlg();
    // The co-signer dialog and the note machinery; the consult panel sits on the Exit tab.
    main.ProgressNotes = new TProgressNotes(main.State(), main.tsExit, &main);
    QObject::connect(main.ProgressNotes, &TProgressNotes::CloseRequested, &main, &QWidget::close);
    main.Hooks().FileProgressNote = [&main] { main.ProgressNotes->SignNote(); };
}
} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);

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
    frmVoviradudiror.Hooks().ShowBrokerCalls = ShowBrokerCalls;
    frmVoviradudiror.Hooks().ShowHelp = ShowApplicationHelp;
    frmVoviradudiror.Hooks().ShowAbout = ShowAbout;
    // "Other" in the indication box looks the diagnosis up in the server's lexicon.
    frmVoviradudiror.Hooks().LookupOtherDiagnosis = [&frmVoviradudiror](int app, double date, bool icd10) {
        QString code;
        LexiconLookup(code, app, false, icd10, QString(), date, &frmVoviradudiror);
        return code;
    };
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
        CreateRunWindows(frmVoviradudiror);

    delete splash.data();

    // A start-up that ended never shows the main window.
    if (frmVoviradudiror.ProgramEnded() || ApplicationTerminating())
        return 1;
    frmVoviradudiror.show();
    return app.exec();
}
