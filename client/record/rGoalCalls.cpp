/*
 * Sends the statistics and reminder requests through the call layer, each with the patient id as
 * first parameter.
 */
#include "rGoalCalls.h"

#include "mAddTop.h"
#include "uCallLayer.h"
#include "uRoutines.h"
#include "uWireFormats.h"

QString PercentInGoalLine(const QString& patientId, bool stableOnly) {
    // All visits are requested by an empty second parameter, not by leaving it out.
    return CallRemoteString(QString::fromLatin1(rpc::PcGoal),
                            {patientId, stableOnly ? QStringLiteral("1") : QString()});
}

QString ShowRateLine(const QString& patientId) {
    return CallRemoteString(QString::fromLatin1(rpc::ShowRate), {patientId});
}

void FileReminder(const QString& patientId, const QDate& date, const QStringList& lines) {
    CallRemote(QString::fromLatin1(rpc::Remind), {patientId, wire::Date(date), JoinLinesForServer(lines)});
}
