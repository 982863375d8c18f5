#pragma once
// tolvad's listener: accepts broker connections, one thread and one session
// (with its own store connection) per connection, reads each message, runs it
// through the routine table and writes the reply.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

class TStore;
struct TSession;
struct TWireMessage;

class EServerError : public std::runtime_error {
public:
    explicit EServerError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

inline constexpr int DefaultIdleTimeoutSeconds = 3600;

struct TServerOptions {
    QString DbPath;
    QString Bind = QStringLiteral("127.0.0.1");
    int Port = 9200; // 0: any free port, see TServer::Port()
    int MaxConnections = 64;
    // Of MaxConnections, slots that connections not yet signed on never take, so
    // that connections which cannot sign on cannot crowd out those that did.
    int ReservedSlots = 16;
    // Connections not yet signed on from one remote address at a time.
    int MaxPerAddress = 8;
    // Seconds from connecting to a completed sign-on; a connection that has not
    // signed on by then is closed, whatever it sends meanwhile.
    int SignOnTimeoutSeconds = 120;
    // Code hashes (64 MiB each) running at once; further sign-ons wait their turn.
    int MaxConcurrentHashes = 4;
    // Seconds a connection may stay silent. 0: the database's 'BROKER TIMEOUT',
    // else DefaultIdleTimeoutSeconds; a value given here overrides the database.
    int IdleTimeoutSeconds = 0;
    // A message begun but not finished within this time from its first byte (at
    // most the idle time-out), however it trickles in, is answered "send again".
    int ReadTimeoutMs = 30000;
    bool LogCalls = true; // one line per call on stderr
};

// The idle time-out in seconds: the server parameter 'BROKER TIMEOUT' when set
// to a positive number, else fallback.
int BrokerTimeoutSeconds(TStore& store, int fallback);

class TServer {
public:
    explicit TServer(TServerOptions options);
    ~TServer(); // stops and waits
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;

    // Opens the database once (creating and migrating it), binds and starts
    // accepting in a thread of its own. Throws EServerError or EStoreError.
    void Start();
    // Stops accepting and wakes every connection: calls in progress finish and
    // send their reply, then all sockets close. Safe from any thread.
    void Stop();
    // Waits for the accepting thread and every connection thread to end.
    void Wait();

    quint16 Port() const { return FPort; }
    QString Address() const { return FOptions.Bind; }
    int ActiveConnections() const { return FActive.load(); }
    int ConnectionsNotSignedOn();
    const TServerOptions& Options() const { return FOptions; }

private:
    struct TConnection {
        std::thread Thread;
        std::atomic<bool> Done{false};
    };
    void AcceptLoop();
    void Serve(int fd, int sessionId, TConnection* self, const QString& host);
    // Admits a new connection from host, or says why not (empty: admitted).
    QString Admit(const QString& host);
    void SignedOn(const QString& host);
    void Closed(const QString& host, bool signedOn);
    QByteArray Dispatch(TSession& session, TStore& store, const TWireMessage& message, bool& closeAfter);
    void ReapFinished(bool all);
    void Log(const QString& line) const;

    TServerOptions FOptions;
    int FListenFd = -1;
    int FWake[2] = {-1, -1}; // readable once Stop() was called
    quint16 FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FActive{0};
    std::atomic<int> FNextSession{1};
    std::thread FAcceptThread;
    std::mutex FConnMutex;
    std::list<std::unique_ptr<TConnection>> FConnections;
    std::mutex FWaitMutex;
    std::mutex FSlotMutex; // guards the two counts below
    int FNotSignedOn = 0;
    std::map<QString, int> FNotSignedOnByHost;
};
