#pragma once
// The server's side of the broker wire format: reading one client message from
// the bytes received so far, and writing a reply. Pure functions, no sockets, so
// that the reader can be tested and fuzzed on its own.
#include <QByteArray>
#include <QString>

#include "rRoutines.h"

namespace wire {
// A message larger than this is refused outright rather than buffered.
inline constexpr qsizetype MaxMessageBytes = 8 * 1024 * 1024;
// A list or global parameter with more pairs than this is refused.
inline constexpr int MaxListPairs = 100000;
// More parameters than this in one call is refused.
inline constexpr int MaxParams = 1000;
inline constexpr char EndOfMessage = '\x04';
inline constexpr char ErrorPrefix = '\x18';
// The application segment that asks the client to send its message again.
inline constexpr const char* IncompleteRead = "U411";
} // namespace wire

enum class TWireStatus {
    NeedMore,  // nothing wrong so far, the message is not complete yet
    Complete,  // one whole message was read
    Malformed, // the bytes cannot be a valid message
};

enum class TMessageKind { Rpc, Command };

struct TWireMessage {
    TMessageKind Kind = TMessageKind::Rpc;
    int CountWidth = 0;
    // For a command, Request.Name is the command ("TCPConnect", "#BYE#") and
    // Request.Version is empty.
    TRpcRequest Request;
};

struct TWireResult {
    TWireStatus Status = TWireStatus::NeedMore;
    // Complete: bytes the message took, including its end byte.
    qsizetype Consumed = 0;
    // Malformed: true when the bytes do not even begin like a broker message
    // (nothing a real client sends), as opposed to a damaged broker message.
    bool Garbage = false;
    QString Error; // Malformed: what is wrong, for the log
    TWireMessage Message;
};

// Reads the message at the start of data. Never reads past size; safe on any bytes.
TWireResult ReadRequest(const char* data, qsizetype size);
inline TWireResult ReadRequest(const QByteArray& data) {
    return ReadRequest(data.constData(), data.size());
}

// A reply: security segment, application segment (each one length byte and its
// text), the data, then the end byte. Text goes out as Latin-1; characters outside
// it become "?", and an end byte inside the data would cut the reply short, so it
// is sent as "?" as well. Segments longer than 255 characters are cut to 255.
QByteArray BuildReply(const QString& data, const QString& application = QString(),
                      const QString& security = QString());
// The error reply: the data is the error byte followed by the text.
QByteArray BuildErrorReply(const QString& text);
