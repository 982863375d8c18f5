#pragma once
// Copying the help file from the network to the workstation: the copy thread, the
// copy itself and the size texts its progress dialog shows.
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QDialog;
class QProgressBar;

// Called for every block, on the copying thread: bytes copied so far, total size,
// and whether this is the call at the start of the stream. False cancels the copy.
using THelpProgressRoutine = std::function<bool(qint64 copied, qint64 total, bool streamStart)>;

// Copies source to destination through a temporary file beside the destination, so
// a cancelled or failed copy never leaves a partial file under the destination's
// name. The copy takes the source's modification time. False when cancelled or failed.
bool CopyFileWithProgress(const QString& source, const QString& destination,
                          const THelpProgressRoutine& progress);

// "#.## GB" above 1 073 741 824 bytes, "#.## MB" from 1 048 577, "#.## bytes" up to
// 1 024, "#.## KB" between.
QString FormatHelpSize(qint64 bytes);

// What the copy thread reports; it outlives the thread, which frees itself.
struct THelpCopyOutcome {
    std::atomic<bool> Success{false};
    std::atomic<bool> Done{false};
};

class tRetrivalThread : public QThread {
    Q_OBJECT
public:
    tRetrivalThread(const QString& Source, const QString& Destination, QProgressBar* ProgressBar,
                    THelpProgressRoutine ProgRoutine, std::atomic<bool>* Abort, QDialog* Form);

    std::shared_ptr<THelpCopyOutcome> Outcome() const { return FOutcome; }

    // Test hook: runs on the copying thread before each block (tests hold a copy
    // open until they have pressed Abort).
    static void SetBlockHook(std::function<void()> hook);

protected:
    void run() override;

private:
    std::shared_ptr<THelpCopyOutcome> FOutcome; // fSuccess and fDone
    QString fTo;
    QString fFrom;
    QProgressBar* fProgressBar;
    THelpProgressRoutine fProgRoutine;
    std::atomic<bool>* fAbort;
    QDialog* fForm;
};
