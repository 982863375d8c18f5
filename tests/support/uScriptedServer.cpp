/*
 * Plays the server's side of the broker protocol with canned answers. One thread accepts a client,
 * cuts the received bytes into messages with ScriptedMessageLength, records each one and sends
 * what Answer picks. Test threads set the script and read the results under the same mutex, and
 * the condition variable wakes those waiting for a message or a close. The wake pipe ends the
 * thread: its byte is never read, so each later poll sees it too.
 */
#include "uScriptedServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

// Each segment follows a one-byte count, hence the 255-byte limit. Text("accept") becomes 0, 0,
// the six letters and 4: nine bytes.
QByteArray TScriptedReply::Wire() const {
    QByteArray out;
    out.append(char(quint8(Security.size())));
    out.append(Security);
    out.append(char(quint8(Application.size())));
    out.append(Application);
    out.append(Data);
    out.append('\x04');
    return out;
}

namespace {
// A cursor over the message bytes; every read fails softly past the end.
struct TCursor {
    const QByteArray& B;
    int P = 0;
    bool Short = false;
    // Short records that a read ran out of bytes, which verdict reports as incomplete rather than
    // malformed.
    bool Has(int n) {
        if (P + n > B.size()) {
            Short = true;
            return false;
        }
        return true;
    }
    int Byte() { return Has(1) ? quint8(B[P++]) : -1; }
    bool Skip(int n) {
        if (!Has(n))
            return false;
        P += n;
        return true;
    }
    bool SPack(QByteArray* text) {
        const int n = Byte();
        if (n < 0 || !Has(n))
            return false;
        if (text)
            *text = B.mid(P, n);
        P += n;
        return true;
    }
    // A decimal length of width digits, then that many bytes: with width 5, "00003abc" moves P by
    // 8. A length that is not a number fails without setting Short, so the message counts as
    // malformed.
    bool LPack(int width) {
        if (!Has(width))
            return false;
        bool ok = false;
        const int n = B.mid(P, width).toInt(&ok);
        if (!ok || n < 0)
            return false;
        P += width;
        return Skip(n);
    }
};
} // namespace

// Walks the message with one cursor and returns where it ends. A "#BYE#" command has 9 header
// bytes, '4', the count 5, five characters and the end byte, so 17. Name is filled as soon as it
// is read, even when the result is then 0 or -1.
int ScriptedMessageLength(const QByteArray& buffer, QByteArray* name) {
    TCursor c{buffer};
    auto verdict = [&](bool ok) { return ok ? c.P : (c.Short ? 0 : -1); };
    if (!c.Has(9))
        return 0;
    if (!buffer.startsWith("[NQB]1"))
        return -1;
    c.P = 6;
    const int type = c.Byte();
    const int width = c.Byte() - '0';
    if (c.Byte() != '0' || width < 1 || width > 9)
        return -1;
    if (type == '1') {
        if (c.Byte() != '2')
            return verdict(false);
        if (!c.SPack(nullptr) || !c.SPack(name))
            return verdict(false);
        if (c.Byte() != '5')
            return verdict(false);
    } else if (type == '0') {
        if (c.Byte() != '4' || !c.SPack(name))
            return verdict(false);
        const int next = c.Byte();
        if (next == 4)
            return c.P;
        if (next != '5')
            return verdict(false);
    } else {
        return -1;
    }
    // Byte value 4 ends the message, whereas the digit '4' opens a parameter without a value. A
    // byte 4 inside a value does not end it, because LPack steps over values by length.
    for (;;) {
        const int kind = c.Byte();
        switch (kind) {
        case 4:
            return c.P;
        case '0':
        case '1':
        case '5':
            if (!c.LPack(width) || c.Byte() != 'f')
                return verdict(false);
            break;
        case '4':
            if (c.Byte() != 'f')
                return verdict(false);
            break;
        case '2':
        case '3': {
            if (!c.LPack(width))
                return verdict(false);
            int next = c.Byte();
            if (next == 'f')
                break; // the list without pairs
            // Not the end of the list, so the byte is the first digit of the next length and is
            // handed back. That string completes the first pair; each 't' brings another pair.
            --c.P;
            if (!c.LPack(width))
                return verdict(false);
            while ((next = c.Byte()) == 't')
                if (!c.LPack(width) || !c.LPack(width))
                    return verdict(false);
            if (next != 'f')
                return verdict(false);
            break;
        }
        default:
            return verdict(false);
        }
    }
}

TScriptedServer::TScriptedServer() {
    if (::pipe(FWake) != 0)
        throw std::runtime_error("pipe");
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the system choose a free port, which getsockname reads back. Listening starts
    // before the thread does, so a client can connect as soon as the constructor returns.
    a.sin_port = 0;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 4) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Run(); });
}

TScriptedServer::~TScriptedServer() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStopping = true;
    }
    const char stop = 1;
    [[maybe_unused]] auto w = ::write(FWake[1], &stop, 1);
    // The descriptors stay open until the thread has ended, as it polls them.
    FThread.join();
    ::close(FListen);
    ::close(FWake[0]);
    ::close(FWake[1]);
}

void TScriptedServer::SetConnectReply(const TScriptedReply& reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FConnectReply = reply;
}

void TScriptedServer::SetIncompleteReads(int count) {
    std::lock_guard<std::mutex> lock(FMutex);
    FIncompleteReads = count;
}

void TScriptedServer::Enqueue(const TScriptedReply& reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.push_back(reply);
}

void TScriptedServer::SetReply(const QByteArray& rpcName, const TScriptedReply& reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FTable.insert(rpcName, reply);
}

// An entry here goes before SetReply's table for the same name; an empty list leaves the table in
// charge.
void TScriptedServer::SetReplies(const QByteArray& rpcName, const QList<TScriptedReply>& replies) {
    std::lock_guard<std::mutex> lock(FMutex);
    FTurns.insert(rpcName, replies);
}

QList<QByteArray> TScriptedServer::Messages() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FMessages;
}

bool TScriptedServer::WaitForMessages(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return FMessages.size() >= count; });
}

// The flag belongs to the latest connection: Run clears it on each accept.
bool TScriptedServer::WaitForClientClose(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FClientClosed; });
}

bool TScriptedServer::ClosedByReset() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FClosedByReset;
}

int TScriptedServer::Connections() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FConnections;
}

// Waits on the wake pipe, so a long delay ends early when the server is destroyed.
bool TScriptedServer::Sleep(int ms) {
    pollfd p{FWake[0], POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
}

// Takes the lock itself, so the caller must not hold it. Commands are answered apart from the
// procedure calls and use up no queued entries.
TScriptedReply TScriptedServer::Answer(const QByteArray& message) {
    QByteArray name;
    ScriptedMessageLength(message, &name);
    std::lock_guard<std::mutex> lock(FMutex);
    if (message.startsWith("[NQB]10")) {
        if (name == "TCPConnect")
            return FConnectReply;
        return TScriptedReply::Text(name); // "#BYE#" is answered with itself
    }
    // Goes before the queue and leaves it untouched, so queued answers follow once the count is
    // used up.
    if (FIncompleteReads > 0) {
        --FIncompleteReads;
        TScriptedReply r;
        r.Application = "U411";
        return r;
    }
    if (!FQueue.empty()) {
        TScriptedReply r = FQueue.front();
        FQueue.pop_front();
        return r;
    }
    // With replies A and B, the calls get A, B, B and so on: the last is not removed.
    if (auto it = FTurns.find(name); it != FTurns.end() && !it->isEmpty()) {
        if (it->size() > 1)
            return it->takeFirst();
        return it->first();
    }
    return FTable.value(name, TScriptedReply());
}

void TScriptedServer::Run() {
    for (;;) {
        pollfd p[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            ++FConnections;
            FClientClosed = false;
            FClosedByReset = false;
        }
        Serve(fd);
        ::close(fd);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FStopping)
                return;
        }
    }
}

void TScriptedServer::Serve(int fd) {
    QByteArray pending;
    char buffer[65536];
    auto closed = [&](bool reset) {
        std::lock_guard<std::mutex> lock(FMutex);
        FClientClosed = true;
        FClosedByReset = reset;
        FChanged.notify_all();
    };
    for (;;) {
        // Every complete message in what has arrived so far.
        for (;;) {
            // Several messages may have arrived together; each is answered in turn, and a partial
            // one stays in pending for the next recv.
            int length = ScriptedMessageLength(pending);
            if (length < 0) {
                // Not a message of the protocol: take it whole if it ends like one.
                if (!pending.endsWith('\x04'))
                    break;
                length = int(pending.size());
            }
            if (length == 0)
                break;
            const QByteArray message = pending.left(length);
            pending.remove(0, length);
            {
                // Recorded before the answer and its delay, so a test can see a message whose
                // reply is still due. The lock ends with this block because Answer takes it again.
                std::lock_guard<std::mutex> lock(FMutex);
                FMessages.append(message);
                FChanged.notify_all();
            }
            const TScriptedReply reply = Answer(message);
            if (reply.DelayMs > 0 && !Sleep(reply.DelayMs))
                return;
            QByteArray wire = reply.Wire();
            // Cuts the data in half, rounding down, and omits the end byte: with Application
            // "U411" and ten data bytes, 2 + 0 + 4 + 5 = 11 of 17 bytes go out.
            if (reply.DropMidReply) {
                wire =
                    wire.left(2 + reply.Security.size() + reply.Application.size() + reply.Data.size() / 2);
                ::send(fd, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_RDWR);
                closed(false);
                return;
            }
            ::send(fd, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL);
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        closed(n < 0 && errno == ECONNRESET);
        return;
    }
}
