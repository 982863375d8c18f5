/*
 * A blocking test client for the broker's wire protocol. The testmsg functions build raw messages,
 * Send writes them to a TCP socket, and ReadReply cuts replies out of the received bytes. Whatever
 * arrives beyond one reply stays in FPending for the next read, so replies must be read in the
 * order they come.
 */
#include "uBrokerTestClient.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testmsg {
// The length is decimal text padded with zeros: "abc" at width 3 gives "003abc". A length with
// more digits than width is not cut, so the value must fit.
QByteArray LPack(const QByteArray& s, int width) {
    return QByteArray::number(s.size()).rightJustified(width, '0') + s;
}
// The length is one raw byte, so s may have at most 255 bytes.
QByteArray SPack(const QByteArray& s) {
    return char(static_cast<unsigned char>(s.size())) + s;
}
// The width is written into the header as a digit, and params must have been packed with that same
// width.
QByteArray Rpc(const QByteArray& name, const QByteArray& params, const QByteArray& version, int width) {
    return "[NQB]11" + QByteArray::number(width) + "02" + SPack(version) + SPack(name) + "5" + params +
           '\x04';
}
QByteArray Literal(const QByteArray& value, int width) {
    return "0" + LPack(value, width) + "f";
}
QByteArray Connect(const QByteArray& address, const QByteArray& name) {
    return "[NQB]10504" + SPack("TCPConnect") + "5" + Literal(address) + Literal("0") + Literal(name) +
           '\x04';
}
QByteArray Bye() {
    return "[NQB]10504" + SPack("#BYE#") + '\x04';
}
} // namespace testmsg

TBrokerTestClient::~TBrokerTestClient() {
    Close();
}

void TBrokerTestClient::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FPending.clear();
}

bool TBrokerTestClient::Connect(quint16 port, const char* host, const char* from) {
    Close();
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0)
        return false;
    const int one = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (from) {
        // The zeroed port lets the system choose one; only the local address is fixed.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(FFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Close();
            return false;
        }
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &sa.sin_addr);
    if (::connect(FFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Close();
        return false;
    }
    return true;
}

bool TBrokerTestClient::Send(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // kill the test. A call may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(FFd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

TWireReply TBrokerTestClient::ReadReply(int timeoutMs) {
    TWireReply r;
    QDeadlineTimer deadline(timeoutMs);
    char buf[65536];
    for (;;) {
        // Two length-prefixed segments, then the data up to the end byte.
        const QByteArray& p = FPending;
        if (!p.isEmpty()) {
            const int secLen = static_cast<unsigned char>(p[0]);
            if (p.size() > secLen + 1) {
                const int appLen = static_cast<unsigned char>(p[secLen + 1]);
                const qsizetype dataStart = secLen + 2 + appLen;
                // The search starts after both segments, because their bytes or lengths may be 4
                // too. For the bytes 0, 0, "ok", 4, dataStart is 2, end is 4, and 5 bytes are
                // removed.
                const qsizetype end = p.size() >= dataStart ? p.indexOf('\x04', dataStart) : -1;
                if (end >= 0) {
                    r.Received = true;
                    r.Security = p.mid(1, secLen);
                    r.Application = p.mid(secLen + 2, appLen);
                    r.Data = p.mid(dataStart, end - dataStart);
                    FPending.remove(0, end + 1);
                    return r;
                }
            }
        }
        // Checked only after the buffer, so a complete reply already pending is returned even when
        // no time is left.
        if (FFd < 0 || deadline.hasExpired())
            return r;
        pollfd pf{FFd, POLLIN, 0};
        const int rc = ::poll(&pf, 1, int(deadline.remainingTime()));
        if (rc <= 0)
            continue;
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return r;
        FPending.append(buf, n);
    }
}

TWireReply TBrokerTestClient::Call(const QByteArray& message, int timeoutMs) {
    if (!Send(message))
        return TWireReply();
    return ReadReply(timeoutMs);
}

bool TBrokerTestClient::WaitClosed(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    char buf[65536];
    while (FFd >= 0 && !deadline.hasExpired()) {
        pollfd pf{FFd, POLLIN, 0};
        if (::poll(&pf, 1, int(deadline.remainingTime())) <= 0)
            continue;
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // An orderly close and a read error both count as closed. Data that came earlier has been
        // kept for ReadReply.
        if (n <= 0)
            return true;
        FPending.append(buf, n);
    }
    return false;
}
