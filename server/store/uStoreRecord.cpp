/*
 * Reads the complications still standing on a patient's flowsheet and gives up a user's own lock
 * on the record. The two functions are independent and share only the store.
 */
#include "uStoreRecord.h"

#include "uRecordDates.h"

QList<TComplicationRow> ActiveComplications(TStore& store, qint64 patientId) {
    TStmt s = store.Prepare("SELECT id, entry_id, event_date, score, text FROM complications "
                            "WHERE patient_id = ? AND removed = 0 ORDER BY event_date, id");
    s.Bind(1, patientId);
    QList<TComplicationRow> out;
    while (s.Step()) {
        TComplicationRow c;
        c.Id = s.Int(0);
        // A NULL entry_id becomes 0, the value that stands for no flowsheet entry.
        c.EntryId = s.IsNull(1) ? 0 : s.Int(1);
        c.EventDate = recdate::FromIso(s.Text(2));
        c.Score = int(s.Int(3));
        c.Text = s.Text(4);
        out << c;
    }
    return out;
}

bool ReleaseOwnRecordLock(TStore& store, qint64 patientId, qint64 userId) {
    // One statement: a lock another session takes meanwhile is never cleared here.
    store
        .Prepare("UPDATE ac_records SET lock_user_id = NULL, lock_at = NULL "
                 "WHERE patient_id = ? AND lock_user_id = ?")
        .Bind(1, patientId)
        .Bind(2, userId)
        .Run();
    if (store.Changes() > 0)
        return true;
    TStmt s = store.Prepare("SELECT lock_user_id FROM ac_records WHERE patient_id = ?");
    TStmtScope scope{s};
    s.Bind(1, patientId);
    // Nothing was released, so the present state decides: no record or no lock counts as free, a
    // foreign lock gives false.
    return !s.Step() || s.IsNull(0) || s.Int(0) == userId;
}
