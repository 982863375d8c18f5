// The routines the client runs at start-up about the user and the session: server
// parameters, security keys, the patient the user has selected and who the user is.
#include "rRecordShared.h"
#include "rRoutines.h"
#include "rSession.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"

#include <QDateTime>

namespace {

QString R(const char* name) {
    return QString::fromLatin1(name);
}

// Parameters holding secrets (service keys, passwords) stay on the server: the
// parameter routine is open to every signed-on user.
bool IsSecretParam(const QString& name) {
    const QString n = name.toUpper();
    for (const char* word : {"KEY", "SECRET", "PASSWORD", "TOKEN", "CREDENTIAL"})
        if (n.contains(QLatin1String(word)))
            return true;
    return false;
}

QStringList Param(TCallContext& ctx) {
    const QString name = ctx.Literal(0).trimmed();
    if (name.isEmpty() || IsSecretParam(name))
        return {QString()};
    return {ServerParam(ctx.Store, name)};
}

QStringList HasKeyRoutine(TCallContext& ctx) {
    const QString key = ctx.Literal(0).trimmed().toUpper();
    const bool held = !key.isEmpty() && HasKey(ctx.Store, ctx.Session.UserId, key);
    return {held ? QStringLiteral("1") : QStringLiteral("0")};
}

// The patient asked for when there is one (every clinician signed on here may
// open any patient of this server), else the patient selected for the user; 0 for none.
qint64 PatientFor(TCallContext& ctx) {
    bool ok = false;
    const qint64 asked = ctx.Literal(0).trimmed().toLongLong(&ok);
    if (ok && asked > 0 && FindPatient(ctx.Store, asked))
        return asked;
    return SelectedPatient(ctx.Store, ctx.Session.UserId);
}

// The clinic of the patient's record. A patient not yet enrolled has none: the
// clinic of the session's division takes the patient (else the first one set up),
// since start-up cannot go on without a clinic's parameters.
QString ClinicKeyOf(TStore& store, qint64 patientId, qint64 divisionId) {
    if (const std::optional<TAcRecord> record = FindAcRecord(store, patientId)) {
        const std::optional<TClinicRow> clinic = FindClinic(store, record->ClinicId);
        return clinic ? clinic->ClinicKey : QString();
    }
    QString first;
    for (const TClinicRow& c : ListClinics(store)) {
        if (!recshared::ClinicParametersSet(c))
            continue;
        if (divisionId > 0 && c.DivisionId == divisionId)
            return c.ClinicKey;
        if (first.isEmpty())
            first = c.ClinicKey;
    }
    return first;
}

int TimeoutSecondsOf(TStore& store, qint64 userId) {
    const std::optional<TUserRow> user = FindUser(store, userId);
    if (user && user->TimeoutSeconds > 0)
        return user->TimeoutSeconds;
    return ServerParamInt(store, QStringLiteral("BROKER TIMEOUT"), 300);
}

QStringList Patient(TCallContext& ctx) {
    const qint64 id = PatientFor(ctx);
    const std::optional<TPatientRow> p = id > 0 ? FindPatient(ctx.Store, id) : std::nullopt;
    if (!p)
        return {QStringLiteral("0")};
    // The start of every record's reading: the patient's name and identification number go out here.
    accesslog::OpenRecord(ctx, p->Id);
    const QDateTime now = recdate::Now();
    QStringList pieces{QString::number(p->Id),
                       p->Name,
                       p->Sex,
                       QString(),
                       QString(),
                       p->Ssn,
                       now.toString(QStringLiteral("MM/dd/yy@hh:mm")),
                       ClinicKeyOf(ctx.Store, p->Id, ctx.Session.DivisionId),
                       QString::number(TimeoutSecondsOf(ctx.Store, ctx.Session.UserId)),
                       recdate::InternalDateTime(now)};
    return {pieces.join(QLatin1Char('^'))};
}

QStringList Provider(TCallContext& ctx) {
    const std::optional<TUserRow> user = FindUser(ctx.Store, ctx.Session.UserId);
    if (!user)
        throw ERoutineError(QStringLiteral("The signed-on user is not on file."));
    return {QString::number(user->Id) + QLatin1Char('^') + user->Name + QLatin1Char('^') + user->Initials};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_user{
    Def(rpc::Param, Param),
    Def(rpc::HasKey, HasKeyRoutine),
    Def(rpc::Patient, Patient),
    Def(rpc::Provider, Provider),
};
} // namespace
