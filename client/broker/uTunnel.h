#pragma once
// The optional SSH tunnel in front of the broker connection: a local port forward
// run by the platform's SSH client (OpenSSH's ssh; plink on Windows). The server's
// host key is always checked against the user's known hosts, and a password, when
// one is needed, reaches the tunnel program through a private file that only this
// user can read and that is removed as soon as the forward is up.
#include "uLoginTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

struct TTunnelOptions {
    TSecure Kind = TSecure::secureAttachmate;
    QString Server;     // the SSH host, and the forward's destination as it sees it
    int ServerPort = 0; // the broker's port on Server
    int LocalPort = 0;  // where the forward listens on 127.0.0.1
    QString User;
    QString Password;  // empty: key or agent authentication only
    bool Hide = false; // no tunnel window at all (Windows), else a minimised one
};

class TTunnel {
public:
    TTunnel();
    ~TTunnel(); // stops a running tunnel
    TTunnel(const TTunnel&) = delete;
    TTunnel& operator=(const TTunnel&) = delete;

    // Starts the tunnel and waits (up to ReadyTimeoutMs) until its local port takes
    // connections. Raises EBrokerError when the program cannot start, the local port
    // is taken, or the forward is not up in time; nothing is left running then.
    void Start(const TTunnelOptions& Options);
    void Stop();
    bool Running() const;
    int LocalPort() const { return FLocalPort; }
    // Whatever the tunnel program wrote to its error output (the last few kilobytes).
    QString ErrorOutput() const { return FErrors; }

    // The tunnel program's arguments; a password never appears in them.
    static QStringList Arguments(const TTunnelOptions& Options, const QString& PasswordFile = QString());
    static QString Program(TSecure Kind);
    // A configuration file for the SSH client ("-F"), e.g. a site-wide one or a test's.
    static void SetConfigFile(const QString& Path);
    static constexpr int ReadyTimeoutMs = 5000;

private:
    void Fail(const QString& Why, int Code);
    std::unique_ptr<QProcess> FProcess;
    std::unique_ptr<QTemporaryDir> FSecretDir;
    int FLocalPort = 0;
    QString FErrors;
};
