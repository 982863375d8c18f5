/*
 * Makes the remote call, then hands back the lines it left behind.
 */
#include "rRecordCalls.h"

QStringList TBrokerRecordCalls::Call(const QString& rpcName, const TRpcValues& values) {
    CallRemote(rpcName, values);
    return CallResults();
}
