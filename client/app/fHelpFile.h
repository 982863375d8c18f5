#pragma once
// The help file: a copy of it is kept on the workstation when it lies on the
// network (copied with a progress dialog on its own thread), and help is shown by
// opening that file with the desktop's handler for it.
#include <QString>
#include <QUrl>
#include <functional>

// Makes sure the application's help file names a usable file before help is shown.
void PrepareHelpFile(const QString& HelpFile);
// True when Local names a usable help file for Source (Source itself when it is on
// the workstation, else a current local copy).
bool EnsureLocalHelpFile(const QString& Source, QString& Local);
// Copies with the progress dialog; true when the copy succeeded.
bool CopyHelpFileWithProgress(const QString& Source, const QString& Destination);

// F1 and Help > Contents: prepares the help file and opens it. A help file that is
// missing or cannot be opened is said so in a box. Help pages have no numbered
// contexts: every context opens the file at its start.
void ShowApplicationHelp(int context);

// True once the user aborted a copy: the network file stays in use for the run.
bool HelpCopyAborted();
void ResetHelpCopyAborted(); // tests

// Whether a path lies on another machine (a share, a network file system).
using TNetworkPathProbe = std::function<bool(const QString& path)>;
bool IsNetworkPath(const QString& path);
TNetworkPathProbe SetNetworkPathProbe(TNetworkPathProbe probe); // empty restores the default

// Opens the help file; the desktop's handler unless replaced (tests).
using THelpOpener = std::function<bool(const QUrl& url)>;
THelpOpener SetHelpOpener(THelpOpener opener);

// Where local copies go: the local application-data folder, in a folder named
// after the application when that can be made.
QString LocalHelpFolder();
