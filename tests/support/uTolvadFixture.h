#pragma once
// Runs the real tolvad for a test: the built program (path in $TOLVAD_BIN) as a
// process on a temporary database and a free port. Its log goes to a file, so a
// chatty server never blocks on a full pipe; Log() reads it.
// For tests that link the server itself, uTolvadInProcess.h runs it in-process.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct TTolvadOptions {
    bool InitDemo = false;      // run "tolvad init-demo FILE" first; tolerated when missing
    QString DbPath;             // empty: a fresh file in a temporary folder
    int IdleTimeoutSeconds = 0; // 0: the server's default
    int MaxConnections = 0;     // 0: the server's default
    QStringList ExtraArgs;
    int StartTimeoutMs = 15000;
};

class TTolvadFixture {
public:
    TTolvadFixture();
    ~TTolvadFixture(); // stops the server if still running
    TTolvadFixture(const TTolvadFixture&) = delete;
    TTolvadFixture& operator=(const TTolvadFixture&) = delete;

    // Starts tolvad and waits for its "listening on" line; false with Error() on failure.
    bool Start(const TTolvadOptions& options = TTolvadOptions());
    // SIGTERM, then waits; returns the exit code, or -1 when it had to be killed.
    int Stop(int timeoutMs = 10000);
    bool IsRunning() const;

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return FPort; }
    QString DbPath() const { return FDbPath; }
    qint64 Pid() const;
    // Whether "init-demo" ran and succeeded (false when asked but not available).
    bool DemoInitialised() const { return FDemo; }
    QString Error() const { return FError; }
    QString Log() const; // everything tolvad wrote to stderr so far

    static QString Binary(); // $TOLVAD_BIN

private:
    bool Fail(const QString& why);
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FProcess;
    QString FDbPath;
    QString FLogPath;
    quint16 FPort = 0;
    bool FDemo = false;
    QString FError;
};
