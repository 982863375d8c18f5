/*
 * Checks the broker's wire format without a network: ReadRequest turns bytes into a request, and
 * BuildReply and BuildErrorReply turn results into bytes. A request is "[NQB]", five header
 * digits, short strings with a one-byte length, a "5" that opens the parameters, and the end byte
 * 4. Each parameter is a kind digit, its content and a closing "f". The data rows use raw bytes or
 * the testmsg helpers, and the parsed result is compared through Describe. The outcomes told apart
 * are complete, unfinished and malformed, the last with a flag for input that never looked like a
 * message.
 */
#include "uBrokerTestClient.h"
#include "uTestRegistry.h"
#include "uWire.h"

#include <QtTest>

using namespace testmsg;

namespace {
// A compact description of a parsed request: kinds and values, lists as sub=value pairs.
QString Describe(const TRpcRequest& r) {
    QStringList parts;
    for (const auto& p : r.Params) {
        QString s = QString::number(int(p.PType)) + QLatin1Char(':');
        // Lists and globals carry their content in Mult. An empty list still prints "[]", which
        // keeps it distinct from an empty value.
        if (p.PType == TRpcParam::List || p.PType == TRpcParam::Global) {
            QStringList pairs;
            for (const auto& kv : p.Mult)
                pairs << kv.first + QLatin1Char('=') + kv.second;
            s += QLatin1Char('[') + pairs.join(QLatin1Char(',')) + QLatin1Char(']');
        } else {
            s += p.Value;
        }
        parts << s;
    }
    return parts.join(QLatin1Char('|'));
}
} // namespace

class TestWire : public QObject {
    Q_OBJECT
private slots:
    void wellFormed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isRpc");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("params");
        // Written out byte by byte so that the layout is also checked without the helpers. 5 is
        // the length of "1.106" and 0x0b, eleven, that of the routine name; then "5" opens the
        // parameters, "4f" is an empty one and 4 ends the message.
        QTest::newRow("keep-alive, no parameters") << QByteArray("[NQB]11502\x05"
                                                                 "1.106\x0bNQB IM HERE54f\x04")
                                                   << true << "NQB IM HERE"
                                                   << "1.106"
                                                   << "";
        QTest::newRow("literal") << Rpc("X", Literal("A^B")) << true << "X"
                                 << "0"
                                 << "0:A^B";
        QTest::newRow("reference") << Rpc("X", "1" + LPack("DUZ") + "f") << true << "X"
                                   << "0"
                                   << "1:DUZ";
        QTest::newRow("stream") << Rpc("X", "5" + LPack("line1\r\nline2") + "f") << true << "X"
                                << "0"
                                << "5:line1\r\nline2";
        // After the empty parameter "4f" comes kind 0, length 00001, the value X and "f", so an
        // empty parameter does not end the section.
        QTest::newRow("empty then literal") << Rpc("X", QByteArray("4f0") + "00001Xf") << true << "X"
                                            << "0"
                                            << "4:|0:X";
        // "t" joins one pair to the next and "f" closes the list. A value made of the single byte
        // 1 is read as empty.
        QTest::newRow("list, empty value sent as #1")
            << Rpc("X", "2" + LPack("1") + LPack("A") + "t" + LPack("2") + LPack("\x01") + "f") << true << "X"
            << "0"
            << "2:[1=A,2=]";
        // Kind 2 with a length of 00000 and then "f" right away: a list with no pairs, not one
        // pair with an empty name.
        QTest::newRow("list without pairs") << Rpc("X", "200000f") << true << "X"
                                            << "0"
                                            << "2:[]";
        QTest::newRow("global") << Rpc("X", "3" + LPack("\"A\",1") + LPack("v") + "f") << true << "X"
                                << "0"
                                << "3:[\"A\",1=v]";
        QTest::newRow("empty literal") << Rpc("X", Literal("")) << true << "X"
                                       << "0"
                                       << "0:";
        QTest::newRow("list then literal")
            << Rpc("X", "2" + LPack("a") + LPack("b") + "f" + Literal("z")) << true << "X"
            << "0"
            << "2:[a=b]|0:z";
        // The third header digit sets how many digits a length has. With 3, the text reads as kind
        // 0, length 003, "abc" and "f".
        QTest::newRow("count width 3") << Rpc("X", "0003abcf", "0", 3) << true << "X"
                                       << "0"
                                       << "0:abc";
        QTest::newRow("latin-1 bytes") << Rpc("X", Literal("caf\xe9")) << true << "X"
                                       << "0" << QString::fromLatin1("0:caf\xe9");
        // The value is taken by its length, so a byte 4 inside it must not be mistaken for the end
        // of the message.
        QTest::newRow("end byte inside a value") << Rpc("X", Literal("a\x04z")) << true << "X"
                                                 << "0" << QString::fromLatin1("0:a\x04z");
        // A command has no version, so that column is empty. Its parameters are the address, a "0"
        // and the client's name.
        QTest::newRow("connect command") << Connect("10.0.0.7", "ws7") << false << "TCPConnect"
                                         << ""
                                         << "0:10.0.0.7|0:0|0:ws7";
        QTest::newRow("bye command") << Bye() << false << "#BYE#"
                                     << ""
                                     << "";
    }
    void wellFormed() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isRpc);
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, params);
        const TWireResult r = ReadRequest(bytes);
        QCOMPARE(int(r.Status), int(TWireStatus::Complete));
        // The whole input must be used up, end byte included.
        QCOMPARE(r.Consumed, bytes.size());
        QCOMPARE(r.Message.Kind == TMessageKind::Rpc, isRpc);
        QCOMPARE(r.Message.Request.Name, name);
        QCOMPARE(r.Message.Request.Version, version);
        QCOMPARE(Describe(r.Message.Request), params);

        // Every shorter prefix is an unfinished message, never an error or a false end.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            // Passes the same buffer with a smaller length, from 0 bytes to one short of the full
            // size. A reader that guessed at an end, or refused too early, would break a message
            // that arrives in pieces.
            const TWireResult p = ReadRequest(bytes.constData(), n);
            // QFAIL is used so that the report names the prefix length at which the status went
            // wrong.
            if (p.Status != TWireStatus::NeedMore)
                QFAIL(qPrintable(QStringLiteral("prefix of %1 bytes: status %2 %3")
                                     .arg(n)
                                     .arg(int(p.Status))
                                     .arg(p.Error)));
        }
    }

    void secondMessageLeftForLater() {
        const QByteArray one = Rpc("A", Literal("1"));
        const QByteArray both = one + Rpc("B");
        const TWireResult r = ReadRequest(both);
        QCOMPARE(int(r.Status), int(TWireStatus::Complete));
        // Consumed tells the caller where the next message begins, so it must stop exactly at the
        // end of the first one.
        QCOMPARE(r.Consumed, one.size());
        QCOMPARE(r.Message.Request.Name, QStringLiteral("A"));
    }

    // The flag is true when the input does not begin with "[NQB]". The rest start like a message
    // and break a rule later on.
    void malformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("garbage");
        QTest::newRow("not a broker message") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("binary") << QByteArray("\x00\xff\x10\x04", 4) << true;
        QTest::newRow("lower-case magic") << QByteArray("[nqb]11502") << true;
        // The rows from here to "command marked as call" each spoil one header digit. In order
        // these are the protocol, the message type, the length width, a fixed 0, and the 2 or 4
        // that must agree with the type.
        QTest::newRow("protocol digit 2") << QByteArray("[NQB]21502\x01X54f\x04") << false;
        // Only the header is given, here and in the next rows. It must be refused at once and not
        // reported as unfinished.
        QTest::newRow("message type 7") << QByteArray("[NQB]17502") << false;
        QTest::newRow("count width 0") << QByteArray("[NQB]11002") << false;
        QTest::newRow("count width letter") << QByteArray("[NQB]11x02") << false;
        QTest::newRow("digit after width not 0") << QByteArray("[NQB]11512") << false;
        QTest::newRow("call marked as command") << QByteArray("[NQB]11504") << false;
        QTest::newRow("command marked as call") << QByteArray("[NQB]10502") << false;
        // The size 17 is spelled out because the name's length byte is zero, which would otherwise
        // cut the array short.
        QTest::newRow("empty routine name") << QByteArray("[NQB]11502\x01"
                                                          "0\x00"
                                                          "54f\x04",
                                                          17)
                                            << false;
        // The end byte stands where the "5" that opens the parameters belongs.
        QTest::newRow("no parameter section") << QByteArray("[NQB]11502\x01"
                                                            "0\x01X\x04")
                                              << false;
        // The five length digits read "00a1X", so the fault lies in the length itself.
        QTest::newRow("non-digit length") << Rpc("X", "000a1Xf") << false;
        QTest::newRow("unknown parameter kind") << Rpc("X", "7f") << false;
        // Length 00001 takes the character 1 as the value, and "g" then stands in the place of the
        // closing "f".
        QTest::newRow("parameter not closed by f") << Rpc("X", "0000011g") << false;
        QTest::newRow("empty parameter not closed") << Rpc("X", "4x") << false;
        QTest::newRow("list pair not closed") << Rpc("X", "2" + LPack("1") + LPack("A") + "x") << false;
        QTest::newRow("junk where the end byte belongs") << QByteArray("[NQB]11502\x01"
                                                                       "0\x01X54fZ")
                                                         << false;
        // The claimed 999999999 bytes must be refused from the length alone; reporting the message
        // as unfinished would have the caller wait for them.
        QTest::newRow("absurd length") << Rpc("X", "0999999999Xf", "0", 9) << false;
        // The name X is complete, but the Z after it is neither the start of parameters nor the
        // end byte.
        QTest::newRow("unknown command body") << QByteArray("[NQB]10504\x01XZ") << false;
    }
    void malformed() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, garbage);
        const TWireResult r = ReadRequest(bytes);
        QCOMPARE(int(r.Status), int(TWireStatus::Malformed));
        QCOMPARE(r.Garbage, garbage);
        // Every refusal must come with a text, whichever rule was broken.
        QVERIFY(!r.Error.isEmpty());
    }

    void limits() {
        // A list one pair over the limit.
        QByteArray list = "2";
        // Running up to and including the limit gives one pair too many. Each pair after the first
        // is preceded by "t".
        for (int i = 0; i <= wire::MaxListPairs; ++i)
            list += (i ? "t" : "") + LPack(QByteArray::number(i)) + LPack("v");
        TWireResult r = ReadRequest(Rpc("X", list + "f"));
        QCOMPARE(int(r.Status), int(TWireStatus::Malformed));
        // The text must mention the list, which shows that this limit was hit and not another one.
        QVERIFY2(r.Error.contains(QLatin1String("list")), qPrintable(r.Error));

        // A message is complete at exactly the size limit, and refused one byte over it.
        const QByteArray head = "[NQB]11902" + SPack("0") + SPack("X") + "50";
        // What is left for the value after the head, the nine length digits, the closing "f" and
        // the end byte.
        const qsizetype room = wire::MaxMessageBytes - head.size() - 9 - 2;
        const QByteArray atLimit = head + LPack(QByteArray(room, 'y'), 9) + "f\x04";
        // Guards the sum above: if the layout changed, the two cases below would no longer sit on
        // either side of the limit.
        QCOMPARE(atLimit.size(), wire::MaxMessageBytes);
        r = ReadRequest(atLimit);
        QCOMPARE(int(r.Status), int(TWireStatus::Complete));
        // value(0) gives an empty parameter if none was parsed, so the check fails without reading
        // past the end.
        QCOMPARE(r.Message.Request.Params.value(0).Value.size(), room);
        // The length still takes nine digits, so one more byte of value makes the message exactly
        // one byte too long.
        r = ReadRequest(head + LPack(QByteArray(room + 1, 'y'), 9) + "f\x04");
        QCOMPARE(int(r.Status), int(TWireStatus::Malformed));
        // A message that is too long still began correctly, so it is malformed without being
        // garbage.
        QVERIFY(!r.Garbage);

        // Too many parameters.
        QByteArray many;
        // As with the list, the inclusive bound gives one parameter more than is allowed.
        for (int i = 0; i <= wire::MaxParams; ++i)
            many += Literal("p");
        QCOMPARE(int(ReadRequest(Rpc("X", many)).Status), int(TWireStatus::Malformed));
    }

    // A reply starts with two length-prefixed fields, security and application, followed by the
    // data and the end byte. The arrays state their size because the leading zero bytes would
    // otherwise end them.
    void replies_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << "1"
                               << ""
                               << QByteArray("\x00\x00"
                                             "1\x04",
                                             4);
        // The line break goes out unchanged. The literal is split because "a" is a hex digit and
        // would join the escape before it.
        QTest::newRow("lines") << "a\r\nb"
                               << ""
                               << QByteArray("\x00\x00"
                                             "a\r\nb\x04",
                                             7);
        // The second field has length 4 and holds the code, and the data is empty: 1 + 1 + 4 + 1
        // makes 7 bytes.
        QTest::newRow("resend") << ""
                                << "U411" << QByteArray("\x00\x04U411\x04", 7);
        // The euro sign has no Latin-1 byte and is replaced by one question mark, so the reply
        // keeps its length in characters.
        QTest::newRow("outside latin-1")
            << QString::fromUtf8("x\u20acy") << "" << QByteArray("\x00\x00x?y\x04", 6);
        // A reply's data has no length in front of it, so a byte 4 inside would look like the end;
        // it is replaced by a question mark.
        QTest::newRow("end byte in data") << QString::fromLatin1("a\x04z") << ""
                                          << QByteArray("\x00\x00"
                                                        "a?z\x04",
                                                        6);
    }
    void replies() {
        QFETCH(QString, data);
        QFETCH(QString, app);
        QFETCH(QByteArray, expected);
        QCOMPARE(BuildReply(data, app), expected);
    }
    // Both leading fields are empty, and the byte 0x18 at the start of the data marks the error.
    // With 15 characters of text and the end byte that is 3 + 15 + 1 = 19.
    void errorReply() {
        QCOMPARE(BuildErrorReply(QStringLiteral("No such patient")),
                 QByteArray("\x00\x00\x18No such patient\x04", 19));
    }
};
TESSALINE_TEST(TestWire)
#include "tst_wire.moc"
