/*
 * Runs the SQL that carries a completed visit into the flowsheet, letters, complications, patient
 * record, appointments and lab orders. The functions keep no state of their own: they share the
 * store handed in, and the caller chooses the ones a visit needs. Steps that belong together run
 * inside one InFiling block, so lookup and write see the same transaction. Days are compared as
 * ISO text, which sorts in time order, and "up to and including a day" is written as "before the
 * next day".
 */
#include "uStoreCompletion.h"

#include "uRecordDates.h"

namespace {
// Makes sure a null string is bound as an empty text. Lookups comparing with = rely on it, since
// in SQL a comparison with NULL never matches.
QString Txt(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

// Unfinished entries are returned too; SaveMode lets the caller tell them from finished ones.
QList<TEntryStamp> EntryStamps(TStore& store, qint64 patientId) {
    TStmt s = store.Prepare("SELECT id, entry_number, encounter_datetime, save_mode FROM flowsheet_entries "
                            "WHERE patient_id = ? AND deleted = 0 ORDER BY entry_number");
    s.Bind(1, patientId);
    QList<TEntryStamp> out;
    while (s.Step())
        out << TEntryStamp{s.Int(0), int(s.Int(1)), s.Text(2), s.Text(3)};
    return out;
}

// The order comes from seq, which FileVisitEntry numbers in list order. An entry without a letter
// gives an empty list.
QStringList VisitLetterLines(TStore& store, qint64 entryId) {
    TStmt s = store.Prepare("SELECT text FROM visit_letters WHERE entry_id = ? ORDER BY seq");
    s.Bind(1, entryId);
    QStringList out;
    while (s.Step())
        out << s.Text(0);
    return out;
}

// Strikes the old entry, adds the new one, files its letter and then moves over what hung on the
// old one. For example, replacing 40 with a new entry 57 marks row 40 deleted and gives its
// complications entry_id 57. A replacedEntryId of 0 or less files a plain new entry.
qint64 FileVisitEntry(TStore& store, TFlowsheetEntry& e, const QStringList& letterLines,
                      qint64 replacedEntryId, const QDateTime& now) {
    return InFiling(store, [&] {
        // Struck before the new entry is added: the store keeps at most one
        // unfinished visit per patient.
        if (replacedEntryId > 0)
            store.Prepare("UPDATE flowsheet_entries SET deleted = 1 WHERE id = ? AND patient_id = ?")
                .Bind(1, replacedEntryId)
                .Bind(2, e.PatientId)
                .Run();
        // The letter lines and the rows taken over below all point to this id, so the entry has to
        // be added before them.
        const qint64 id = AddFlowsheetEntry(store, e, now);
        for (int i = 0; i < letterLines.size(); ++i)
            store.Prepare("INSERT INTO visit_letters(entry_id, seq, text) VALUES (?, ?, ?)")
                .Bind(1, id)
                .Bind(2, i + 1)
                .Bind(3, Txt(letterLines[i]))
                .Run();
        // Complications move in either case; left behind they would stay tied to an entry marked
        // deleted.
        if (replacedEntryId > 0) {
            store.Prepare("UPDATE complications SET entry_id = ? WHERE entry_id = ?")
                .Bind(1, id)
                .Bind(2, replacedEntryId)
                .Run();
            // The old letter moves only when no new lines were filed. Otherwise the new entry
            // would hold two lines with seq 1, two with seq 2 and so on, and the two letters would
            // be read back mixed.
            if (letterLines.isEmpty())
                store.Prepare("UPDATE visit_letters SET entry_id = ? WHERE entry_id = ?")
                    .Bind(1, id)
                    .Bind(2, replacedEntryId)
                    .Run();
        }
        return id;
    });
}

// The time of day is ignored: the same value collected at 08:00 and at 14:30 on one day is filed
// once, while 2.4 and 2.5 on that day are two results.
bool AddLabResultOnce(TStore& store, const TLabResult& r, const QDateTime& now) {
    return InFiling(store, [&] {
        {
            // The first ten characters of the stored time are its yyyy-MM-dd part, the form
            // IsoDate gives.
            TStmt s =
                store.Prepare("SELECT 1 FROM lab_results WHERE patient_id = ? AND test = ? AND source = ? "
                              "AND substr(collected, 1, 10) = ? AND value_text = ?");
            // The lookup stops after at most one row; its scope closes with this block, before
            // AddLabResult writes.
            TStmtScope scope{s};
            s.Bind(1, r.PatientId).Bind(2, r.Test).Bind(3, r.Source).Bind(4, IsoDate(r.Collected.date()));
            s.Bind(5, Txt(r.ValueText));
            if (s.Step())
                return false;
        }
        AddLabResult(store, r, now);
        return true;
    });
}

void FileVisitOnRecord(TStore& store, qint64 patientId, const QString& saveMode, qint64 clinicId,
                       const QString& noDrawDays, qint64 userId, const QDateTime& now) {
    TStmt s = store.Prepare("UPDATE ac_records SET save_mode = ?, clinic_id = IFNULL(?, clinic_id), "
                            "no_draw_days = ?, filed_by = ?, updated_at = ? WHERE patient_id = ?");
    s.Bind(1, saveMode);
    // Binding NULL makes IFNULL fall back to the clinic already on the record, so 0 or a negative
    // id keeps it.
    if (clinicId > 0)
        s.Bind(2, clinicId);
    else
        s.BindNull(2);
    s.Bind(3, Txt(noDrawDays)).Bind(4, userId).Bind(5, IsoDateTime(now)).Bind(6, patientId);
    s.Run();
    // SQLite counts a matched row as changed even if its values stay the same, so zero can only
    // mean the patient has no record.
    if (store.Changes() == 0)
        throw EStoreRefusal(QStringLiteral("the patient is not in the anticoagulation file"));
}

// With today the 10th and appointments scheduled for the 3rd, 8th and 12th, the 8th takes the
// status, the 3rd is cancelled and the 12th is left alone.
qint64 SettleDueAppointment(TStore& store, qint64 patientId, const QString& status, const QDate& today) {
    if (status != QLatin1String("KEPT") && status != QLatin1String("MISSED"))
        throw EStoreRefusal(
            QStringLiteral("an appointment is settled as kept or missed, not %1").arg(status));
    return InFiling(store, [&] {
        // The ids are collected first, so the updates below do not change rows the query is still
        // walking through.
        QList<qint64> due;
        {
            // The bound is the day after today because a stored time such as today's 09:00 sorts
            // after today's bare date and would otherwise be missed.
            TStmt s =
                store.Prepare("SELECT id FROM appointments WHERE patient_id = ? AND status = 'SCHEDULED' "
                              "AND appt_at < ? ORDER BY appt_at DESC, id DESC");
            s.Bind(1, patientId).Bind(2, IsoDate(today.addDays(1)));
            while (s.Step())
                due << s.Int(0);
        }
        // The descending order puts the latest appointment at index 0; on equal times the higher
        // id comes first.
        for (int i = 0; i < due.size(); ++i)
            store.Prepare("UPDATE appointments SET status = ? WHERE id = ?")
                .Bind(1, i == 0 ? status : QStringLiteral("CANCELLED"))
                .Bind(2, due[i])
                .Run();
        return due.isEmpty() ? qint64(0) : due.first();
    });
}

// The encounter must match to the exact time, not just the day. It is compared after parsing,
// because the notes hold it as text in another form than the ISO one.
bool DischargeNoteForVisit(TStore& store, qint64 patientId, qint64 authorId, const QDateTime& encounter) {
    TStmt s = store.Prepare("SELECT n.encounter_datetime FROM notes n WHERE n.patient_id = ? AND "
                            "n.author_id = ? AND n.status <> 'DELETED' AND n.title IN "
                            "(SELECT discharge_note_title FROM clinics WHERE discharge_note_title <> '')");
    s.Bind(1, patientId).Bind(2, authorId);
    while (s.Step()) {
        const auto at = recdate::FromInternal(s.Text(0));
        // A stored time that cannot be parsed is passed over, and the search goes on with the next
        // note.
        if (at && *at == encounter)
            return true;
    }
    return false;
}

void DischargeRecord(TStore& store, qint64 patientId, const QDate& today, const QDateTime& now) {
    InFiling(store, [&] {
        // Looked up first so that a patient without a record is refused before anything is
        // written.
        const auto rec = FindAcRecord(store, patientId);
        if (!rec)
            throw EStoreRefusal(QStringLiteral("the patient is not in the anticoagulation file"));
        // IFNULL keeps a stop date or discharge time already on file, so a second discharge does
        // not move them.
        TStmt s = store.Prepare(
            "UPDATE ac_records SET discharged = 1, complexity = 2, next_draw = NULL, stop_indefinite = 0, "
            "stop_date = IFNULL(stop_date, ?), discharged_at = IFNULL(discharged_at, ?), updated_at = ? "
            "WHERE patient_id = ?");
        s.Bind(1, IsoDate(today)).Bind(2, IsoDateTime(now)).Bind(3, IsoDateTime(now)).Bind(4, patientId);
        s.Run();
        // Today's appointment stays scheduled, so SettleDueAppointment can still settle it.
        store
            .Prepare("UPDATE appointments SET status = 'CANCELLED' WHERE patient_id = ? AND "
                     "status = 'SCHEDULED' AND appt_at >= ?")
            .Bind(1, patientId)
            .Bind(2, IsoDate(today.addDays(1)))
            .Run();
    });
}

bool EnrolPatient(TStore& store, qint64 patientId, qint64 clinicId, qint64 userId, const QDateTime& now) {
    return InFiling(store, [&] {
        if (IsEnrolled(store, patientId))
            return false;
        // Fields not set here keep the defaults of TAcRecord. FileRecord later carries the stored
        // EnrolledAt forward.
        TAcRecord r;
        r.PatientId = patientId;
        r.ClinicId = clinicId;
        r.FiledBy = userId;
        r.EnrolledAt = now;
        SaveAcRecord(store, r, now);
        return true;
    });
}

// Draw time is compared as text, so "8:00" and "08:00" are different orders. If several match, the
// lowest id is returned.
qint64 FindPendingLabOrder(TStore& store, qint64 patientId, qint64 providerId, const QString& kind,
                           const QString& orderItem, const QDate& drawDate, const QString& drawTime) {
    TStmt s = store.Prepare("SELECT id FROM lab_orders WHERE patient_id = ? AND provider_id = ? AND kind = ? "
                            "AND order_item = ? AND draw_date = ? AND draw_time = ? AND status = 'PENDING' "
                            "ORDER BY id LIMIT 1");
    TStmtScope scope{s};
    s.Bind(1, patientId).Bind(2, providerId).Bind(3, kind).Bind(4, Txt(orderItem));
    s.Bind(5, IsoDate(drawDate)).Bind(6, Txt(drawTime));
    return s.Step() ? s.Int(0) : 0;
}
