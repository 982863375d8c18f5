/*
 * Passes the arguments of each request, in the order the server call takes them, to the shared
 * call layer and hands any answer back unparsed.
 */
#include "rEncounter.h"

#include "uCallLayer.h"
#include "uRoutines.h"

QStringList ServiceConnectedDisabilities(const QString& patientId) {
    CallRemote(QString::fromLatin1(rpc::ScDisabilities), {patientId});
    return CallResults();
}

QString ServiceConnectionQuestions(const QString& patientId, const QString& encounterDateTime,
                                   const QString& encounterLocation) {
    return CallRemoteString(QString::fromLatin1(rpc::ScSelection),
                            {patientId, encounterDateTime, encounterLocation});
}

void FileEncounterData(const QStringList& params) {
    // Each text becomes one parameter, so its position in params is its position in the call.
    TRpcValues values;
    for (const QString& v : params)
        values << TRpcValue(v);
    CallRemote(QString::fromLatin1(rpc::QevSet), values);
}
