/*
 * Reads what is filed for a patient directly from the database at FDbPath and copies it into plain
 * value types, so callers need none of the store's own headers. Each method opens its own TStore
 * for the length of one call, so nothing is kept between calls and each result is a fresh read. A
 * patient or record that is not found gives an empty value. TakeLock and ReleaseLock are the calls
 * that change the lock on a record instead of reading.
 */
#include "uStoreProbe.h"

#include "uStoreClinical.h"

#include <iterator>

QHash<QString, qint64> TStoreProbe::PatientsByName() const {
    TStore store(FDbPath);
    QHash<QString, qint64> ids;
    // Names are the hash keys, so of two patients with the same name only the one listed last
    // keeps its id here.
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
    // Only results whose source is LOCAL are kept; the rest are skipped without changing the order
    // in which LabResults returns them.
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

QStringList TStoreProbe::Snapshot(qint64 patientId) const {
    TStore store(FDbPath);
    // Each name serves twice, as the SQL column and as the label in the output, so the select list
    // and s.Text(i) stay in step by index.
    static const char* const columns[] = {
        "clinic_id",         "inr_goal",           "indication_text",      "indication_code",
        "next_draw",         "start_date",         "start_note",           "stop_date",
        "stop_indefinite",   "expected_duration",  "signed_agreement",     "orientation_date",
        "complexity",        "message_permission", "takes_am_meds",        "save_mode",
        "fee_basis",         "fee_basis_expires",  "standing_lab_expires", "reminder_date",
        "next_day_callback", "no_draw_days",       "bridging_eligible",    "discharged",
        "enrolled_at",       "discharged_at"};
    QStringList out;
    QString sql = QStringLiteral("SELECT ");
    // IFNULL turns a NULL column into the text (null), which keeps it distinct from an empty
    // string in the snapshot.
    for (const char* c : columns)
        sql += QStringLiteral("IFNULL(%1, '(null)'), ").arg(QLatin1String(c));
    // Removes the comma and space left after the last column, which would otherwise stand before
    // FROM and break the statement.
    sql.chop(2);
    sql += QStringLiteral(" FROM ac_records WHERE patient_id = ?");
    const QByteArray query = sql.toUtf8();
    {
        TStmt s = store.Prepare(query.constData());
        s.Bind(1, patientId);
        // Without a record this part adds no lines, but memo lines and appointments are still
        // read.
        if (s.Step())
            for (int i = 0; i < int(std::size(columns)); ++i)
                out << QLatin1String(columns[i]) + QLatin1Char('=') + s.Text(i);
    }
    {
        // Sorting by kind and seq makes two snapshots of unchanged data equal. Kind RISKS, seq 2
        // and text x give "memo RISKS.2=x".
        TStmt s = store.Prepare(
            "SELECT kind, seq, text FROM ac_memo_lines WHERE patient_id = ? ORDER BY kind, seq");
        s.Bind(1, patientId);
        while (s.Step())
            out << QStringLiteral("memo %1.%2=%3").arg(s.Text(0), s.Text(1), s.Text(2));
    }
    {
        TStmt s = store.Prepare("SELECT appt_at, status FROM appointments WHERE patient_id = ? ORDER BY id");
        s.Bind(1, patientId);
        while (s.Step())
            out << QStringLiteral("appointment %1=%2").arg(s.Text(0), s.Text(1));
    }
    return out;
}
