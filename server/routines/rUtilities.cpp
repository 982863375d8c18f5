// The clinic utilities: percent of the clinic's patients in goal at their last
// visit, the clinic load of the next 45 days, the patients lost to follow-up,
// and the list of locked records from which a left-behind lock is released.
#include "rUtilities.h"

#include "rRecordShared.h"
#include "rSession.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"
#include "uStoreUtilities.h"

#include <QtMath>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

const QChar kCaret = QLatin1Char('^');
// Session values "utilities.listed.<patient>" hold "holder|locked at" of each
// lock the last list showed: only such a lock may be released by another user.
const QString kListedPrefix = QStringLiteral("utilities.listed.");

qint64 SignedOnUser(const TCallContext& ctx) {
    if (ctx.Session.UserId <= 0)
        throw ERoutineError(QStringLiteral("No user is signed on."));
    return ctx.Session.UserId;
}

QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString PieceText(const QString& text) {
    QString t = OneLine(text);
    t.replace(kCaret, QLatin1Char(' '));
    return t;
}

QString LastFour(const QString& ssn) {
    return ssn.trimmed().right(4);
}

// "DOE,JANE (6789)": the name and the last four of the identification number,
// as the clinic tells patients apart.
QString Who(const QString& name, const QString& ssn) {
    const QString four = LastFour(ssn);
    return four.isEmpty() ? PieceText(name)
                          : PieceText(name) + QStringLiteral(" (") + four + QLatin1Char(')');
}

// A day count as typed on the Utilities tab: a whole number from 1 to 999.
int DaysParam(const TCallContext& ctx, int i) {
    const QString text = ctx.Literal(i).trimmed();
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || days < 1 || days > 999)
        throw ERoutineError(
            QStringLiteral("\"%1\" is not a number of days (a whole number from 1 to 999).").arg(text));
    return days;
}

// The clinic named by parameter i (its number, the first ";"-piece of the
// clinic key, or the whole key); remembered as the clinic this session works in.
qint64 ClinicParam(TCallContext& ctx, int i) {
    const QString text = ctx.Literal(i).trimmed();
    const std::optional<TClinicRow> c = text.isEmpty() ? std::nullopt : FindClinicByKey(ctx.Store, text);
    if (!c)
        throw ERoutineError(QStringLiteral("Clinic \"%1\" is not known to this server.").arg(text));
    ctx.Session.Vars.insert(utilities::kCurrentClinic, QString::number(c->Id));
    return c->Id;
}

// The clinic of the session: the one last chosen, else that of the record read.
qint64 SessionClinic(TCallContext& ctx) {
    bool ok = false;
    const qint64 chosen = ctx.Session.Vars.value(utilities::kCurrentClinic).toLongLong(&ok);
    if (ok && chosen > 0 && FindClinic(ctx.Store, chosen))
        return chosen;
    const qint64 patient = ctx.Session.Vars.value(recshared::kCurrentPatient).toLongLong();
    if (patient > 0)
        if (const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patient))
            return rec->ClinicId;
    throw ERoutineError(QStringLiteral("No clinic has been chosen in this session."));
}

QString Percent(int part, int whole) {
    return QString::number(qRound(100.0 * part / whole));
}

// Line 1 the percentage of the clinic's patients whose last visit in the window
// had an INR inside its goal (bounds inside); then, by name, those who were not
// or had no INR. No visit in the window: one empty line.
QStringList AllGoal(TCallContext& ctx) {
    SignedOnUser(ctx);
    const int days = DaysParam(ctx, 0);
    const qint64 clinic = ClinicParam(ctx, 1);
    const QList<TLastVisit> visits = LastVisitsSince(ctx.Store, clinic, recdate::Today().addDays(-days));
    if (visits.isEmpty())
        return {QString(), QString()}; // "\r\n": a reply of one empty line, not an empty reply
    int inGoal = 0;
    QStringList notAtGoal;
    for (const TLastVisit& v : visits) {
        const QString when = recdate::External(v.VisitDate);
        const std::optional<double> inr = LabNumber(v.InrValue);
        if (!inr) {
            notAtGoal << Who(v.Name, v.Ssn) + QStringLiteral("  no INR at the last visit, ") + when;
            continue;
        }
        const std::optional<TGoalRange> goal = ParseGoalRange(v.InrGoal);
        if (goal && *inr >= goal->Low && *inr <= goal->High) {
            ++inGoal;
            continue;
        }
        const QString goalText =
            goal ? QStringLiteral("goal ") + PieceText(v.InrGoal) : QStringLiteral("no goal range on file");
        notAtGoal << Who(v.Name, v.Ssn) + QStringLiteral("  INR ") + PieceText(v.InrValue) +
                         QStringLiteral(" on ") + when + QStringLiteral(", ") + goalText;
    }
    return QStringList{Percent(inGoal, visits.size())} + notAtGoal;
}

// One line per day from today through the 44th day after it that has scheduled
// patients: the date, its weekday and the number of different patients.
QStringList PtAppt(TCallContext& ctx) {
    SignedOnUser(ctx);
    const qint64 clinic = ClinicParam(ctx, 0);
    const QDate today = recdate::Today();
    QStringList out;
    for (const TDayLoad& d : ScheduledLoad(ctx.Store, clinic, today, today.addDays(45)))
        out << recdate::External(d.Day) + QLatin1Char(' ') + d.Day.toString(QStringLiteral("ddd")) +
                   QStringLiteral("   ") + QString::number(d.Patients);
    return out;
}

// Active patients of the clinic with nothing put on their flowsheet in the last n days.
QStringList NoAct(TCallContext& ctx) {
    SignedOnUser(ctx);
    const int days = DaysParam(ctx, 0);
    const qint64 clinic = ClinicParam(ctx, 1);
    QStringList out;
    for (const TInactivePatient& p : NoActivitySince(ctx.Store, clinic, recdate::Today().addDays(-days)))
        out << Who(p.Name, p.Ssn) + QStringLiteral("  ") +
                   (p.LastActivity.isValid()
                        ? QStringLiteral("last flowsheet activity ") + recdate::External(p.LastActivity)
                        : QStringLiteral("no flowsheet entry on file"));
    return out;
}

// The locked records of the session's clinic: patient ^ name ^ last four ^
// holder ^ locked since. Remembers each lock shown, for the release that follows.
QStringList GetPt(TCallContext& ctx) {
    SignedOnUser(ctx);
    const qint64 clinic = SessionClinic(ctx);
    for (const QString& key : ctx.Session.Vars.keys())
        if (key.startsWith(kListedPrefix))
            ctx.Session.Vars.remove(key);
    QStringList out;
    for (const TLockedRecord& r : LockedRecords(ctx.Store, clinic)) {
        ctx.Session.Vars.insert(kListedPrefix + QString::number(r.PatientId),
                                QString::number(r.HolderId) + QLatin1Char('|') + r.LockedAt);
        const QString holder = r.HolderName.isEmpty() ? QStringLiteral("another user") : r.HolderName;
        out << QString::number(r.PatientId) + kCaret + PieceText(r.Name) + kCaret + LastFour(r.Ssn) + kCaret +
                   PieceText(holder) + kCaret +
                   recdate::ExternalDateTime(recdate::FromIsoDateTime(r.LockedAt));
    }
    return out;
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_utilities{
    Def(rpc::AllGoal, AllGoal),
    Def(rpc::PtAppt, PtAppt),
    Def(rpc::NoAct, NoAct),
    Def(rpc::GetPt, GetPt),
};
} // namespace

namespace utilities {
bool ReleaseListedLock(TCallContext& ctx, qint64 patient, qint64 workingPatient) {
    const qint64 user = SignedOnUser(ctx);
    // The record this session works on: its own lock is gone, and breaking the
    // new holder's would let two users change the record at once.
    if (patient == workingPatient)
        return false;
    const QString key = kListedPrefix + QString::number(patient);
    if (!ctx.Session.Vars.contains(key))
        return false;
    const QString listed = ctx.Session.Vars.take(key);
    const qint64 holder = listed.section(QLatin1Char('|'), 0, 0).toLongLong();
    const QString lockedAt = listed.section(QLatin1Char('|'), 1);
    if (holder <= 0 || holder == user)
        return false;
    return ReleaseLeftLock(ctx.Store, patient, holder, lockedAt, user, recdate::Now());
}
} // namespace utilities
