/*
 * Parses one client message out of a byte buffer and builds the replies that go back. ReadRequest
 * runs ReadMessage over a TReader; each reading step returns Ok, More or Bad, and WIRE_TRY hands
 * anything but Ok straight up, so the first shortfall or error ends the parse. Nothing is kept
 * between calls: after NeedMore the caller has to pass the same bytes again with the later ones
 * added, and parsing starts over at the first byte.
 */
#include "uWire.h"

#include <algorithm>
#include <cstring>

namespace {
enum class TStep { Ok, More, Bad };

// A bounded cursor over the received bytes. "More" means the bytes ran out
// before the message did; past the size limit that becomes "Bad".
class TReader {
public:
    // The readable size is cut to the limit, but FOverLimit remembers that more was there, so that
    // Short can tell a cut at the limit from bytes still on their way.
    TReader(const char* data, qsizetype size)
        : FData(data), FSize(std::min(size, wire::MaxMessageBytes)),
          FOverLimit(size > wire::MaxMessageBytes) {}

    // Index of the next unread byte. It becomes Consumed on success and the position named in an
    // error, which is why several callers step back before they report a byte already taken.
    qsizetype Pos = 0;
    QString Error;
    bool Garbage = false;

    TStep Bad(const QString& why) {
        Error = why + QStringLiteral(" at byte %1").arg(Pos);
        return TStep::Bad;
    }
    // A buffer of exactly the limit still gives More here; one byte above it gives Bad.
    TStep Short() {
        if (FOverLimit)
            return Bad(QStringLiteral("message larger than %1 bytes").arg(wire::MaxMessageBytes));
        return TStep::More;
    }
    TStep Peek(char& c) {
        if (Pos >= FSize)
            return Short();
        c = FData[Pos];
        return TStep::Ok;
    }
    TStep Byte(char& c) {
        const TStep s = Peek(c);
        if (s == TStep::Ok)
            ++Pos;
        return s;
    }
    TStep Expect(char want, const char* what) {
        char c = 0;
        const TStep s = Byte(c);
        if (s != TStep::Ok)
            return s;
        if (c != want) {
            --Pos;
            return Bad(QStringLiteral("expected %1").arg(QLatin1String(what)));
        }
        return TStep::Ok;
    }
    TStep Text(qsizetype length, QString& out) {
        // A length that can never fit is refused at once, without waiting for megabytes that would
        // be refused anyway.
        if (Pos + length > wire::MaxMessageBytes)
            return Bad(QStringLiteral("length %1 runs past the message size limit").arg(length));
        if (Pos + length > FSize)
            return Short();
        out = QString::fromLatin1(FData + Pos, length);
        Pos += length;
        return TStep::Ok;
    }
    // One length byte, then the text.
    TStep SPack(QString& out) {
        char c = 0;
        const TStep s = Byte(c);
        if (s != TStep::Ok)
            return s;
        // Where char is signed, a length byte from 0x80 up would turn negative; through unsigned
        // char it means 128 to 255.
        return Text(static_cast<unsigned char>(c), out);
    }
    // width decimal digits of length, then the text.
    TStep LPack(int width, QString& out) {
        qsizetype length = 0;
        for (int i = 0; i < width; ++i) {
            char c = 0;
            const TStep s = Byte(c);
            if (s != TStep::Ok)
                return s;
            if (c < '0' || c > '9') {
                --Pos;
                return Bad(QStringLiteral("length digit expected"));
            }
            // With width 3 the digits "012" give 0, then 1, then 12. ReadMessage admits widths 1
            // to 9, so the length is at most 999999999 and cannot overflow.
            length = length * 10 + (c - '0');
        }
        return Text(length, out);
    }

private:
    const char* FData;
    qsizetype FSize;
    bool FOverLimit;
};

// Evaluates expr once and leaves the enclosing function on anything but Ok. The do-while makes it
// a single statement, so it also works under an if without braces.
#define WIRE_TRY(expr)                                                                                       \
    do {                                                                                                     \
        const TStep step_ = (expr);                                                                          \
        if (step_ != TStep::Ok)                                                                              \
            return step_;                                                                                    \
    } while (0)

// Pairs of LPack(subscript) LPack(value) separated by "t"; stops before the closing "f".
TStep ReadList(TReader& r, int width, QVector<QPair<QString, QString>>& out) {
    QString sub;
    WIRE_TRY(r.LPack(width, sub));
    // An empty first subscript can mean two things: followed by "f" the list has no pairs,
    // otherwise it is the subscript of a real pair whose value comes next. Peek leaves the "f"
    // unread, because ReadParams expects it.
    if (sub.isEmpty()) {
        char c = 0;
        WIRE_TRY(r.Peek(c));
        if (c == 'f')
            return TStep::Ok; // a list without pairs
    }
    for (;;) {
        QString value;
        WIRE_TRY(r.LPack(width, value));
        // The client sends an empty value as the single byte #1.
        if (value == QLatin1String("\x01"))
            value.clear();
        // Tested before the append, so a list of exactly MaxListPairs pairs still passes.
        if (out.size() >= wire::MaxListPairs)
            return r.Bad(QStringLiteral("more than %1 list entries").arg(wire::MaxListPairs));
        out.append({sub, value});
        char c = 0;
        WIRE_TRY(r.Peek(c));
        if (c != 't')
            return TStep::Ok;
        ++r.Pos;
        WIRE_TRY(r.LPack(width, sub));
    }
}

// After the "5" that opens the section: parameters, each closed by "f", up to the end byte.
TStep ReadParams(TReader& r, int width, QVector<TRpcParam>& out) {
    for (;;) {
        char kind = 0;
        WIRE_TRY(r.Byte(kind));
        if (kind == wire::EndOfMessage)
            break;
        if (out.size() >= wire::MaxParams) {
            --r.Pos;
            return r.Bad(QStringLiteral("more than %1 parameters").arg(wire::MaxParams));
        }
        TRpcParam p;
        switch (kind) {
        case '0':
        case '1':
        case '5':
            // The digit is cast straight to the enumeration, so '1' becomes the kind numbered 1;
            // renumbering TRpcParam::Kind would change how messages are read.
            p.PType = TRpcParam::Kind(kind - '0');
            WIRE_TRY(r.LPack(width, p.Value));
            break;
        case '4':
            // This kind carries neither length nor text, just its closing "f". Beside other
            // parameters it is kept; alone it is dropped after the loop.
            p.PType = TRpcParam::Empty;
            break;
        case '2':
        case '3':
            p.PType = TRpcParam::Kind(kind - '0');
            WIRE_TRY(ReadList(r, width, p.Mult));
            break;
        default:
            --r.Pos;
            return r.Bad(QStringLiteral("unknown parameter kind or missing end of message"));
        }
        WIRE_TRY(r.Expect('f', "end of parameter \"f\""));
        out.append(std::move(p));
    }
    // "4f" alone is how a call without parameters is written.
    if (out.size() == 1 && out[0].PType == TRpcParam::Empty)
        out.clear();
    return TStep::Ok;
}

// An Rpc header reads [NQB]11302: protocol 1, type 1, count width 3, then the fixed 0 and 2,
// followed by version, name, "5" and the parameters. A command has 4 in place of the 2, carries no
// version and may end right after its name.
TStep ReadMessage(TReader& r, TWireMessage& m) {
    static const char kMagic[] = "[NQB]";
    for (int i = 0; i < 5; ++i) {
        char c = 0;
        WIRE_TRY(r.Byte(c));
        if (c != kMagic[i]) {
            // Set on a wrong byte among these five. A beginning that matches so far, such as
            // "[NQ", gives More instead, since the rest can still arrive.
            r.Garbage = true;
            return r.Bad(QStringLiteral("not a broker message"));
        }
    }
    WIRE_TRY(r.Expect('1', "protocol digit 1"));
    char type = 0;
    WIRE_TRY(r.Byte(type));
    if (type != '0' && type != '1') {
        --r.Pos;
        return r.Bad(QStringLiteral("unknown message type"));
    }
    m.Kind = type == '1' ? TMessageKind::Rpc : TMessageKind::Command;
    char width = 0;
    WIRE_TRY(r.Byte(width));
    if (width < '1' || width > '9') {
        --r.Pos;
        return r.Bad(QStringLiteral("count width digit expected"));
    }
    m.CountWidth = width - '0';
    WIRE_TRY(r.Expect('0', "header digit 0"));
    if (m.Kind == TMessageKind::Rpc) {
        WIRE_TRY(r.Expect('2', "header digit 2"));
        WIRE_TRY(r.SPack(m.Request.Version));
        WIRE_TRY(r.SPack(m.Request.Name));
        if (m.Request.Name.isEmpty())
            return r.Bad(QStringLiteral("empty routine name"));
        WIRE_TRY(r.Expect('5', "parameter section"));
        return ReadParams(r, m.CountWidth, m.Request.Params);
    }
    WIRE_TRY(r.Expect('4', "header digit 4"));
    WIRE_TRY(r.SPack(m.Request.Name));
    if (m.Request.Name.isEmpty())
        return r.Bad(QStringLiteral("empty command name"));
    char c = 0;
    WIRE_TRY(r.Byte(c));
    if (c == wire::EndOfMessage)
        return TStep::Ok;
    if (c != '5') {
        --r.Pos;
        return r.Bad(QStringLiteral("expected parameter section or end of message"));
    }
    return ReadParams(r, m.CountWidth, m.Request.Params);
}
#undef WIRE_TRY

// Cut before the conversion, which gives at most one byte per character, so the count fits the
// length byte. An empty text becomes a single zero byte.
QByteArray Segment(const QString& text) {
    QByteArray b = text.left(255).toLatin1();
    b.prepend(char(static_cast<unsigned char>(b.size())));
    return b;
}
} // namespace

TWireResult ReadRequest(const char* data, qsizetype size) {
    TWireResult res;
    if (!data || size < 0)
        size = 0;
    TReader r(data, size);
    switch (ReadMessage(r, res.Message)) {
    case TStep::Ok:
        res.Status = TWireStatus::Complete;
        // Can be less than size when bytes of a following message are already in the buffer.
        res.Consumed = r.Pos;
        break;
    case TStep::More:
        res.Status = TWireStatus::NeedMore;
        // Drops the half-filled message, so that the caller never sees a partly read request.
        res.Message = TWireMessage();
        break;
    case TStep::Bad:
        res.Status = TWireStatus::Malformed;
        res.Garbage = r.Garbage;
        res.Error = r.Error;
        res.Message = TWireMessage();
        break;
    }
    return res;
}

QByteArray BuildReply(const QString& data, const QString& application, const QString& security) {
    QByteArray body = data.toLatin1();
    // Done before the closing end byte is added below, which has to stay as it is.
    body.replace(wire::EndOfMessage, '?');
    QByteArray out;
    // The 3 stands for two length bytes and the end byte.
    out.reserve(body.size() + security.size() + application.size() + 3);
    out += Segment(security);
    out += Segment(application);
    out += body;
    out += wire::EndOfMessage;
    return out;
}

QByteArray BuildErrorReply(const QString& text) {
    return BuildReply(QChar(wire::ErrorPrefix) + text);
}
