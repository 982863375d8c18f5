#pragma once
// The call layer every area uses: CallRemote / CallRemoteString with a list of
// typed values, each mapped to one call parameter.
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

struct TParamRecord;

// One value of a call. Kinds: integers, booleans, characters, floating point,
// texts, nil, string lists, and objects that fill the parameter themselves.
class TRpcValue {
public:
    enum Kind { Int, Bool, Char, Float, Text, Nil, NonNilPointer, Lines, Filler, IgnoredObject, Other };
    TRpcValue(int v) : FKind(Int), FInt(v) {}
    TRpcValue(unsigned v) : FKind(Int), FInt(v) {}
    TRpcValue(long v) : FKind(Int), FInt(v) {}
    TRpcValue(qint64 v) : FKind(Int), FInt(v) {}
    TRpcValue(bool v) : FKind(Bool), FInt(v ? 1 : 0) {}
    TRpcValue(QChar v) : FKind(Char), FText(v) {}
    TRpcValue(char v) : FKind(Char), FText(QChar::fromLatin1(v)) {}
    TRpcValue(char16_t v) : FKind(Char), FText(QChar(v)) {}
    TRpcValue(double v) : FKind(Float), FFloat(v) {}
    TRpcValue(const QString& v) : FKind(Text), FText(v) {}
    TRpcValue(const char* v) : FKind(Text), FText(QString::fromUtf8(v)) {}
    TRpcValue(std::nullptr_t) : FKind(Nil) {}
    TRpcValue(const QStringList& v) : FKind(Lines), FLines(v) {}
    // An object offering the parameter interface: it fills the record itself.
    static TRpcValue Fill(std::function<void(TParamRecord&)> filler) {
        TRpcValue r(nullptr);
        r.FKind = Filler;
        r.FFiller = std::move(filler);
        return r;
    }
    // An object without the parameter interface: its position stays an empty literal.
    static TRpcValue Object() {
        TRpcValue r(nullptr);
        r.FKind = IgnoredObject;
        return r;
    }
    // A non-nil pointer (refused with "Pointer type must be nil.").
    static TRpcValue Pointer(const void* p) {
        TRpcValue r(nullptr);
        r.FKind = p ? NonNilPointer : Nil;
        return r;
    }
    // A value of a kind the broker cannot carry; kindNumber names it in the error.
    static TRpcValue Unsupported(int kindNumber) {
        TRpcValue r(nullptr);
        r.FKind = Other;
        r.FInt = kindNumber;
        return r;
    }

    Kind GetKind() const { return FKind; }
    qint64 IntValue() const { return FInt; }
    double FloatValue() const { return FFloat; }
    const QString& TextValue() const { return FText; }
    const QStringList& LinesValue() const { return FLines; }
    const std::function<void(TParamRecord&)>& FillerValue() const { return FFiller; }

private:
    Kind FKind;
    qint64 FInt = 0;
    double FFloat = 0;
    QString FText;
    QStringList FLines;
    std::function<void(TParamRecord&)> FFiller;
};

using TRpcValues = QVector<TRpcValue>;

// Every call of this layer runs under this one program-wide, re-entrant lock.
QRecursiveMutex& BrokerLock();

// Fills SharedBroker's RemoteProcedure and Param from the values (an empty list
// means no parameters). Raises ETessalineError "No RPC Name", "Pointer type must
// be nil." or "RPC: <name> Unable to pass parameter type <n> to Broker.".
void SetParam(const QString& RPCName, const TRpcValues& Values);

// Runs the call already set up on SharedBroker and records it in the call log.
// The result lines go to Output, or to SharedBroker's Results when Output is null.
// With RequiredResults an empty answer is retried (three attempts in all).
// A lost connection ends the program (see ShutdownForLostConnection) and returns
// normally; any other EBrokerError passes on.
void CallBroker(QStringList* Output = nullptr, bool RequiredResults = false);

// The show-calls mode (command line "SHOWRPCS"): called with the routine's name
// when a call starts and with an empty name when it ends. Returns the previous handler.
using TShowCallsHandler = std::function<void(const QString& RPCName)>;
TShowCallsHandler SetShowCallsHandler(TShowCallsHandler Handler);

// Runs the routine (nothing when the program is ending or not connected); the result lines are in
// SharedBroker's Results (see CallResults()).
void CallRemote(const QString& RPCName, const TRpcValues& Values = {});
// Runs the routine and returns its first result line ("" when none or not connected).
QString CallRemoteString(const QString& RPCName, const TRpcValues& Values = {});
// The result lines of the last CallRemote.
QStringList CallResults();
// True when the signed-on user holds the security key KeyName.
bool HasSecurityKey(const QString& KeyName);

// While one of these lives, a call that finds the program ending (a lost
// connection, its message shown) raises EProgramEnding instead of answering
// nothing: the start-up uses it so that no later step runs on empty answers.
class TRaiseWhenEnding {
public:
    TRaiseWhenEnding();
    ~TRaiseWhenEnding();
    TRaiseWhenEnding(const TRaiseWhenEnding&) = delete;
    TRaiseWhenEnding& operator=(const TRaiseWhenEnding&) = delete;
};
