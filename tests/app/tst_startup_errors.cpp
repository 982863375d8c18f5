// A server that fails any one start-up call: an error reply, a security segment,
// four incomplete reads, a lost connection, a time-out. Each ends the start-up
// with one box and no crash, releases a lock the run took, and shows no window.
#include "fMain.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"
#include "uVersion.h"

#include <QtTest>

namespace {
// The session is the scripted one, already open with the program's context.
class TScriptedMain : public TfrmVoviradudiror {
public:
    TScriptedMain() : TfrmVoviradudiror(TStartup::Skip) {}
    void OpenServerSession() override {}
};

// What a sound server answers at start-up for an enrolled, unlocked patient.
void AnswerStartup(TScriptedSession& s) {
    s.Reply(rpc::Param, {TVersionInfo::FileVersion()});
    s.Reply(rpc::Patient, {"123^DOE,JOHN^M^^^666123456^06/10/24^1;CLINIC^900^3240610.09"});
    s.Reply(rpc::PtCheck, {"0"});
    s.Reply(rpc::HasKey, {"0"});
    s.Reply(rpc::Provider, {"45^PROVIDER,ONE^PO"});
    s.Reply(rpc::GetClinics, {"1", "1^1;CLINIC"});
    s.Reply(rpc::GetClinicParams,
            {"1^^^INTAKE^INTERIM^DISCHARGE^^^^^^0^1", "SIGNER^TITLE^CLINIC^1|2^HEADING^5^0"});
    s.Reply(rpc::Indications, {"Atrial fibrillation^I48.91"});
    s.Reply(rpc::Hct, {"41^05/20/2024^HCT"});
    s.Reply(rpc::Inr, {"2.4^3240529^05/29/2024^45441"});
    s.Reply(rpc::PtAddress, {"1 Main St^^^SPRINGFIELD^IL^62701"});
    s.Reply(rpc::PtPhone, {"555-0100^555-0101"});
    QStringList record(21);
    record[0] = "123";
    record[1] = "2.0-3.0";
    record[2] = "Atrial fibrillation=I48.91";
    record[7] = "Y";
    record[9] = "0";
    record[18] = "0|";
    s.Reply(rpc::AcData, {"0", "0", "0", record.join('^'), "0", "0"});
    s.Reply(rpc::Lock, {"1"});
    s.Reply(rpc::FlowTT, {});
    s.Reply(rpc::OutInr, {});
    s.Reply(rpc::PcGoal, {"80^10"});
    s.Reply(rpc::ShowRate, {"90^10"});
}

enum class TFault { ErrorReply, Security, IncompleteReads, LostConnection };

TScriptedReply FaultReply(TFault f) {
    TScriptedReply r;
    switch (f) {
    case TFault::ErrorReply:
        return TScriptedReply::Error("M  ERROR=disk full");
    case TFault::Security:
        r.Security = "Access to this routine is not allowed.";
        return r;
    case TFault::IncompleteReads:
        r.Application = "U411"; // every one of its sends
        return r;
    case TFault::LostConnection:
        r.Data = "2.4^3240529^05/29/2024";
        r.DropMidReply = true;
        return r;
    }
    return r;
}

const char* const kStartupCalls[] = {
    rpc::Param,           rpc::Patient,     rpc::PtCheck, rpc::HasKey, rpc::Provider,  rpc::GetClinics,
    rpc::GetClinicParams, rpc::Indications, rpc::Hct,     rpc::Inr,    rpc::PtAddress, rpc::PtPhone,
    rpc::AcData,          rpc::Lock,        rpc::FlowTT,  rpc::OutInr, rpc::PcGoal,    rpc::ShowRate};

bool AfterLock(const QByteArray& call) {
    for (const char* c : {rpc::FlowTT, rpc::OutInr, rpc::PcGoal, rpc::ShowRate})
        if (call == c)
            return true;
    return false;
}

// The INR histories and the goal statistics are not needed to work on the
// record: after a server error they show their own box and the start-up goes on.
QString ToleratedCaption(const QByteArray& call) {
    if (call == rpc::Inr || call == rpc::OutInr)
        return QStringLiteral("Connection Error");
    if (call == rpc::PcGoal || call == rpc::ShowRate)
        return QStringLiteral("Tessaline");
    return QString();
}
} // namespace

class TestStartupErrors : public QObject {
    Q_OBJECT
private slots:
    void soundServerStarts() {
        TScriptedSession s(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        AnswerStartup(s);
        TMessageBoxScript boxes;
        TScriptedMain w;
        w.FormCreate();
        VERIFY_BOXES(boxes);
        QVERIFY(!w.ProgramEnded());
        QCOMPARE(w.CreateProgress(), 99);
        QCOMPARE(s.Calls(rpc::Lock).size(), 1);
    }

    void faultAtEachCall_data() {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<int>("fault");
        const std::pair<TFault, const char*> faults[] = {{TFault::ErrorReply, "error reply"},
                                                         {TFault::Security, "security segment"},
                                                         {TFault::IncompleteReads, "four incomplete reads"},
                                                         {TFault::LostConnection, "lost connection"}};
        for (const char* call : kStartupCalls)
            for (const auto& [fault, name] : faults)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(call), QLatin1String(name))))
                    << QByteArray(call) << int(fault);
    }
    void faultAtEachCall() {
        QFETCH(QByteArray, call);
        QFETCH(int, fault);
        const TFault f = TFault(fault);
        TScriptedSession s(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        AnswerStartup(s);
        s.Server.SetReply(call, FaultReply(f));
        TMessageBoxScript boxes;
        const bool lost = f == TFault::LostConnection;
        const bool goesOn = !lost && !ToleratedCaption(call).isEmpty();
        if (lost)
            boxes.Expect(QStringLiteral("Server Error"), mb::IDOK, QStringLiteral("lost Tolva Connection"));
        else if (goesOn)
            boxes.Expect(ToleratedCaption(call));
        else
            boxes.Expect(QStringLiteral("Error"));
        TScriptedMain w;
        w.FormCreate(); // must not throw
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), 1);
        if (goesOn) {
            QVERIFY(!w.ProgramEnded());
            QCOMPARE(w.CreateProgress(), 99);
            QVERIFY(s.Calls(rpc::Unlock).isEmpty());
            return;
        }
        if (!lost) // the lost-connection notice has its own form
            QCOMPARE(boxes.Shown().at(0).Flags, int(mb::OK | mb::IconError));
        QVERIFY(w.ProgramEnded());
        QVERIFY(w.CreateProgress() < 99);
        w.show();
        QVERIFY(!w.isVisible());
        // A lock taken before the fault is given back, unless the connection is gone.
        const bool locked = AfterLock(call);
        QCOMPARE(s.Calls(rpc::Unlock).size(), locked && !lost ? 1 : 0);
        // No later step ran.
        if (call != rpc::ShowRate)
            QVERIFY(s.Calls(rpc::ShowRate).isEmpty());
    }

    // A reply that never comes: the call's time limit ends it like any server error.
    void timeOut() {
        if (!qEnvironmentVariableIsEmpty("TESSALINE_TEST_LOCALE"))
            QSKIP("the call's time limit does not depend on the workstation; one run waits for it");
        TScriptedSession s(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        AnswerStartup(s);
        TScriptedReply late = TScriptedReply::Text("1");
        late.DelayMs = (SharedBroker()->RPCTimeLimit() + 2) * 1000;
        s.Server.SetReply(rpc::FlowTT, late);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Error"), mb::IDOK, QStringLiteral("WSAETIMEDOUT"));
        TScriptedMain w;
        w.FormCreate();
        VERIFY_BOXES(boxes);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(s.Calls(rpc::Unlock).size(), 1);
    }

    // Another user locked the record between its read and this run's lock.
    void lockRefusedShowsChartUnavailable() {
        TScriptedSession s(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        AnswerStartup(s);
        QStringList record(21);
        record[0] = "123";
        record[18] = "0|";
        const QByteArray free =
            QStringList{"0", "0", "0", record.join('^'), "0", "0"}.join("\r\n").toLatin1();
        record[18] = "1|OTHER,USER";
        const QByteArray taken =
            QStringList{"0", "0", "0", record.join('^'), "0", "0"}.join("\r\n").toLatin1();
        // Read free, lock refused, read again: now the other user's.
        s.Server.SetReplies(rpc::AcData, {TScriptedReply::Text(free), TScriptedReply::Text(taken)});
        s.Fail(rpc::Lock, "Chart for DOE,JOHN not accessible; in use by OTHER,USER.");
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Chart Unavailable"), mb::IDOK,
                     QStringLiteral("Chart for DOE,JOHN not accessible; in use by OTHER,USER."));
        TScriptedMain w;
        w.FormCreate();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), 1);
        QVERIFY(w.ProgramEnded());
        QVERIFY(s.Calls(rpc::Unlock).isEmpty()); // nothing of this run is held
        QVERIFY(s.Calls(rpc::FlowTT).isEmpty());
    }
};

TESSALINE_TEST(TestStartupErrors)
#include "tst_startup_errors.moc"
