/*
 * Accepts TCP connections on one thread and serves each admitted one on a thread of its own, with
 * its own session and store. Bytes pass from the socket through a buffer and ReadRequest to
 * Dispatch, which runs the command or routine and returns the reply to send. The threads share the
 * connection list under FConnMutex and the counts behind the connection limits under FSlotMutex.
 * Stop only signals, through FStopping and a pipe that each loop polls; Wait then joins the
 * threads, so Wait without Stop blocks for as long as the server runs.
 */
#include "uListener.h"

#include "rAccessLog.h"
#include "rRoutines.h"
#include "rSession.h"
#include "uCodes.h"
#include "uLocalClock.h"
#include "uStore.h"
#include "uStoreUsers.h"
#include "uWire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using TClockSteady = std::chrono::steady_clock;

// The most that one recv takes. Each session allocates a chunk of this size once and reuses it for
// each read.
constexpr qsizetype kReadChunk = 64 * 1024;
// Below this size a partial message is read again on every chunk, so that a
// damaged header is noticed at once; above it only when an end byte arrived.
constexpr qsizetype kEagerParseBytes = 64 * 1024;
// A damaged message is skipped up to its end byte; beyond this the peer is not a client.
constexpr qsizetype kMaxDrainBytes = 2 * wire::MaxMessageBytes;

// What goes into the log about a name the client sent: printable ASCII only, short.
QString LogName(const QString& name) {
    QString out;
    for (QChar c : name.left(80))
        out += (c.unicode() >= 0x20 && c.unicode() < 0x7f) ? c : QChar('?');
    return out;
}

// A failure's text for the log: one printable line.
QString LogText(const char* what) {
    // Unlike LogName this keeps letters beyond ASCII, since failure texts may be in the local
    // language, and allows 300 characters.
    QString out;
    for (QChar c : QString::fromLocal8Bit(what).left(300))
        out += (c.unicode() >= 0x20 && c.unicode() != 0x7f) ? c : QChar('?');
    return out;
}

// A store refusal is meant for the user; it reads as a sentence.
QString Sentence(const QString& text) {
    // "record is locked" becomes "Record is locked.". The empty text returns early because t[0]
    // needs at least one character.
    QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    t[0] = t[0].toUpper();
    if (!t.endsWith(QLatin1Char('.')))
        t += QLatin1Char('.');
    return t;
}

// The remote address alone, as the per-address limit counts it.
QString PeerHost(int fd) {
    // Asks for the numeric form, so no name lookup can hold up the accept thread. Connections
    // whose address cannot be read all count under the one name "?".
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return QStringLiteral("?");
    char host[NI_MAXHOST] = {0};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) !=
        0)
        return QStringLiteral("?");
    return QString::fromLatin1(host);
}

QString PeerText(int fd) {
    // Needs the descriptor still open, so callers that log a refusal must call this before closing
    // it.
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return QStringLiteral("?");
    char host[NI_MAXHOST] = {0};
    char port[NI_MAXSERV] = {0};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return QStringLiteral("?");
    return QStringLiteral("%1 port %2").arg(QLatin1String(host), QLatin1String(port));
}

// Writes all of data; false when the peer is gone or does not take it within timeoutMs.
bool SendAll(int fd, const QByteArray& data, int timeoutMs) {
    // Sends piece by piece, as send may take only part of the data. The time limit covers each
    // single wait for room, not the whole transfer, so a slow peer that keeps reading is served to
    // the end.
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // The accepted socket is a blocking one: without MSG_DONTWAIT a peer that stops reading
        // would hold the thread here and the time limit would not apply. Without MSG_NOSIGNAL a
        // closed connection would raise SIGPIPE, which ends the process by default.
        const ssize_t n = ::send(fd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer's receive window is full. Waits until there is room again and gives up on a
            // time-out or when the connection has failed.
            pollfd pf{fd, POLLOUT, 0};
            const int r = ::poll(&pf, 1, timeoutMs);
            if (r <= 0 || (pf.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}
} // namespace

// Reads the idle time from the database. A missing row, a text that is not a number, and zero or
// less all give the fallback; " 600 " gives 600.
int BrokerTimeoutSeconds(TStore& store, int fallback) {
    TStmt s = store.Prepare("SELECT value FROM server_param WHERE name = 'BROKER TIMEOUT'");
    if (s.Step()) {
        bool ok = false;
        const int v = s.Text(0).trimmed().toInt(&ok);
        if (ok && v > 0)
            return v;
    }
    return fallback;
}

TServer::TServer(TServerOptions options) : FOptions(std::move(options)) {}

// The pipe may be closed only after Wait, because the accept thread and the sessions poll its read
// end until they finish.
TServer::~TServer() {
    Stop();
    Wait();
    for (int fd : FWake)
        if (fd >= 0)
            ::close(fd);
}

// Checks the options, opens the database once, binds the socket and starts the accept thread last,
// so any earlier failure is thrown to the caller with no thread running.
void TServer::Start() {
    if (FAcceptThread.joinable() || FListenFd >= 0)
        throw EServerError(QStringLiteral("the server is already running"));
    if (FOptions.DbPath.isEmpty())
        throw EServerError(QStringLiteral("no database file given"));
    if (FOptions.Port < 0 || FOptions.Port > 65535)
        throw EServerError(QStringLiteral("port %1 is out of range").arg(FOptions.Port));
    // Zero is allowed for two of these: an idle time of 0 means that the database decides, and 0
    // reserved slots reserves none. MaxPerAddress of at least 1 is also what Admit relies on.
    if (FOptions.MaxConnections < 1 || FOptions.IdleTimeoutSeconds < 0 || FOptions.ReadTimeoutMs < 1 ||
        FOptions.ReservedSlots < 0 || FOptions.MaxPerAddress < 1 || FOptions.SignOnTimeoutSeconds < 1 ||
        FOptions.MaxConcurrentHashes < 1)
        throw EServerError(QStringLiteral("connection limits and time-outs must be positive"));
    SetMaxConcurrentHashes(FOptions.MaxConcurrentHashes);
    {
        // Fails early on a database that cannot be opened, and migrates it once
        // before sessions start.
        TStore store(FOptions.DbPath);
        (void)store;
    }
    // Made only once, so a Start repeated after a failed bind uses the same pipe.
    if (FWake[0] < 0 && ::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EServerError(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

    // AF_UNSPEC lets the bind address be IPv4, IPv6 or a host name. The loop below takes the first
    // result that can be bound and listened on.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* res = nullptr;
    const QByteArray host = FOptions.Bind.toLatin1();
    const QByteArray port = QByteArray::number(FOptions.Port);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &res); rc != 0)
        throw EServerError(QStringLiteral("cannot resolve bind address %1: %2")
                               .arg(FOptions.Bind, QString::fromLocal8Bit(gai_strerror(rc))));
    QString lastError;
    for (addrinfo* ai = res; ai && FListenFd < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        // Lets a restarted server bind its port while connections of the previous run are still in
        // TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (ai->ai_family == AF_INET6) {
            const int zero = 0; // "::" takes IPv4 clients as well
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        }
        // A deep queue: a burst of clinicians connecting at once (the start of a
        // clinic day) otherwise loses connection requests and waits for the
        // client's retry, a second or more.
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            // Taken before the close, which may change errno.
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            continue;
        }
        FListenFd = fd;
    }
    ::freeaddrinfo(res);
    if (FListenFd < 0)
        throw EServerError(QStringLiteral("cannot listen on %1:%2: %3")
                               .arg(FOptions.Bind)
                               .arg(FOptions.Port)
                               .arg(lastError));

    // Asks the system for the port actually bound. With port 0 in the options the system chooses a
    // free one, and only this call tells which.
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&ss), &len);
    FPort = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    // Must come before the thread starts, since AcceptLoop leaves as soon as it sees the flag set.
    FStopping = false;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

// Returns at once without waiting for any session. The exchange lets only the first call write to
// the pipe, so calling it again does no harm.
void TServer::Stop() {
    if (FStopping.exchange(true))
        return;
    if (FWake[1] >= 0) {
        const char b = 1;
        // The byte is never read, so the pipe stays readable for every poll.
        [[maybe_unused]] const ssize_t n = ::write(FWake[1], &b, 1);
    }
}

// The mutex lets several callers wait, as joining one thread from two places at once is undefined.
// The accept thread is joined first: after that nobody adds connections, and the list that
// ReapFinished empties is final.
void TServer::Wait() {
    std::lock_guard<std::mutex> guard(FWaitMutex);
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    ReapFinished(true);
    // AcceptLoop closes the socket itself when it ends, so this applies only when the socket was
    // opened but the accept thread could not be started.
    if (FListenFd >= 0) {
        ::close(FListenFd);
        FListenFd = -1;
    }
}

// With all false, joins only sessions that have set Done, which is their last act, so the join is
// brief. With all true, it waits for running sessions too, and they end only once Stop has been
// called.
void TServer::ReapFinished(bool all) {
    // Entries are moved here under the lock and joined after it is released, so nobody waits on
    // FConnMutex for a session to end. They are freed on return, after the join, as destroying a
    // joinable std::thread ends the program.
    std::list<std::unique_ptr<TConnection>> finished;
    {
        std::lock_guard<std::mutex> guard(FConnMutex);
        for (auto it = FConnections.begin(); it != FConnections.end();) {
            if (all || (*it)->Done.load()) {
                finished.push_back(std::move(*it));
                it = FConnections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TServer::Log(const QString& line) const {
    if (!FOptions.LogCalls)
        return;
    // The local time stamp comes from a clock that reads the zone once a minute;
    // the whole line goes out in one write, so lines of different sessions never
    // interleave and no session waits on a lock of ours for another's line.
    const QByteArray body = line.toLocal8Bit();
    // Room for 23 bytes of stamp, a space, the text and the line feed. A body of 40 bytes gives
    // 65.
    QByteArray text(24 + body.size() + 1, Qt::Uninitialized);
    localclock::Stamp(text.data());
    text[23] = ' ';
    std::memcpy(text.data() + 24, body.constData(), size_t(body.size()));
    text[text.size() - 1] = '\n';
    const char* p = text.constData();
    qsizetype left = text.size();
    // Normally one pass. Only a partial or interrupted write goes round again, continuing where it
    // stopped.
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a log that cannot be written must not stop the server
        p += n;
        left -= n;
    }
}

int TServer::ConnectionsNotSignedOn() {
    std::lock_guard<std::mutex> guard(FSlotMutex);
    return FNotSignedOn;
}

// Counts the connection in and returns an empty text, or returns the reason for refusal and
// changes no count. With 100 connections and 20 reserved, at most 80 may be waiting to sign on;
// with 10 and 15 the difference is negative and the limit is 1.
QString TServer::Admit(const QString& host) {
    std::lock_guard<std::mutex> guard(FSlotMutex);
    // At least one slot stays open to sign on through, whatever is reserved.
    const int notSignedOnCap = std::max(1, FOptions.MaxConnections - FOptions.ReservedSlots);
    if (FActive.load() >= FOptions.MaxConnections)
        return QStringLiteral("%1 connections open").arg(FOptions.MaxConnections);
    if (FNotSignedOn >= notSignedOnCap)
        return QStringLiteral("%1 connections not signed on").arg(notSignedOnCap);
    // The lookup creates an entry of 0 for a new address. As MaxPerAddress is at least 1, such an
    // entry always passes the test and is raised at once, so no zero entry stays behind.
    int& fromHost = FNotSignedOnByHost[host];
    if (fromHost >= FOptions.MaxPerAddress) {
        return QStringLiteral("%1 connections not signed on from that address").arg(FOptions.MaxPerAddress);
    }
    ++fromHost;
    ++FNotSignedOn;
    ++FActive;
    return QString();
}

// Takes the connection out of both counts of those not signed on, while it still counts as active.
// Must run once per connection. The entry is erased at zero so that the map does not grow with
// each address ever seen.
void TServer::SignedOn(const QString& host) {
    std::lock_guard<std::mutex> guard(FSlotMutex);
    --FNotSignedOn;
    if (--FNotSignedOnByHost[host] <= 0)
        FNotSignedOnByHost.erase(host);
}

void TServer::Closed(const QString& host, bool signedOn) {
    if (!signedOn)
        SignedOn(host); // leaves the counts of connections not signed on
    // Done outside FSlotMutex, which is harmless because the count is atomic and Admit can at
    // worst see one connection too many, never one too few.
    --FActive;
}

void TServer::AcceptLoop() {
    for (;;) {
        pollfd pf[2] = {{FListenFd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        // The time-out of one second also serves the cleaning up: finished threads are joined
        // below even when nobody connects.
        const int r = ::poll(pf, 2, 1000);
        if (FStopping.load() || (r > 0 && (pf[1].revents & POLLIN)))
            break;
        ReapFinished(false);
        if (r <= 0 || !(pf[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue; // the peer gave up before we took it, or a transient shortage
        const QString host = PeerHost(fd);
        // Decided before a thread or store exists, so a refused connection costs little. It is
        // closed without a reply, and only the log has the reason.
        if (const QString why = Admit(host); !why.isEmpty()) {
            Log(QStringLiteral("refused %1: %2").arg(PeerText(fd), why));
            ::close(fd);
            continue;
        }
        // Sends small replies at once instead of holding them back to be merged with later data,
        // which would slow a dialogue of short calls.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto conn = std::make_unique<TConnection>();
        // Stays valid after the move below, as only the owning pointer moves and not the object.
        // The entry cannot be reaped before its thread is assigned, because ReapFinished runs on
        // this same thread or after it has been joined.
        TConnection* self = conn.get();
        const int id = FNextSession++;
        {
            std::lock_guard<std::mutex> guard(FConnMutex);
            FConnections.push_back(std::move(conn));
        }
        try {
            self->Thread = std::thread([this, fd, id, self, host] { Serve(fd, id, self, host); });
        } catch (const std::system_error&) {
            ::close(fd);
            // No thread means no TEnd, so its work is done here: the slot taken by Admit is given
            // back, and Done lets the next ReapFinished remove the entry.
            Closed(host, false);
            self->Done = true;
        }
    }
    ::close(FListenFd);
    // Tells Wait that nothing is left to close; the same descriptor number may already belong to
    // something else.
    FListenFd = -1;
}

void TServer::Serve(int fd, int sessionId, TConnection* self, const QString& host) {
    // Runs on every way out of Serve. Being declared before the session and the store, it is
    // destroyed after them, so the slot is freed only when the database is closed again. Done is
    // set last because it invites ReapFinished to join this thread.
    struct TEnd {
        TServer* Server;
        int Fd;
        TConnection* Self;
        QString Host;
        bool SignedOn = false;
        ~TEnd() {
            ::close(Fd);
            Server->Closed(Host, SignedOn);
            Self->Done = true;
        }
    } end{this, fd, self, host};

    const QString who = QStringLiteral("session %1").arg(sessionId);
    TSession session;
    session.Id = sessionId;
    session.PeerAddress = host;
    std::unique_ptr<TStore> store;
    try {
        store = std::make_unique<TStore>(FOptions.DbPath);
        session.Store = store.get();
        // A positive option wins, then the value in the database, then the built-in default.
        session.IdleTimeoutSeconds = FOptions.IdleTimeoutSeconds > 0
                                         ? FOptions.IdleTimeoutSeconds
                                         : BrokerTimeoutSeconds(*store, DefaultIdleTimeoutSeconds);
    } catch (const std::exception& e) {
        Log(QStringLiteral("%1 closed: cannot open the database: %2")
                .arg(who, QString::fromLocal8Bit(e.what())));
        return;
    }
    Log(QStringLiteral("%1 connected from %2").arg(who, PeerText(fd)));

    using TMs = std::chrono::milliseconds;
    auto since = [](TClockSteady::time_point t) {
        return std::chrono::duration_cast<TMs>(TClockSteady::now() - t).count();
    };
    QByteArray buffer;
    bool draining = false; // skipping the rest of a damaged message
    qsizetype drained = 0;
    // Three clocks that no trickle of bytes resets: the sign-on time from the
    // connection, the idle time (between messages) from the last whole message
    // or request to send again, and the read time from the first byte of the
    // message being read.
    const auto connectedAt = TClockSteady::now();
    auto lastMessage = connectedAt;
    auto messageSince = connectedAt;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    // Reading one message never gets longer than the idle time: a read limit of 30000 ms with an
    // idle time of 10 s gives 10000 ms.
    const qint64 readTimeoutMs =
        std::min<qint64>(FOptions.ReadTimeoutMs, qint64(session.IdleTimeoutSeconds) * 1000);
    const qint64 signOnMs = qint64(FOptions.SignOnTimeoutSeconds) * 1000;
    const qint64 idleMs = qint64(session.IdleTimeoutSeconds) * 1000;

    // Drops everything received so far, including whole messages behind the damaged one, and asks
    // the client to send again. False means that the request could not be sent and the session
    // should end.
    auto askResend = [&] {
        buffer.clear();
        draining = false;
        drained = 0;
        lastMessage = TClockSteady::now(); // the client needs its time to send again
        return SendAll(fd, BuildReply(QString(), QLatin1String(wire::IncompleteRead)),
                       FOptions.ReadTimeoutMs);
    };

    while (!FStopping.load()) {
        // Taken before the read, so that further down it still tells whether the new chunk begins
        // a message or continues one.
        const bool partial = draining || !buffer.isEmpty();
        // LLONG_MAX switches a clock off. Either the idle or the read clock runs, never both, so
        // the smallest of the three is always a real limit.
        const qint64 signOnLeft = end.SignedOn ? LLONG_MAX : signOnMs - since(connectedAt);
        const qint64 idleLeft = partial ? LLONG_MAX : idleMs - since(lastMessage);
        const qint64 readLeft = partial ? readTimeoutMs - since(messageSince) : LLONG_MAX;
        if (signOnLeft <= 0) {
            Log(QStringLiteral("%1 closed: not signed on within %2 s")
                    .arg(who)
                    .arg(FOptions.SignOnTimeoutSeconds));
            return;
        }
        if (idleLeft <= 0) {
            Log(QStringLiteral("%1 closed: idle for %2 s").arg(who).arg(session.IdleTimeoutSeconds));
            return;
        }
        if (readLeft <= 0) {
            Log(QStringLiteral("%1 incomplete message after %2 ms, asked to resend")
                    .arg(who)
                    .arg(readTimeoutMs));
            if (!askResend())
                return;
            continue;
        }
        // Sleeps until the nearest limit. With 500 ms left to sign on and 28000 ms to finish the
        // message, it wakes after 500 ms and the top of the loop closes the session.
        const qint64 remaining = std::min({signOnLeft, idleLeft, readLeft});
        pollfd pf[2] = {{fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        const int r = ::poll(pf, 2, int(std::min<qint64>(remaining, INT_MAX)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (pf[1].revents & POLLIN))
            break;
        if (r == 0)
            continue; // the time-outs are handled at the top
        // Does not block: poll has just reported data, an end or an error on this socket, and recv
        // returns whichever it is.
        const ssize_t n = ::recv(fd, chunk.data(), size_t(chunk.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            Log(QStringLiteral("%1 closed by the client").arg(who));
            return;
        }
        if (!partial)
            messageSince = TClockSteady::now();
        const bool endByteArrived = std::memchr(chunk.constData(), wire::EndOfMessage, size_t(n)) != nullptr;
        // The damaged bytes are counted but not kept. The read clock still runs from the first
        // byte of the damaged message, so a client that never sends the end byte is asked to
        // resend after that time.
        if (draining) {
            drained += n;
            if (drained > kMaxDrainBytes) {
                Log(QStringLiteral("%1 closed: damaged message too large").arg(who));
                return;
            }
            // Only an end byte that closes the chunk ends the skipping; one with more data behind
            // it does not.
            if (chunk.constData()[n - 1] == wire::EndOfMessage && !askResend())
                return;
            continue;
        }
        // Once the buffer passes the message limit it goes to ReadRequest even without an end
        // byte, so that an oversized message is judged instead of growing further.
        buffer.append(chunk.constData(), n);
        // A message can only be complete once its end byte is here; reading a large
        // one again on every chunk would cost time quadratic in its size.
        if (!endByteArrived && buffer.size() > kEagerParseBytes && buffer.size() <= wire::MaxMessageBytes)
            continue;

        // Several messages may have arrived together; answer each in turn.
        while (!buffer.isEmpty()) {
            const TWireResult res = ReadRequest(buffer);
            if (res.Status == TWireStatus::NeedMore)
                break;
            if (res.Status == TWireStatus::Malformed) {
                if (res.Garbage) {
                    Log(QStringLiteral("%1 closed: %2").arg(who, res.Error));
                    return;
                }
                Log(QStringLiteral("%1 damaged message (%2), asked to resend").arg(who, res.Error));
                // If the end byte is already here the client can be asked at once. Otherwise the
                // rest is still on its way and has to be skipped first, or it would be read as the
                // start of the next message.
                if (buffer.endsWith(wire::EndOfMessage)) {
                    if (!askResend())
                        return;
                } else {
                    drained = buffer.size();
                    buffer.clear();
                    draining = true;
                }
                break;
            }
            // Removes just the message being answered; what follows it stays for the next turn of
            // the loop.
            buffer.remove(0, res.Consumed);
            bool closeAfter = false;
            const QByteArray reply = Dispatch(session, *store, res.Message, closeAfter);
            // Both clocks restart after the call, so the time a routine takes is not charged to
            // the client, nor to a following message that is partly in the buffer.
            lastMessage = messageSince = TClockSteady::now();
            // The first call that leaves a user in the session frees its place among those not
            // signed on. The flag makes this happen once and tells Closed not to lower the counts
            // again.
            if (!end.SignedOn && session.UserId != 0) {
                SignedOn(host);
                end.SignedOn = true;
            }
            if (!SendAll(fd, reply, FOptions.ReadTimeoutMs)) {
                Log(QStringLiteral("%1 closed: the reply could not be sent").arg(who));
                return;
            }
            // Checked after sending, so the client still receives the answer to its sign-off.
            if (closeAfter) {
                Log(QStringLiteral("%1 closed: signed off").arg(who));
                return;
            }
            if (FStopping.load())
                break;
        }
    }
    Log(QStringLiteral("%1 closed: server stopping").arg(who));
}

// Turns one message into exactly one reply and sends nothing itself. Failures of a routine become
// error replies, so the session goes on; only closeAfter asks Serve to end it.
QByteArray TServer::Dispatch(TSession& session, TStore& store, const TWireMessage& message,
                             bool& closeAfter) {
    const auto started = TClockSteady::now();
    const QString& name = message.Request.Name;
    // A name is echoed only printable: a reply line may not carry the client's control bytes.
    const QString shownName = LogName(name);
    bool ok = true;
    bool quiet = false;
    QByteArray reply;

    if (message.Kind == TMessageKind::Command) {
        if (name == QLatin1String("TCPConnect")) {
            const auto& p = message.Request.Params;
            // Parameters are taken by position, and one that is missing gives an empty text
            // instead of an error.
            session.ClientAddress = p.size() > 0 ? p[0].Value : QString();
            session.ClientName = p.size() > 2 ? p[2].Value : QString();
            reply = BuildReply(QStringLiteral("accept"));
        } else if (name == QLatin1String("#BYE#")) {
            closeAfter = true;
            reply = BuildReply(QStringLiteral("#BYE#"));
        } else {
            ok = false;
            reply =
                BuildErrorReply(QStringLiteral("Command \"%1\" is not known to this server.").arg(shownName));
        }
    } else {
        // A routine has to pass three tests in turn: it exists, its context is empty or equals
        // that of the session, and a user is signed on if it needs one. The handler runs only
        // after all three.
        const TRoutineDef* def = TRoutineTable::Instance().Find(name);
        if (!def) {
            ok = false;
            reply = BuildErrorReply(
                QStringLiteral("Remote procedure \"%1\" is not known to this server.").arg(shownName));
        } else if (!def->Context.isEmpty() && def->Context != session.Context) {
            ok = false;
            reply = BuildErrorReply(
                QStringLiteral(
                    "Remote procedure \"%1\" is not available in the application context of this session.")
                    .arg(shownName));
        } else if (def->NeedsSignOn && session.UserId == 0) {
            ok = false;
            reply = BuildErrorReply(
                QStringLiteral("Remote procedure \"%1\" needs a signed-on user.").arg(shownName));
        } else {
            // Set only once the tests are passed, so a refused call of a sensitive routine still
            // gets its log line. Failures are logged through the function below in any case.
            quiet = def->Sensitive;
            // The store's own texts (and anything else unforeseen) stay in the
            // server's log; the user gets a plain sentence.
            auto failed = [&](const char* what) {
                ok = false;
                Log(QStringLiteral("session %1 \"%2\" failed: %3")
                        .arg(session.Id)
                        .arg(shownName, LogText(what)));
                reply = BuildErrorReply(
                    QStringLiteral(
                        "The server could not complete \"%1\". The problem has been logged; please "
                        "try again, and tell the system manager if it persists.")
                        .arg(shownName));
            };
            try {
                TCallContext ctx{session, store, message.Request};
                // The lines the handler returns are joined with CR LF into one reply. It stays in
                // memory until Serve sends it, which is why it can still be replaced below.
                reply = BuildReply(def->Handler(ctx).join(QStringLiteral("\r\n")));
            } catch (const ERoutineError& e) {
                ok = false;
                reply = BuildErrorReply(e.Text);
            } catch (const EStoreRefusal& e) {
                ok = false;
                reply = BuildErrorReply(Sentence(QString::fromStdString(e.what())));
            } catch (const std::exception& e) {
                failed(e.what());
            } catch (...) {
                failed("unknown failure");
            }
            // Nothing of a record goes out before its opening is in the access log.
            try {
                // Also runs when the handler has failed, since a record may have been opened
                // before the failure. If it throws, even a finished reply is discarded for an
                // error text.
                accesslog::FileRecordOpenings(session, store);
            } catch (const std::exception& e) {
                Log(QStringLiteral("session %1 \"%2\" access log not written: %3")
                        .arg(session.Id)
                        .arg(shownName, LogText(e.what())));
                ok = false;
                reply = BuildErrorReply(
                    QStringLiteral("The record cannot be opened now: the server could not note its opening. "
                                   "Please try again, and tell the system manager if it persists."));
            }
        }
    }
    if (!quiet) {
        // Includes the access log's share of the time. The line reads, for example: session 7
        // "NAME" 12 ms ok.
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(TClockSteady::now() - started).count();
        Log(QStringLiteral("session %1 \"%2\" %3 ms %4")
                .arg(session.Id)
                .arg(shownName)
                .arg(ms)
                .arg(ok ? QStringLiteral("ok") : QStringLiteral("error")));
    }
    return reply;
}
