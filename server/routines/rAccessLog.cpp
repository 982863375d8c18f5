/*
 * Notes record openings on the session while a routine runs and writes them to the store
 * afterwards. OpenRecord skips a patient equal to the last one noted; FileRecordOpenings empties
 * the list and files it in one transaction.
 */
#include "rAccessLog.h"

#include "rSession.h"
#include "uStoreAccess.h"
#include "uStoreUsers.h"

namespace {
const QString kOpenedPatient = QStringLiteral("access.opened");
} // namespace

namespace accesslog {
void OpenRecord(TCallContext& ctx, qint64 patientId) {
    if (ctx.Session.UserId <= 0 || patientId <= 0)
        return;
    const QString id = QString::number(patientId);
    if (ctx.Session.Vars.value(kOpenedPatient) == id)
        return;
    ctx.Session.Vars.insert(kOpenedPatient, id);
    ctx.Session.PendingOpenings.append(TRecordOpening{patientId, ctx.Request.Name});
}

void FileRecordOpenings(TSession& session, TStore& store) {
    if (session.PendingOpenings.isEmpty())
        return;
    const QVector<TRecordOpening> openings = std::move(session.PendingOpenings);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    session.PendingOpenings.clear();
    try {
        const QDateTime now = QDateTime::currentDateTime();
        store.InTransaction([&] {
            for (const TRecordOpening& o : openings) {
                TRecordAccess a;
                a.PatientId = o.PatientId;
                a.UserId = session.UserId;
                a.OpenedAt = now;
                a.Address = session.PeerAddress;
                a.Workstation = session.ClientName;
                a.Routine = o.Routine;
                AddRecordAccess(store, a);
            }
        });
    } catch (...) {
        // OpenRecord set this mark before anything was written; left in place, it would make the
        // next call skip the patient.
        session.Vars.remove(kOpenedPatient);
        throw;
    }
}
} // namespace accesslog
