#include "uStoreProbe.h"

#include "uStoreClinical.h"

QHash<QString, qint64> TStoreProbe::PatientsByName() const {
    TStore store(FDbPath);
    QHash<QString, qint64> ids;
    for (const TPatientRow& p : ListPatients(store))
        ids.insert(p.Name, p.Id);
    return ids;
}

QString TStoreProbe::Ssn(qint64 patientId) const {
    TStore store(FDbPath);
    const auto p = FindPatient(store, patientId);
    return p ? p->Ssn : QString();
}

std::optional<TFiledRecord> TStoreProbe::Record(qint64 patientId) const {
    TStore store(FDbPath);
    const auto r = FindAcRecord(store, patientId);
    if (!r)
        return std::nullopt;
    TFiledRecord f;
    f.LockUserId = r->LockUserId;
    f.InrGoal = r->InrGoal;
    f.IndicationText = r->IndicationText;
    f.IndicationCode = r->IndicationCode;
    f.NoDrawDays = r->NoDrawDays;
    f.Complexity = r->Complexity;
    f.MessagePermission = r->MessagePermission;
    f.TakesAmMeds = r->TakesAmMeds;
    f.ReminderDate = r->ReminderDate;
    return f;
}

QList<TFiledEntry> TStoreProbe::Entries(qint64 patientId) const {
    TStore store(FDbPath);
    QList<TFiledEntry> entries;
    for (const TFlowsheetEntry& e : FlowsheetEntries(store, patientId))
        entries.append({e.InrValue, e.PatientNotice, e.SaveMode, e.DrawTiming, e.Comments});
    return entries;
}

QList<TFiledInr> TStoreProbe::Inrs(qint64 patientId) const {
    TStore store(FDbPath);
    QList<TFiledInr> inrs;
    for (const TLabResult& r : LabResults(store, patientId, QStringLiteral("INR")))
        if (r.Source == QLatin1String("LOCAL"))
            inrs.append({r.ValueText, r.Collected});
    return inrs;
}

QStringList TStoreProbe::Memo(qint64 patientId, const QString& kind) const {
    TStore store(FDbPath);
    return MemoLines(store, patientId, kind);
}

bool TStoreProbe::TakeLock(qint64 patientId, qint64 userId) const {
    TStore store(FDbPath);
    return TakeRecordLock(store, patientId, userId, QDateTime::currentDateTime());
}

void TStoreProbe::ReleaseLock(qint64 patientId) const {
    TStore store(FDbPath);
    ReleaseRecordLock(store, patientId);
}
