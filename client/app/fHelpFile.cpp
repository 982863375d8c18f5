/*
 * Settles which help file to use, copies it to the workstation when it lies on the network, and
 * opens it. ShowApplicationHelp first runs PrepareHelpFile, which calls EnsureLocalHelpFile and
 * through it, for a missing or outdated copy, CopyHelpFileWithProgress. The name settled on
 * travels back through SetApplicationHelpFile. The dialog, the copying thread and the callers
 * share one abort flag, which stays set until ResetHelpCopyAborted.
 */
#include "fHelpFile.h"

#include "fMain.h"
#include "uHelpCopy.h"
#include "uMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <limits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
// Atomic because the copying thread is handed its address while the dialog's code sets it.
std::atomic<bool> g_helpAbort{false};

// Built on first use, so a probe can be set whatever the order in which other statics are
// initialised. Opener works the same way.
TNetworkPathProbe& Probe() {
    static TNetworkPathProbe p;
    return p;
}

THelpOpener& Opener() {
    static THelpOpener o;
    return o;
}

// Looks at the folder and not the file, so a help file that is missing can still be classed. Where
// the file system can't be told, the path counts as local.
bool DefaultIsNetworkPath(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
#ifdef _WIN32
    const QString root = QStorageInfo(folder).rootPath();
    if (root.isEmpty())
        return false;
    const std::wstring w = QDir::toNativeSeparators(root).toStdWString();
    return GetDriveTypeW(w.c_str()) == DRIVE_REMOTE;
#else
    const QByteArray type = QStorageInfo(folder).fileSystemType().toLower();
    for (const char* remote : {"nfs", "nfs4", "cifs", "smbfs", "smb3", "fuse.sshfs", "9p", "afs", "ncpfs",
                               "davfs", "fuse.davfs2", "ceph", "glusterfs", "fuse.glusterfs"}) {
        if (type == remote)
            return true;
    }
    return false;
#endif
}

// The second form is what a share name becomes on Windows once fromNativeSeparators has turned its
// backslashes round.
bool StartsWithTwoBackslashes(const QString& path) {
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

// Override cursors stack, so each one set must be restored. The destructor does that on every way
// out of the retry loop.
class THelpBusyCursor {
public:
    THelpBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THelpBusyCursor() { QApplication::restoreOverrideCursor(); }
};

void ShowHelpProblem(const QString& text) {
    ShowMessageBox(text, QStringLiteral("Help File"), mb::OK | mb::IconError);
}
} // namespace

bool HelpCopyAborted() {
    return g_helpAbort.load();
}
void ResetHelpCopyAborted() {
    g_helpAbort = false;
}

bool IsNetworkPath(const QString& path) {
    return Probe() ? Probe()(path) : DefaultIsNetworkPath(path);
}

TNetworkPathProbe SetNetworkPathProbe(TNetworkPathProbe probe) {
    TNetworkPathProbe previous = Probe();
    Probe() = std::move(probe);
    return previous;
}

THelpOpener SetHelpOpener(THelpOpener opener) {
    THelpOpener previous = Opener();
    Opener() = std::move(opener);
    return previous;
}

// Falls back to the common data folder when the application's own can't be made. Both results end
// in a slash, because EnsureLocalHelpFile appends the file name directly.
QString LocalHelpFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString own = base + QCoreApplication::applicationName() + QLatin1Char('/');
    if (QDir(own).exists() || QDir().mkpath(own))
        return own;
    QDir().mkpath(base);
    return base;
}

void PrepareHelpFile(const QString& HelpFile) {
    if (HelpFile.isEmpty())
        return;
    THelpBusyCursor busy;
    for (;;) {
        const QFileInfo named(QDir::fromNativeSeparators(HelpFile));
        // A name with a folder keeps that folder; a bare name is looked for beside the program:
        // "a.chm" with the program in "C:/App" becomes "C:/App/a.chm".
        const QString folder = HelpFile.contains(QLatin1Char('/')) || HelpFile.contains(QLatin1Char('\\'))
                                   ? named.path()
                                   : ProgramFolder();
        const QString full = QDir(folder).filePath(named.fileName());
        // After an abort no copy is attempted again: the network file stays in use.
        if (HelpCopyAborted())
            return;
        QString local;
        if (EnsureLocalHelpFile(full, local)) {
            if (!HelpCopyAborted())
                SetApplicationHelpFile(local);
            return;
        }
        // The abort was the user's own choice, so no error box follows it.
        if (HelpCopyAborted())
            return;
        const int answer = ShowMessageBox(QStringLiteral("Error while trying to open \"Thin Client\" help."),
                                          QStringLiteral("Help File"), mb::AbortRetryIgnore | mb::IconError);
        if (answer == mb::IDRETRY)
            continue;
        // Abort empties the stored name, which ShowApplicationHelp reads as a wish for no help.
        // Ignore leaves the name alone, so the caller goes on to try the original file.
        if (answer == mb::IDABORT)
            SetApplicationHelpFile(QString());
        return;
    }
}

// Local is filled in before the copy is made, so it may be used only when the result is true. An
// exception counts as failure.
bool EnsureLocalHelpFile(const QString& Source, QString& Local) {
    try {
        if (!StartsWithTwoBackslashes(Source) && !IsNetworkPath(Source)) {
            Local = Source;
            return true;
        }
        const QFileInfo source(Source);
        if (!source.exists() || !source.isFile())
            return false;
        Local = LocalHelpFolder() + source.fileName();
        const QFileInfo local(Local);
        // Equal size and an equal modification time mean the copy is current. Times are compared
        // in whole seconds, as file systems differ in how finely they store them.
        if (local.exists() && local.size() == source.size() &&
            local.lastModified().toSecsSinceEpoch() == source.lastModified().toSecsSinceEpoch())
            return true;
        return CopyHelpFileWithProgress(Source, Local);
    } catch (...) {
        return false;
    }
}

bool CopyHelpFileWithProgress(const QString& Source, const QString& Destination) {
    const QString title = QCoreApplication::applicationName();
    auto* dialog =
        new QDialog(QApplication::activeWindow(),
                    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    dialog->setObjectName(QStringLiteral("frmHelpDownload"));
    dialog->setWindowTitle(QStringLiteral("Downloading Help File"));
    dialog->setModal(true);
    dialog->setMinimumHeight(160);

    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("Image"));
    icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* message = new QLabel(QStringLiteral("Retrieving help file for ") + title +
                                   QStringLiteral("\nPress \"ABORT\" to cancel this process"),
                               dialog);
    message->setObjectName(QStringLiteral("Message"));
    auto* abort = new QPushButton(QStringLiteral("Abort"), dialog);
    abort->setObjectName(QStringLiteral("Abort"));
    abort->setDefault(true);
    auto* bar = new QProgressBar(dialog);
    bar->setObjectName(QStringLiteral("pbHelpFile"));
    bar->setTextVisible(false);
    // An empty range makes the bar show plain activity until the first progress report sets the
    // real one.
    bar->setRange(0, 0);
    auto* sizes = new QLabel(dialog);
    sizes->setObjectName(QStringLiteral("lblHelpFileSize"));
    sizes->setAlignment(Qt::AlignCenter);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(message, 1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(abort, 0, Qt::AlignCenter);
    layout->addStretch(1);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(bar);
    bottom->addWidget(sizes);
    layout->addLayout(bottom);
    QObject::connect(abort, &QPushButton::clicked, dialog, &QDialog::reject);

    // The bar counts in units that fit its int range, also for files above 2 GB.
    auto progress = [bar, sizes](qint64 copied, qint64 total, bool streamStart) {
        if (g_helpAbort.load())
            return false;
        qint64 unit = 1;
        // A total of 3 GB (3221225472) exceeds the int range, so unit becomes 1024 and the bar's
        // maximum 3145728. Position and maximum are divided by the same unit.
        while (total / unit > std::numeric_limits<int>::max())
            unit *= 1024;
        const int max = int(total / unit), pos = int(copied / unit);
        const QString text = FormatHelpSize(copied) + QStringLiteral(" out of ") + FormatHelpSize(total);
        // Widgets may be touched on the GUI thread only, so the numbers are worked out here and
        // the update is queued. With bar as context, a queued update is dropped once the bar is
        // gone.
        QMetaObject::invokeMethod(
            bar,
            [bar, sizes, max, pos, text, streamStart] {
                if (streamStart)
                    bar->setRange(0, max);
                bar->setValue(pos);
                sizes->setText(text);
            },
            Qt::QueuedConnection);
        return true;
    };

    auto* thread = new tRetrivalThread(Source, Destination, bar, progress, &g_helpAbort, dialog);
    // Shared ownership lets the result be read after the dialog has been deleted.
    const std::shared_ptr<THelpCopyOutcome> outcome = thread->Outcome();
    thread->start();
    // Any way of closing the dialog but the copy's own end is the user's Abort.
    if (dialog->exec() != QDialog::Accepted && !outcome->Done.load())
        g_helpAbort = true;
    // The thread was given the bar and the dialog, so neither may go before it reports Done, also
    // after an abort. Handling events meanwhile lets queued updates run and the windows repaint.
    while (!outcome->Done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    delete dialog;
    return outcome->Success.load();
}

void ShowApplicationHelp(int context) {
    Q_UNUSED(context)
    const QString before = ApplicationHelpFile();
    PrepareHelpFile(before);
    // Read again because PrepareHelpFile may have put a local copy's name or an empty one in place
    // of the first.
    const QString file = ApplicationHelpFile();
    if (file.isEmpty()) {
        // Just now the user chose Abort in the help file's error box.
        if (!before.isEmpty())
            return;
        ShowHelpProblem(QStringLiteral("No help file is available for this program."));
        return;
    }
    // A relative name is taken from the program's folder, not from the working directory.
    const QFileInfo named(QDir::fromNativeSeparators(file));
    const QString path =
        named.isAbsolute() ? named.filePath() : QDir(ProgramFolder()).filePath(named.filePath());
    if (!QFileInfo(path).isFile()) {
        ShowHelpProblem(
            QStringLiteral("The help file \"%1\" was not found.\r\nHelp is not available until it "
                           "is installed in the program's folder.")
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        ShowHelpProblem(QStringLiteral("The help file \"%1\" could not be opened.\r\nThis workstation has no "
                                       "program for reading it.")
                            .arg(QDir::toNativeSeparators(path)));
}
