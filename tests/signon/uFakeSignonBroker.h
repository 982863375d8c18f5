/*
 * Call does its work in a set order: it records the routine name and parameters, empties the
 * results if asked, looks the name up in the table, runs the answer on the parameters, and only
 * then clears them and adds the lines to the results. A test scripts its answers first, lets the
 * code under test drive the broker, and afterwards reads the recorded calls, the counters and the
 * user and login records. The other overrides store values, count calls or return constants, so no
 * socket is opened.
 */
#pragma once
// A broker for sign-on tests: answers each routine from a table (fixed lines or
// a function of the parameters) and records every call.
#include "uExceptions.h"
#include "uSignonBroker.h"

#include <QMap>
#include <functional>

struct TRecordedCall {
    QString Name;
    TParams Params;
    // Gives a null string when there is no parameter i, so a missing parameter and an empty one
    // look the same to the caller.
    QString Literal(int i) const {
        const TParamRecord* p = Params.At(i);
        return p ? p->Value : QString();
    }
};

class TFakeSignonBroker : public TSignonBroker {
public:
    using TAnswer = std::function<QStringList(const TParams&)>;

    void Answer(const QString& name, const QStringList& lines) {
        // The lambda keeps its own copy of the lines, and scripting a name again replaces its
        // earlier answer.
        FAnswers[name] = [lines](const TParams&) { return lines; };
    }
    void Answer(const QString& name, TAnswer answer) { FAnswers[name] = std::move(answer); }
    void Answer(const char* name, const QStringList& lines) { Answer(QString::fromLatin1(name), lines); }
    void Answer(const char* name, TAnswer answer) { Answer(QString::fromLatin1(name), std::move(answer)); }

    QList<TRecordedCall> Calls;
    QStringList CallNames() const {
        QStringList n;
        for (const auto& c : Calls)
            n << c.Name;
        return n;
    }
    // Searches from the newest call backwards and returns nullptr if the routine was not called.
    // The pointer goes into Calls, so a later Call can leave it dangling.
    const TRecordedCall* LastCall(const char* name) const {
        for (int i = Calls.size() - 1; i >= 0; --i)
            if (Calls[i].Name == QLatin1String(name))
                return &Calls[i];
        return nullptr;
    }
    int CountOf(const char* name) const { return CallNames().count(QString::fromLatin1(name)); }

    // TSignonBroker
    TParams& Param() override { return FParam; }
    QString RemoteProcedure() const override { return FRemoteProcedure; }
    void SetRemoteProcedure(const QString& name) override { FRemoteProcedure = name; }
    QString RpcVersion() const override { return FRpcVersion; }
    void SetRpcVersion(const QString& v) override { FRpcVersion = v; }
    QStringList& Results() override { return FResults; }
    bool ClearParameters() const override { return FClearParameters; }
    void SetClearParameters(bool on) override { FClearParameters = on; }
    bool ClearResults() const override { return FClearResults; }
    void SetClearResults(bool on) override { FClearResults = on; }
    bool KernelLogIn() const override { return FKernelLogIn; }
    void SetKernelLogIn(bool on) override { FKernelLogIn = on; }
    TTolvaLogin& LogIn() override { return FLogIn; }
    TTolvaUser& User() override { return FUser; }
    void Call() override {
        // Recorded before the lookup and before any clearing, so unscripted routines count too and
        // the parameters are still there.
        Calls.append({FRemoteProcedure, FParam});
        if (FClearResults)
            FResults.clear();
        auto it = FAnswers.find(FRemoteProcedure);
        if (it == FAnswers.end()) {
            const EBrokerError e(FRemoteProcedure, 0, QStringLiteral("Remote procedure not scripted"));
            if (FClearParameters)
                FParam.Clear();
            // Quiet mode leaves the error text in RPCBError and returns normally; otherwise the
            // same error is thrown.
            if (Quiet) {
                FRPCBError = e.Message();
                return;
            }
            throw e;
        }
        // The answer has to run before FParam is cleared, because it reads the parameters by
        // reference.
        const QStringList lines = (*it)(FParam);
        if (FClearParameters)
            FParam.Clear();
        // Lines are appended, so with FClearResults off the results of successive calls add up.
        FResults += lines;
    }
    QString AccessVerifyCodes() const override { return AV; }
    QString SecurityPhrase() const override { return Phrase; }
    bool ShowCertDialog() const override { return FShowCert; }
    void SetShowCertDialog(bool on) override { FShowCert = on; }
    int ListenerPort() const override { return 9200; }
    QString BrokerVersion() const override { return QStringLiteral("NQB*1.1*74"); }
    TShowErrorMsgs ShowErrorMsgs() const override {
        return Quiet ? TShowErrorMsgs::semQuiet : TShowErrorMsgs::semRaise;
    }
    QString RPCBError() const override { return FRPCBError; }
    void SetRPCBError(const QString& t) override { FRPCBError = t; }
    int IPprotocol() const override { return 4; }
    TConnectionSecurity ConnectionSecurity() const override { return TConnectionSecurity::Plain; }
    void ReadBrokerInfo() override { ++BrokerInfoReads; }
    void DisconnectSocket() override { ++Disconnects; }

    QString AV;
    QString Phrase;
    bool Quiet = false;
    int BrokerInfoReads = 0;
    int Disconnects = 0;
    bool FClearParameters = true;
    bool FClearResults = true;
    bool FKernelLogIn = true;
    bool FShowCert = false;

private:
    QMap<QString, TAnswer> FAnswers;
    TParams FParam;
    QString FRemoteProcedure;
    QString FRpcVersion = QStringLiteral("0");
    QStringList FResults;
    TTolvaLogin FLogIn;
    TTolvaUser FUser;
    QString FRPCBError;
};
