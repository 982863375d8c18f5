/*
 * Copies a file block by block, on a thread of its own if wanted, and formats byte counts for
 * display. The thread's run calls the plain copy function, which reports to the progress routine
 * and stops when that returns false. The result travels through a shared outcome object, because
 * the thread object deletes itself when it finishes.
 */
#include "uHelpCopy.h"

#include "uFormats.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
// The setter and the copy loop share this one static. The loop reads it without a lock, so a hook
// has to be installed before a copy starts.
std::function<void()>& BlockHook() {
    static std::function<void()> hook;
    return hook;
}

QString TwoDecimals(double value) {
    // Up to two decimals, none shown when they are zero.
    QString s = QString::number(value, 'f', 2);
    // The test for the point ends the trimming there: "1.50" becomes "1.5" and "100.00" becomes
    // "100", not "1". The workstation's separator goes in last, since this loop looks for a point.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), TWorkstationFormats::Instance().DecimalSeparator());
}
} // namespace

QString FormatHelpSize(qint64 bytes) {
    constexpr qint64 KB = 1024, MB = 1048576, GB = 1073741824;
    // The comparisons are strict, so an exact 1048576 bytes falls through to "1024 KB", while 1536
    // bytes gives "1.5 KB".
    if (bytes > GB)
        return TwoDecimals(double(bytes) / GB) + QStringLiteral(" GB");
    if (bytes > MB)
        return TwoDecimals(double(bytes) / MB) + QStringLiteral(" MB");
    if (bytes <= KB)
        return TwoDecimals(double(bytes)) + QStringLiteral(" bytes");
    return TwoDecimals(double(bytes) / KB) + QStringLiteral(" KB");
}

bool CopyFileWithProgress(const QString& source, const QString& destination,
                          const THelpProgressRoutine& progress) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 total = in.size();
    // Taken before the first read, so a source that changes during the copy leaves the copy with
    // the earlier date.
    const QDateTime modified = QFileInfo(source).lastModified();
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // For an empty source this is the only progress call, as the loop ends at its first read.
    if (progress && !progress(0, total, true)) {
        out.cancelWriting();
        return false;
    }
    constexpr qint64 BlockSize = 64 * 1024;
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        if (BlockHook())
            BlockHook()();
        const qint64 n = in.read(block.data(), BlockSize);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        // Only the n bytes just read are written; the rest of the block is uninitialised or left
        // from an earlier round.
        if (out.write(block.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
        copied += n;
        if (progress && !progress(copied, total, false)) {
            out.cancelWriting();
            return false;
        }
    }
    // Until this commit an existing destination is untouched, so the cancelled and failed exits
    // above leave it as it was.
    if (!out.commit())
        return false;
    // The same date-time as the source is what later marks the copy as current.
    QFile done(destination);
    // Setting the time needs an open file, and Append opens it without emptying it. If the date
    // cannot be set, the copy is closed and removed, as its date would not match the source.
    if (!done.open(QIODevice::Append) || !done.setFileTime(modified, QFileDevice::FileModificationTime)) {
        done.close();
        QFile::remove(destination);
        return false;
    }
    return true;
}

// Create it with new and take Outcome() before starting it, since the object is deleted after it
// finishes. Abort and Form are borrowed and must stay valid until Done is set.
tRetrivalThread::tRetrivalThread(const QString& Source, const QString& Destination, QProgressBar* ProgressBar,
                                 THelpProgressRoutine ProgRoutine, std::atomic<bool>* Abort, QDialog* Form)
    : FOutcome(std::make_shared<THelpCopyOutcome>()), fTo(Destination), fFrom(Source),
      fProgressBar(ProgressBar), fProgRoutine(std::move(ProgRoutine)), fAbort(Abort), fForm(Form) {
    setObjectName(QStringLiteral("tRetrivalThread"));
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void tRetrivalThread::SetBlockHook(std::function<void()> hook) {
    BlockHook() = std::move(hook);
}

void tRetrivalThread::run() {
    const bool ok = CopyFileWithProgress(fFrom, fTo, fProgRoutine);
    QThread::msleep(QRandomGenerator::global()->bounded(100));
    // The dialog is accepted after a failed copy too, unless Abort is set, so success has to be
    // read here and not from the dialog's result.
    FOutcome->Success = ok;
    // The dialog is the GUI thread's; it is closed from there. It stays alive until
    // Done is seen, so posting to it here is safe.
    if (!(fAbort && fAbort->load()) && fForm)
        QMetaObject::invokeMethod(
            fForm, [form = fForm] { form->accept(); }, Qt::QueuedConnection);
    // Stored last: whoever sees Done true also sees the final Success, and the thread no longer
    // touches the dialog or the abort flag.
    FOutcome->Done = true;
}
