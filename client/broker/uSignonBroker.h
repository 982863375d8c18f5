#pragma once
// What the sign-on needs from the broker it runs on. The broker implements it
// through a small adapter; tests implement it with a scripted fake, so the whole
// sign-on order can be exercised without a socket.
#include "uLoginTypes.h"
#include "uParams.h"

#include <QString>
#include <QStringList>

// How the connection runs, for the "System Use Notification" connection label.
enum class TConnectionSecurity { Plain, Encrypted, Secure };

class TSignonBroker {
public:
    virtual ~TSignonBroker() = default;

    // The call state that the sign-on saves and restores.
    virtual TParams& Param() = 0;
    virtual QString RemoteProcedure() const = 0;
    virtual void SetRemoteProcedure(const QString& name) = 0;
    virtual QString RpcVersion() const = 0;
    virtual void SetRpcVersion(const QString& version) = 0;
    virtual QStringList& Results() = 0;
    virtual bool ClearParameters() const = 0;
    virtual void SetClearParameters(bool on) = 0;
    virtual bool ClearResults() const = 0;
    virtual void SetClearResults(bool on) = 0;
    virtual bool KernelLogIn() const = 0;
    virtual void SetKernelLogIn(bool on) = 0;
    virtual TTolvaLogin& LogIn() = 0;
    virtual TTolvaUser& User() = 0;

    // Runs RemoteProcedure with Param; the reply lines land in Results (cleared
    // first when ClearResults). Raises EBrokerError in semRaise mode.
    virtual void Call() = 0;

    virtual QString AccessVerifyCodes() const = 0;
    virtual QString SecurityPhrase() const = 0;
    virtual bool ShowCertDialog() const = 0;
    virtual void SetShowCertDialog(bool on) = 0;
    virtual int ListenerPort() const = 0;
    virtual QString BrokerVersion() const = 0;
    virtual TShowErrorMsgs ShowErrorMsgs() const = 0;
    virtual QString RPCBError() const = 0;
    virtual void SetRPCBError(const QString& text) = 0;
    virtual int IPprotocol() const = 0;
    virtual TConnectionSecurity ConnectionSecurity() const = 0;

    // "NQB GET BROKER INFO" after a successful sign-on (the keep-alive interval).
    virtual void ReadBrokerInfo() = 0;
    // Closes the socket of a sign-on that did not complete.
    virtual void DisconnectSocket() = 0;
};
