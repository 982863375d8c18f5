/*
 * Runs the tolvad program as a child process for tests that need a real server. Start makes a
 * fresh temporary folder, fills the demo database if asked, launches the server and waits until
 * its log names the port; Stop ends it and gives its exit code. Every failure in Start goes
 * through Fail, which kills a server still running and keeps the reason in FError.
 */
#include "uTolvadFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

TTolvadFixture::TTolvadFixture() = default;

TTolvadFixture::~TTolvadFixture() {
    Stop();
}

QString TTolvadFixture::Binary() {
    return qEnvironmentVariable("TOLVAD_BIN");
}

bool TTolvadFixture::Fail(const QString& why) {
    FError = why;
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }
    FProcess.reset();
    return false;
}

bool TTolvadFixture::Start(const TTolvadOptions& options) {
    Stop();
    FError.clear();
    FPort = 0;
    FDemo = false;
    const QString bin = Binary();
    if (bin.isEmpty() || !QFile::exists(bin))
        return Fail(QStringLiteral("TOLVAD_BIN does not name the built tolvad (\"%1\")").arg(bin));
    // Replacing the folder deletes the previous one with its log and default database, so Stop has
    // to come first. A DbPath from the options is used as given.
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid())
        return Fail(QStringLiteral("no temporary folder: %1").arg(FDir->errorString()));
    FDbPath = options.DbPath.isEmpty() ? FDir->filePath(QStringLiteral("tolvad.db")) : options.DbPath;
    FLogPath = FDir->filePath(QStringLiteral("tolvad.log"));

    if (options.InitDemo) {
        QProcess init;
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start(bin, {QStringLiteral("init-demo"), FDbPath});
        if (!init.waitForFinished(120000))
            return Fail(QStringLiteral("tolvad init-demo did not finish"));
        const QString out = QString::fromLocal8Bit(init.readAll());
        if (init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0)
            FDemo = true;
        else if (!(init.exitCode() == 2 && out.contains(QLatin1String("unknown command"))))
            return Fail(QStringLiteral("tolvad init-demo failed (%1): %2").arg(init.exitCode()).arg(out));
        // else: this build has no init-demo yet; the test goes on with an empty database.
    }

    // Port 0 asks for any free port; the number is read from the log below.
    QStringList args{QStringLiteral("--db"), FDbPath, QStringLiteral("--port"), QStringLiteral("0")};
    if (options.IdleTimeoutSeconds > 0)
        args << QStringLiteral("--idle-timeout") << QString::number(options.IdleTimeoutSeconds);
    if (options.MaxConnections > 0)
        args << QStringLiteral("--max-connections") << QString::number(options.MaxConnections);
    args << options.ExtraArgs;

    FProcess = std::make_unique<QProcess>();
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // The log goes to a file, so Log can read it while the server runs and still after Stop, until
    // the next Start.
    FProcess->setStandardErrorFile(FLogPath);
    FProcess->start(bin, args);
    if (!FProcess->waitForStarted(options.StartTimeoutMs))
        return Fail(QStringLiteral("tolvad did not start: %1").arg(FProcess->errorString()));

    static const QRegularExpression listening(QStringLiteral("tolvad: listening on \\S*:(\\d+)"));
    QDeadlineTimer deadline(options.StartTimeoutMs);
    while (!deadline.hasExpired()) {
        const auto m = listening.match(Log());
        if (m.hasMatch()) {
            FPort = quint16(m.captured(1).toUInt());
            return true;
        }
        // waitForFinished(20) is also the pause between two looks at the log.
        if (FProcess->state() == QProcess::NotRunning || FProcess->waitForFinished(20))
            return Fail(
                QStringLiteral("tolvad ended at start (exit %1): %2").arg(FProcess->exitCode()).arg(Log()));
    }
    return Fail(QStringLiteral("tolvad did not report listening: %1").arg(Log()));
}

// Returns 0 when there is no process, and -1 when the server crashes on SIGTERM or has to be
// killed after timeoutMs. A second call gives 0, since the first one resets FProcess.
int TTolvadFixture::Stop(int timeoutMs) {
    if (!FProcess)
        return 0;
    int rc = FProcess->exitCode();
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate(); // SIGTERM
        if (FProcess->waitForFinished(timeoutMs)) {
            rc = FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
        } else {
            FProcess->kill();
            FProcess->waitForFinished(5000);
            rc = -1;
        }
    }
    FProcess.reset();
    return rc;
}

bool TTolvadFixture::IsRunning() const {
    return FProcess && FProcess->state() == QProcess::Running;
}

qint64 TTolvadFixture::Pid() const {
    return FProcess ? FProcess->processId() : 0;
}

QString TTolvadFixture::Log() const {
    QFile f(FLogPath);
    if (FLogPath.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}
