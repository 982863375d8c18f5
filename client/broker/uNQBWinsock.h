#pragma once
// The broker's wire protocol: the exact bytes of the connect handshake, of a
// remote procedure call and of the disconnect, the reading of a reply, and the
// errors of the layer. One TCP connection, one request and one reply at a time.
#include "uParams.h"
#include "uSocket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>

using TSocketHandle = sock::TSocketHandle;

namespace nqb {
constexpr char EndOfMessage = '\x04';
constexpr char ErrorReply = '\x18'; // reply data that is the server's own error text
constexpr int DefaultCountWidth = 5;
constexpr int ReadChunk = 32767;       // the largest single read of reply data
constexpr int ConnectTimeOutMs = 5000; // the TCP connect itself
constexpr int HandshakeTimeLimit = 30; // seconds, for the "TCPConnect" command
constexpr int MaxSends = 4;            // a request the server read incompletely is sent again
} // namespace nqb

// Text on the wire is single-byte (Latin-1): one byte per character, "?" for a
// character outside it, so that the lengths counted in characters hold for the bytes.
QByteArray ToWireText(const QString& text);
QString FromWireText(const char* data, std::size_t length);

// Reply data split at each CR LF (a final CR LF ends the last line; a bare CR or LF
// stays inside its line), each line converted straight from the bytes.
QStringList ReplyLines(const char* data, std::size_t length);

// The two length encodings; both raise a plain ETessalineError past their limits.
QString SPack(const QString& s);
QString LPack(const QString& s, int countWidth);

// A remote procedure call message, ready to send. Empty values of list parameters are
// replaced by #1 in the parameter's own TMult, as the server needs a value there.
QByteArray BuildRpcMessage(const QString& rpcVersion, const QString& rpcName, TParams& params,
                           int countWidth = nqb::DefaultCountWidth);
// A command message ("TCPConnect", "#BYE#"): its literal parameters, when any, follow "5".
QByteArray BuildCommandMessage(const QString& command, const QStringList& literals,
                               int countWidth = nqb::DefaultCountWidth);

// Reads one reply as it arrives: a length byte and the security segment, a length
// byte and the application segment, then data until a read whose last byte is #4.
class TReplyReader {
public:
    enum TState { ReadSecurityLength, ReadSecurity, ReadApplicationLength, ReadApplication, ReadData, Done };

    void Reset();
    TState State() const { return FState; }
    bool InSegment() const { return FState < ReadData; }
    bool AtLengthByte() const { return FState == ReadSecurityLength || FState == ReadApplicationLength; }
    // How many bytes the next read may take, so that reads keep the segment boundaries.
    std::size_t Wanted(std::size_t chunk = nqb::ReadChunk) const;
    // Takes the bytes of one read; returns how many belong to the reply (none once Done).
    std::size_t Feed(const char* data, std::size_t length);

    const QString& SecuritySegment() const { return FSecurity; }
    const QString& ApplicationSegment() const { return FApplication; }
    // The reply data without its final #4: as text (made on first use), and as the bytes read.
    const QString& Data() const;
    const QByteArray& Bytes() const { return FBytes; }
    // The data split at each CR LF into Lines (a final CR LF ends the last line), each
    // line made straight from the bytes: no text of the whole reply is built on the way.
    void DataLines(QStringList& Lines) const;

private:
    TState FState = ReadSecurityLength;
    std::size_t FNeed = 0;
    QString FSecurity;
    QString FApplication;
    // Kept between replies, so that a large reply does not grow a new buffer each time.
    QByteArray FBytes;
    mutable QString FData;
    mutable bool FDataMade = false;
};

struct TReply {
    QString SecuritySegment;
    QString ApplicationSegment;
    QString Data;
};
// The reply held whole in a buffer (the buffer taken as one read after the segments).
// False when the buffer does not hold a complete reply.
bool ParseReply(const char* data, std::size_t length, TReply& reply);

class TNQBWinsock {
public:
    TNQBWinsock() = default;
    TNQBWinsock(const TNQBWinsock&) = delete;
    TNQBWinsock& operator=(const TNQBWinsock&) = delete;

    int CountWidth = nqb::DefaultCountWidth;
    bool XNetCallPending = false;
    QDateTime XNetTimerStart;
    int XHookTimeOut = nqb::HandshakeTimeLimit; // seconds; 0 or less waits without limit
    bool xFlush = false;
    int SocketError = 0;
    QString SecuritySegment;
    QString ApplicationSegment;
    bool IsConnected = false;
    int IPprotocol = 4;

    // Connects and runs the handshake; returns the socket. Raises EBrokerError on failure
    // (also when the server answers "(connection lost)"), leaving nothing open.
    TSocketHandle NetworkConnect(bool ForegroundM, const QString& Server, int TimeOut, int ListenerPort);
    // Says goodbye and closes; errors of the goodbye are swallowed.
    void NetworkDisconnect(TSocketHandle Socket);
    // One remote procedure call: the reply data, with the two segments in App and Sec.
    QString tCall(TSocketHandle Socket, const QString& RPCName, int TimeOut, QString& App, QString& Sec,
                  TParams& Parameters, const QString& RpcVersion);
    // The same call with the reply data split into Lines at each CR LF.
    void tCallLines(TSocketHandle Socket, const QString& RPCName, int TimeOut, QString& App, QString& Sec,
                    TParams& Parameters, const QString& RpcVersion, QStringList& Lines);
    // The data of the last reply read, as text.
    const QString& LastReplyData() const { return FReader.Data(); }
    const QByteArray& LastReplyBytes() const { return FReader.Bytes(); }
    // Raises EBrokerError; ErrType 0 takes the code from the time limit or the socket.
    [[noreturn]] void NetError(const QString& Action, int ErrType);

    QString SPack(const QString& s) const { return ::SPack(s); }
    QString LPack(const QString& s) const { return ::LPack(s, CountWidth); }
    QByteArray BuildPar(const QString& RPCName, TParams& Params, const QString& RpcVersion) const {
        return BuildRpcMessage(RpcVersion, RPCName, Params, CountWidth);
    }
    // Handshake on a new socket; 0 on success, Socket then holds the connection.
    int NetStart(bool ForegroundM, const QString& Server, int ListenerPort, TSocketHandle& Socket);
    // One exchange: sends Message (already single-byte) and returns the reply data.
    QString NetCall(TSocketHandle Socket, const QByteArray& Message);
    void NetStop(TSocketHandle Socket);

    // The description of a broker or Windows Sockets code.
    static QString ErrorMnemonic(int code);

private:
    // Sends Message and reads its reply into FReader, asking again after incomplete reads.
    void Exchange(TSocketHandle Socket, const QByteArray& Message);
    void Drain(TSocketHandle Socket);
    void ReadReply(TSocketHandle Socket, TReplyReader& reader, const sock::TDeadline& deadline);
    [[noreturn]] void FailConnect(const QString& action, int errType, TSocketHandle& socket, bool linger);

    std::chrono::steady_clock::time_point FCallStart{};
    QByteArray FBuffer;
    TReplyReader FReader;
};
