#include "uCallLayer.h"

// Until the session layer exists there is never a connected broker, so every
// call returns at once with nothing sent, as calls do after a lost connection.
void CallRemote(const QString& RPCName, const TRpcValues& Values) {
    (void)RPCName;
    (void)Values;
}

QString CallRemoteString(const QString& RPCName, const TRpcValues& Values) {
    CallRemote(RPCName, Values);
    return QString();
}

QStringList CallResults() { return {}; }
