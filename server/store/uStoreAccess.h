#pragma once
// The record access log: who opened which patient's record, when and from where.
// Rows are only ever added (the schema refuses changes and deletions).
#include "uStore.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct TRecordAccess {
    qint64 PatientId = 0;
    QString PatientName;
    qint64 UserId = 0;
    QString UserName;
    QDateTime OpenedAt;
    QString Address;     // the connection's remote address
    QString Workstation; // the name the client gave for itself
    QString Routine;     // the call that opened the record
};

void AddRecordAccess(TStore& store, const TRecordAccess& access);
// Oldest first; a patient or user of 0 lists everything.
QList<TRecordAccess> RecordAccessOfPatient(TStore& store, qint64 patientId);
QList<TRecordAccess> RecordAccessOfUser(TStore& store, qint64 userId);
