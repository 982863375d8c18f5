// The call layer: values to parameters, the call record, the log, the program
// context and the lost-connection shutdown, against the scripted broker server.
#include "uBroker.h"
#include "uBrokerTestClient.h"
#include "uBusyCursor.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uClock.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedServer.h"
#include "uServerList.h"
#include "uTestRegistry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Drives the call layer through real calls and checks what comes out at both ends. Every test but
// logText first builds a TCallEnvironment, which resets the state these calls share: the shared
// broker, the call log, the clock, the cursor handler and the terminating flag. A test that needs
// a session then connects to a TScriptedServer, makes its calls, and compares the messages the
// server received with the log record and the broker's state. Replies must be scripted before the
// call that consumes them, and message counts taken after connecting, because the session's own
// messages are in the same list.
Q_DECLARE_METATYPE(TRpcValue)
Q_DECLARE_METATYPE(TParamType)

namespace {
// The program's own context as a QString. Connect authorizes it, and the context tests compare the
// broker's current context with it.
const QString kContext = QString::fromLatin1(rpc::AppContext);
// The three heading lines are looked up as whole record lines, so the number of dashes has to
// match the log exactly.
const QString kBrokerError =
    QStringLiteral("BROKER ERROR ------------------------------------------------------------");
const QString kResults =
    QStringLiteral("Results -----------------------------------------------------------------");
const QString kParams =
    QStringLiteral("Params ------------------------------------------------------------------");

// Settings in a temporary folder, sign-on reduced to reading the broker information,
// a clean call log; everything put back afterwards.
class TCallEnvironment {
public:
    // The settings paths are redirected first, because QSettings::setPath has no effect on
    // QSettings objects that already exist.
    TCallEnvironment() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        // A test starts with no broker arguments; showCallsMode supplies its own.
        SetBrokerArguments({});
        // The replaced function is kept so that the destructor can put it back.
        FPreviousSignOn = TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
        ResetApplicationTerminating();
        ClearProgramContext();
        CallList().Clear();
        SetMaxCalls(100);
    }
    // The environment is declared first in each test that uses it, so it is destroyed last.
    // Servers, counters and lists captured by a test's handlers are already gone when this runs,
    // which is why the handlers are removed here.
    ~TCallEnvironment() {
        // A test's cursor handler must not outlive the test's own variables.
        TBusyCursor::SetHandler(nullptr);
        // Deleting a null pointer does nothing, so this line needs no check for a missing broker.
        delete SharedBroker();
        ResetBrokerArguments();
        TRPCBroker::SetSignOnFunction(FPreviousSignOn);
        SetTerminateFunction(nullptr);
        SetChooseServerHandler(nullptr);
        SetShowCallsHandler(nullptr);
        TBusyCursor::SetHandler(nullptr);
        // An invalid QDateTime takes the place of the fixed time that callRecordLayout sets.
        TClock::SetFixed(QDateTime());
        ResetApplicationTerminating();
        ClearProgramContext();
        CallList().Clear();
        SetMaxCalls(100);
    }

    // The shared broker connected to server, with the program context created.
    TRPCBroker& Connect(TScriptedServer& server) {
        // The context reply has to be in place before the connection, because AuthorizeOption
        // below asks the server for the context and "1" is the accepting answer.
        // contextRefusedFiveTimes uses "0" for the refusal.
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        CreateSharedBroker();
        TRPCBroker& b = *SharedBroker();
        b.SetServer(QStringLiteral("127.0.0.1"));
        b.SetListenerPort(server.Port());
        b.SetConnected(true);
        // QFAIL cannot be used here, since it expands to a plain return and this method returns a
        // reference. qFatal ends the whole test program instead of failing one test.
        if (!b.Connected() || !AuthorizeOption(kContext))
            qFatal("the scripted server did not accept the session");
        // Anything logged while connecting is dropped, so a test can count its records from zero.
        CallList().Clear();
        return b;
    }

private:
    // The folder is removed when this member is destroyed, which is after the destructor body has
    // deleted the broker.
    QTemporaryDir FDir;
    TRPCBroker::TSignOnFunction FPreviousSignOn;
};

// Gives an empty array when nothing was received, so a comparison fails cleanly instead of reading
// past an empty list.
QByteArray LastMessage(const TScriptedServer& server) {
    const QList<QByteArray> m = server.Messages();
    return m.isEmpty() ? QByteArray() : m.last();
}

// Returns the names in the order of arrival. A test notes the message count beforehand and uses
// mid() with it to see only what its own calls sent. A name that ScriptedMessageLength does not
// fill in stays empty, so the positions still match those of Messages().
QList<QByteArray> Names(const TScriptedServer& server) {
    QList<QByteArray> names;
    for (const QByteArray& m : server.Messages()) {
        QByteArray name;
        ScriptedMessageLength(m, &name);
        names << name;
    }
    return names;
}

// Gives an empty list when the log is empty. Tests that index into the result rely on a call
// having been logged first.
QStringList LastRecord() {
    return CallList().Count() ? CallList().Record(CallList().Count() - 1) : QStringList();
}
} // namespace

class TestCallLayer : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a value, the parameter type it must become and the text it must carry.
    void valueKinds_data() {
        QTest::addColumn<TRpcValue>("value");
        QTest::addColumn<TParamType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << TRpcValue(-42) << TParamType::literal << "-42";
        // 9000000000 is above 2147483647, so a conversion through a 32-bit integer would change
        // the digits.
        QTest::newRow("64-bit integer")
            << TRpcValue(qint64(9000000000LL)) << TParamType::literal << "9000000000";
        QTest::newRow("true") << TRpcValue(true) << TParamType::literal << "1";
        QTest::newRow("false") << TRpcValue(false) << TParamType::literal << "0";
        QTest::newRow("character") << TRpcValue('A') << TParamType::literal << "A";
        QTest::newRow("character #0") << TRpcValue(QChar(0)) << TParamType::literal << "";
        QTest::newRow("wide character")
            << TRpcValue(char16_t(0xE9)) << TParamType::literal << QString(QChar(0xE9));
        QTest::newRow("float") << TRpcValue(2.5) << TParamType::literal << "2.5";
        // Magnitudes below 1E-13 become "0" whatever their sign, while 1E-13 itself keeps its
        // value: 9e-14 gives "0" and 1e-13 gives "1e-13".
        QTest::newRow("float below 1E-13") << TRpcValue(9e-14) << TParamType::literal << "0";
        QTest::newRow("negative float below 1E-13") << TRpcValue(-9e-14) << TParamType::literal << "0";
        QTest::newRow("float at 1E-13") << TRpcValue(1e-13) << TParamType::literal << "1e-13";
        // The explicit length of 3 is needed, because without it the text would end at the
        // embedded null and the row would test only "a".
        QTest::newRow("text without nulls")
            << TRpcValue(QString::fromLatin1("a\0b", 3)) << TParamType::literal << "ab";
        // A leading character #1 turns the text into a reference and is itself removed. The hex
        // escape ends at X only because X is not a hexadecimal digit; a letter from A to F would
        // be read as part of the escape.
        QTest::newRow("#1 text is a reference")
            << TRpcValue(QStringLiteral("\x01X")) << TParamType::reference << "X";
        // Nulls are removed before the first character is examined, so #1 counts as leading
        // although it stands second here.
        QTest::newRow("#1 after a null still a reference")
            << TRpcValue(QString::fromLatin1("\0\x01Y", 3)) << TParamType::reference << "Y";
        QTest::newRow("object without the interface") << TRpcValue::Object() << TParamType::literal << "";
        // The function receives the parameter record itself and sets both type and value, which is
        // how a type other than the literal default can be reached.
        QTest::newRow("object filling itself") << TRpcValue::Fill([](TParamRecord& p) {
            p.PType = TParamType::global;
            p.Value = QStringLiteral("^TMP");
        }) << TParamType::global << "^TMP";
    }
    // The value under test goes second, behind "first", because a nil in first place means no
    // parameters at all. No server is needed: SetParam only fills the shared broker, and the
    // result is read back from it at index 1.
    void valueKinds() {
        QFETCH(TRpcValue, value);
        QFETCH(TParamType, type);
        QFETCH(QString, text);
        TCallEnvironment env;
        SetParam(QStringLiteral("ZZ KINDS"), {QStringLiteral("first"), value});
        TRPCBroker& b = *SharedBroker();
        QCOMPARE(b.RemoteProcedure(), QStringLiteral("ZZ KINDS"));
        QCOMPARE(int(b.Param().Count()), 2);
        QCOMPARE(b.Param()[1].PType, type);
        QCOMPARE(b.Param()[1].Value, text);
    }

    // Nil has two meanings, depending on its place: first, it empties the parameter list; later,
    // it becomes a parameter of type empty and keeps its position.
    void nilAndLists() {
        TCallEnvironment env;
        // Leaves one parameter behind, so that the next step would show it if SetParam did not
        // clear the old ones.
        SetParam(QStringLiteral("ZZ A"), {QStringLiteral("stale")});
        SetParam(QStringLiteral("ZZ B"), {nullptr});
        QCOMPARE(int(SharedBroker()->Param().Count()), 0); // nil first: no parameters, nothing left over
        SetParam(QStringLiteral("ZZ C"), {});
        QCOMPARE(int(SharedBroker()->Param().Count()), 0);

        // A string list becomes one list parameter whose entries are keyed "1", "2" and so on. The
        // null in the second entry is removed as in plain text, so two characters come back as
        // "y".
        SetParam(QStringLiteral("ZZ D"), {QStringLiteral("a"), nullptr,
                                          QStringList{QStringLiteral("x"), QString::fromLatin1("y\0", 2)}});
        TParams& p = SharedBroker()->Param();
        QCOMPARE(p[1].PType, TParamType::empty);
        QCOMPARE(p[2].PType, TParamType::list);
        QCOMPARE(int(p[2].Mult.Count()), 2);
        QCOMPARE(p[2].Mult.Get(QStringLiteral("1")), QStringLiteral("x"));
        QCOMPARE(p[2].Mult.Get(QStringLiteral("2")), QStringLiteral("y"));
    }

    void programmingErrors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TRpcValue>("value");
        QTest::addColumn<QString>("message");
        // Static, because the pointer is stored in the data row and used after this function has
        // returned.
        static int x = 0;
        QTest::newRow("no name") << QString() << TRpcValue(1) << "No RPC Name";
        QTest::newRow("non-nil pointer") << "ZZ P" << TRpcValue::Pointer(&x) << "Pointer type must be nil.";
        // The message names both the call and the number of the unsupported kind, here ZZ V and
        // 12.
        QTest::newRow("unsupported kind") << "ZZ V" << TRpcValue::Unsupported(12)
                                          << "RPC: ZZ V Unable to pass parameter type 12 to Broker.";
    }
    // A mistake in the calling code must be raised before anything happens: no message sent, no
    // record logged, and no busy cursor left on.
    void programmingErrors() {
        QFETCH(QString, name);
        QFETCH(TRpcValue, value);
        QFETCH(QString, message);
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        const int sent = server.Messages().size();
        try {
            CallRemote(name, {value});
            QFAIL("no error raised");
        } catch (const EBrokerError&) {
            QFAIL("a programming error is a plain error");
        } catch (const ETessalineError& e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(server.Messages().size(), sent);
        QCOMPARE(CallList().Count(), 0);
        QVERIFY(!TBusyCursor::Busy());
    }

    // Each row pairs the values with the exact parameter bytes expected inside the message.
    void wireParameters_data() {
        QTest::addColumn<TRpcValues>("values");
        QTest::addColumn<QByteArray>("params");
        using namespace testmsg;
        // A lone nil and an empty list must look the same to the server.
        QTest::newRow("nil: no parameters") << TRpcValues{nullptr} << QByteArray("4f");
        QTest::newRow("empty list: no parameters") << TRpcValues{} << QByteArray("4f");
        QTest::newRow("true") << TRpcValues{true} << Literal("1");
        QTest::newRow("reference") << TRpcValues{QStringLiteral("\x01X")}
                                   << QByteArray("1" + LPack("X") + "f");
        // Each entry is sent as its key followed by its value, both packed. A "t" stands between
        // entries and an "f" after the last: 1, a, t, 2, b, f.
        QTest::newRow("two-line list")
            << TRpcValues{QStringList{QStringLiteral("a"), QStringLiteral("b")}}
            << QByteArray("2" + LPack("1") + LPack("a") + "t" + LPack("2") + LPack("b") + "f");
    }
    // The whole message is compared, so a stray byte around the parameters fails the test as well.
    void wireParameters() {
        QFETCH(TRpcValues, values);
        QFETCH(QByteArray, params);
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        CallRemote(QStringLiteral("ZZ WIRE"), values);
        QCOMPARE(LastMessage(server), testmsg::Rpc("ZZ WIRE", params));
    }

    // Pins the line order of a record. With these parameters it has 11 lines: 0 the name, 1 the
    // times, 2 a blank, 3 the Params heading, 4 to 6 the parameters, 7 a blank, 8 the Results
    // heading, 9 and 10 the results. Code that reads records by index depends on this order.
    void callRecordLayout() {
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        QList<bool> cursor;
        TBusyCursor::SetHandler([&](bool show) { cursor << show; });
        TClock::SetFixed(QDateTime(QDate(2024, 3, 14), QTime(14, 5, 7, 123)));
        // The line break at the end must not add a third, empty result line.
        server.SetReply("ZZ ECHO", TScriptedReply::Text("L1\r\nL2\r\n"));
        // CallRemoteString returns just the first line of the reply; CallResults still holds all
        // of them.
        const QString first = CallRemoteString(QStringLiteral("ZZ ECHO"),
                                               {QStringLiteral("A"), QStringList{QStringLiteral("a")}});
        QCOMPARE(first, QStringLiteral("L1"));
        QCOMPARE(CallResults(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
        // One call shows the cursor once and hides it once.
        QCOMPARE(cursor, (QList<bool>{true, false}));
        const QStringList r = LastRecord();
        QCOMPARE(r.size(), 11);
        QCOMPARE(r[0], QStringLiteral("ZZ ECHO"));
        // The time of day in the workstation's long time format, milliseconds after the seconds.
        const QString ran = r[1].section(QStringLiteral("\r\n"), 0, 0);
        // The hour is left out of the comparison because it may be written as 14 or 2, depending
        // on the workstation's format. Minutes, seconds and milliseconds read 05:07.123 either
        // way.
        QVERIFY2(ran.startsWith(QStringLiteral("Ran at:")) && ran.contains(QStringLiteral("05:07.123")),
                 qPrintable(r[1]));
        QVERIFY2(r[1].section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("Run time:00:00:")),
                 qPrintable(r[1]));
        // Only the width is checked, so seconds and milliseconds must be padded with zeros
        // whatever the duration.
        QCOMPARE(r[1].section(QStringLiteral("\r\n"), 1).size(),
                 QStringLiteral("Run time:00:00:00.000").size());
        // A list parameter has nothing after its tab; its entries follow on lines of their own, as
        // the next check shows.
        QCOMPARE(r.mid(2, 4), (QStringList{QStringLiteral(" "), kParams, QStringLiteral("literal\tA"),
                                           QStringLiteral("list\t")}));
        QCOMPARE(r[6], QStringLiteral("\t(1)=a"));
        QCOMPARE(r.mid(7),
                 (QStringList{QStringLiteral(" "), kResults, QStringLiteral("L1"), QStringLiteral("L2")}));

        // Half past midnight with 5 milliseconds checks the padding to .005 and a time whose hour
        // may be written as 0 or 12.
        TClock::SetFixed(QDateTime(QDate(2024, 3, 14), QTime(0, 30, 0, 5)));
        CallRemote(QStringLiteral("ZZ ECHO"));
        QVERIFY(LastRecord()[1].section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral("30:00.005")));
        QCOMPARE(LastRecord()[3], kParams);
        QCOMPARE(LastRecord()[4], QStringLiteral(" ")); // no parameter lines
    }

    // The log must not hold a signature code. Its parameter line shrinks to the bare type,
    // "literal", without the tab and the value.
    void signatureCodesStayOutOfTheLog() {
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        CallRemote(QString::fromLatin1(rpc::SigCheck), {QStringLiteral("MYCODE1")});
        const QStringList check = LastRecord();
        QCOMPARE(check.at(check.indexOf(kParams) + 1), QStringLiteral("literal"));
        // Here the code is the second parameter, and the first one, 123, is still logged in full.
        CallRemote(QString::fromLatin1(rpc::SignRecord), {QStringLiteral("123"), QStringLiteral("MYCODE2")});
        const QStringList sign = LastRecord();
        const int at = sign.indexOf(kParams);
        QCOMPARE(sign.mid(at + 1, 2),
                 (QStringList{QStringLiteral("literal\t123"), QStringLiteral("literal")}));
        // Searches every record, so a code that turned up in a different section or call would be
        // found too.
        for (int i = 0; i < CallList().Count(); ++i) {
            const QString all = CallList().Record(i).join(QLatin1Char('\n'));
            QVERIFY(!all.contains(QLatin1String("MYCODE")));
        }
        // The code itself still reaches the server.
        QVERIFY(LastMessage(server).contains("MYCODE2"));
    }

    // Six calls with room for five: call 1 is dropped, index 0 is then call 2 and index 4 is call
    // 6.
    void maxCallsDropsTheOldest() {
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        int logged = 0;
        // Counts every logged call, including the one that pushes out the oldest, so it reaches 6
        // while the list holds 5.
        CallList().AfterLog = [&] { ++logged; };
        SetMaxCalls(5);
        for (int i = 1; i <= 6; ++i)
            CallRemote(QStringLiteral("ZZ CALL %1").arg(i));
        QCOMPARE(CallList().Count(), 5);
        QCOMPARE(logged, 6);
        QStringList lines{QStringLiteral("untouched")};
        LoadCallLog(lines, 0);
        QCOMPARE(lines.first(), QStringLiteral("ZZ CALL 2"));
        LoadCallLog(lines, 4);
        QCOMPARE(lines.first(), QStringLiteral("ZZ CALL 6"));
        // The earlier loads replaced the text, so it is set again. An index past the end or below
        // zero must leave the caller's lines as they were.
        lines = QStringList{QStringLiteral("untouched")};
        LoadCallLog(lines, 5);
        LoadCallLog(lines, -1);
        QCOMPARE(lines, QStringList{QStringLiteral("untouched")});

        // A new shared broker starts with nobody listening to the log.
        delete SharedBroker();
        CreateSharedBroker();
        QVERIFY(!CallList().AfterLog);
    }

    // Works on lists of its own, apart from the shared log. A text is split into lines without an
    // empty one at the end, and a limit of 2 keeps "three" and "four".
    void logText() {
        TCallList list;
        list.MaxCalls = 2;
        list.Log(QStringLiteral("one\r\ntwo\r\n"));
        list.Log(QStringLiteral("three"));
        list.Log(QStringLiteral("four"));
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Record(0), QStringList{QStringLiteral("three")});
        TCallList fresh;
        fresh.Log(QStringLiteral("one\r\ntwo\r\n"));
        QCOMPARE(fresh.Record(0), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }

    void notConnectedSendsNothing() {
        TCallEnvironment env;
        QCOMPARE(CallRemoteString(QStringLiteral("ZZ NOBROKER")), QString()); // no broker at all
        TScriptedServer server;
        TRPCBroker& b = env.Connect(server);
        // Gives the broker an earlier result, so that a later call which returned leftovers would
        // show "stale" instead of an empty string.
        server.SetReply("ZZ ONE", TScriptedReply::Text("stale"));
        QCOMPARE(CallRemoteString(QStringLiteral("ZZ ONE")), QStringLiteral("stale"));
        CallList().Clear();
        b.SetConnected(false);
        const int sent = server.Messages().size();
        QList<bool> cursor;
        TBusyCursor::SetHandler([&](bool show) { cursor << show; });
        QCOMPARE(CallRemoteString(QStringLiteral("ZZ ONE")), QString());
        CallRemote(QStringLiteral("ZZ ONE"));
        QCOMPARE(CallList().Count(), 0);
        QCOMPARE(server.Messages().size(), sent);
        // The cursor handler is not called even once, so the call gives up before it turns the
        // busy cursor on.
        QVERIFY(cursor.isEmpty());
        QVERIFY(!b.Connected()); // not reconnected by a call
    }

    // An error reported by the server is thrown to the caller as EBrokerError, while connection
    // and session stay usable.
    void serverErrorReachesTheCaller() {
        TCallEnvironment env;
        TScriptedServer server;
        TRPCBroker& b = env.Connect(server);
        server.SetReply("ZZ FAILS", TScriptedReply::Error("M  ERROR=no such thing"));
        // QFAIL only leaves the lambda, but the test is still marked as failed.
        SetTerminateFunction([] { QFAIL("a server error must not end the program"); });
        QList<bool> cursor;
        TBusyCursor::SetHandler([&](bool show) { cursor << show; });
        TMessageBoxScript boxes; // none expected
        QVERIFY_THROWS_EXCEPTION(EBrokerError, CallRemote(QStringLiteral("ZZ FAILS"), {QStringLiteral("x")}));
        VERIFY_BOXES(boxes);
        QVERIFY(b.Connected());
        QCOMPARE(cursor.last(), false);
        const QStringList r = LastRecord();
        QCOMPARE(r[0], QStringLiteral("ZZ FAILS"));
        QVERIFY(r[1].startsWith(QStringLiteral("Ran at:")));
        // A failed call has a start time but no run time.
        QVERIFY(!r[1].contains(QLatin1String("Run time")));
        const int at = r.indexOf(kBrokerError);
        QVERIFY(at > 0);
        QCOMPARE(r[at - 1], QStringLiteral(" "));
        // The error heading is followed by exactly one line, the error text, and that line ends
        // the record.
        QCOMPARE(r.size(), at + 2);
        QVERIFY2(r[at + 1].contains(QLatin1String("no such thing")), qPrintable(r[at + 1]));
        QVERIFY(!r.contains(kResults));
        // The session goes on.
        server.SetReply("ZZ NEXT", TScriptedReply::Text("ok"));
        QCOMPARE(CallRemoteString(QStringLiteral("ZZ NEXT")), QStringLiteral("ok"));
    }

    // Unlike a server error, a lost connection does not reach the caller as an exception. The user
    // sees one message, the terminate function runs once, and the call returns an empty string.
    void lostConnectionEndsTheProgram() {
        TCallEnvironment env;
        TScriptedServer server;
        TRPCBroker& b = env.Connect(server);
        TScriptedReply drop = TScriptedReply::Text("half of a reply");
        drop.DropMidReply = true;
        server.SetReply("ZZ LOST", drop);
        int terminated = 0;
        // Stands in for the real ending of the program, so the test process goes on and can count
        // the requests.
        SetTerminateFunction([&] { ++terminated; });
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Server Error"), mb::IDOK,
                     QStringLiteral("Application must shutdown due to lost Tolva Connection."));
        QCOMPARE(CallRemoteString(QStringLiteral("ZZ LOST")), QString()); // returns normally
        VERIFY_BOXES(boxes);
        QVERIFY(boxes.Shown().at(0).Text.endsWith(QStringLiteral("Entries not yet filed are lost.")));
        QCOMPARE(boxes.Shown().first().Flags, int(mb::OK));
        QCOMPARE(terminated, 1);
        QVERIFY(!b.Connected());
        QVERIFY(ApplicationTerminating());
        QVERIFY(LastRecord().contains(kBrokerError));
        // Once the program is ending, a further call must add no record and must not ask for
        // termination again.
        const int records = CallList().Count();
        CallRemote(QStringLiteral("ZZ AFTER")); // the program is ending: nothing more
        QCOMPARE(CallList().Count(), records);
        QCOMPARE(terminated, 1);
    }

    // Another context is made current behind the call layer's back; the next call must switch back
    // by itself.
    void programContextRestoredBeforeTheCall() {
        TCallEnvironment env;
        TScriptedServer server;
        TRPCBroker& b = env.Connect(server);
        QVERIFY(b.CreateContext(QStringLiteral("OTHER CONTEXT")));
        QCOMPARE(b.CurrentContext(), QStringLiteral("OTHER CONTEXT"));
        const int before = server.Messages().size();
        // The context request goes out ahead of this call, so the parameter shows that the request
        // does not disturb values already set.
        CallRemote(QStringLiteral("ZZ IN CONTEXT"), {QStringLiteral("kept")});
        const QList<QByteArray> names = Names(server).mid(before);
        QCOMPARE(names, (QList<QByteArray>{rpc::CreateContext, "ZZ IN CONTEXT"}));
        QCOMPARE(LastMessage(server), testmsg::Rpc("ZZ IN CONTEXT", testmsg::Literal("kept")));
        QCOMPARE(b.CurrentContext(), kContext);
        // The record names a context only when it is not the program's own;
        // contextRefusedFiveTimes shows the other case.
        QVERIFY(!LastRecord().join(QLatin1Char('\n')).contains(QLatin1String("Context:")));

        // Already current: nothing extra is sent.
        CallRemote(QStringLiteral("ZZ AGAIN"));
        // Skips the two messages checked above, leaving just what the second call sent.
        QCOMPARE(Names(server).mid(before + 2), QList<QByteArray>{"ZZ AGAIN"});
    }

    // After five refusals the call is sent anyway, with its parameters intact: 5 context requests
    // and 1 call make 6 messages.
    void contextRefusedFiveTimes() {
        TCallEnvironment env;
        TScriptedServer server;
        TRPCBroker& b = env.Connect(server);
        QVERIFY(b.CreateContext(QStringLiteral("OTHER CONTEXT")));
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("0"));
        const int before = server.Messages().size();
        CallRemote(QStringLiteral("ZZ ANYWAY"), {QStringLiteral("kept")});
        const QList<QByteArray> names = Names(server).mid(before);
        QCOMPARE(names.size(), 6);
        QCOMPARE(int(names.count(rpc::CreateContext)), 5);
        QCOMPARE(LastMessage(server), testmsg::Rpc("ZZ ANYWAY", testmsg::Literal("kept")));
        const QStringList r = LastRecord();
        // The context line takes index 2, where a normal record has its blank line, and the blank
        // moves to index 3.
        QCOMPARE(r[2], QStringLiteral("Context: ")); // the context the call ran in (none)
        QCOMPARE(r[3], QStringLiteral(" "));
    }

    // Opens the session from the program arguments and not through Connect, so the context reply
    // has to be scripted here too.
    void showCallsMode() {
        TCallEnvironment env;
        TScriptedServer server;
        server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(server.Port()),
                            QStringLiteral("SHOWRPCS")});
        QVERIFY(OpenServerSession(kContext));
        QStringList shown;
        SetShowCallsHandler([&](const QString& name) { shown << name; });
        CallRemote(QStringLiteral("ZZ SHOWN"));
        // The handler is called twice for one call: with the name, then with an empty string once
        // the name no longer applies.
        QCOMPARE(shown, (QStringList{QStringLiteral("ZZ SHOWN"), QString()}));
    }

    // Only "1" means the key is held; a missing answer counts as not held.
    void securityKey_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("held");
        QTest::newRow("held") << QByteArray("1") << true;
        QTest::newRow("not held") << QByteArray("0") << false;
        QTest::newRow("no answer") << QByteArray() << false;
    }
    void securityKey() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, held);
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        server.SetReply(rpc::HasKey, TScriptedReply::Text(reply));
        QCOMPARE(HasSecurityKey(QStringLiteral("ZEPROGMODE")), held);
        QCOMPARE(LastMessage(server), testmsg::Rpc(rpc::HasKey, testmsg::Literal("ZEPROGMODE")));
    }

    void requiredResultsRetried() {
        TCallEnvironment env;
        TScriptedServer server;
        env.Connect(server);
        // The replies are used in order: the first attempt gets no data, the second gets "data".
        server.Enqueue(TScriptedReply::Text(""));
        server.Enqueue(TScriptedReply::Text("data"));
        SetParam(QStringLiteral("ZZ NEEDS DATA"), {QStringLiteral("p")});
        QStringList out;
        CallBroker(&out, true);
        QCOMPARE(out, QStringList{QStringLiteral("data")});
        QCOMPARE(CallList().Count(), 2);
        QCOMPARE(CallList().Record(0)[1], QStringLiteral("  (Return Data Required, attempt #1)"));
        QCOMPARE(CallList().Record(1)[1], QStringLiteral("  (Return Data Required, attempt #2)"));
        QCOMPARE(LastMessage(server), testmsg::Rpc("ZZ NEEDS DATA", testmsg::Literal("p")));
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
TESSALINE_TEST(TestCallLayer)
#include "tst_calls.moc"
