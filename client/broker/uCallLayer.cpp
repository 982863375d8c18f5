/*
 * Runs named remote procedures over the program's one shared broker: values become broker
 * parameters, the program context is made current, the call is sent and logged, and the reply
 * lines are left in the broker's Results. RunCall drives this in the order SetParam,
 * EnsureProgramContext, CallBroker, under one lock, because all three work on the same broker's
 * settings. A lost connection goes to ShutdownForLostConnection; once the program is ending,
 * RunCall sends nothing more and reports false or, within a TRaiseWhenEnding scope, throws
 * EProgramEnding. Code that uses CallBroker directly has to load the procedure and parameters
 * first.
 */
#include "uCallLayer.h"

#include "uBroker.h"
#include "uBusyCursor.h"
#include "uCallList.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uWireFormats.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <cmath>
#include <optional>

namespace {

TShowCallsHandler& ShowCallsHandler() {
    static TShowCallsHandler handler;
    return handler;
}

// CallBroker passes the procedure name before an attempt and an empty string once it is over, so a
// handler can treat the empty name as "no call running".
void ShowCall(const QString& name) {
    if (SessionSwitches().ShowRpcs && ShowCallsHandler())
        ShowCallsHandler()(name);
}

// The time of day in the workstation's long time format, with milliseconds after the
// seconds, so calls made within one second can be told apart.
QString RanAtText(const QTime& t) {
    QString format = TWorkstationFormats::Instance().LongTimeFormat();
    const qsizetype seconds = format.indexOf(QLatin1String("ss"));
    // "HH:mm:ss" becomes "HH:mm:ss.zzz"; a format without seconds, such as "HH:mm", gets both and
    // also ends as "HH:mm:ss.zzz".
    if (seconds >= 0)
        format.insert(seconds + 2, QLatin1String(".zzz"));
    else
        format += QLatin1String(":ss.zzz");
    return TWorkstationFormats::Instance().Locale().toString(t, format);
}

// "hh:nn:ss.zzz" of an elapsed time in milliseconds.
QString RunTimeText(qint64 ms) {
    // 3725042 ms gives "01:02:05.042". The hours are not wrapped at 24, and the width of two is
    // only a minimum.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The position of a parameter that carries the user's electronic signature code, or -1.
int SignatureCodePosition(const QString& rpcName) {
    if (rpcName == QLatin1String(rpc::SigCheck))
        return 0;
    if (rpcName == QLatin1String(rpc::SignRecord))
        return 1;
    return -1;
}

QStringList RecordParams(TRPCBroker& b) {
    QStringList lines;
    const int hidden = SignatureCodePosition(b.RemoteProcedure());
    const TParams& params = b.Param();
    for (int i = 0; i < params.Count(); ++i) {
        // A position without a record is still logged, with the undefined type and an empty value.
        const TParamRecord* p = params.At(i);
        const TParamType type = p ? p->PType : TParamType::undefined;
        const QString kind = ParamTypeName(type);
        // Only the type is written for the signature code, so its value stays out of the call log.
        // The continue also skips the list entries below. With -1 no position matches and every
        // value is logged.
        if (i == hidden) {
            lines << kind;
            continue;
        }
        lines << kind + QLatin1Char('\t') + (p ? p->Value : QString());
        if (p && type == TParamType::list) {
            for (int k = 0; k < p->Mult.Count(); ++k)
                lines << QStringLiteral("\t(") + p->Mult.Subscript(k) + QStringLiteral(")=") +
                             p->Mult.ValueAt(k);
        }
    }
    return lines;
}

// The program context made current, the call's own settings kept. False when the
// connection was lost on the way (the program is then ending).
bool EnsureProgramContext(TRPCBroker& b) {
    const QString context = ProgramContext();
    // Nothing to switch while no program context has been set, or when the broker already has it.
    if (context.isEmpty() || b.CurrentContext() == context)
        return true;
    const QString version = b.RpcVersion();
    const QString procedure = b.RemoteProcedure();
    const bool clearParameters = b.ClearParameters();
    const bool clearResults = b.ClearResults();
    // A copy, not a reference: SetParam has already loaded the pending call, and these values must
    // outlast the context calls below.
    const TParams params = b.Param();
    auto restore = [&] {
        b.SetRpcVersion(version);
        b.SetRemoteProcedure(procedure);
        b.SetClearParameters(clearParameters);
        b.SetClearResults(clearResults);
        b.Param() = params;
    };
    try {
        // Gives up after five tries. Progress is judged by CurrentContext, not by the result of
        // CreateContext, and a dropped connection ends the loop early.
        for (int i = 0; i < 5 && b.Connected() && b.CurrentContext() != context; ++i)
            b.CreateContext(context);
    } catch (const EBrokerError&) {
        // Restored before the rethrow too, so the caller finds the broker set up as it left it.
        restore();
        if (!b.Connected()) {
            ShutdownForLostConnection();
            return false;
        }
        throw;
    }
    restore();
    if (!b.Connected()) {
        ShutdownForLostConnection();
        return false;
    }
    return true;
}

// A depth rather than a flag, so that leaving an inner TRaiseWhenEnding scope does not switch off
// the outer one.
int& RaiseWhenEndingDepth() {
    static int depth = 0;
    return depth;
}

// Not a plain query: it can throw. Callers outside a TRaiseWhenEnding scope get true and must stop
// by themselves.
bool Ending() {
    if (!ApplicationTerminating())
        return false;
    if (RaiseWhenEndingDepth() > 0)
        throw EProgramEnding();
    return true;
}

// False when nothing was sent or the program is ending because of this call.
bool RunCall(const QString& RPCName, const TRpcValues& Values) {
    if (Ending())
        return false;
    TRPCBroker* b = SharedBroker();
    if (!b || !b->Connected())
        return false;
    TBusyCursor hourglass;
    // Held from loading the parameters until the reply is in, so another thread using this lock
    // cannot replace the settings in between. CallBroker takes it again, which works because the
    // mutex is recursive.
    QMutexLocker lock(&BrokerLock());
    SetParam(RPCName, Values);
    // Fetched again because SetParam calls CreateSharedBroker.
    b = SharedBroker();
    if (!EnsureProgramContext(*b)) {
        // Called for its exception: within a TRaiseWhenEnding scope the caller gets EProgramEnding
        // instead of false.
        Ending();
        return false;
    }
    CallBroker();
    return !Ending();
}

} // namespace

TRaiseWhenEnding::TRaiseWhenEnding() {
    ++RaiseWhenEndingDepth();
}

TRaiseWhenEnding::~TRaiseWhenEnding() {
    --RaiseWhenEndingDepth();
}

QRecursiveMutex& BrokerLock() {
    static QRecursiveMutex lock;
    return lock;
}

// Hands back the handler it replaces, so that a caller can put it back later.
TShowCallsHandler SetShowCallsHandler(TShowCallsHandler Handler) {
    TShowCallsHandler previous = std::move(ShowCallsHandler());
    ShowCallsHandler() = std::move(Handler);
    return previous;
}

void SetParam(const QString& RPCName, const TRpcValues& Values) {
    if (RPCName.isEmpty())
        throw ETessalineError(QStringLiteral("No RPC Name"));
    CreateSharedBroker();
    TRPCBroker& b = *SharedBroker();
    b.SetClearParameters(true);
    b.SetRemoteProcedure(RPCName);
    // A call without values is treated like one whose first value is nil, which adds no parameter.
    const TRpcValues values = Values.isEmpty() ? TRpcValues{nullptr} : Values;
    for (int i = 0; i < values.size(); ++i) {
        const TRpcValue& v = values.at(i);
        // Nil means "no parameter" only in first place; at a later position it is sent as an empty
        // parameter, so the positions after it do not shift.
        if (v.GetKind() == TRpcValue::Nil && i == 0) {
            b.SetClearParameters(true); // no parameters at all
            continue;
        }
        TParamRecord& p = b.Param()[i];
        p.PType = TParamType::literal;
        switch (v.GetKind()) {
        case TRpcValue::Int:
        case TRpcValue::Bool:
            p.Value = QString::number(v.IntValue());
            break;
        case TRpcValue::Char:
            // The null character stands for an empty value.
            p.Value = v.TextValue() == QString(QChar(0)) ? QString() : v.TextValue();
            break;
        case TRpcValue::Float:
            p.Value = wire::Number(v.FloatValue());
            break;
        case TRpcValue::Text: {
            const QString text = StripNulls(v.TextValue());
            // A leading character 1 marks a by-reference parameter and is not sent: character 1
            // followed by "X" gives a reference with the value "X". The test is made on the text
            // after StripNulls.
            if (text.startsWith(QChar(1))) {
                p.PType = TParamType::reference;
                p.Value = text.mid(1);
            } else {
                p.Value = text;
            }
            break;
        }
        case TRpcValue::Nil:
            p.PType = TParamType::empty;
            break;
        case TRpcValue::NonNilPointer:
            throw ETessalineError(QStringLiteral("Pointer type must be nil."));
        // Subscripts count from 1: the lines "a" and "b" become ("1")="a" and ("2")="b". An empty
        // list sets no entries.
        case TRpcValue::Lines: {
            p.PType = TParamType::list;
            const QStringList& lines = v.LinesValue();
            for (int k = 0; k < lines.size(); ++k)
                p.Mult.Set(QString::number(k + 1), StripNulls(lines.at(k)));
            break;
        }
        // The callback gets the record itself, already typed literal, and may change its type as
        // well as its value.
        case TRpcValue::Filler:
            if (v.FillerValue())
                v.FillerValue()(p);
            break;
        // The object's content is not sent, but its position stays taken by a literal parameter.
        case TRpcValue::IgnoredObject:
            break;
        case TRpcValue::Other:
            throw ETessalineError(QStringLiteral("RPC: ") + RPCName +
                                  QStringLiteral(" Unable to pass parameter type ") +
                                  QString::number(v.IntValue()) + QStringLiteral(" to Broker."));
        }
    }
}

// Sends what is loaded on the shared broker; the reply goes to Output, or to the broker's Results
// when Output is null. It does not switch the context, which RunCall does beforehand. Without a
// shared broker, Output is left untouched.
void CallBroker(QStringList* Output, bool RequiredResults) {
    QMutexLocker lock(&BrokerLock());
    TRPCBroker* b = SharedBroker();
    if (!b)
        return;
    QStringList& out = Output ? *Output : b->Results();
    out.clear();

    const TSessionSwitches& sw = SessionSwitches();
    // With RequiredResults an empty reply is asked for again, up to three calls in all, so the
    // procedure may run more than once on the server.
    const int attempts = RequiredResults ? 3 : 1;
    // The call's own settings, for a retry after the broker has cleared them.
    const TParams params = b->Param();
    const QString procedure = b->RemoteProcedure();
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1) {
            b->SetRemoteProcedure(procedure);
            b->Param() = params;
        }
        ShowCall(procedure);
        if (!b->Connected()) {
            b->Results().clear();
            ShowCall(QString());
            return;
        }

        QStringList record{procedure};
        if (RequiredResults) {
            QString line = QStringLiteral("  (Return Data Required, attempt #") + QString::number(attempt);
            if (sw.RpcRetryTest || sw.RpcRetryFail) {
                line += QStringLiteral(" *** Testing RPC Retry");
                if (sw.RpcRetryFail)
                    line += QStringLiteral(" Until Fail");
                line += QStringLiteral(" ***");
            }
            record << line + QLatin1Char(')');
        }
        // Reserves the line for the times, which are known only after the call; "Ran at" is
        // therefore the moment it ended.
        const int placeholder = record.size();
        record << QString();
        if (b->CurrentContext() != ProgramContext())
            record << QStringLiteral("Context: ") + b->CurrentContext();
        record << QStringLiteral(" ")
               << QStringLiteral("Params ------------------------------------------------------------------");
        record << RecordParams(*b);

        QElapsedTimer timer;
        timer.start();
        try {
            if (Output)
                b->lstCall(*Output);
            else
                b->Call();
        } catch (const EBrokerError& e) {
            record[placeholder] = QStringLiteral("Ran at:") + RanAtText(TClock::Now().time());
            record << QStringLiteral(" ")
                   << QStringLiteral(
                          "BROKER ERROR ------------------------------------------------------------")
                   << e.Message();
            CallList().Log(record);
            ShowCall(QString());
            // An error on a live connection is the caller's to handle. When the connection is
            // gone, the error is only logged and the shutdown takes over.
            if (b->Connected())
                throw;
            ShutdownForLostConnection();
            return;
        }
        const qint64 elapsed = timer.elapsed();
        record[placeholder] = QStringLiteral("Ran at:") + RanAtText(TClock::Now().time()) +
                              QStringLiteral("\r\nRun time:") + RunTimeText(elapsed);
        record << QStringLiteral(" ")
               << QStringLiteral("Results -----------------------------------------------------------------");
        // When the results are exactly the reply's lines, the log keeps the reply as it came.
        if (b->LastCallSucceeded() && (Output || b->ClearResults())) {
            CallList().Log(record, b->LastReplyBytes());
        } else {
            record << out;
            CallList().Log(record);
        }
        ShowCall(QString());
        // A quiet broker reports a lost connection only by no longer being connected.
        if (!b->Connected()) {
            ShutdownForLostConnection();
            return;
        }
        if (!RequiredResults)
            return;
        // RpcRetryTest treats attempts 1 and 2 as empty whatever came back, and attempt 3 counts
        // as it is. RpcRetryFail treats all three as empty, yet the lines of the last one stay in
        // the output.
        const bool empty = out.isEmpty() || sw.RpcRetryFail || (sw.RpcRetryTest && attempt < 3);
        if (!empty)
            return;
    }
}

void CallRemote(const QString& RPCName, const TRpcValues& Values) {
    RunCall(RPCName, Values);
}

// Returns the first reply line only. An empty string can mean an empty reply or that nothing was
// sent.
QString CallRemoteString(const QString& RPCName, const TRpcValues& Values) {
    QString result;
    if (!RunCall(RPCName, Values))
        return result;
    if (TRPCBroker* b = SharedBroker(); b && !b->Results().isEmpty())
        result = b->Results().first();
    return result;
}

// Returns a copy, so later calls do not change a list the caller has kept.
QStringList CallResults() {
    TRPCBroker* b = SharedBroker();
    return b ? b->Results() : QStringList();
}

// Only a first line of exactly "1" counts as holding the key; an empty reply or a missing
// connection gives false.
bool HasSecurityKey(const QString& KeyName) {
    return CallRemoteString(QString::fromLatin1(rpc::HasKey), {KeyName}) == QLatin1String("1");
}
