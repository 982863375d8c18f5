#pragma once
// The server calls of the goal statistics and the reminder. Errors of the
// call layer (EBrokerError) pass on to the caller.
#include <QDate>
#include <QString>
#include <QStringList>

// First line of "PLOV1 PCGOAL": over stable visits only, or over all visits.
QString PercentInGoalLine(const QString& patientId, bool stableOnly);
// First line of "PLOV2 SHOWRATE".
QString ShowRateLine(const QString& patientId);
// "PLOV2 REMIND": the date in the workstation's short date format and the memo's
// lines joined for one server line.
void FileReminder(const QString& patientId, const QDate& date, const QStringList& lines);
