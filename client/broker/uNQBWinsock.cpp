/*
 * Builds request messages, exchanges them with the server over a socket and reports failures as
 * EBrokerError. NetworkConnect opens the socket and does the handshake, tCall and tCallLines then
 * run routines through Exchange, and NetworkDisconnect says goodbye and closes. A reply passes
 * through FReader, which separates the security segment, the application segment and the data, and
 * holds them until the next exchange. XHookTimeOut must be set before an exchange, since the
 * deadline comes from it. xFlush records that an interrupted or timed-out call may still have a
 * reply on its way, which the next exchange must discard first.
 */
#include "uNQBWinsock.h"

#include "uBusyCursor.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uRoutines.h"

#include <QHash>

#include <cstring>

#include <optional>
#include <thread>

namespace {

// Writes exactly one byte per UTF-16 unit, so text.size() is also the byte count that the length
// prefixes announce. U+00E9 becomes byte E9, while U+20AC, being above 255, becomes '?'. A
// multi-byte encoding here would make the prefixes wrong.
void AppendWire(QByteArray& out, const QString& text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    const ushort* src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = src[i] < 256 ? char(src[i]) : '?';
}

// 42 at width 3 gives "042". A number wider than the field is written in full, which would shift
// everything after it, so AppendLPack checks the length first.
void AppendDigits(QByteArray& out, qsizetype value, int width) {
    const QByteArray digits = QByteArray::number(value);
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out.append(digits);
}

// The length travels in a single byte, hence the limit of 255.
void CheckSPack(const QString& s) {
    if (s.size() > 255)
        throw ETessalineError(
            QStringLiteral("In generation of message to server, call to SPack with Length of string "
                           "of %1 chars which exceeds max of 255 chars")
                .arg(s.size()));
}

// What must fit is the number of digits in the length: at width 3 a text of 999 characters passes
// and one of 1000 is refused.
void CheckLPack(const QString& s, int countWidth) {
    const int digits = int(QByteArray::number(s.size()).size());
    if (digits > countWidth)
        throw ETessalineError(
            QStringLiteral("In generation of message to server, call to LPack where Length of "
                           "string of %1 chars exceeds number of chars for output length (%2)")
                .arg(digits)
                .arg(countWidth));
}

// "abc" becomes byte 3 followed by the text. The check comes first, so a refused text leaves the
// buffer as it was.
void AppendSPack(QByteArray& out, const QString& s) {
    CheckSPack(s);
    out.append(char(quint8(s.size())));
    AppendWire(out, s);
}

// "abc" at width 3 becomes "003abc".
void AppendLPack(QByteArray& out, const QString& s, int countWidth) {
    CheckLPack(s, countWidth);
    AppendDigits(out, s.size(), countWidth);
    AppendWire(out, s);
}

// "[NQB]1", the message type, the width digit and "0".
void AppendHeader(QByteArray& out, char messageType, int countWidth) {
    out.append("[NQB]1", 6);
    out.append(messageType);
    // The width is sent as one character, so it must lie between 0 and 9.
    out.append(char('0' + countWidth));
    out.append('0');
}

} // namespace

QByteArray ToWireText(const QString& text) {
    QByteArray out;
    AppendWire(out, text);
    return out;
}

QString FromWireText(const char* data, std::size_t length) {
    return QString::fromLatin1(data, qsizetype(length));
}

// Splits at CR LF only: "a\r\nb\nc\r\n" gives "a" and "b\nc". Text after the last CR LF becomes a
// final line, but a closing CR LF adds no empty one, and empty data gives no lines.
QStringList ReplyLines(const char* data, std::size_t length) {
    QStringList lines;
    const char* const end = data + length;
    const char* start = data;
    for (const char* p = data; p < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!lf)
            break;
        p = lf + 1;
        // Testing for the start of the line first keeps lf[-1] from reading before the buffer when
        // the data opens with a line feed.
        if (lf == start || lf[-1] != '\r')
            continue; // a bare line feed stays inside its line
        lines.append(FromWireText(start, std::size_t(lf - 1 - start)));
        start = p;
    }
    if (start < end)
        lines.append(FromWireText(start, std::size_t(end - start)));
    return lines;
}

// The text form of AppendSPack: the length becomes the first character, under the same limit.
QString SPack(const QString& s) {
    CheckSPack(s);
    return QChar(char16_t(s.size())) + s;
}

QString LPack(const QString& s, int countWidth) {
    CheckLPack(s, countWidth);
    return QString::number(s.size()).rightJustified(countWidth, QLatin1Char('0')) + s;
}

// The message is the header, '2', the version and name with length bytes, '5', the parameters and
// the end byte. With version "0", name "X", width 3 and no parameters it is "[NQB]11302", byte 1,
// "0", byte 1, "X", "54f" and the end byte. The params object may be changed on the way: see the
// empty list values below.
QByteArray BuildRpcMessage(const QString& rpcVersion, const QString& rpcName, TParams& params,
                           int countWidth) {
    // Sized up front: a call with a megabyte of list values should not reallocate its way there.
    qsizetype estimate = 32 + rpcVersion.size() + rpcName.size();
    for (int i = 0; i < params.Count(); ++i)
        if (const TParamRecord* r = params.At(i)) {
            estimate += r->Value.size() + 2 * countWidth + 4;
            for (int k = 0; k < r->Mult.Count(); ++k)
                estimate += r->Mult.Subscript(k).size() + r->Mult.ValueAt(k).size() + 2 * countWidth + 1;
        }
    QByteArray out;
    out.reserve(estimate);
    AppendHeader(out, '1', countWidth);
    out.append('2');
    AppendSPack(out, rpcVersion);
    AppendSPack(out, rpcName);
    out.append('5');
    // Undefined records are skipped without leaving a gap, so a non-empty params object may still
    // write nothing; this flag, not Count(), decides whether the "4f" placeholder is needed.
    bool wroteParameter = false;
    for (int i = 0; i < params.Count(); ++i) {
        const TParamRecord* r = params.At(i);
        if (!r || r->PType == TParamType::undefined)
            continue;
        wroteParameter = true;
        switch (r->PType) {
        case TParamType::literal:
        case TParamType::reference:
        case TParamType::stream:
            out.append(ParamTypeDigit(r->PType));
            AppendLPack(out, r->Value, countWidth);
            out.append('f');
            break;
        case TParamType::empty:
            out.append("4f", 2);
            break;
        case TParamType::list:
        case TParamType::global: {
            out.append(ParamTypeDigit(r->PType));
            // Fetched again through Param because r is const and an empty value is rewritten
            // below.
            TMult& mult = params.Param(i).Mult;
            // A list without entries still sends one zero count, "000" at width 3, between the
            // type digit and the closing 'f'.
            if (mult.Count() == 0)
                AppendLPack(out, QString(), countWidth);
            // Entries are subscript and value, each with its count, separated by 't'. At width 3,
            // subscript 1 with value "ab" is sent as "0011002ab".
            for (int k = 0; k < mult.Count(); ++k) {
                if (k > 0)
                    out.append('t');
                // An empty value is sent as the single character 1, so its count is 1 and not 0.
                // The replacement is stored in the caller's list and is still there after the
                // call.
                if (mult.ValueAt(k).isEmpty())
                    mult.SetValueAt(k, QString(QChar(1)));
                AppendLPack(out, mult.Subscript(k), countWidth);
                AppendLPack(out, mult.ValueAt(k), countWidth);
            }
            out.append('f');
            break;
        }
        case TParamType::undefined:
            break;
        }
    }
    if (!wroteParameter)
        out.append("4f", 2);
    out.append(nqb::EndOfMessage);
    return out;
}

// Unlike a routine call, a command without literals has no parameter section at all: at width 3
// "#BYE#" is "[NQB]10304", byte 5, "#BYE#" and the end byte.
QByteArray BuildCommandMessage(const QString& command, const QStringList& literals, int countWidth) {
    QByteArray out;
    AppendHeader(out, '0', countWidth);
    out.append('4');
    AppendSPack(out, command);
    if (!literals.isEmpty()) {
        out.append('5');
        for (const QString& value : literals) {
            out.append('0');
            AppendLPack(out, value, countWidth);
            out.append('f');
        }
    }
    out.append(nqb::EndOfMessage);
    return out;
}

// Exchange calls this before reading each reply, so a resent call does not append to the answer
// before it. The buffer's capacity is carried over to spare later replies the regrowth.
void TReplyReader::Reset() {
    FState = ReadSecurityLength;
    FNeed = 0;
    FSecurity.clear();
    FApplication.clear();
    if (FBytes.isDetached()) {
        FBytes.resize(0); // keeps the buffer
    } else {
        // The last reply's bytes live on elsewhere (the call log): a buffer of our own.
        const qsizetype capacity = FBytes.capacity();
        FBytes = QByteArray();
        FBytes.reserve(capacity);
    }
    FData.clear();
    FDataMade = false;
}

// The text is made on first request and cached; Feed and Reset clear FDataMade whenever the bytes
// change. Callers that need only lines or bytes avoid this conversion.
const QString& TReplyReader::Data() const {
    if (!FDataMade) {
        FData = FromWireText(FBytes.constData(), std::size_t(FBytes.size()));
        FDataMade = true;
    }
    return FData;
}

void TReplyReader::DataLines(QStringList& Lines) const {
    Lines = ReplyLines(FBytes.constData(), std::size_t(FBytes.size()));
}

// The most bytes a caller should read next. Asking for just the length byte, or just the rest of a
// segment, keeps segment bytes and data from arriving in the same read; Done wants nothing.
std::size_t TReplyReader::Wanted(std::size_t chunk) const {
    switch (FState) {
    case ReadSecurityLength:
    case ReadApplicationLength:
        return 1;
    case ReadSecurity:
    case ReadApplication:
        return FNeed;
    case ReadData:
        return chunk;
    case Done:
        break;
    }
    return 0;
}

// Takes bytes in pieces of whatever size and returns how many it used. The state arithmetic needs
// the enumerators in reply order: security length, security, application length, application,
// data, done. For bytes 0, 4, "U411" the zero length skips the security text, the 4 sets FNeed,
// and the fourth letter moves the reader on to the data.
std::size_t TReplyReader::Feed(const char* data, std::size_t length) {
    std::size_t used = 0;
    while (used < length && FState < ReadData) {
        switch (FState) {
        case ReadSecurityLength:
        case ReadApplicationLength:
            // Read as unsigned, since a plain char may be signed and lengths from 128 to 255 would
            // turn negative. A zero length steps over the segment's text state.
            FNeed = quint8(data[used++]);
            FState = FNeed ? TState(FState + 1) : TState(FState + 2);
            break;
        case ReadSecurity:
        case ReadApplication: {
            // A segment may be spread over several reads; FNeed counts what is still missing.
            const std::size_t take = std::min(FNeed, length - used);
            (FState == ReadSecurity ? FSecurity : FApplication)
                .append(QLatin1String(data + used, qsizetype(take)));
            used += take;
            FNeed -= take;
            if (FNeed == 0)
                FState = TState(FState + 1);
            break;
        }
        default:
            break;
        }
    }
    // When the input stops exactly where the data begins, its last byte belongs to a segment and
    // must not be tested as the end byte.
    if (FState != ReadData || used == length)
        return used;
    // Whatever is left is one read of data; the reply ends with the read whose last byte is #4.
    const std::size_t rest = length - used;
    const bool last = data[length - 1] == nqb::EndOfMessage;
    // The end byte itself is not stored; the same byte earlier in the read is kept as data.
    FBytes.append(data + used, qsizetype(last ? rest - 1 : rest));
    FDataMade = false;
    if (last)
        FState = Done;
    return length;
}

// Parses a reply held whole in memory. For bytes 0, 0, "ok" and the end byte, the segments use two
// bytes and Data is the 5 - 2 - 1 = 2 characters "ok". Returns false with reply unchanged when a
// segment is cut short, nothing follows the segments, or the last byte is not the end byte.
bool ParseReply(const char* data, std::size_t length, TReply& reply) {
    // The segments through the reader; the data, one read to the end of the buffer,
    // converted once straight from it.
    TReplyReader reader;
    std::size_t used = 0;
    while (used < length && reader.InSegment())
        used += reader.Feed(data + used, std::min(reader.Wanted(), length - used));
    if (reader.State() != TReplyReader::ReadData || used == length || data[length - 1] != nqb::EndOfMessage)
        return false;
    reply.SecuritySegment = reader.SecuritySegment();
    reply.ApplicationSegment = reader.ApplicationSegment();
    reply.Data = FromWireText(data + used, length - used - 1);
    return true;
}

// Code 0 has a text of its own, and a code outside the table is shown as its number, so the result
// is never empty.
QString TNQBWinsock::ErrorMnemonic(int code) {
    static const QHash<int, QString> table = {
        {20001, QStringLiteral("Insufficient Heap")},
        {20002, QStringLiteral("M Error - Use ^ZKER")},
        {20004, QStringLiteral("Sign-on was not completed.")},
        {20005, QStringLiteral("BrokerConnections list could not be created")},
        {20006, QStringLiteral("RpcVersion cannot be empty.\rDefault is 0 (zero).")},
        {20007, QStringLiteral("Could not log on using STS token.")},
        {20008, QStringLiteral("Server unable to read input data correctly.")},
        {20100, QStringLiteral(
                    "System was out of memory, executable file was corrupt, or relocations were invalid.")},
        {20102, QStringLiteral("File was not found.")},
        {20103, QStringLiteral("Path was not found.")},
        {20105, QStringLiteral("Attempt was made to dynamically link to a task, or there was a sharing or "
                               "network-protection error.")},
        {20106, QStringLiteral("Library required separate data segments for each task.")},
        {20108, QStringLiteral("There was insufficient memory to start the application.")},
        {20110, QStringLiteral("Windows version was incorrect.")},
        {20111,
         QStringLiteral("Executable file was invalid. Either it was not a Windows application or there was "
                        "an error in the .EXE image.")},
        {20112, QStringLiteral("Application was designed for a different operating system.")},
        {20201, QStringLiteral("Remote procedure not registered to application.")},
        {10004, QStringLiteral("WSAEINTR - Interrupted function call.")},
        {10009, QStringLiteral("WSAEBADF - File handle is not valid.")},
        {10013, QStringLiteral("WXAEACCES - Permission denied.")},
        {10014, QStringLiteral("WSAEFAULT - Bad address.")},
        {10022, QStringLiteral("WSAEINVAL - Invalid argument.")},
        {10024, QStringLiteral("WSAEMFILE - Too many open files.")},
        {10035, QStringLiteral("WSAEWOULDBLOCK - Resource temporarily unavailable.")},
        {10036, QStringLiteral("WSAEINPROGRESS - Operation now in progress.")},
        {10037, QStringLiteral("WSAEALREADY - Operation already in progress.")},
        {10038, QStringLiteral("WSAENOTSOCK - Socket operation on nonsocket.")},
        {10039, QStringLiteral("WSAEDESTADDRREQ - Destination address required.")},
        {10040, QStringLiteral("WSAEMSGSIZE - Message too long.")},
        {10041, QStringLiteral("WSAEPROTOTYPE - Protocol wrong type for socket.")},
        {10042, QStringLiteral("WSAENOPROTOOPT - Bad protocol option.")},
        {10043, QStringLiteral("WSAEPROTONOSUPPORT - Protocol not supported.")},
        {10044, QStringLiteral("WSAESOCKTNOSUPPORT - Socket type not supported.")},
        {10045, QStringLiteral("WSAEOPNOTSUPP - Operation not supported.")},
        {10046, QStringLiteral("WSAEPFNOSUPPORT - Protocol family not supported.")},
        {10047, QStringLiteral("WSAEAFNOSUPPORT - Address family not supported by protocol family.")},
        {10048, QStringLiteral("WSAEADDRINUSE - Address already in use.")},
        {10049, QStringLiteral("WSAEADDRNOTAVAIL - Cannot assign requested address.")},
        {10050, QStringLiteral("WSAENETDOWN - Network is down.")},
        {10051, QStringLiteral("WSAENETUNREACH - Network is unreachable.")},
        {10052, QStringLiteral("WSAENETRESET - Network dropped connection on reset.")},
        {10053, QStringLiteral("WSAECONNABORTED - Software caused connection abort.")},
        {10054, QStringLiteral("WSAECONNRESET - Connection reset by peer.")},
        {10055, QStringLiteral("WSAENOBUFS - No buffer space available.")},
        {10056, QStringLiteral("WSAEISCONN - Socket is already connected.")},
        {10057, QStringLiteral("WSAENOTCONN - Socket is not connected.")},
        {10058, QStringLiteral("WSAESHUTDOWN - Cannot send after socket shutdown.")},
        {10059, QStringLiteral("WSAETOOMANYREFS - Too many references.")},
        {10060, QStringLiteral("WSAETIMEDOUT - Connection timed out.")},
        {10061, QStringLiteral("WSAECONNREFUSED - Connection refused.")},
        {10062, QStringLiteral("WSAELOOP - Cannot translate name.")},
        {10063, QStringLiteral("WSAENAMETOOLONG - Name too long.")},
        {10064, QStringLiteral("WSAEHOSTDOWN - Host is down.")},
        {10065, QStringLiteral("WSAEHOSTUNREACH - No route to host.")},
        {10066, QStringLiteral("WSAENOTEMPTY - Directory not empty.")},
        {10067, QStringLiteral("WSAEPROCLIM - Too many processes.")},
        {10068, QStringLiteral("WSAEUSERS - User quota exceeded.")},
        {10069, QStringLiteral("WSAEDQUOT - Disk quota exceeded.")},
        {10070, QStringLiteral("WSAESTALE - Stale file handle reference.")},
        {10071, QStringLiteral("WSAEREMOTE - Item is remote.")},
        {10091, QStringLiteral("WSASYSNOTREADY - Network subsystem is unavailable.")},
        {10092, QStringLiteral("WSAVERNOTSUPPORTED - Winsock.dll version out of range.")},
        {10093, QStringLiteral("WSANOTINITIALISED - Successful WSAStartup not yet performed.")},
        {10109, QStringLiteral("WSATYPE_NOT_FOUND - Class type not found.")},
        {11001, QStringLiteral("WSAHOST_NOT_FOUND - Host not found.")},
        {11002, QStringLiteral("WSATRY_AGAIN - Nonauthoritative host not found.")},
        {11003, QStringLiteral("WSANO_RECOVERY - This is a nonrecoverable error.")},
        {11004, QStringLiteral("WSANO_DATA - Valid name, no data record of requested type.")},
    };
    if (code == 0)
        return QStringLiteral("No error code returned");
    const auto it = table.constFind(code);
    return it != table.constEnd() ? it.value() : QString::number(code);
}

// Always throws, and callers rely on that by continuing without a check of their own. A positive
// ErrType is reported as given. Zero or less means the cause must be found: a timeout if the
// pending call has outlasted its limit, otherwise the socket's last error, which is also kept in
// SocketError.
void TNQBWinsock::NetError(const QString& Action, int ErrType) {
    TBusyCursor::RestoreDefault();
    int code = ErrType;
    if (ErrType <= 0) {
        // The limit in days, as the call start is a date-time: 1.1574E-5 of a day per second.
        const double elapsedDays =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - FCallStart).count() / 86400.0;
        // With a limit of 30 the bound is 30 x 1.1574E-5 = 3.4722E-4 days, a hair under 30
        // seconds. A limit of 0 or less never counts as a timeout here.
        if (XNetCallPending && XHookTimeOut > 0 && elapsedDays > XHookTimeOut * 1.1574E-5)
            code = sock::CodeTimedOut;
        else
            code = sock::LastError();
        SocketError = code;
    }
    XNetCallPending = false;
    // The server may still answer a call given up this way; the flag makes the next Exchange
    // discard that answer before it sends.
    if (code == sock::CodeInterrupted || code == sock::CodeTimedOut)
        xFlush = true;
    throw EBrokerError(Action, code, ErrorMnemonic(code));
}

// Reads and throws away bytes until a read ends with the end byte.
void TNQBWinsock::Drain(TSocketHandle Socket) {
    // The late reply of an earlier call. Waiting for it is bounded by the call's own limit:
    // a server that never finishes it must not hang the program; xFlush then stays set.
    const sock::TDeadline deadline = XHookTimeOut > 0
                                         ? sock::TDeadline::After(std::chrono::seconds(XHookTimeOut))
                                         : sock::TDeadline::Never();
    FBuffer.resize(nqb::ReadChunk);
    for (;;) {
        const auto n = sock::Receive(Socket, FBuffer.data(), std::size_t(FBuffer.size()), deadline);
        if (n < 0 && sock::LastError() == sock::CodeTimedOut)
            NetError(QStringLiteral("recv"), sock::CodeTimedOut);
        // A closed connection or an error other than a timeout also ends the loop and clears
        // xFlush without being reported here. Testing n first keeps the index from going below
        // zero.
        if (n <= 0 || FBuffer[int(n - 1)] == nqb::EndOfMessage)
            break;
    }
    xFlush = false;
}

// Feeds the reader until the reply is complete. The one deadline covers the whole reply, so a
// server that trickles bytes cannot extend it.
void TNQBWinsock::ReadReply(TSocketHandle Socket, TReplyReader& reader, const sock::TDeadline& deadline) {
    FBuffer.resize(nqb::ReadChunk);
    while (reader.State() != TReplyReader::Done) {
        // A segment read can ask for up to 255 bytes whatever the buffer size, so nqb::ReadChunk
        // must not be smaller than that.
        const std::size_t wanted = reader.Wanted(std::size_t(FBuffer.size()));
        auto n = sock::Receive(Socket, FBuffer.data(), wanted, deadline);
        if (n <= 0 && reader.AtLengthByte()) {
            // The length byte gets a second chance: the reply may just be slow to start.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            n = sock::Receive(Socket, FBuffer.data(), wanted, deadline);
        }
        // Both failure branches throw, so Feed receives a positive count.
        if (n == 0)
            NetError(QStringLiteral("connection lost"), 0);
        if (n < 0)
            NetError(QStringLiteral("recv"), 0);
        reader.Feed(FBuffer.constData(), std::size_t(n));
    }
}

// For callers that want the reply as one text; tCallLines uses Exchange directly to avoid making
// it.
QString TNQBWinsock::NetCall(TSocketHandle Socket, const QByteArray& Message) {
    Exchange(Socket, Message);
    return FReader.Data();
}

// Sends the message and reads its reply, leaving the data in FReader and the segments in
// SecuritySegment and ApplicationSegment. An application segment of "U411" makes it send the same
// message again, up to nqb::MaxSends times. Other application segments are left for the caller to
// judge.
void TNQBWinsock::Exchange(TSocketHandle Socket, const QByteArray& Message) {
    // Must come before the send; otherwise the late reply would be taken for the answer to this
    // message.
    if (xFlush)
        Drain(Socket);
    TReplyReader& reader = FReader;
    for (int send = 0; send < nqb::MaxSends; ++send) {
        XNetCallPending = true;
        XNetTimerStart = TClock::Now();
        // Each send starts its own clock and deadline, so repeated sends together can take longer
        // than one XHookTimeOut.
        FCallStart = std::chrono::steady_clock::now();
        // Clears an old error code that NetError could otherwise report for this call.
        sock::SetLastError(0);
        const sock::TDeadline deadline = XHookTimeOut > 0
                                             ? sock::TDeadline::After(std::chrono::seconds(XHookTimeOut))
                                             : sock::TDeadline::Never();
        if (!sock::SendAll(Socket, Message.constData(), std::size_t(Message.size()), deadline))
            NetError(QStringLiteral("send"), 0);
        reader.Reset();
        ReadReply(Socket, reader, deadline);
        XNetCallPending = false;
        SecuritySegment = reader.SecuritySegment();
        ApplicationSegment = reader.ApplicationSegment();
        if (ApplicationSegment != QLatin1String("U411"))
            break;
    }
    // True only when every permitted send was answered with "U411".
    if (ApplicationSegment == QLatin1String("U411"))
        NetError(QStringLiteral("Repeated Incomplete Reads on the server"), 20008);
    const QByteArray& data = reader.Bytes();
    // Data opening with the error marker is the server's message: the marker is dropped and the
    // rest becomes the Action of the EBrokerError, with code 20002.
    if (data.startsWith(nqb::ErrorReply))
        NetError(FromWireText(data.constData() + 1, std::size_t(data.size() - 1)), 20002);
}

// Runs one routine and returns its data as text. App and Sec are assigned only after a successful
// exchange, so they keep their former values when an error is thrown.
QString TNQBWinsock::tCall(TSocketHandle Socket, const QString& RPCName, int TimeOut, QString& App,
                           QString& Sec, TParams& Parameters, const QString& RpcVersion) {
    // Exchange reads its limit from here; 0 or less waits without limit. The value stays in force
    // afterwards, also for the goodbye in NetStop.
    XHookTimeOut = TimeOut;
    // Optional so that rpc::ImHere runs without a busy cursor, while for other routines the object
    // lives until the call returns or throws.
    std::optional<TBusyCursor> busy;
    if (RPCName != QLatin1String(rpc::ImHere))
        busy.emplace();
    const QByteArray message = BuildPar(RPCName, Parameters, RpcVersion);
    const QString reply = NetCall(Socket, message);
    Sec = SecuritySegment;
    App = ApplicationSegment;
    return reply;
}

// Like tCall, but splits the reply's bytes straight into Lines, so a large reply is not first
// converted to one long text. Lines is left as it was when the exchange fails.
void TNQBWinsock::tCallLines(TSocketHandle Socket, const QString& RPCName, int TimeOut, QString& App,
                             QString& Sec, TParams& Parameters, const QString& RpcVersion,
                             QStringList& Lines) {
    XHookTimeOut = TimeOut;
    std::optional<TBusyCursor> busy;
    if (RPCName != QLatin1String(rpc::ImHere))
        busy.emplace();
    // The message is complete before Exchange starts, so an error while building it reaches the
    // caller with nothing sent.
    Exchange(Socket, BuildPar(RPCName, Parameters, RpcVersion));
    Sec = SecuritySegment;
    App = ApplicationSegment;
    FReader.DataLines(Lines);
}

// Undoes a connection attempt after a successful Startup and then always throws through NetError.
// With linger set, the zero linger time makes the close drop the connection at once.
void TNQBWinsock::FailConnect(const QString& action, int errType, TSocketHandle& socket, bool linger) {
    // Nothing of a failed attempt stays open; the socket's own error is kept for the message.
    const int lastError = sock::LastError();
    if (socket != sock::InvalidSocket) {
        if (linger)
            sock::SetLingerZero(socket);
        sock::Close(socket);
        socket = sock::InvalidSocket;
    }
    sock::Cleanup();
    // Closing and cleaning up can overwrite the last error, which NetError reads when errType is
    // 0.
    sock::SetLastError(lastError);
    NetError(action, errType);
}

// Resolves the server, connects and performs the "TCPConnect" handshake. Returns 0 with Socket set
// only when the server answers "accept"; each failure throws and leaves Socket invalid.
int TNQBWinsock::NetStart(bool ForegroundM, const QString& Server, int ListenerPort, TSocketHandle& Socket) {
    Q_UNUSED(ForegroundM);
    TBusyCursor busy;
    Socket = sock::InvalidSocket;
    // NetError is used directly here, as a failed Startup has nothing to clean up.
    if (sock::Startup() != 0)
        NetError(QStringLiteral("WSAStartup"), 0);
    TSocketHandle s = sock::InvalidSocket;
    QByteArray canonical;
    if (!sock::CanonicalName(ToWireText(Server), canonical))
        FailConnect(QStringLiteral("getaddrinfo (Server)"), 0, s, false);
    s = sock::OpenStreamSocket();
    if (s == sock::InvalidSocket)
        FailConnect(QStringLiteral("socket"), 0, s, false);
    // Has to be set before the connect, while the socket's address handling can still be changed.
    if (!sock::SetDualStack(s))
        FailConnect(QStringLiteral("setsocketopt (Local)"), 0, s, false);
    QString localAddress, remoteAddress;
    if (!sock::ConnectByName(s, canonical, QByteArray::number(ListenerPort), nqb::ConnectTimeOutMs,
                             localAddress, remoteAddress))
        FailConnect(QStringLiteral("WSAConnectByName"), 0, s, false);
    IPprotocol = remoteAddress.contains(QLatin1Char(':')) ? 6 : 4;

    QByteArray clientCanonical;
    if (!sock::CanonicalName(ToWireText(localAddress), clientCanonical))
        FailConnect(QStringLiteral("getaddrinfo (Client)"), 0, s, false);
    QString clientName = FromWireText(clientCanonical.constData(), std::size_t(clientCanonical.size()));
    // A colon means the lookup gave back an IPv6 address and no name, so the workstation's own
    // host name is sent in its place.
    if (clientName.contains(QLatin1Char(':'))) {
        const QByteArray host = sock::LocalHostName();
        clientName = FromWireText(host.constData(), std::size_t(host.size()));
    }

    const QByteArray message = BuildCommandMessage(
        QStringLiteral("TCPConnect"), {localAddress, QStringLiteral("0"), clientName}, CountWidth);
    // The handshake has a limit of its own. The caller's limit is put back on success and on
    // failure alike, or later calls would run under the handshake's.
    const int callLimit = XHookTimeOut;
    XHookTimeOut = nqb::HandshakeTimeLimit;
    QString reply;
    try {
        reply = NetCall(s, message);
    } catch (const EBrokerError&) {
        XHookTimeOut = callLimit;
        // The exception already carries its code, so closing here cannot alter what is reported.
        sock::Close(s);
        sock::Cleanup();
        throw;
    }
    XHookTimeOut = callLimit;
    if (reply == QLatin1String("accept")) {
        Socket = s;
        return 0;
    }
    if (reply == QLatin1String("(connection lost)"))
        // The server turned the connection away: reported as refused, never as connected.
        FailConnect(QStringLiteral("NetCall"), sock::CodeConnectionRefused, s, true);
    // No return follows: this relies on FailConnect throwing.
    FailConnect(QStringLiteral("NetCall"), 20002, s, false);
}

// A new connection has no late reply waiting, so xFlush is cleared before the handshake.
// IsConnected turns true only once NetStart has returned; if it throws, the flag stays false.
TSocketHandle TNQBWinsock::NetworkConnect(bool ForegroundM, const QString& Server, int TimeOut,
                                          int ListenerPort) {
    xFlush = false;
    IsConnected = false;
    XHookTimeOut = TimeOut;
    TSocketHandle socket = sock::InvalidSocket;
    NetStart(ForegroundM, Server, ListenerPort, socket);
    IsConnected = true;
    return socket;
}

// Sends "#BYE#", waits for the answer and closes the socket. IsConnected is false on every way
// out. An invalid socket skips the goodbye but still runs Cleanup.
void TNQBWinsock::NetStop(TSocketHandle Socket) {
    TBusyCursor busy;
    if (Socket != sock::InvalidSocket) {
        try {
            NetCall(Socket, BuildCommandMessage(QStringLiteral("#BYE#"), {}, CountWidth));
        } catch (const EBrokerError&) {
            // This path closes the socket but leaves Cleanup undone; NetworkDisconnect does it in
            // its handler, and a direct caller of NetStop has to do the same.
            sock::SetLingerZero(Socket);
            sock::Close(Socket);
            IsConnected = false;
            throw;
        }
        if (!sock::SetLingerZero(Socket)) {
            sock::Close(Socket);
            IsConnected = false;
            NetError(QStringLiteral("setsockopt (connect)"), 0);
        }
        sock::Close(Socket);
    }
    IsConnected = false;
    if (sock::Cleanup() != 0)
        NetError(QStringLiteral("WSACleanup"), 0);
}

// Does nothing when not connected, and absorbs an EBrokerError from the goodbye so that a broken
// connection can still be ended.
void TNQBWinsock::NetworkDisconnect(TSocketHandle Socket) {
    // Without this the goodbye could first wait in Drain for an old reply. NetStop ignores the
    // text of the answer, so discarding that reply beforehand is not needed.
    xFlush = false;
    if (!IsConnected)
        return;
    try {
        NetStop(Socket);
    } catch (const EBrokerError&) {
        sock::Cleanup();
        IsConnected = false;
    }
}
