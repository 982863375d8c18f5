/*
 * Runs broker sessions through an ssh tunnel to an sshd started on loopback, and checks that
 * failed attempts leave no tunnel behind. Setup creates the host and user keys, starts the daemon
 * and writes two client configurations that differ in their known-hosts file. The broker connects
 * to a local port, ssh forwards it, and a scripted server at the far end counts what arrives.
 * Configuration file, prompt and sign-on function are static settings, so they are set before each
 * test and cleared after it. Two tests drive the tunnel class directly, and one looks at its ssh
 * arguments alone.
 */
#include "uBroker.h"
#include "uScriptedServer.h"
#include "uTestRegistry.h"
#include "uTunnel.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// Port 0 lets the system choose a port. The listener closes on return, which frees the number for
// the caller to use.
quint16 FreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Serves both ways: to wait until sshd listens, and to show that a forwarded port is closed again.
// A probe gives up after 300 ms.
bool Accepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(300);
}

// False covers a program that does not start, one still running after 20 seconds, a crash and a
// non-zero exit code.
bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Comparing with the size catches a short write and still accepts empty data, which the empty
// known-hosts file relies on.
bool WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

// A real OpenSSH server on loopback with its own host key; the client trusts that
// key only through a known-hosts file of the test.
class TestTunnel : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QProcess FSshd;
    quint16 FSshPort = 0;
    QString FUser;
    // Reason for skipping; while it is empty the tests run. init() turns it into a skip for each
    // test.
    QString FSkip;

    QString P(const QString& name) const { return FDir.filePath(name); }

    // Needs FSshPort and the user key path settled first. IdentitiesOnly keeps other keys of the
    // account from being offered, and the /dev/null entry keeps the machine's own known hosts out,
    // so knownHosts alone decides whether the server is recognised.
    void WriteClientConfig(const QString& name, const QString& knownHosts) {
        const QByteArray cfg = QStringLiteral("Host 127.0.0.1\n"
                                              "  Port %1\n"
                                              "  IdentityFile %2\n"
                                              "  IdentitiesOnly yes\n"
                                              "  UserKnownHostsFile %3\n"
                                              "  GlobalKnownHostsFile /dev/null\n")
                                   .arg(FSshPort)
                                   .arg(P("userkey"), knownHosts)
                                   .toUtf8();
        QVERIFY(WriteFile(P(name), cfg));
    }

private slots:
    void initTestCase() {
        if (!QFile::exists("/usr/sbin/sshd") || QStandardPaths::findExecutable("ssh").isEmpty()) {
            FSkip = "OpenSSH (/usr/sbin/sshd and ssh) is not installed";
            return;
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, P("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, P("user"));
        // The account running the test is also the one signed on to, because an sshd without root
        // rights cannot switch to another user.
        FUser = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        QDir().mkpath("/run/sshd"); // privilege separation folder; only needed (and possible) as root
        QVERIFY(Run("ssh-keygen", {"-q", "-t", "ed25519", "-f", P("hostkey"), "-N", ""}));
        QVERIFY(Run("ssh-keygen", {"-q", "-t", "ed25519", "-f", P("userkey"), "-N", ""}));
        QFile pub(P("userkey.pub"));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        QVERIFY(WriteFile(P("authorized_keys"), pub.readAll()));
        FSshPort = FreePort();
        // StrictModes is off because the key files lie in a temporary folder whose ownership and
        // permissions sshd would otherwise judge. prohibit-password still admits root by key, for
        // runs as root.
        const QByteArray cfg =
            QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                           "PidFile %4\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                           "StrictModes no\nUsePAM no\nPermitRootLogin prohibit-password\n"
                           "AllowTcpForwarding yes\n")
                .arg(FSshPort)
                .arg(P("hostkey"), P("authorized_keys"), P("sshd.pid"))
                .toUtf8();
        QVERIFY(WriteFile(P("sshd_config"), cfg));
        // -D keeps sshd in the foreground, so FSshd is the daemon itself and cleanupTestCase can
        // end it.
        FSshd.start("/usr/sbin/sshd", {"-D", "-f", P("sshd_config"), "-E", P("sshd.log")});
        QVERIFY(FSshd.waitForStarted());
        // A started process is not yet a listening one, so the port is probed before the tests
        // depend on it.
        QTRY_VERIFY_WITH_TIMEOUT(Accepts(FSshPort), 10000);

        QFile host(P("hostkey.pub"));
        QVERIFY(host.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = host.readAll().split(' ');
        QVERIFY(fields.size() >= 2);
        // A known-hosts entry for a port other than 22 has the host in brackets with the port
        // after it. Key type and key are the first two fields of the public key file; the comment
        // behind them is dropped.
        QVERIFY(WriteFile(P("known_hosts"), QStringLiteral("[127.0.0.1]:%1 ").arg(FSshPort).toUtf8() +
                                                fields[0] + ' ' + fields[1] + '\n'));
        QVERIFY(WriteFile(P("empty_known_hosts"), QByteArray()));
        WriteClientConfig("ssh_config", P("known_hosts"));
        WriteClientConfig("ssh_config_unknown", P("empty_known_hosts"));
    }

    void init() {
        if (!FSkip.isEmpty())
            QSKIP(qPrintable(FSkip));
        TTunnel::SetConfigFile(P("ssh_config"));
        // Stands in for the sign-on, so connecting needs no access and verify codes.
        TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
    }

    void cleanup() {
        ResetBrokerArguments();
        TRPCBroker::SetSSHUserPrompt(nullptr);
        TRPCBroker::SetSignOnFunction(nullptr);
        TTunnel::SetConfigFile(QString());
    }

    void cleanupTestCase() {
        if (FSshd.state() != QProcess::NotRunning) {
            FSshd.terminate();
            FSshd.waitForFinished(5000);
        }
    }

    void sessionRunsThroughTheTunnel() {
        TScriptedServer server;
        const quint16 local = FreePort();
        // Without SSHUSER the user name has to come from the prompt. The lower-case "ssh" is
        // accepted just as the "SSH" of the other tests.
        SetBrokerArguments({"ssh", QStringLiteral("SSHPORT=%1").arg(local)});
        QString asked;
        const QString user = FUser;
        TRPCBroker::SetSSHUserPrompt([&asked, user](const QString& caption, QString& value) {
            asked = caption;
            value = user;
            return true;
        });
        TRPCBroker b;
        b.SetServer("127.0.0.1");
        // This is the port at the far end of the tunnel; SSHPORT is the near one, where the
        // forward listens.
        b.SetListenerPort(server.Port());
        b.SetConnected(true);
        QVERIFY(b.Connected());
        QCOMPARE(asked, QStringLiteral("Enter SSH username"));
        QCOMPARE(b.UseSecureConnection(), TSecure::secureAttachmate);
        QVERIFY(b.TunnelRunning());
        QCOMPARE(b.ConnectionSecurity(), TConnectionSecurity::Encrypted);
        QVERIFY(server.WaitForMessages(2));
        b.SetRemoteProcedure("ZZ ANY");
        b.strCall();
        // One message more than before the call, so the call itself travelled through the tunnel.
        QVERIFY(server.WaitForMessages(3));

        b.SetConnected(false);
        QVERIFY(!b.TunnelRunning());
        // The forward must have gone with the session, not merely the broker's own state.
        QVERIFY(!Accepts(local));
    }

    void unknownHostKeyIsRefused() {
        // Replaces the file set in init(). The sshd and the user key stay the same, so the missing
        // host key is the one difference from a session that works.
        TTunnel::SetConfigFile(P("ssh_config_unknown"));
        TScriptedServer server;
        const quint16 local = FreePort();
        SetBrokerArguments({"SSH", QStringLiteral("SSHPORT=%1").arg(local), "SSHUSER=" + FUser});
        TRPCBroker b;
        b.SetServer("127.0.0.1");
        b.SetListenerPort(server.Port());
        try {
            b.SetConnected(true);
            // QFAIL records the failure and returns; it does not throw, so the catch below cannot
            // swallow it.
            QFAIL("an unknown host key must end the attempt");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QStringLiteral("SSH tunnel"));
            QVERIFY2(e.Message().contains("could not be opened"), qPrintable(e.Message()));
        }
        QVERIFY(!b.Connected());
        QVERIFY(!b.TunnelRunning());
        // The attempt must end before anything reaches the server behind the tunnel.
        QCOMPARE(server.Connections(), 0);
        QVERIFY(!Accepts(local));
    }

    void cancelledUserNameEndsQuietly() {
        SetBrokerArguments({"SSH"});
        // Returning false means the user cancelled; the attempt then ends with an EBrokerError
        // instead of going on without a name.
        TRPCBroker::SetSSHUserPrompt([](const QString&, QString&) { return false; });
        TRPCBroker b;
        b.SetServer("127.0.0.1");
        b.SetListenerPort(FreePort());
        try {
            b.SetConnected(true);
            QFAIL("a cancelled user name must end the attempt");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 20004);
        }
        QVERIFY(!b.TunnelRunning());
    }

    void localPortInUseIsRefused() {
        // Keeps listening until the test returns, so the port stays taken while Start runs.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        TTunnel t;
        TTunnelOptions o;
        o.Server = "127.0.0.1";
        o.ServerPort = 9200;
        o.LocalPort = squatter.serverPort();
        o.User = FUser;
        try {
            t.Start(o);
            QFAIL("a taken local port must be refused");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 10048);
        }
        QVERIFY(!t.Running());
    }

    void argumentsCheckHostKeyAndCarryNoSecret_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("forward");
        QTest::newRow("name") << "tolva.example"
                              << "127.0.0.1:9300:tolva.example:9200";
        // The colons of an IPv6 address would blur the fields of the forward, so it is bracketed
        // there, while the host argument checked below stays bare.
        QTest::newRow("IPv6") << "fd00::5"
                              << "127.0.0.1:9300:[fd00::5]:9200";
    }
    void argumentsCheckHostKeyAndCarryNoSecret() {
        QFETCH(QString, server);
        QFETCH(QString, forward);
        TTunnelOptions o;
        o.Server = server;
        o.ServerPort = 9200;
        o.LocalPort = 9300;
        o.User = "jdoe";
        o.Password = "s3cret-pw";
        const QStringList args = TTunnel::Arguments(o, P("pwfile"));
        QVERIFY(args.contains("StrictHostKeyChecking=yes"));
        QVERIFY(args.contains(forward));
        // ssh stops reading options at "--", so the server name behind it is taken as a host.
        QCOMPARE(args.mid(args.size() - 2), (QStringList{"--", server}));
        // A command line can be read by other processes, so the password must not appear in it;
        // Arguments is given a file path instead.
        QVERIFY(!args.join(' ').contains("s3cret-pw"));
    }

    void optionLikeServerNameIsRefused() {
        TTunnel t;
        TTunnelOptions o;
        // A name with a leading dash has the form of an ssh option, so Start has to throw and
        // leave no tunnel running.
        o.Server = "-oProxyCommand=touch /tmp/owned";
        o.ServerPort = 9200;
        o.LocalPort = FreePort();
        QVERIFY_THROWS_EXCEPTION(EBrokerError, t.Start(o));
        QVERIFY(!t.Running());
    }
};

TESSALINE_TEST(TestTunnel)
#include "tst_tunnel.moc"
