#include "rGoalCalls.h"

#include "mAddTop.h"
#include "uCallLayer.h"
#include "uFormats.h"
#include "uRoutines.h"

QString PercentInGoalLine(const QString& patientId, bool stableOnly) {
    return CallRemoteString(QString::fromLatin1(rpc::PcGoal),
                            {patientId, stableOnly ? QStringLiteral("1") : QString()});
}

QString ShowRateLine(const QString& patientId) {
    return CallRemoteString(QString::fromLatin1(rpc::ShowRate), {patientId});
}

void FileReminder(const QString& patientId, const QDate& date, const QStringList& lines) {
    CallRemote(QString::fromLatin1(rpc::Remind),
               {patientId, TWorkstationFormats::Instance().FormatShortDate(date), JoinLinesForServer(lines)});
}
