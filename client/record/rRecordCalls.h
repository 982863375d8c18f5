#pragma once
// How the record load reaches the server: one routine call returning its result
// lines. The program goes through the call layer; tests hand in canned replies.
#include "uCallLayer.h"

#include <QString>
#include <QStringList>

class TRecordCalls {
public:
    virtual ~TRecordCalls() = default;
    // Runs the routine and returns its result lines; an EBrokerError passes on.
    virtual QStringList Call(const QString& rpcName, const TRpcValues& values) = 0;
};

// The call layer's CallRemote / CallResults.
class TBrokerRecordCalls : public TRecordCalls {
public:
    QStringList Call(const QString& rpcName, const TRpcValues& values) override;
};
