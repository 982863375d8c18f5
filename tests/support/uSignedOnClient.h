#pragma once
// A signed-on broker client for the tests of tolvad's routines over the real protocol.
#include "uBroker.h"
#include "uExceptions.h"
#include "uRoutines.h"
#include "uTolvadInProcess.h"

#include <memory>
#include <stdexcept>

// One signed-on client in the application context.
class TClient {
public:
    TClient(const TTolvadInProcess& server, const QString& codes) : FBroker(std::make_unique<TRPCBroker>()) {
        FBroker->SetServer(server.Host());
        FBroker->SetListenerPort(server.Port());
        FBroker->SetAccessVerifyCodes(codes);
        FBroker->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        FBroker->SetConnected(true);
        if (!FBroker->Connected() || !FBroker->CreateContext(QString::fromLatin1(rpc::AppContext)))
            throw std::runtime_error("sign-on failed");
    }
    ~TClient() { FBroker->SetConnected(false); }

    QStringList Call(const char* name, const QStringList& literals = {}) {
        FBroker->SetRemoteProcedure(QString::fromLatin1(name));
        FBroker->Param().Clear();
        for (int i = 0; i < literals.size(); ++i) {
            FBroker->Param()[i].Value = literals.at(i);
            FBroker->Param()[i].PType = TParamType::literal;
        }
        FBroker->Call();
        return FBroker->Results();
    }
    // The server's error text; empty when the call succeeded.
    QString Error(const char* name, const QStringList& literals = {}) {
        try {
            Call(name, literals);
        } catch (const EBrokerError& e) {
            return e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
        }
        return QString();
    }

private:
    std::unique_ptr<TRPCBroker> FBroker;
};
