#include "uTunnel.h"

#include "uExceptions.h"
#include "uNQBWinsock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QString& ConfigFile() {
    static QString path;
    return path;
}

constexpr int MaxErrorText = 4096;

// Names end up as arguments of another program: only what a host name, an IPv4 or
// an IPv6 address can hold, so that no name can pass itself off as an option.
bool SafeHost(const QString& host) {
    // The first character cannot be "-", so "-oName" fails while "db1.local" passes; an empty name
    // fails too.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._:-]*$"));
    return re.match(host).hasMatch();
}

bool SafeUser(const QString& user) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._@\\\\-]*$"));
    return re.match(user).hasMatch();
}

// Makes a real connection to the loopback address and drops it at once. Start reads the result
// both ways: before the launch a connection means the port is taken, afterwards that the forward
// is listening.
bool PortTakesConnections(int port, int waitMs) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    const bool ok = probe.waitForConnected(waitMs);
    probe.abort();
    return ok;
}

// The askpass helper prints the password once and removes it, so a second prompt
// (a wrong password) gets nothing and the attempt ends instead of looping.
const char* AskPassScript = "#!/bin/sh\n"
                            "f=\"$TESSALINE_ASKPASS_FILE\"\n"
                            "[ -n \"$f\" ] && [ -f \"$f\" ] || exit 1\n"
                            "cat \"$f\"\n"
                            "rm -f \"$f\"\n";

bool WritePrivateFile(const QString& path, const QByteArray& data, QFileDevice::Permissions perms) {
    QFile f(path);
    // Permissions first, on an empty file, so the secret is never readable by others.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.setPermissions(perms))
        return false;
    const bool ok = f.write(data) == data.size();
    f.close();
    return ok;
}

} // namespace

TTunnel::TTunnel() = default;

TTunnel::~TTunnel() {
    Stop();
}

void TTunnel::SetConfigFile(const QString& Path) {
    ConfigFile() = Path;
}

QString TTunnel::Program(TSecure Kind) {
#ifdef Q_OS_WIN
    if (Kind == TSecure::securePlink)
        return QStringLiteral("plink.exe");
    return QStringLiteral("ssh.exe");
#else
    (void)Kind;
    return QStringLiteral("ssh");
#endif
}

QStringList TTunnel::Arguments(const TTunnelOptions& o, const QString& PasswordFile) {
    const QString dest =
        o.Server.contains(QLatin1Char(':')) ? QLatin1Char('[') + o.Server + QLatin1Char(']') : o.Server;
    // Bound to the loopback address only: nobody else on the network may use the forward.
    const QString forward = QStringLiteral("127.0.0.1:%1:%2:%3").arg(o.LocalPort).arg(dest).arg(o.ServerPort);
    QStringList args;
#ifdef Q_OS_WIN
    if (o.Kind == TSecure::securePlink) {
        // -batch: an unknown or changed host key ends the attempt instead of asking.
        args << QStringLiteral("-ssh") << QStringLiteral("-batch") << QStringLiteral("-N")
             << QStringLiteral("-L") << forward;
        if (!o.User.isEmpty())
            args << QStringLiteral("-l") << o.User;
        if (!PasswordFile.isEmpty())
            args << QStringLiteral("-pwfile") << PasswordFile;
        args << o.Server;
        return args;
    }
#endif
    (void)PasswordFile; // ssh gets it through its askpass helper
    if (!ConfigFile().isEmpty())
        args << QStringLiteral("-F") << ConfigFile();
    // ExitOnForwardFailure makes ssh end when it cannot set up the forward, which Start sees as a
    // stopped process; otherwise it could keep running without one. Strict key checking refuses an
    // unknown host key rather than asking.
    args << QStringLiteral("-N") << QStringLiteral("-T") << QStringLiteral("-o")
         << QStringLiteral("StrictHostKeyChecking=yes") << QStringLiteral("-o")
         << QStringLiteral("ExitOnForwardFailure=yes") << QStringLiteral("-o")
         << QStringLiteral("LogLevel=ERROR");
    // Without a password ssh must fail rather than wait at a prompt. With one, a single prompt
    // matches the helper, which can answer just once.
    if (o.Password.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("BatchMode=yes");
    else
        args << QStringLiteral("-o") << QStringLiteral("BatchMode=no") << QStringLiteral("-o")
             << QStringLiteral("NumberOfPasswordPrompts=1");
    args << QStringLiteral("-L") << forward;
    if (!o.User.isEmpty())
        args << QStringLiteral("-l") << o.User;
    args << QStringLiteral("--") << o.Server;
    return args;
}

bool TTunnel::Running() const {
    return FProcess && FProcess->state() != QProcess::NotRunning;
}

// FErrors survives Stop, so ErrorOutput() still has the program's messages after the exception.
void TTunnel::Fail(const QString& Why, int Code) {
    Stop();
    throw EBrokerError::WithMessage(Why, QStringLiteral("SSH tunnel"), Code,
                                    TNQBWinsock::ErrorMnemonic(Code));
}

void TTunnel::Start(const TTunnelOptions& Options) {
    Stop();
    FErrors.clear();
    if (!SafeHost(Options.Server))
        Fail(QStringLiteral("The server name \"%1\" cannot be used for an SSH tunnel.").arg(Options.Server),
             10022);
    if (!Options.User.isEmpty() && !SafeUser(Options.User))
        Fail(QStringLiteral("The SSH user name \"%1\" cannot be used.").arg(Options.User), 10022);
    if (Options.LocalPort <= 0 || Options.LocalPort > 65535 || Options.ServerPort <= 0 ||
        Options.ServerPort > 65535)
        Fail(QStringLiteral("The SSH tunnel needs a port between 1 and 65535."), 10022);
    // Something else listening there would answer in the tunnel's place.
    if (PortTakesConnections(Options.LocalPort, 200))
        Fail(QStringLiteral("The local port %1 for the SSH tunnel is already in use.").arg(Options.LocalPort),
             10048);

    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // With the process as context the connection ends with it. The last 4096 characters are kept,
    // so a talkative program cannot grow the text without bound.
    QObject::connect(FProcess.get(), &QProcess::readyReadStandardError, FProcess.get(), [this] {
        FErrors += QString::fromLocal8Bit(FProcess->readAllStandardError());
        if (FErrors.size() > MaxErrorText)
            FErrors = FErrors.right(MaxErrorText);
    });

    QString passwordFile;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited values could let a helper from the caller's environment answer the prompt.
    env.remove(QStringLiteral("SSH_ASKPASS"));
    env.remove(QStringLiteral("TESSALINE_ASKPASS_FILE"));
    if (!Options.Password.isEmpty()) {
        FSecretDir = std::make_unique<QTemporaryDir>(); // created 0700
        if (!FSecretDir->isValid())
            Fail(QStringLiteral("No private folder for the SSH password could be created."), 20103);
        passwordFile = FSecretDir->filePath(QStringLiteral("secret"));
        if (!WritePrivateFile(passwordFile, Options.Password.toUtf8() + '\n',
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            Fail(QStringLiteral("The SSH password could not be handed to the tunnel program."), 20103);
#ifndef Q_OS_WIN
        const QString helper = FSecretDir->filePath(QStringLiteral("askpass"));
        if (!WritePrivateFile(helper, AskPassScript,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            Fail(QStringLiteral("The SSH password could not be handed to the tunnel program."), 20103);
        env.insert(QStringLiteral("SSH_ASKPASS"), helper);
        // "force" makes ssh use the helper even when it has a terminal; clients that do not know
        // this variable look for DISPLAY instead, so it gets a value if it has none.
        env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
        env.insert(QStringLiteral("TESSALINE_ASKPASS_FILE"), passwordFile);
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
#endif
    }
    FProcess->setProcessEnvironment(env);
#ifdef Q_OS_WIN
    const bool hide = Options.Hide;
    FProcess->setCreateProcessArgumentsModifier([hide](QProcess::CreateProcessArguments* args) {
        args->flags |= CREATE_NEW_CONSOLE;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = hide ? SW_HIDE : SW_SHOWMINNOACTIVE;
    });
#endif
    FProcess->start(Program(Options.Kind), Arguments(Options, passwordFile), QIODevice::ReadOnly);
    if (!FProcess->waitForStarted(ReadyTimeoutMs))
        Fail(QStringLiteral("The SSH tunnel program \"%1\" could not be started.").arg(Program(Options.Kind)),
             20102);

    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    // Ends when the process stops, the port answers or 5000 ms have passed. waitForFinished is the
    // pause between probes and also lets QProcess notice an exit and collect error output, since
    // no event loop runs here.
    while (clock.elapsed() < ReadyTimeoutMs) {
        if (FProcess->state() == QProcess::NotRunning)
            break;
        if (PortTakesConnections(Options.LocalPort, 200)) {
            ready = true;
            break;
        }
        FProcess->waitForFinished(100);
    }
    FSecretDir.reset(); // the password is no longer needed anywhere
    // The process may have ended just after the port answered, so its state is checked again.
    if (!ready || FProcess->state() == QProcess::NotRunning) {
        if (FProcess->state() == QProcess::NotRunning)
            FErrors += QString::fromLocal8Bit(FProcess->readAllStandardError());
        const QString detail = FErrors.trimmed();
        Fail(QStringLiteral("The SSH tunnel to %1 could not be opened.").arg(Options.Server) +
                 (detail.isEmpty() ? QString() : QStringLiteral("\r\n") + detail),
             10061);
    }
    // Set on success only; after a failed Start LocalPort() is 0.
    FLocalPort = Options.LocalPort;
}

// May be called with nothing running. Asks the process to end and kills it after 2000 ms, so a
// stubborn one can hold the caller, the destructor included, for about four seconds.
void TTunnel::Stop() {
    FSecretDir.reset();
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate();
        if (!FProcess->waitForFinished(2000)) {
            FProcess->kill();
            FProcess->waitForFinished(2000);
        }
    }
    // reset() empties FProcess before it deletes the object, so an error-output signal during
    // deletion would reach the lambda with a null pointer.
    FProcess->disconnect();
    FProcess.reset();
    FLocalPort = 0;
}
