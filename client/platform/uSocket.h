#pragma once
// A thin layer over the operating system's stream sockets, shaped after the
// Windows Sockets calls the protocol layer was designed around: every failure
// leaves a Windows Sockets code in LastError(), whatever the platform.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace sock {

using TSocketHandle = std::intptr_t;
constexpr TSocketHandle InvalidSocket = -1;

// Windows Sockets codes the layer sets itself (named apart from the Windows macros).
constexpr int CodeInterrupted = 10004;
constexpr int CodeWouldBlock = 10035;
constexpr int CodeInvalidArgument = 10022;
constexpr int CodeConnectionReset = 10054;
constexpr int CodeNotConnected = 10057;
constexpr int CodeTimedOut = 10060;
constexpr int CodeConnectionRefused = 10061;
constexpr int CodeHostNotFound = 11001;

// A point in time after which a wait gives up; the default one never does.
class TDeadline {
public:
    TDeadline() = default;
    static TDeadline After(std::chrono::milliseconds ms);
    static TDeadline Never() { return TDeadline(); }
    bool Unlimited() const { return !FSet; }
    // Milliseconds left, rounded up, for poll(): -1 when unlimited, 0 when passed.
    int PollTimeout() const;

private:
    bool FSet = false;
    std::chrono::steady_clock::time_point FAt{};
};

// Socket library start and release (Windows Sockets 2.2; nothing to do elsewhere).
// Return 0 or a Windows Sockets code.
int Startup();
int Cleanup();

// The Windows Sockets code of the last failure on this thread (0 when none).
int LastError();
void SetLastError(int code);
// The Windows Sockets code for a POSIX errno value (unknown values pass through).
int FromErrno(int err);
// The Windows Sockets code for a getaddrinfo() result.
int FromAddrInfoError(int err);

// Looks Name up asking for its canonical name (all addresses, any family, stream).
// False on failure, with LastError() set.
bool CanonicalName(const QByteArray& name, QByteArray& canonical);

// A TCP socket for both families: IPv6 with IPv4-mapped addresses for IPv4 servers.
TSocketHandle OpenStreamSocket();
// Switches the IPv6-only option off (a socket that had to fall back to IPv4 needs nothing).
bool SetDualStack(TSocketHandle s);

// Resolves Name and connects to the first address that answers within the time-out;
// on success gives the local and remote address texts (see AddressText).
bool ConnectByName(TSocketHandle s, const QByteArray& name, const QByteArray& port, int timeoutMs,
                   QString& localAddress, QString& remoteAddress);

// Sends every byte, waiting while the socket is full; false on error or when the deadline passes.
bool SendAll(TSocketHandle s, const char* data, std::size_t length, const TDeadline& deadline);
// One read of at most length bytes: the number read, 0 when the peer has closed, -1 on error
// (LastError() is CodeTimedOut when nothing came before the deadline).
std::int64_t Receive(TSocketHandle s, char* buffer, std::size_t length, const TDeadline& deadline);

// Linger on with time 0: the close resets the connection instead of lingering.
bool SetLingerZero(TSocketHandle s);
void Close(TSocketHandle s);

// An address as the protocol writes it: IPv6 as eight groups of four upper-case
// hexadecimal digits; an IPv4-mapped IPv6 address or an IPv4 address in dotted decimal.
QString AddressText(const void* sockaddrPtr);

QByteArray LocalHostName();

} // namespace sock
