#pragma once
// The server calls of the visit's encounter and its service-connection questions.
// Errors of the call layer (EBrokerError) pass on to the caller.
#include <QString>
#include <QStringList>

// "QWWQEV SCDIS": the patient's service-connected disabilities, one per line.
QStringList ServiceConnectedDisabilities(const QString& patientId);
// "QWWQEV SCSEL": which service-connection questions the visit asks (one line).
QString ServiceConnectionQuestions(const QString& patientId, const QString& encounterDateTime,
                                   const QString& encounterLocation);
// "PLOVX QEVSET" with the filing's parameters in order.
void FileEncounterData(const QStringList& params);
