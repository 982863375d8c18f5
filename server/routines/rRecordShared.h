#pragma once
// What the record and clinic routines share: reading a patient or clinic named
// by a parameter, and the patient this session is working on.
#include "rRoutines.h"
#include "rSession.h"
#include "uStoreClinical.h"

namespace recshared {
// The session value naming the patient whose record this session read last.
inline const QString kCurrentPatient = QStringLiteral("record.patient");

// The patient named by parameter i; an error reply when it is not a known patient.
inline qint64 PatientParam(TCallContext& ctx, int i) {
    const QString text = ctx.Literal(i).trimmed();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0 || !FindPatient(ctx.Store, id))
        throw ERoutineError(QStringLiteral("Patient \"%1\" is not known to this server.").arg(text));
    ctx.Session.Vars.insert(kCurrentPatient, QString::number(id));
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
} // namespace recshared
