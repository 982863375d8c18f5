/*
 * Appends entries to the record access log and reads them back by patient or by user.
 * AddRecordAccess stores ids, time and origin; both queries join in the current names and hand
 * their statement to Read, whose column numbers rely on the two SELECT lists having the same
 * order.
 */
#include "uStoreAccess.h"

#include "uStoreUsers.h"

namespace {
QList<TRecordAccess> Read(TStmt& s) {
    QList<TRecordAccess> out;
    while (s.Step()) {
        TRecordAccess a;
        a.PatientId = s.Int(0);
        a.PatientName = s.Text(1);
        a.UserId = s.Int(2);
        a.UserName = s.Text(3);
        a.OpenedAt = QDateTime::fromString(s.Text(4), Qt::ISODate);
        a.Address = s.Text(5);
        a.Workstation = s.Text(6);
        a.Routine = s.Text(7);
        out << a;
    }
    return out;
}

// A null QString would bind as NULL; this stores an empty text instead.
QString NotNull(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

void AddRecordAccess(TStore& store, const TRecordAccess& access) {
    store
        .Prepare("INSERT INTO record_access(patient_id, user_id, opened_at, address, workstation, routine) "
                 "VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, access.PatientId)
        .Bind(2, access.UserId)
        .Bind(3, IsoDateTime(access.OpenedAt))
        .Bind(4, NotNull(access.Address))
        .Bind(5, NotNull(access.Workstation))
        .Bind(6, NotNull(access.Routine))
        .Run();
}

QList<TRecordAccess> RecordAccessOfPatient(TStore& store, qint64 patientId) {
    // The LEFT JOINs keep log rows without a matching patient or user, giving an empty name. ?1
    // appears twice but is bound once; a.id settles equal times.
    TStmt s = store.Prepare(
        "SELECT a.patient_id, IFNULL(p.name, ''), a.user_id, IFNULL(u.name, ''), a.opened_at, a.address, "
        "a.workstation, a.routine FROM record_access a LEFT JOIN patients p ON p.id = a.patient_id "
        "LEFT JOIN users u ON u.id = a.user_id WHERE ?1 = 0 OR a.patient_id = ?1 ORDER BY a.opened_at, a.id");
    TStmtScope scope{s};
    s.Bind(1, patientId);
    return Read(s);
}

QList<TRecordAccess> RecordAccessOfUser(TStore& store, qint64 userId) {
    TStmt s = store.Prepare(
        "SELECT a.patient_id, IFNULL(p.name, ''), a.user_id, IFNULL(u.name, ''), a.opened_at, a.address, "
        "a.workstation, a.routine FROM record_access a LEFT JOIN patients p ON p.id = a.patient_id "
        "LEFT JOIN users u ON u.id = a.user_id WHERE ?1 = 0 OR a.user_id = ?1 ORDER BY a.opened_at, a.id");
    TStmtScope scope{s};
    // With 0 the WHERE is true for every row; with 7 just the rows of user 7 remain.
    s.Bind(1, userId);
    return Read(s);
}
