/*
 * Gives stream sockets calls that wait no longer than a deadline, on Windows and on POSIX systems.
 * ConnectByName makes the socket non-blocking; from then on waiting happens in WaitFor, which
 * polls for the time the TDeadline has left. Failures come back as false, -1 or InvalidSocket,
 * with the reason in a per-thread error code that uses Winsock numbers on both kinds of system. On
 * Windows Startup must come first; then a socket is opened, set to dual stack, connected, used and
 * closed.
 */
#include "uSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace sock {

namespace {
// Kept per thread, so the code must be read on the thread whose call failed. A successful SendAll
// or Receive does not reset it, so it has meaning only after a failure.
thread_local int t_lastError = 0;

#ifdef _WIN32
using TNative = SOCKET;
int PollOne(TNative s, short events, int timeoutMs, short& revents) {
    WSAPOLLFD p{};
    p.fd = s;
    p.events = events;
    const int r = WSAPoll(&p, 1, timeoutMs);
    revents = p.revents;
    return r;
}
int NativeError() {
    return WSAGetLastError();
}
bool WouldBlock(int e) {
    return e == WSAEWOULDBLOCK;
}
bool Interrupted(int e) {
    return e == WSAEINTR;
}
// Winsock reports a non-blocking connect that has just started as WSAEWOULDBLOCK, so this test
// equals WouldBlock here but not on POSIX.
bool InProgress(int e) {
    return e == WSAEWOULDBLOCK;
}
void SetNonBlocking(TNative s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
int CloseNative(TNative s) {
    return closesocket(s);
}
int MapNative(int e) {
    return e;
}
#else
using TNative = int;
int PollOne(TNative s, short events, int timeoutMs, short& revents) {
    pollfd p{};
    p.fd = s;
    p.events = events;
    const int r = ::poll(&p, 1, timeoutMs);
    revents = p.revents;
    return r;
}
int NativeError() {
    return errno;
}
bool WouldBlock(int e) {
    return e == EAGAIN || e == EWOULDBLOCK;
}
bool Interrupted(int e) {
    return e == EINTR;
}
bool InProgress(int e) {
    return e == EINPROGRESS;
}
void SetNonBlocking(TNative s) {
    // The current flags are read first so that the others survive when O_NONBLOCK is added.
    const int flags = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
}
int CloseNative(TNative s) {
    return ::close(s);
}
int MapNative(int e) {
    return FromErrno(e);
}
#endif

TNative Native(TSocketHandle s) {
    return static_cast<TNative>(s);
}

// Must run straight after the failing call, because a later system call may overwrite the native
// error.
void FailNative() {
    t_lastError = MapNative(NativeError());
}

// Waits until the socket is ready for events; false with LastError set on time-out or error.
bool WaitFor(TNative s, short events, const TDeadline& deadline) {
    for (;;) {
        short revents = 0;
        // The time left is worked out anew on each pass, so repeated interruptions cannot stretch
        // the wait.
        const int r = PollOne(s, events, deadline.PollTimeout(), revents);
        // Errors and hang-ups also count as ready. True therefore means only that there is
        // something to learn from the socket; the caller's next call on it gives the outcome.
        if (r > 0)
            return true;
        if (r == 0) {
            t_lastError = CodeTimedOut;
            return false;
        }
        const int e = NativeError();
        if (Interrupted(e))
            continue; // a signal is no reason to fail a call; the deadline still holds
        t_lastError = MapNative(e);
        return false;
    }
}

int SocketFamily(TNative s) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // If the family cannot be read, IPv6 is assumed, the one OpenStreamSocket tries first.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return AF_INET6;
    return ss.ss_family;
}
} // namespace

// Uses the steady clock, so setting the system time does not move the deadline. A duration of zero
// or less gives a deadline that has already passed.
TDeadline TDeadline::After(std::chrono::milliseconds ms) {
    TDeadline d;
    d.FSet = true;
    d.FAt = std::chrono::steady_clock::now() + ms;
    return d;
}

int TDeadline::PollTimeout() const {
    // Without a deadline the result is -1, which makes poll wait without limit.
    if (!FSet)
        return -1;
    const auto left = FAt - std::chrono::steady_clock::now();
    // Zero makes poll check once without waiting, so a socket that is already ready still succeeds
    // after the deadline.
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up, so that a wait never ends before the deadline itself.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // With 0.2 ms left the result is 1, not 0. Very long waits are capped at the largest int, the
    // type poll takes.
    return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

int Startup() {
#ifdef _WIN32
    WSADATA data;
    // WSAStartup returns its error directly, and WSAGetLastError cannot be relied on before it
    // succeeds. Each successful start needs its own Cleanup.
    const int r = WSAStartup(MAKEWORD(2, 2), &data);
    t_lastError = r;
    return r;
#else
    return 0;
#endif
}

int Cleanup() {
#ifdef _WIN32
    if (WSACleanup() != 0) {
        t_lastError = WSAGetLastError();
        return t_lastError;
    }
#endif
    return 0;
}

int LastError() {
    return t_lastError;
}
void SetLastError(int code) {
    t_lastError = code;
}

// Translates errno values to Winsock numbers so that callers compare one set of codes everywhere:
// ECONNREFUSED becomes 10061. A value without a case is returned unchanged.
int FromErrno(int err) {
#ifdef _WIN32
    return err;
#else
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EAGAIN:
        return 10035;
#if EWOULDBLOCK != EAGAIN
    // Present only where the two constants differ, since a duplicate case label would not compile.
    case EWOULDBLOCK:
        return 10035;
#endif
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case EPIPE:
        return 10054; // writing to a connection the peer has reset
    case ENOBUFS:
        return 10055;
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    default:
        return err;
    }
#endif
}

// Name lookup has its own error numbers, apart from errno, and so needs its own table.
int FromAddrInfoError(int err) {
#ifdef _WIN32
    return err;
#else
    switch (err) {
    case 0:
        return 0;
    case EAI_NONAME:
        return 11001;
    case EAI_AGAIN:
        return 11002;
    case EAI_FAIL:
        return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return 11004;
#endif
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SERVICE:
        return 10109;
    case EAI_MEMORY:
        return 10055;
    case EAI_BADFLAGS:
        return 10022;
    case EAI_SYSTEM:
        // The real reason is in errno here, so nothing that may change errno can come between the
        // lookup and this call.
        return FromErrno(errno);
    default:
        // Unlike in FromErrno, an unlisted value is not passed through, as a raw lookup number
        // would not be a Winsock code.
        return 11003;
    }
#endif
}

// Looks the name up without a port and without connecting. On failure canonical keeps its old
// content.
bool CanonicalName(const QByteArray& name, QByteArray& canonical) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME | AI_ALL;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    const int r = ::getaddrinfo(name.constData(), nullptr, &hints, &res);
    if (r != 0) {
        t_lastError = FromAddrInfoError(r);
        return false;
    }
    // The text belongs to the result list, so it is copied before the list is freed. Without a
    // canonical name the given name is returned.
    canonical = (res && res->ai_canonname) ? QByteArray(res->ai_canonname) : name;
    ::freeaddrinfo(res);
    t_lastError = 0;
    return true;
}

TSocketHandle OpenStreamSocket() {
    // IPv6 is tried first because one such socket, once set to dual stack, can reach IPv4 servers
    // too. The caller owns the handle and must close it.
    TNative s = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
#ifdef _WIN32
    if (s == INVALID_SOCKET) {
        FailNative();
        return InvalidSocket;
    }
#else
    if (s < 0 && errno == EAFNOSUPPORT)
        s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); // a host without IPv6 still reaches IPv4 servers
    if (s < 0) {
        FailNative();
        return InvalidSocket;
    }
#endif
    return static_cast<TSocketHandle>(s);
}

bool SetDualStack(TSocketHandle s) {
    // The IPv4 fallback socket has no such option and needs none, so this counts as success.
    if (SocketFamily(Native(s)) != AF_INET6)
        return true;
    // Must be switched off before connecting; the mapped IPv4 addresses that ConnectByName builds
    // need it.
    int off = 0;
    if (::setsockopt(Native(s), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off) !=
        0) {
        FailNative();
        return false;
    }
    return true;
}

// Tries the resolved addresses in turn on the one socket until one connects or the time is up. The
// socket stays non-blocking afterwards, which SendAll needs to keep to its deadline. The two
// address texts are set only on success.
bool ConnectByName(TSocketHandle s, const QByteArray& name, const QByteArray& port, int timeoutMs,
                   QString& localAddress, QString& remoteAddress) {
    const TNative ns = Native(s);
    // The clock starts before the name lookup, which cannot be cut short: with 5000 ms allowed and
    // a lookup of 2000 ms, 3000 ms remain for connecting.
    const TDeadline deadline = TDeadline::After(std::chrono::milliseconds(timeoutMs));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    const int r = ::getaddrinfo(name.constData(), port.constData(), &hints, &res);
    if (r != 0) {
        t_lastError = FromAddrInfoError(r);
        return false;
    }
    const int family = SocketFamily(ns);
    SetNonBlocking(ns);
    bool connected = false;
    // This code remains if no address suits the socket's family; a failed attempt replaces it with
    // its own.
    t_lastError = CodeInvalidArgument;
    for (addrinfo* a = res; a && !connected; a = a->ai_next) {
        sockaddr_storage target{};
        socklen_t targetLen = 0;
        if (family == AF_INET6 && a->ai_family == AF_INET) {
            // IPv4 server over the dual-stack socket: ::FFFF:a.b.c.d
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = v4->sin_port;
            unsigned char* b = reinterpret_cast<unsigned char*>(&v6->sin6_addr);
            b[10] = 0xff;
            b[11] = 0xff;
            std::memcpy(b + 12, &v4->sin_addr, 4);
            targetLen = sizeof(sockaddr_in6);
        } else if (a->ai_family == family) {
            std::memcpy(&target, a->ai_addr, a->ai_addrlen);
            targetLen = socklen_t(a->ai_addrlen);
        } else {
            // For example, an IPv6 address when only an IPv4 socket could be opened.
            continue;
        }
        if (::connect(ns, reinterpret_cast<sockaddr*>(&target), targetLen) == 0) {
            connected = true;
            break;
        }
        const int e = NativeError();
        if (!InProgress(e)) {
            t_lastError = MapNative(e);
            continue;
        }
        if (!WaitFor(ns, POLLOUT, deadline))
            break; // the time-out covers all addresses together
        // Becoming writable only says that the attempt has ended. SO_ERROR holds its result: 0 for
        // connected, otherwise a native error, after which the loop moves on to the next address.
        int soError = 0;
        socklen_t soLen = sizeof soError;
        ::getsockopt(ns, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &soLen);
        if (soError == 0)
            connected = true;
        else
            t_lastError = MapNative(soError);
    }
    ::freeaddrinfo(res);
    if (!connected)
        return false;
    sockaddr_storage local{}, remote{};
    socklen_t localLen = sizeof local, remoteLen = sizeof remote;
    ::getsockname(ns, reinterpret_cast<sockaddr*>(&local), &localLen);
    ::getpeername(ns, reinterpret_cast<sockaddr*>(&remote), &remoteLen);
    localAddress = AddressText(&local);
    remoteAddress = AddressText(&remote);
    t_lastError = 0;
    return true;
}

// Returns true only when the system has accepted all the bytes, which does not mean that the peer
// has read them. After false, part of the data may already have gone out, so repeating the whole
// call could send it twice.
bool SendAll(TSocketHandle s, const char* data, std::size_t length, const TDeadline& deadline) {
    const TNative ns = Native(s);
    std::size_t sent = 0;
    // One send may take only part: if 3000 of 10000 bytes go, the next round starts at offset
    // 3000. A length of 0 succeeds without a call.
    while (sent < length) {
#ifdef _WIN32
        const int chunk = int(std::min<std::size_t>(length - sent, 0x7fffffff));
        const auto n = ::send(ns, data + sent, chunk, 0);
#else
        // Without this flag, writing to a connection the peer has closed raises SIGPIPE, which by
        // default ends the process. With it, the call fails with EPIPE, which maps to 10054.
        const auto n = ::send(ns, data + sent, length - sent, MSG_NOSIGNAL);
#endif
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        const int e = NativeError();
        if (n < 0 && Interrupted(e))
            continue;
        if (n < 0 && WouldBlock(e)) {
            // The deadline is looked at only when the send buffer is full; data the system accepts
            // at once is never held up.
            if (!WaitFor(ns, POLLOUT, deadline))
                return false;
            continue;
        }
        // A result of 0 sets no native error, so it is reported as a reset connection.
        t_lastError = n < 0 ? MapNative(e) : CodeConnectionReset;
        return false;
    }
    return true;
}

// Returns as soon as some bytes arrive, perhaps fewer than length, so a caller that needs a whole
// message must call again. With a length above 0, a result of 0 means the peer has closed its
// side; -1 means an error or time-out, with the code in LastError.
std::int64_t Receive(TSocketHandle s, char* buffer, std::size_t length, const TDeadline& deadline) {
    const TNative ns = Native(s);
    for (;;) {
        if (!WaitFor(ns, POLLIN, deadline))
            return -1;
#ifdef _WIN32
        const auto n = ::recv(ns, buffer, int(std::min<std::size_t>(length, 0x7fffffff)), 0);
#else
        const auto n = ::recv(ns, buffer, length, 0);
#endif
        if (n >= 0)
            return std::int64_t(n);
        const int e = NativeError();
        // Data reported as ready can be gone by the time recv runs, so this waits again under the
        // same deadline.
        if (Interrupted(e) || WouldBlock(e))
            continue;
        t_lastError = MapNative(e);
        return -1;
    }
}

// Makes a later Close drop unsent data and reset the connection instead of ending it in the normal
// way, so it has to be called before Close.
bool SetLingerZero(TSocketHandle s) {
    linger l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    if (::setsockopt(Native(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l) != 0) {
        FailNative();
        return false;
    }
    return true;
}

void Close(TSocketHandle s) {
    // InvalidSocket is accepted, so the result of a failed open can be passed in. After closing,
    // the system may give the same number to a new socket, so the handle must not be used again.
    if (s != InvalidSocket)
        CloseNative(Native(s));
}

QString AddressText(const void* sockaddrPtr) {
    const auto* sa = static_cast<const sockaddr*>(sockaddrPtr);
    auto dotted = [](const unsigned char* b) {
        return QStringLiteral("%1.%2.%3.%4").arg(uint(b[0])).arg(uint(b[1])).arg(uint(b[2])).arg(uint(b[3]));
    };
    if (sa->sa_family == AF_INET6) {
        const auto* b = reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in6*>(sockaddrPtr)->sin6_addr);
        QString text;
        text.reserve(39);
        // Two bytes make one group, with no shortening of zeros: the loopback address ends in
        // ":0001" after seven groups of "0000", 39 characters in all.
        for (int i = 0; i < 16; i += 2) {
            if (i)
                text += QLatin1Char(':');
            text += QStringLiteral("%1%2")
                        .arg(uint(b[i]), 2, 16, QLatin1Char('0'))
                        .arg(uint(b[i + 1]), 2, 16, QLatin1Char('0'))
                        .toUpper();
        }
        // Five zero groups and FFFF mark an IPv4 address carried in IPv6. Its last four bytes are
        // shown in dotted form, so the server looks the same over either kind of socket.
        if (text.startsWith(QLatin1String("0000:0000:0000:0000:0000:FFFF")))
            return dotted(b + 12);
        return text;
    }
    if (sa->sa_family == AF_INET)
        return dotted(reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in*>(sockaddrPtr)->sin_addr));
    // Another family gives empty text, as does a zeroed structure that was never filled in.
    return QString();
}

QByteArray LocalHostName() {
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if the system cuts
    // it short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return QByteArray();
    return QByteArray(name);
}

} // namespace sock
