// The bytes of the client's messages, the reading of replies and the error texts.
#include "uExceptions.h"
#include "uNQBWinsock.h"
#include "uTestRegistry.h"

#include <QtTest>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netdb.h>
#include <netinet/in.h>

namespace {
// Reads up to the first zero byte, so text that holds a #0 has to go through the overload with a
// length.
QByteArray B(const char* s) {
    return QByteArray(s);
}
// The length is given by hand and must match the literal: "\0\0abc\x04" is 6 bytes. Too small a
// number cuts the case short, too large a number reads past the literal.
QByteArray B(const char* s, int n) {
    return QByteArray(s, n);
}

// The parameter section: everything from the "5" that follows the routine name.
QByteArray Section(const QByteArray& message, const QString& version, const QString& name) {
    // Skips the ten header characters, then two strings that each carry one length byte. With
    // version "0" and name "R" that is 10 + 1 + 1 + 1 + 1 = 14. Characters are counted as bytes,
    // so version and name must stay within Latin-1.
    return message.mid(10 + 1 + version.size() + 1 + name.size());
}

using TSetup = std::function<void(TParams&)>;
} // namespace
// The data tables keep their cells as QVariant, which needs the setup function type to be known to
// Qt's meta-type system. The macro specialises a template of the global namespace and so has to
// stand outside the unnamed one.
Q_DECLARE_METATYPE(TSetup)

class TestProtocolMessages : public QObject {
    Q_OBJECT
private slots:
    void keepAliveBytes() {
        TParams params;
        // #5 and #11 are the lengths of "1.106" and "NQB IM HERE". The pieces are joined at run
        // time because a hex escape takes in every hex digit that follows it: "\x05" directly
        // before "1" would become one other escape.
        const QByteArray expected =
            B("[NQB]11502") + B("\x05") + "1.106" + B("\x0b") + "NQB IM HERE" + "54f" + B("\x04");
        QCOMPARE(BuildRpcMessage("1.106", "NQB IM HERE", params), expected);
    }

    void parameterSection_data() {
        QTest::addColumn<TSetup>("setup");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no parameters") << TSetup([](TParams&) {}) << B("54f\x04");
        // Asking for a position without giving it a type must put nothing on the wire, so the
        // result equals that of a call with no parameters.
        QTest::newRow("only undefined") << TSetup([](TParams& p) { p.Param(0); }) << B("54f\x04");
        // Positions 0 and 1 are left without a type and leave no gap. What remains is "5", type
        // "0", length "00001", the value "Z" and the closing "f".
        QTest::newRow("undefined positions skipped") << TSetup([](TParams& p) {
            p.Param(2).PType = TParamType::literal;
            p.Param(2).Value = "Z";
        }) << B("5000001Zf\x04");
        // An empty parameter is written as "4f" in its place, unlike an undefined one, which
        // vanishes. The literal therefore still arrives as the second parameter.
        QTest::newRow("empty then literal") << TSetup([](TParams& p) {
            p.Param(0).PType = TParamType::empty;
            p.Param(1).PType = TParamType::literal;
            p.Param(1).Value = "X";
        }) << B("54f000001Xf\x04");
        // The digit after "5" or after an "f" is the parameter's type: 1 for the reference, with
        // length 00003, and 5 for the stream, which is sent even though its length is 00000.
        QTest::newRow("reference and stream") << TSetup([](TParams& p) {
            p.Param(0).PType = TParamType::reference;
            p.Param(0).Value = "DUZ";
            p.Param(1).PType = TParamType::stream;
            p.Param(1).Value = "";
        }) << B("5100003DUZf500000f\x04");
        // Each list item is a subscript and a value, both with a five-digit length, and "t" stands
        // between items. The empty value goes out as the single character #1, hence its length
        // 00001. The literal is split before "f" because "f" would be read as part of the hex
        // escape.
        QTest::newRow("list with an empty value") << TSetup([](TParams& p) {
            p.Param(0).PType = TParamType::list;
            p.Param(0).Mult.Set("1", "A");
            p.Param(0).Mult.Set("2", "");
        })
                                                  << B("5200001100001At00001200001\x01"
                                                       "f\x04");
        // A list without items still needs a length, so it is sent as type 2 followed by 00000.
        QTest::newRow("empty list") << TSetup([](TParams& p) { p.Param(0).PType = TParamType::list; })
                                    << B("5200000f\x04");
        // The items go out in the order they were set, "b" before "a". A container that sorts its
        // subscripts would break this case.
        QTest::newRow("global in list order") << TSetup([](TParams& p) {
            p.Param(0).PType = TParamType::global;
            p.Param(0).Mult.Set("b", "2");
            p.Param(0).Mult.Set("a", "1");
        }) << B("5300001b000012t00001a000011f\x04");
    }
    // Section finds its place from the version and name lengths, so it must be given the same two
    // values as the message builder.
    void parameterSection() {
        QFETCH(TSetup, setup);
        QFETCH(QByteArray, expected);
        TParams params;
        setup(params);
        QCOMPARE(Section(BuildRpcMessage("0", "PLOV1 ACDATA", params), "0", "PLOV1 ACDATA"), expected);
    }

    // Building the message writes the #1 back into the caller's own list. Code that reads or sends
    // the same parameters afterwards sees the changed value; the count of 2 shows that the item
    // was replaced and not added.
    void listEmptyValueBecomesOneInTheListItself() {
        TParams params;
        params.Param(0).PType = TParamType::list;
        params.Param(0).Mult.Set("1", "A");
        params.Param(0).Mult.Set("2", "");
        BuildRpcMessage("0", "X", params);
        QCOMPARE(params.Param(0).Mult.Get("2"), QString(QChar(1)));
        QCOMPARE(params.Param(0).Mult.Get("1"), QString("A"));
        QCOMPARE(int(params.Param(0).Mult.Count()), 2);
    }

    void limits_data() {
        QTest::addColumn<TSetup>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // Lengths on the wire have five digits, so 99999 is the largest value that fits. The 6 in
        // the text is the number of digits in 100000, not the length of the value.
        QTest::newRow("literal of 100000")
            << TSetup([](TParams& p) {
                   p.Param(0).PType = TParamType::literal;
                   p.Param(0).Value = QString(100000, 'x');
               })
            << "R"
            << "In generation of message to server, call to LPack where Length of string of 6 chars exceeds "
               "number of chars for output length (5)";
        QTest::newRow("list value of 100000")
            << TSetup([](TParams& p) {
                   p.Param(0).PType = TParamType::list;
                   p.Param(0).Mult.Set("1", QString(100000, 'x'));
               })
            << "R"
            << "In generation of message to server, call to LPack where Length of string of 6 chars exceeds "
               "number of chars for output length (5)";
        // The routine name has a single length byte in front of it, which can count no further
        // than 255.
        QTest::newRow("name of 256")
            << TSetup([](TParams&) {}) << QString(256, 'N')
            << "In generation of message to server, call to SPack with Length of string of "
               "256 chars which exceeds max of 255 chars";
        // An empty error text marks a case that must build. Together with the name of 255, it
        // fixes the last accepted length on each side of the limit.
        QTest::newRow("literal of 99999 fits") << TSetup([](TParams& p) {
            p.Param(0).PType = TParamType::literal;
            p.Param(0).Value = QString(99999, 'x');
        }) << "R"
                                               << "";
        QTest::newRow("name of 255 fits") << TSetup([](TParams&) {}) << QString(255, 'N') << "";
    }
    void limits() {
        QFETCH(TSetup, setup);
        QFETCH(QString, name);
        QFETCH(QString, error);
        TParams params;
        setup(params);
        // C++ takes the first handler that matches, so the one for broker errors has to stand
        // before the one for plain errors. A case that should fit but throws fails as well,
        // because its message is compared with an empty text.
        try {
            const QByteArray m = BuildRpcMessage("0", name, params);
            QVERIFY2(error.isEmpty(), "no exception");
            QVERIFY(m.endsWith('\x04'));
        } catch (const EBrokerError&) {
            QFAIL("a message-building limit is a plain error");
        } catch (const ETessalineError& e) {
            QCOMPARE(e.Message(), error);
        }
    }

    void packs() {
        // SPack counts in one character, LPack in decimal digits of the given width: "abc" with
        // width 5 becomes 00003abc. A length of 10000 has five digits and cannot be written in
        // four.
        QCOMPARE(SPack("#BYE#"), QString(QChar(5)) + "#BYE#");
        QCOMPARE(LPack("abc", 5), QString("00003abc"));
        QCOMPARE(LPack("", 4), QString("0000"));
        QVERIFY_THROWS_EXCEPTION(ETessalineError, LPack(QString(10000, 'x'), 4));
    }

    void latin1OnTheWire() {
        // One byte per character, so the length prefix still counts the bytes sent.
        TParams params;
        params.Param(0).PType = TParamType::literal;
        // The text is four UTF-16 units: one for é, one for the euro sign and two for the emoji.
        // Each unit that Latin-1 lacks becomes one "?", so four bytes follow the length 00004.
        params.Param(0).Value = QString::fromUtf8("é€\U0001F600");
        QCOMPARE(Section(BuildRpcMessage("0", "R", params), "0", "R"), B("5000004\xe9???f\x04"));
        QCOMPARE(FromWireText("\xe9\xff", 2), QString::fromUtf8("éÿ"));
    }

    void commandMessages() {
        // A command without arguments has no parameter section at all, where an RPC without
        // parameters still sends "54f". The header digits differ too, 10504 against 11502.
        QCOMPARE(BuildCommandMessage("#BYE#", {}), B("[NQB]10504\x05#BYE#\x04"));
        QCOMPARE(BuildCommandMessage("TCPConnect", {"10.1.2.3", "0", "ws1"}),
                 B("[NQB]10504\x0aTCPConnect5") + "00000810.1.2.3f" + "0000010f" + "000003ws1f" + B("\x04"));
    }

    void parseReply_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("sec");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("data");
        QTest::newRow("plain") << B("\0\0abc\x04", 6) << true << ""
                               << ""
                               << "abc";
        // The same byte has two roles here. The first #4 is the length of "U411"; the second,
        // after both segments are complete, ends the reply and leaves its data empty.
        QTest::newRow("segments") << B("\x03"
                                       "bad\x04U411\x04",
                                       10)
                                  << true << "bad"
                                  << "U411"
                                  << "";
        // Only the last byte of the buffer is taken as the terminator, so the #4 after "a" stays
        // in the data.
        QTest::newRow("#4 inside data") << B("\0\0a\x04"
                                             "b\x04",
                                             6)
                                        << true << ""
                                        << ""
                                        << QString("a\x04"
                                                   "b");
        QTest::newRow("no terminator") << B("\0\0abc", 5) << false << ""
                                       << ""
                                       << "";
        // The length byte promises five bytes and two are there. This must be reported as
        // incomplete without reading past the buffer.
        QTest::newRow("segment cut short") << B("\x05"
                                                "ab",
                                                3)
                                           << false << ""
                                           << ""
                                           << "";
        QTest::newRow("empty buffer") << QByteArray() << false << ""
                                      << ""
                                      << "";
        QTest::newRow("latin-1 back") << B("\0\0\xe9\x04", 4) << true << ""
                                      << "" << QString::fromUtf8("é");
    }
    void parseReply() {
        QFETCH(QByteArray, wire);
        QFETCH(bool, complete);
        TReply reply;
        // The parts of the reply are compared when parsing has succeeded; their content after an
        // incomplete parse is not fixed by this test.
        QCOMPARE(ParseReply(wire.constData(), size_t(wire.size()), reply), complete);
        if (complete) {
            QTEST(reply.SecuritySegment, "sec");
            QTEST(reply.ApplicationSegment, "app");
            QTEST(reply.Data, "data");
        }
    }

    // Walks the reader through its states. Wanted tells the caller how much to read next, so that
    // one read does not run from a segment into the data behind it.
    void readerKeepsSegmentBoundariesAndEndsOnARead() {
        TReplyReader r;
        QCOMPARE(r.Wanted(), size_t(1));
        r.Feed("\x02", 1);
        QCOMPARE(r.Wanted(), size_t(2));
        r.Feed("ok", 2);
        QVERIFY(r.AtLengthByte());
        // A zero length for the second segment leads straight to the data state, with no request
        // for an empty read in between. From there Wanted passes on the size it is offered.
        r.Feed("\x00", 1);
        QCOMPARE(r.State(), TReplyReader::ReadData);
        QCOMPARE(r.Wanted(100), size_t(100));
        r.Feed("x\x04y", 3); // a #4 not at the end of its read is data
        QCOMPARE(r.State(), TReplyReader::ReadData);
        // This read ends in #4 and so completes the reply. The closing byte is dropped while the
        // earlier one remains, which gives x, #4, y, z.
        r.Feed("z\x04", 2);
        QCOMPARE(r.State(), TReplyReader::Done);
        QCOMPARE(r.SecuritySegment(), QString("ok"));
        QCOMPARE(r.Data(), QString("x\x04yz"));
        // A finished reader accepts nothing more, so the count of bytes taken is zero.
        QCOMPARE(r.Feed("more", 4), size_t(0));
    }

    void addressText_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("ipv6 in full") << "2001:db8::1"
                                      << "2001:0DB8:0000:0000:0000:0000:0000:0001";
        QTest::newRow("ipv6 upper-case") << "fe80::abcd:ef01"
                                         << "FE80:0000:0000:0000:0000:0000:ABCD:EF01";
        // The address has colons and is therefore filled in as IPv6 below, yet the text must come
        // out in the plain IPv4 form.
        QTest::newRow("ipv4-mapped") << "::ffff:10.1.2.3"
                                     << "10.1.2.3";
        QTest::newRow("ipv4") << "192.168.0.254"
                              << "192.168.0.254";
    }
    void addressText() {
        QFETCH(QString, address);
        // The storage is large enough for either family and starts out zeroed. The family field
        // set in each branch tells AddressText how to read the rest.
        sockaddr_storage ss{};
        if (address.contains(':')) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            a->sin6_family = AF_INET6;
            QCOMPARE(inet_pton(AF_INET6, qPrintable(address), &a->sin6_addr), 1);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            a->sin_family = AF_INET;
            QCOMPARE(inet_pton(AF_INET, qPrintable(address), &a->sin_addr), 1);
        }
        QTEST(sock::AddressText(&ss), "text");
    }

    void socketCodes_data() {
        QTest::addColumn<int>("posix");
        QTest::addColumn<int>("winsock");
        QTest::newRow("reset") << ECONNRESET << 10054;
        QTest::newRow("timed out") << ETIMEDOUT << 10060;
        QTest::newRow("refused") << ECONNREFUSED << 10061;
        QTest::newRow("interrupted") << EINTR << 10004;
        QTest::newRow("network down") << ENETDOWN << 10050;
        QTest::newRow("not connected") << ENOTCONN << 10057;
        QTest::newRow("would block") << EWOULDBLOCK << 10035;
        // A broken pipe and a reset give the same Winsock code, so callers have one code to test
        // for a connection the other side has dropped.
        QTest::newRow("broken pipe") << EPIPE << 10054;
        QTest::newRow("none") << 0 << 0;
    }
    void socketCodes() {
        QFETCH(int, posix);
        QTEST(sock::FromErrno(posix), "winsock");
    }

    // The resolver's EAI codes are a number range of their own and can overlap errno values, which
    // is why they have a separate conversion.
    void lookupCodes() {
        QCOMPARE(sock::FromAddrInfoError(EAI_NONAME), 11001);
        QCOMPARE(sock::FromAddrInfoError(EAI_AGAIN), 11002);
        QCOMPARE(sock::FromAddrInfoError(EAI_FAIL), 11003);
    }

    void mnemonics_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("mnemonic");
        QTest::newRow("time-out") << 10060 << "WSAETIMEDOUT - Connection timed out.";
        QTest::newRow("reset") << 10054 << "WSAECONNRESET - Connection reset by peer.";
        QTest::newRow("access") << 10013 << "WXAEACCES - Permission denied.";
        QTest::newRow("no data") << 11004 << "WSANO_DATA - Valid name, no data record of requested type.";
        QTest::newRow("server error") << 20002 << "M Error - Use ^ZKER";
        QTest::newRow("rpc version") << 20006 << "RpcVersion cannot be empty.\rDefault is 0 (zero).";
        QTest::newRow("incomplete reads") << 20008 << "Server unable to read input data correctly.";
        QTest::newRow("not registered") << 20201 << "Remote procedure not registered to application.";
        // A code without a text comes back as its own digits, while zero has a fixed sentence.
        QTest::newRow("unknown") << 12345 << "12345";
        QTest::newRow("zero") << 0 << "No error code returned";
    }
    void mnemonics() {
        QFETCH(int, code);
        QFETCH(QString, mnemonic);
        QCOMPARE(TNQBWinsock::ErrorMnemonic(code), mnemonic);
    }

    void netErrorCodes() {
        TNQBWinsock w;
        try {
            w.NetError("send", 10054);
            QFAIL("no error");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QString("send"));
            QCOMPARE(e.Code, 10054);
            QCOMPARE(e.Message(), QString("Error encountered.\r\nFunction was: send\r\nError was: "
                                          "WSAECONNRESET - Connection reset by peer."));
        }
        QVERIFY(!w.xFlush);
        // An interrupted call leaves its reply to be drained by the next one.
        QVERIFY_THROWS_EXCEPTION(EBrokerError, w.NetError("recv", 10004));
        QVERIFY(w.xFlush);
        // The flag stays set once raised, so it is cleared by hand before the next case. The last
        // socket error is cleared as well, so that no earlier failure can lend its code to the
        // call with zero.
        w.xFlush = false;
        sock::SetLastError(0);
        try {
            w.NetError("recv", 0);
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 0);
            QCOMPARE(e.Mnemonic, QString("No error code returned"));
        }
        QVERIFY(!w.xFlush);
    }
};
// The class has Q_OBJECT and is declared in a .cpp, so the moc output has to be included here;
// without it the meta-object would be missing at link time.
TESSALINE_TEST(TestProtocolMessages)
#include "tst_protocol_messages.moc"
