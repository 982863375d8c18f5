#pragma once
// What tolvad has filed for a patient, read straight from its store. Kept apart
// from the client's headers, whose record type shares a name with the store's.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TFiledRecord {
    qint64 LockUserId = 0;
    QString InrGoal, IndicationText, IndicationCode, NoDrawDays;
    int Complexity = 0, MessagePermission = 0, TakesAmMeds = 0;
    QDate ReminderDate;
};

struct TFiledEntry {
    QString InrValue, PatientNotice, SaveMode;
    int DrawTiming = 0;
    QStringList Comments;
};

struct TFiledInr {
    QString ValueText;
    QDateTime Collected;
};

class TStoreProbe {
public:
    explicit TStoreProbe(const QString& dbPath) : FDbPath(dbPath) {}
    QHash<QString, qint64> PatientsByName() const;
    QString Ssn(qint64 patientId) const;
    std::optional<TFiledRecord> Record(qint64 patientId) const;
    QList<TFiledEntry> Entries(qint64 patientId) const;
    QList<TFiledInr> Inrs(qint64 patientId) const; // newest first
    // Memo kinds: "INSTRUCTIONS", "RISKS", "PERSONS", "REMINDER", "BRIDGING".
    QStringList Memo(qint64 patientId, const QString& kind) const;
    bool TakeLock(qint64 patientId, qint64 userId) const;
    // Every stored field of the patient's record, its memo lines and its
    // appointments as "name=value" texts; the lock and the filing's bookkeeping
    // (who filed last, when) left out.
    QStringList Snapshot(qint64 patientId) const;
    void ReleaseLock(qint64 patientId) const;

private:
    QString FDbPath;
};
