/*
 * Runs the clinic-wide queries and copies their rows into plain structs in the order the SQL gives
 * them. Dates are kept as ISO text, so the range queries compare them as text and DateOf turns the
 * day back into a QDate. The lock functions form a chain: LockedRecords hands out the stored lock
 * time, ReleaseLeftLock wants that same text back to prove the lock is still the one that was
 * seen, and LockReleases reads what it filed.
 */
#include "uStoreUtilities.h"

#include "uRecordDates.h"

namespace {
// Cuts a stored time to its day first: "2024-03-14T08:30:00" becomes "2024-03-14".
QDate DateOf(const QString& iso) {
    return recdate::FromIso(iso.left(10));
}
} // namespace

// The inner SELECT picks one finished entry per record, the highest entry_number deciding between
// entries of one day. The date limit applies after that choice, and a patient without a finished
// entry drops out in the join.
QList<TLastVisit> LastVisitsSince(TStore& store, qint64 clinicId, const QDate& from) {
    // Unfinished (temporarily saved) and deleted entries are not visits.
    TStmt s = store.Prepare("SELECT p.id, p.name, p.ssn, e.entry_date, e.inr_value, e.inr_goal, a.inr_goal "
                            "FROM ac_records a JOIN patients p ON p.id = a.patient_id "
                            "JOIN flowsheet_entries e ON e.id = (SELECT f.id FROM flowsheet_entries f "
                            "  WHERE f.patient_id = a.patient_id AND f.deleted = 0 AND f.save_mode = 'SAVE' "
                            "  ORDER BY f.entry_date DESC, f.entry_number DESC LIMIT 1) "
                            "WHERE a.clinic_id = ? AND e.entry_date >= ? ORDER BY p.name, p.id");
    s.Bind(1, clinicId).Bind(2, IsoDate(from));
    QList<TLastVisit> out;
    while (s.Step()) {
        TLastVisit v;
        v.PatientId = s.Int(0);
        v.Name = s.Text(1);
        v.Ssn = s.Text(2);
        v.VisitDate = DateOf(s.Text(3));
        v.InrValue = s.Text(4).trimmed();
        v.InrGoal = s.Text(5).trimmed().isEmpty() ? s.Text(6).trimmed() : s.Text(5).trimmed();
        out << v;
    }
    return out;
}

// Text comparison keeps the range half-open: "2024-03-14T23:30:00" sorts before the limit
// "2024-03-15", "2024-03-15T08:00:00" after it. Two appointments of one patient on a day count
// once, and a day without any has no row.
QList<TDayLoad> ScheduledLoad(TStore& store, qint64 clinicId, const QDate& from, const QDate& until) {
    TStmt s = store.Prepare("SELECT substr(appt_at, 1, 10), COUNT(DISTINCT patient_id) FROM appointments "
                            "WHERE clinic_id = ? AND status = 'SCHEDULED' AND appt_at >= ? AND appt_at < ? "
                            "GROUP BY substr(appt_at, 1, 10) ORDER BY 1");
    s.Bind(1, clinicId).Bind(2, IsoDate(from)).Bind(3, IsoDate(until));
    QList<TDayLoad> out;
    while (s.Step())
        out << TDayLoad{DateOf(s.Text(0)), int(s.Int(1))};
    return out;
}

QList<TInactivePatient> NoActivitySince(TStore& store, qint64 clinicId, const QDate& since) {
    TStmt s = store.Prepare(
        "SELECT p.id, p.name, p.ssn, a.enrolled_at, "
        "  (SELECT MAX(max(f.entry_date, substr(f.filed_at, 1, 10))) FROM flowsheet_entries f "
        "   WHERE f.patient_id = a.patient_id AND f.deleted = 0) "
        "FROM ac_records a JOIN patients p ON p.id = a.patient_id "
        "WHERE a.clinic_id = ? AND a.discharged = 0 AND a.complexity <> 2 ORDER BY p.name, p.id");
    s.Bind(1, clinicId);
    QList<TInactivePatient> out;
    while (s.Step()) {
        TInactivePatient p;
        p.PatientId = s.Int(0);
        p.Name = s.Text(1);
        p.Ssn = s.Text(2);
        p.LastActivity = s.IsNull(4) ? QDate() : DateOf(s.Text(4));
        const QDate enrolled = DateOf(s.Text(3));
        // The enrolment date decides only when there is no activity date. With `since` 2024-03-01,
        // a patient enrolled on 2024-03-10 without entries is left out of the list.
        const bool active =
            p.LastActivity.isValid() ? p.LastActivity >= since : (enrolled.isValid() && enrolled >= since);
        if (!active)
            out << p;
    }
    return out;
}

// The LEFT JOIN keeps a lock whose holder has no users row, with an empty name.
QList<TLockedRecord> LockedRecords(TStore& store, qint64 clinicId) {
    TStmt s =
        store.Prepare("SELECT a.patient_id, p.name, p.ssn, a.lock_user_id, COALESCE(u.name, ''), "
                      "COALESCE(a.lock_at, '') FROM ac_records a JOIN patients p ON p.id = a.patient_id "
                      "LEFT JOIN users u ON u.id = a.lock_user_id "
                      "WHERE a.clinic_id = ? AND a.lock_user_id IS NOT NULL ORDER BY p.name, p.id");
    s.Bind(1, clinicId);
    QList<TLockedRecord> out;
    while (s.Step())
        out << TLockedRecord{s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Text(4), s.Text(5)};
    return out;
}

bool ReleaseLeftLock(TStore& store, qint64 patientId, qint64 holderId, const QString& lockedAt,
                     qint64 releasedBy, const QDateTime& now) {
    return store.InTransaction([&] {
        store
            .Prepare("UPDATE ac_records SET lock_user_id = NULL, lock_at = NULL "
                     "WHERE patient_id = ? AND lock_user_id = ? AND COALESCE(lock_at, '') = ?")
            .Bind(1, patientId)
            .Bind(2, holderId)
            .Bind(3, lockedAt)
            .Run();
        // Changes() counts the rows of the UPDATE, so it is read before the INSERT. Zero means the
        // lock is gone or is a different one, and no release is filed.
        if (store.Changes() == 0)
            return false;
        store
            .Prepare("INSERT INTO lock_releases(patient_id, holder_id, locked_at, released_by, released_at) "
                     "VALUES (?, ?, ?, ?, ?)")
            .Bind(1, patientId)
            .Bind(2, holderId)
            .Bind(3, lockedAt)
            .Bind(4, releasedBy)
            .Bind(5, IsoDateTime(now))
            .Run();
        return true;
    });
}

QList<TLockRelease> LockReleases(TStore& store, qint64 patientId) {
    TStmt s = store.Prepare("SELECT patient_id, holder_id, released_by, locked_at, released_at "
                            "FROM lock_releases WHERE patient_id = ? ORDER BY id");
    s.Bind(1, patientId);
    QList<TLockRelease> out;
    while (s.Step())
        out << TLockRelease{s.Int(0), s.Int(1), s.Int(2), s.Text(3), s.Text(4)};
    return out;
}
