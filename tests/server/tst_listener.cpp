/*
 * Drives a tolvad server over its port and checks what a client sees: replies, error texts, closed
 * connections, log lines and exit codes. Two servers are shared by the tests from initTestCase to
 * cleanupTestCase. One is a separate process, which takes the malformed input because its log and
 * its survival can be checked. The other runs inside the test program, where the ZZTEST routines
 * registered below can be called. Tests that need other options, or that stop a server, start one
 * of their own.
 */
#include "rRoutines.h"
#include "rSession.h"
#include "uBrokerTestClient.h"
#include "uRoutines.h"
#include "uStore.h"
#include "uTestRegistry.h"
#include "uTolvadFixture.h"
#include "uTolvadInProcess.h"
#include "uWire.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testmsg;

namespace {
// Counts the ZZTEST SLOW calls that have begun. The test thread reads it while a call is running,
// hence the atomic, and compares it with an earlier reading instead of zero.
std::atomic<int> g_slowStarted{0};

// Flattens the parsed parameters into one string that a test can compare. Each becomes its kind
// number, a colon, the value and then one bracket per pair, so a list with 1=x and an empty 2
// reads "2:[1=x][2=]".
QString DescribeParams(const TRpcRequest& r) {
    QStringList out;
    for (const auto& p : r.Params) {
        QString s = QString::number(int(p.PType)) + QLatin1Char(':') + p.Value;
        for (const auto& kv : p.Mult)
            s += QLatin1Char('[') + kv.first + QLatin1Char('=') + kv.second + QLatin1Char(']');
        out << s;
    }
    return out.join(QLatin1Char('|'));
}

// Routines that exist only in this test program, to reach every path of the dispatcher.
const TRoutineRegistrar s_testRoutines{
    {QStringLiteral("ZZTEST ECHO"),
     [](TCallContext& c) {
         // The second line makes the reply show how several result lines are joined: the client
         // receives "\r\n" before "end".
         return QStringList{DescribeParams(c.Request), "end"};
     },
     false, QString(), false},
    {QStringLiteral("ZZTEST WHO"),
     [](TCallContext& c) { return QStringList{c.Session.ClientAddress + "^" + c.Session.ClientName}; }, false,
     QString(), false},
    {QStringLiteral("ZZTEST SIGNED"), [](TCallContext&) { return QStringList{"signed"}; }, true, QString(),
     false},
    {QStringLiteral("ZZTEST CONTEXT"), [](TCallContext&) { return QStringList{"in context"}; }, false,
     QString::fromLatin1(rpc::AppContext), false},
    {QStringLiteral("ZZTEST FAIL"),
     [](TCallContext&) -> QStringList {
         // The text of this exception is expected to reach the client as it stands, unlike that of
         // a store failure.
         throw ERoutineError(QStringLiteral("The record is locked by another user."));
     },
     false, QString(), false},
    {QStringLiteral("ZZTEST STORE"),
     [](TCallContext& c) -> QStringList {
         // The table does not exist, so preparing the statement fails and the return below is not
         // reached. The client must get a general message naming only the routine.
         c.Store.Prepare("SELECT x FROM no_such_table");
         return {};
     },
     false, QString(), false},
    {QStringLiteral("ZZTEST SLOW"),
     [](TCallContext&) {
         // Counted before the sleep, so a test that sees the number rise knows the call is still
         // in progress.
         ++g_slowStarted;
         // Long enough for a test to notice the start and ask the server to stop while the routine
         // is still running.
         std::this_thread::sleep_for(std::chrono::milliseconds(700));
         return QStringList{"done"};
     },
     false, QString(), false},
    {QStringLiteral("ZZTEST SECRET"), [](TCallContext&) { return QStringList{"ok"}; }, false, QString(),
     true},
};

// The keep-alive call with one empty parameter ("4f"). Its answer is "1", which makes it the usual
// probe for whether a session still works.
const QByteArray kImHere = Rpc("NQB IM HERE", "4f", "1.106");

// A second session that keeps calling the keep-alive while a test does harm elsewhere.
class TCompanion {
public:
    // The thread is started in the body, after the counters and the stop flag have been
    // initialised, because it uses them at once. It holds this object's address, so the object
    // must stay in place until Finish has joined the thread.
    explicit TCompanion(quint16 port) {
        FThread = std::thread([this, port] {
            TBrokerTestClient c;
            // Without a session the thread counts one failure and ends. Calls then stays 0, and a
            // test waiting for the first success times out.
            if (!c.Connect(port) || c.Call(Connect()).Data != "accept") {
                ++Failures;
                return;
            }
            while (!FStop) {
                // A reply later than five seconds counts as a failure, so a server blocked by
                // another client's input shows up here.
                const TWireReply r = c.Call(kImHere, 5000);
                if (r.Received && r.Data == "1")
                    ++Calls;
                else
                    ++Failures;
                // The pause is far below the separate process's idle time-out of one second, so
                // the companion is not dropped for being quiet.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
    }
    ~TCompanion() { Finish(); }
    // Can be called twice, as happens when a test finishes early and the destructor runs later:
    // after the first join the thread is no longer joinable. Destroying a thread that is still
    // joinable would end the whole program.
    void Finish() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    // Written by the companion's thread and read by the test while it runs. Failures is final only
    // after Finish has returned.
    std::atomic<int> Calls{0};
    std::atomic<int> Failures{0};

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Polls cond every 20 ms for about ms milliseconds. The last check after the deadline catches a
// condition that came true during the final sleep, and means cond is evaluated at least once even
// when ms is 0.
bool WaitFor(const std::function<bool()>& cond, int ms) {
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}
} // namespace

// FProc is the separate process and FIn the server in this program. A test that calls a ZZTEST
// routine has to use FIn or another in-process server, since the registrations live in this
// program.
class TestListener : public QObject {
    Q_OBJECT
    TTolvadFixture FProc;
    std::unique_ptr<TTolvadInProcess> FIn;

    // Starting point for every in-process server here. brokerInfoFollowsServerParameter expects
    // the 30 seconds back as "30", so the two must change together.
    static TServerOptions InProcessOptions() {
        TServerOptions o;
        o.IdleTimeoutSeconds = 30;
        o.ReadTimeoutMs = 500;
        o.LogCalls = false;
        return o;
    }

private slots:
    void initTestCase() {
        TTolvadOptions o;
        // The short limit keeps the rows that wait for a time-out quick. It is also the "1" that
        // connectCallAndSignOff expects from the broker info call.
        o.IdleTimeoutSeconds = 1; // also the read time-out of a stalled message
        QVERIFY2(FProc.Start(o), qPrintable(FProc.Error()));
        FIn = std::make_unique<TTolvadInProcess>(InProcessOptions());
        FIn->Start();
        QVERIFY(FIn->Port() != 0);
    }
    void cleanupTestCase() {
        // The in-process server goes first, and the process must then stop with exit code 0, so an
        // unclean end fails the run even when every test passed.
        FIn.reset();
        QCOMPARE(FProc.Stop(), 0);
    }

    // Follows one session from connect to sign-off, with a failed call in the middle, and then
    // looks for the same calls in the process's log.
    void connectCallAndSignOff() {
        TBrokerTestClient c;
        QVERIFY(c.Connect(FProc.Port()));
        TWireReply r = c.Call(Connect());
        QVERIFY(r.Received);
        QCOMPARE(r.Data, QByteArray("accept"));
        r = c.Call(kImHere);
        // An ordinary reply leaves both leading fields empty; the application field is where a
        // resend request would appear.
        QCOMPARE(r.Security, QByteArray());
        QCOMPARE(r.Application, QByteArray());
        QCOMPARE(r.Data, QByteArray("1"));
        QCOMPARE(c.Call(Rpc(rpc::GetBrokerInfo)).Data, QByteArray("1"));

        // The literal is a marker: it is sent as a parameter here and must not turn up in the log
        // below.
        r = c.Call(Rpc("ZZ NO SUCH ROUTINE", Literal("hunter2")));
        QVERIFY(r.Received);
        QVERIFY(r.IsError());
        QVERIFY2(r.ErrorText().contains(QLatin1String("ZZ NO SUCH ROUTINE")), qPrintable(r.ErrorText()));
        QCOMPARE(c.Call(kImHere).Data, QByteArray("1")); // the session goes on

        r = c.Call(Bye());
        QVERIFY(r.Received);
        QVERIFY(c.WaitClosed(3000));

        // One line per call, with the routine and the outcome but never a value sent.
        QVERIFY(WaitFor([&] { return FProc.Log().contains(QLatin1String("\"ZZ NO SUCH ROUTINE\"")); }, 2000));
        // Taken after the wait, because the log comes from another process and a line may arrive
        // later than the reply it belongs to.
        const QString log = FProc.Log();
        QVERIFY(log.contains(QRegularExpression(QStringLiteral("\"NQB IM HERE\" \\d+ ms ok"))));
        QVERIFY(log.contains(QRegularExpression(QStringLiteral("\"ZZ NO SUCH ROUTINE\" \\d+ ms error"))));
        QVERIFY(!log.contains(QLatin1String("hunter2")));
    }

    // Each row gives raw bytes and the expected reaction. "resend" is a reply with the
    // incomplete-read code and no data, "close" is a dropped connection, and "error" is a normal
    // error reply. After the first and the last the session must still work.
    void harmfulRequests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome"); // resend, close or error
        const QByteArray good = Rpc("NQB IM HERE", Literal("abc"));
        QTest::newRow("truncated header") << QByteArray("[NQB]11") << "resend";
        // The message ends in "abcf" and the end byte. Cutting four bytes leaves one of the three
        // letters that the length 00003 promised.
        QTest::newRow("truncated in a parameter") << good.left(good.size() - 4) << "resend";
        QTest::newRow("missing end byte") << good.chopped(1) << "resend";
        // The length reads 00050, but only "abcf" and the end byte follow, so the server waits for
        // bytes that never come.
        QTest::newRow("length beyond the message") << Rpc("NQB IM HERE", "000050abcf") << "resend";
        // The last header digit is 3, where a call has 2 and a command 4. The literal is split
        // after \x01 because the compiler would otherwise take the following 0 as part of the hex
        // escape.
        QTest::newRow("wrong header digit") << QByteArray("[NQB]11503\x01"
                                                          "0\x01X54f\x04")
                                            << "resend";
        QTest::newRow("message type 9") << QByteArray("[NQB]19502\x01"
                                                      "0\x01X54f\x04")
                                        << "resend";
        QTest::newRow("non-digit length") << Rpc("NQB IM HERE", "00x01af") << "resend";
        QTest::newRow("unknown parameter kind") << Rpc("NQB IM HERE", "9f") << "resend";
        // With nine length digits the parameter claims 999999999 bytes.
        QTest::newRow("absurd size") << Rpc("NQB IM HERE", "0999999999af", "0", 9) << "resend";
        // Nine length digits are needed because 9437184 does not fit in the usual five.
        QTest::newRow("oversized message")
            << Rpc("NQB IM HERE", "0" + LPack(QByteArray(9 * 1024 * 1024, 'z'), 9) + "f", "0", 9) << "resend";
        // The size is given because the bytes begin with a zero, at which a plain string
        // constructor would stop.
        QTest::newRow("binary garbage") << QByteArray("\x00\x01\xfe\xff\x04garbage\x04", 13) << "close";
        QTest::newRow("a web request") << QByteArray("GET / HTTP/1.0\r\n\r\n") << "close";
        // No bytes are sent at all; the close comes from the server's one-second time-out.
        QTest::newRow("silent client") << QByteArray() << "close";
        // The framing is correct and only the command name is unknown, so the answer is an error
        // and not a request to resend.
        QTest::newRow("unknown command") << QByteArray("[NQB]10504\x05HELLO\x04") << "error";
    }
    void harmfulRequests() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        TCompanion companion(FProc.Port());
        // The companion must have one success before the harm starts; otherwise having no failures
        // would say nothing about a working session.
        QVERIFY(WaitFor([&] { return companion.Calls > 0; }, 3000));

        TBrokerTestClient c;
        QVERIFY(c.Connect(FProc.Port()));
        QVERIFY(bytes.isEmpty() || c.Send(bytes));
        if (outcome == QLatin1String("close")) {
            QVERIFY(c.WaitClosed(5000));
        } else {
            // For a truncated message the reply comes only when the server's read time-out has run
            // out, so the wait is well above one second.
            const TWireReply r = c.ReadReply(5000);
            QVERIFY(r.Received);
            if (outcome == QLatin1String("resend")) {
                QCOMPARE(r.Application, QByteArray(wire::IncompleteRead));
                QCOMPARE(r.Data, QByteArray());
            } else {
                QVERIFY(r.IsError());
                QVERIFY2(r.ErrorText().contains(QLatin1String("HELLO")), qPrintable(r.ErrorText()));
            }
            // The client's resend is read as a fresh message.
            QCOMPARE(c.Call(kImHere).Data, QByteArray("1"));
        }

        const int before = companion.Calls;
        // Asks for two more successes. The first may belong to a call already under way when the
        // count was read, but the second must have started afterwards.
        QVERIFY(WaitFor([&] { return companion.Calls > before + 1; }, 3000));
        // Joins the thread so that the failure count can no longer change when it is compared.
        companion.Finish();
        QCOMPARE(companion.Failures.load(), 0);
        QVERIFY(FProc.IsRunning());
    }

    void everyParameterKindReachesTheRoutine() {
        TBrokerTestClient c;
        QVERIFY(c.Connect(FIn->Port()));
        // One parameter of each kind in a single call: literal, reference, empty, list, global and
        // stream. The list's second value is sent as the byte 1, which stands for an empty value
        // and comes out as "[2=]".
        const QByteArray params = Literal("A^B") + "1" + LPack("REF") + "f" + "4f" + "2" + LPack("1") +
                                  LPack("x") + "t" + LPack("2") + LPack("\x01") + "f" + "3" + LPack("G") +
                                  LPack("g") + "f" + "5" + LPack("s1\r\ns2") + "f";
        const TWireReply r = c.Call(Rpc("ZZTEST ECHO", params));
        QCOMPARE(QString::fromLatin1(r.Data),
                 QStringLiteral("0:A^B|1:REF|4:|2:[1=x][2=]|3:[G=g]|5:s1\r\ns2\r\nend"));
        // The connect command fills in the session's address and name, which the next call on the
        // same connection reads back.
        QCOMPARE(c.Call(Connect("10.1.2.3", "ws-12")).Data, QByteArray("accept"));
        QCOMPARE(c.Call(Rpc("ZZTEST WHO")).Data, QByteArray("10.1.2.3^ws-12"));
    }

    // The expected texts are fragments, and some end the quoted routine name with its closing
    // quote, so the name has to appear whole in the message.
    void dispatcherChecks_data() {
        QTest::addColumn<QByteArray>("routine");
        QTest::addColumn<QString>("error"); // empty: answered normally
        QTest::newRow("needs sign-on")
            << QByteArray("ZZTEST SIGNED") << "ZZTEST SIGNED\" needs a signed-on user";
        QTest::newRow("outside the context")
            << QByteArray("ZZTEST CONTEXT") << "ZZTEST CONTEXT\" is not available";
        QTest::newRow("routine's own failure")
            << QByteArray("ZZTEST FAIL") << "The record is locked by another user.";
        QTest::newRow("store failure")
            << QByteArray("ZZTEST STORE") << "The server could not complete \"ZZTEST STORE\".";
        QTest::newRow("unknown") << QByteArray("ZZTEST NONE") << "ZZTEST NONE\" is not known";
        QTest::newRow("sensitive routine") << QByteArray("ZZTEST SECRET") << "";
    }
    void dispatcherChecks() {
        QFETCH(QByteArray, routine);
        QFETCH(QString, error);
        TBrokerTestClient c;
        QVERIFY(c.Connect(FIn->Port()));
        const TWireReply r = c.Call(Rpc(routine));
        QVERIFY(r.Received);
        // An empty expected text means the call must succeed, so one comparison covers both kinds
        // of row.
        QCOMPARE(r.IsError(), !error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2(r.ErrorText().contains(error), qPrintable(r.ErrorText()));
        // A refused or failed call must leave the session usable.
        QCOMPARE(c.Call(kImHere).Data, QByteArray("1"));
    }

    void brokerInfoFollowsServerParameter() {
        TBrokerTestClient c;
        QVERIFY(c.Connect(FIn->Port()));
        QCOMPARE(c.Call(Rpc(rpc::GetBrokerInfo)).Data, QByteArray("30"));

        // Without a time-out of its own the server takes the database's.
        TServerOptions o = InProcessOptions();
        // Zero means that the server has no time-out of its own, which makes it read the one
        // stored in the database.
        o.IdleTimeoutSeconds = 0;
        TTolvadInProcess other(o);
        {
            // The row is written before Start, and the inner scope closes this store first. The
            // upsert works whether or not the new database already holds the parameter.
            TStore store(other.DbPath());
            store
                .Prepare("INSERT INTO server_param(name, value) VALUES ('BROKER TIMEOUT', '900') "
                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value")
                .Run();
        }
        other.Start();
        TBrokerTestClient d;
        QVERIFY(d.Connect(other.Port()));
        QCOMPARE(d.Call(Rpc(rpc::GetBrokerInfo)).Data, QByteArray("900"));
    }

    void connectionLimit() {
        TServerOptions o = InProcessOptions();
        o.MaxConnections = 2;
        o.ReservedSlots = 0;
        TTolvadInProcess server(o);
        server.Start();
        TBrokerTestClient a, b, extra;
        QVERIFY(a.Connect(server.Port()) && b.Connect(server.Port()));
        // A reply from both clients shows that both places are taken before the third client
        // arrives.
        QCOMPARE(a.Call(kImHere).Data, QByteArray("1"));
        QCOMPARE(b.Call(kImHere).Data, QByteArray("1"));
        // Connecting still succeeds at the limit; the refusal shows as the server closing the
        // connection.
        QVERIFY(extra.Connect(server.Port()));
        QVERIFY(extra.WaitClosed(3000));
        QCOMPARE(a.Call(kImHere).Data, QByteArray("1"));

        a.Close();
        // The server notices the closed client a little later. Connecting before the count has
        // dropped to 1 could be refused again.
        QVERIFY(WaitFor([&] { return server.Server().ActiveConnections() == 1; }, 3000));
        TBrokerTestClient again;
        QVERIFY(again.Connect(server.Port()));
        QCOMPARE(again.Call(kImHere).Data, QByteArray("1"));
    }

    void stopLetsCallInProgressFinish() {
        TTolvadInProcess server(InProcessOptions());
        server.Start();
        const quint16 port = server.Port();
        TBrokerTestClient busy, idle;
        QVERIFY(busy.Connect(port) && idle.Connect(port));
        QCOMPARE(idle.Call(kImHere).Data, QByteArray("1"));
        const int started = g_slowStarted;
        // Sent without waiting for the reply, so the test can go on to stop the server while the
        // routine sleeps.
        QVERIFY(busy.Send(Rpc("ZZTEST SLOW")));
        QVERIFY(WaitFor([&] { return g_slowStarted > started; }, 3000));

        // Stop runs on its own thread because the reply has to be read while the stop is in
        // progress.
        std::thread stopper([&] { server.Stop(); });
        const TWireReply r = busy.ReadReply(5000);
        // Joined before any check: a failing QCOMPARE returns from the function, and leaving with
        // a joinable thread would end the program.
        stopper.join();
        QCOMPARE(r.Data, QByteArray("done"));
        QVERIFY(busy.WaitClosed(3000));
        QVERIFY(idle.WaitClosed(3000));
        TBrokerTestClient late;
        QVERIFY(!late.Connect(port));
    }

    // Uses a process of its own, since stopping the shared one would break the tests that follow.
    void sigtermStopsTheProcess() {
        TTolvadFixture proc;
        TTolvadOptions o;
        o.InitDemo = true; // a demo database is served the same way
        QVERIFY2(proc.Start(o), qPrintable(proc.Error()));
        TBrokerTestClient c;
        QVERIFY(c.Connect(proc.Port()));
        QCOMPARE(c.Call(kImHere).Data, QByteArray("1"));
        QCOMPARE(proc.Stop(), 0);
        QVERIFY(c.WaitClosed(3000));
        QVERIFY(proc.Log().contains(QLatin1String("stopped")));
        TBrokerTestClient late;
        QVERIFY(!late.Connect(proc.Port()));
    }

    // Exit code 0 is for help, 2 for a command line that cannot be used and 1 for a server that
    // fails while starting.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "usage: tolvad";
        QTest::newRow("nothing") << QStringList{} << 2 << "usage: tolvad";
        QTest::newRow("no database") << QStringList{"--port", "0"} << 2 << "--db is required";
        // One above 65535 would do; 70000 does not fit in a port number.
        QTest::newRow("bad port") << QStringList{"--db", "x.db", "--port", "70000"} << 2 << "--port";
        QTest::newRow("unknown option")
            << QStringList{"--db", "x.db", "--port", "0", "--fast", "1"} << 2 << "--fast";
        QTest::newRow("missing value") << QStringList{"--db"} << 2 << "needs a value";
        QTest::newRow("unknown sub-command") << QStringList{"frobnicate"} << 2 << "unknown command";
        QTest::newRow("database in a missing folder")
            << QStringList{"--db", "/nonexistent-dir/x.db", "--port", "0"} << 1 << "cannot open database";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        QProcess p;
        // Both output channels are read as one, so a row need not say which of them carries its
        // text.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TTolvadFixture::Binary(), args);
        // Each row must end by itself. A server that wrongly accepted its arguments would keep
        // running and fail here.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(p.readAll());
        QVERIFY2(out.contains(text), qPrintable(out));
    }
};
TESSALINE_TEST(TestListener)
#include "tst_listener.moc"
