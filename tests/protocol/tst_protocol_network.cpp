// The protocol against a scripted server: the handshake, calls, retries, time
// limits, lost connections and the goodbye, checked on the bytes exchanged.
#include "uBusyCursor.h"
#include "uExceptions.h"
#include "uNQBWinsock.h"
#include "uScriptedServer.h"
#include "uTestRegistry.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>

namespace {
QByteArray B(const char* s) {
    return QByteArray(s);
}

// A connected protocol object; the socket is closed with the fixture.
struct TConnection {
    // The destructor's body runs before the members are destroyed, so the socket is closed while
    // the server and the protocol object still exist.
    TScriptedServer Server;
    TNQBWinsock W;
    TSocketHandle Socket = sock::InvalidSocket;
    // If the connection throws, the assignment does not happen and Socket stays invalid, which
    // leaves the destructor nothing to close.
    void Connect() { Socket = W.NetworkConnect(true, "127.0.0.1", 30, Server.Port()); }
    // For tests that look at the data alone: the application and security segments are dropped,
    // and the version sent is "0".
    QString Call(const QString& name, TParams& params, int timeOut = 30) {
        QString app, sec;
        return W.tCall(Socket, name, timeOut, app, sec, params, "0");
    }
    QString Call(const QString& name, int timeOut = 30) {
        TParams none;
        return Call(name, none, timeOut);
    }
    // A test that disconnects by itself must set Socket back to InvalidSocket. Otherwise the
    // handle would be closed twice, and its number could by then belong to another socket.
    ~TConnection() {
        if (Socket != sock::InvalidSocket)
            sock::Close(Socket);
    }
};

TParams Literal(const QString& value) {
    TParams p;
    p.Param(0).PType = TParamType::literal;
    p.Param(0).Value = value;
    return p;
}
} // namespace

class TestProtocolNetwork : public QObject {
    Q_OBJECT
private slots:
    void handshakeCallAndGoodbye() {
        TConnection c;
        // The fields are security segment, application segment, data, delay in milliseconds and
        // whether the connection is dropped. Queued replies serve the calls; the handshake has its
        // own answer and does not use one up.
        c.Server.Enqueue({"", "", "line 1\r\nline 2", 0, false});
        c.Connect();
        QVERIFY(c.W.IsConnected);
        QCOMPARE(c.W.IPprotocol, 4);
        // Connecting can return before the test may look at the server's list, so it waits for the
        // first message before indexing it.
        QVERIFY(c.Server.WaitForMessages(1));
        QCOMPARE(c.Server.Messages().at(0), B("[NQB]10504\x0aTCPConnect5") + "000009127.0.0.1f" + "0000010f" +
                                                "000009127.0.0.1f" + B("\x04"));

        TParams params = Literal("42");
        // Both start with a value, so the test shows that empty segments overwrite what the caller
        // had and are not merely left alone.
        QString app = "x", sec = "x";
        QCOMPARE(c.W.tCall(c.Socket, "PLOV1 ACDATA", 30, app, sec, params, "0"), QString("line 1\r\nline 2"));
        QCOMPARE(app, QString());
        QCOMPARE(sec, QString());
        // #12 is the length of "PLOV1 ACDATA", and the literal is 0, 00002, 42, "f". The string is
        // split after "\x01" because the version "0" is itself a hex digit.
        QCOMPARE(c.Server.Messages().at(1), B("[NQB]11502\x01"
                                              "0\x0cPLOV1 ACDATA500000242f\x04"));

        c.W.NetworkDisconnect(c.Socket);
        c.Socket = sock::InvalidSocket;
        QVERIFY(!c.W.IsConnected);
        // The goodbye is the third message. Waiting for the close first makes sure it has arrived
        // before it is compared.
        QVERIFY(c.Server.WaitForClientClose());
        QCOMPARE(c.Server.Messages().at(2), B("[NQB]10504\x05#BYE#\x04"));
        QVERIFY2(c.Server.ClosedByReset(), "the goodbye closes with linger 0");
    }

    void segmentsAndLatin1() {
        TConnection c;
        c.Server.Enqueue({"Not signed on", "ctx", "\xe9t\xe9", 0, false});
        c.Connect();
        // The eight characters become eight bytes: ü is the single byte FC and the euro sign,
        // which Latin-1 lacks, is sent as "?". The length 000008 after the type digit depends on
        // this.
        TParams params = Literal(QString::fromUtf8("Müller €"));
        QString app, sec;
        QCOMPARE(c.W.tCall(c.Socket, "R", 30, app, sec, params, "0"), QString::fromUtf8("été"));
        QCOMPARE(sec, QString("Not signed on"));
        QCOMPARE(app, QString("ctx"));
        QCOMPARE(c.W.SecuritySegment, sec);
        QVERIFY(c.Server.Messages().at(1).contains(B("000008M\xfcller ?f")));
    }

    void connectAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reset");
        // This one answer is treated as a refused connection and closed with a reset. Any other
        // unexpected text gives 20002 and an ordinary close.
        QTest::newRow("connection lost") << B("(connection lost)") << 10061 << true;
        QTest::newRow("anything else") << B("go away") << 20002 << false;
    }
    void connectAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(bool, reset);
        TScriptedServer server;
        server.SetConnectReply(TScriptedReply::Text(answer));
        TNQBWinsock w;
        try {
            w.NetworkConnect(true, "127.0.0.1", 30, server.Port());
            QFAIL("the connection was accepted");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QString("NetCall"));
            QCOMPARE(e.Code, code);
        }
        QVERIFY(!w.IsConnected);
        // The exception leaves the caller without a handle, so NetworkConnect has to close the
        // socket itself before it throws.
        QVERIFY2(server.WaitForClientClose(), "the socket is closed at once");
        QCOMPARE(server.ClosedByReset(), reset);
    }

    void connectFailures() {
        int freePort = 0;
        {
            // The server exists just long enough to be given a port. Once it is gone, nothing
            // listens there and the connection is refused.
            TScriptedServer gone;
            freePort = gone.Port();
        }
        TNQBWinsock w;
        try {
            w.NetworkConnect(true, "127.0.0.1", 30, freePort);
            QFAIL("connected to a closed port");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QString("WSAConnectByName"));
            QCOMPARE(e.Code, 10061);
            QCOMPARE(e.Mnemonic, QString("WSAECONNREFUSED - Connection refused."));
        }
        // An empty name fails one step earlier, in the lookup. Resolvers differ in the code they
        // give for it, so the test accepts the range 11001 to 11004.
        try {
            w.NetworkConnect(true, "", 30, freePort);
            QFAIL("resolved an empty name");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QString("getaddrinfo (Server)"));
            QVERIFY2(e.Code >= 11001 && e.Code <= 11004, qPrintable(QString::number(e.Code)));
        }
        QVERIFY(!w.IsConnected);
    }

    void incompleteReads_data() {
        QTest::addColumn<int>("u411");
        QTest::addColumn<bool>("succeeds");
        // The limit is four attempts. Three incomplete reads leave the fourth to succeed; a fourth
        // incomplete read ends in error 20008. Both cases therefore send the request four times,
        // which with the handshake makes five messages.
        QTest::newRow("three times") << 3 << true;
        QTest::newRow("four times") << 4 << false;
    }
    void incompleteReads() {
        QFETCH(int, u411);
        QFETCH(bool, succeeds);
        TConnection c;
        c.Connect();
        c.Server.SetIncompleteReads(u411);
        c.Server.Enqueue(TScriptedReply::Text("done"));
        TParams params = Literal("A");
        try {
            QCOMPARE(c.Call("R", params), QString("done"));
            QVERIFY(succeeds);
        } catch (const EBrokerError& e) {
            QVERIFY(!succeeds);
            QCOMPARE(e.Action, QString("Repeated Incomplete Reads on the server"));
            QCOMPARE(e.Code, 20008);
            QCOMPARE(e.Mnemonic, QString("Server unable to read input data correctly."));
        }
        const QList<QByteArray> m = c.Server.Messages();
        QCOMPARE(m.size(), 1 + 4);
        for (int i = 2; i < m.size(); ++i)
            QCOMPARE(m.at(i), m.at(1)); // the same request each time
    }

    void serverErrorReply() {
        TConnection c;
        c.Server.Enqueue(TScriptedReply::Error("Record locked by another user"));
        c.Connect();
        try {
            c.Call("PLOV1 LOCK");
            QFAIL("no error");
        } catch (const EBrokerError& e) {
            // The server's own text travels in Action, while the code is the general 20002. Anyone
            // who wants to show the reason has to read Action.
            QCOMPARE(e.Action, QString("Record locked by another user"));
            QCOMPARE(e.Code, 20002);
            QCOMPARE(e.Message(),
                     QString("Error encountered.\r\nFunction was: Record locked by another user\r\n"
                             "Error was: M Error - Use ^ZKER"));
        }
        // The error reply was read to its end, so nothing remains to be drained and the next call
        // can use the connection directly. With no reply queued, the server answers that call with
        // empty data.
        QVERIFY(!c.W.xFlush);
        QCOMPARE(c.Call("NEXT"), QString()); // the connection is still usable
    }

    void lateReplyTimesOutAndIsDrained() {
        TConnection c;
        c.Connect();
        // The reply comes after 1.7 s and the limit is 1 s. The call must give up between the two,
        // which is what the elapsed time is checked for.
        c.Server.Enqueue({"", "", "first", 1700, false});
        c.Server.Enqueue(TScriptedReply::Text("second"));
        QElapsedTimer t;
        t.start();
        try {
            c.Call("SLOW", 1);
            QFAIL("no time-out");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 10060);
            QCOMPARE(e.Action, QString("recv"));
            QCOMPARE(e.Mnemonic, QString("WSAETIMEDOUT - Connection timed out."));
        }
        QVERIFY2(t.elapsed() >= 1000 && t.elapsed() < 1700, qPrintable(QString::number(t.elapsed())));
        QVERIFY(c.W.xFlush);
        QVERIFY(!c.W.XNetCallPending);
        // This call first reads and discards "first", due about 0.7 s later, and then sends its
        // own request. Without the drain it would return the old reply as its own.
        QCOMPARE(c.Call("FAST", 5), QString("second"));
        QVERIFY(!c.W.xFlush);
    }

    void drainIsBoundedWhenTheServerStaysSilent() {
        TConnection c;
        c.Connect();
        // SLOW gives up after about 1 s and SECOND after about 2 s, while the old reply is due at
        // 3.5 s. THIRD has 5 s, enough to drain it and then get its own answer.
        c.Server.Enqueue({"", "", "first", 3500, false});
        c.Server.Enqueue(TScriptedReply::Text("third"));
        QVERIFY_THROWS_EXCEPTION(EBrokerError, c.Call("SLOW", 1));
        QElapsedTimer t;
        t.start();
        try {
            c.Call("SECOND", 1);
            QFAIL("the late reply is not there yet");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Code, 10060);
        }
        QVERIFY(t.elapsed() < 1600);
        QVERIFY(c.W.xFlush);
        // The two messages are the handshake and SLOW. As SECOND was not sent, it did not use up
        // the reply meant for THIRD.
        QCOMPARE(c.Server.Messages().size(), 2); // nothing was sent while the old reply was due
        QCOMPARE(c.Call("THIRD", 5), QString("third"));
    }

    void connectionDroppedMidReply() {
        TConnection c;
        c.Connect();
        c.Server.Enqueue({"", "", QByteArray(5000, 'd'), 0, true});
        try {
            c.Call("R");
            QFAIL("no error");
        } catch (const EBrokerError& e) {
            QCOMPARE(e.Action, QString("connection lost"));
        }
    }

    void largeMessagesBothWays() {
        TConnection c;
        QByteArray big(1 << 20, 'r');
        big[1000] = '\x04'; // a #4 inside the data does not end the reply
        c.Server.Enqueue(TScriptedReply::Text(big));
        c.Connect();
        TParams params;
        params.Param(0).PType = TParamType::list;
        for (int i = 0; i < 300; ++i)
            params.Param(0).Mult.Set(QString::number(i), QString(1000, QChar('a' + i % 26)));
        // Building a message can change the parameters it is given, so the expected bytes are made
        // from a copy taken before the call.
        TParams copy = params;
        const QString reply = c.Call("BIG", params);
        QCOMPARE(reply.size(), big.size());
        QCOMPARE(reply, QString::fromLatin1(big));
        QCOMPARE(c.Server.Messages().at(1), BuildRpcMessage("0", "BIG", copy));
    }

    void messageLimitsStopBeforeSending() {
        TConnection c;
        c.Connect();
        TParams params;
        QVERIFY_THROWS_EXCEPTION(ETessalineError, c.Call(QString(256, 'N'), params));
        params = Literal(QString(100000, 'x'));
        QVERIFY_THROWS_EXCEPTION(ETessalineError, c.Call("R", params));
        // The one message is the handshake: both limits are found while the request is being
        // built, before a byte is sent.
        QCOMPARE(c.Server.Messages().size(), 1);
        QCOMPARE(c.Call("R"), QString()); // nothing half-sent is in the way
    }

    void hourglassExceptForKeepAlive() {
        TConnection c;
        c.Connect();
        QList<bool> shown;
        TBusyCursor::SetHandler([&](bool show) { shown.append(show); });
        c.Call("PLOV PATIENT");
        QCOMPARE(shown, (QList<bool>{true, false}));
        shown.clear();
        QString app, sec;
        TParams none;
        // The same call as above but with the keep-alive's name and version; it must leave the
        // cursor alone.
        c.W.tCall(c.Socket, "NQB IM HERE", 30, app, sec, none, "1.106");
        QVERIFY(shown.isEmpty());
        QCOMPARE(c.Server.Messages().last(), B("[NQB]11502\x05"
                                               "1.106\x0bNQB IM HERE54f\x04"));
        c.Server.Enqueue(TScriptedReply::Error("boom"));
        QVERIFY_THROWS_EXCEPTION(EBrokerError, c.Call("R"));
        QVERIFY(!shown.isEmpty() && !shown.last()); // the cursor is back after an error
        // The handler holds a reference to the local list and has to be removed before the list
        // goes out of scope.
        TBusyCursor::SetHandler(nullptr);
    }
};
TESSALINE_TEST(TestProtocolNetwork)
#include "tst_protocol_network.moc"
