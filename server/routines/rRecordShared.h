#pragma once
// What the record and clinic routines share: reading a patient or clinic named
// by a parameter, the patient this session is working on, and the one rule of
// every filer: nothing is written to a record that another user holds locked.
#include "rAccessLog.h"
#include "rRoutines.h"
#include "rSession.h"
#include "uStoreClinical.h"
#include "uStoreFiling.h"
#include "uStoreUsers.h"

namespace recshared {
// The session value naming the patient whose record this session read last.
inline const QString kCurrentPatient = QStringLiteral("record.patient");

// The patient named by parameter i, leaving the session as it is; an error reply
// when it is not a known patient.
inline qint64 KnownPatientParam(TCallContext& ctx, int i) {
    const QString text = ctx.Literal(i).trimmed();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0 || !FindPatient(ctx.Store, id))
        throw ERoutineError(QStringLiteral("Patient \"%1\" is not known to this server.").arg(text));
    return id;
}

// The patient whose record the routine reads or files, named by parameter i:
// it becomes the session's current patient and its opening goes to the access log.
inline qint64 PatientParam(TCallContext& ctx, int i) {
    const qint64 id = KnownPatientParam(ctx, i);
    ctx.Session.Vars.insert(kCurrentPatient, QString::number(id));
    accesslog::OpenRecord(ctx, id);
    return id;
}

// A clinic's parameters count as set when its letter heading is filled in.
inline bool ClinicParametersSet(const TClinicRow& c) {
    return !c.LetterHeading.trimmed().isEmpty();
}

inline QString UserName(TStore& store, qint64 userId) {
    if (userId <= 0)
        return QString();
    TStmt s = store.Prepare("SELECT name FROM users WHERE id = ?");
    TStmtScope scope{s};
    s.Bind(1, userId);
    return s.Step() ? s.Text(0) : QString();
}

// Refuses while a user other than the session's holds the patient's record
// lock: "The record is in use by NAME; " + notDone + ".". Every routine that
// writes to a patient's record calls it inside its filing transaction, so that
// no lock can be taken between the check and the write; FileToRecord does both.
// The same rule for routines that answer a refusal as a reply line of their own
// ("1^why"): the refusal's text, empty while the record is free.
inline QString RecordLockRefusal(TCallContext& ctx, qint64 patientId, const QString& notDone) {
    const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patientId);
    if (!rec || !LockedByOther(*rec, ctx.Session.UserId))
        return QString();
    const QString holder = UserName(ctx.Store, rec->LockUserId);
    return QStringLiteral("The record is in use by %1; %2.")
        .arg(holder.isEmpty() ? QStringLiteral("another user") : holder, notDone);
}

inline void RequireRecordFree(TCallContext& ctx, qint64 patientId, const QString& notDone) {
    const QString why = RecordLockRefusal(ctx, patientId, notDone);
    if (!why.isEmpty())
        throw ERoutineError(why);
}

// Runs the filing f in one transaction (or the caller's) after RequireRecordFree.
//   recshared::FileToRecord(ctx, patient, QStringLiteral("the order was not placed"), [&] { ... });
template <class F>
auto FileToRecord(TCallContext& ctx, qint64 patientId, const QString& notDone, F&& f) -> decltype(f()) {
    return InFiling(ctx.Store, [&]() -> decltype(f()) {
        RequireRecordFree(ctx, patientId, notDone);
        return f();
    });
}
} // namespace recshared
