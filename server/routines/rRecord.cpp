// The routines of the patient record load: enrolment check, record lock, the
// anticoagulation record, address and phones, the last hematocrit, the INR
// histories and the flowsheet. Each reply is laid out piece by piece as the
// client reads it.
#include "rRecordShared.h"
#include "rUtilities.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreRecord.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

const QChar kCaret = QLatin1Char('^');
const QChar kBar = QLatin1Char('|');

// A stored text as one line of a reply: line breaks would split the reply.
QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A stored text as one caret piece: a "^" inside it would shift every later piece.
QString PieceText(const QString& text) {
    QString t = OneLine(text);
    t.replace(kCaret, QLatin1Char(' '));
    return t;
}

// A stored text as one "|"-piece inside a caret piece.
QString SubPieceText(const QString& text) {
    QString t = PieceText(text);
    t.replace(kBar, QLatin1Char(' '));
    return t;
}

QString Flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

qint64 SignedOnUser(const TCallContext& ctx) {
    if (ctx.Session.UserId <= 0)
        throw ERoutineError(QStringLiteral("No user is signed on."));
    return ctx.Session.UserId;
}

TAcRecord EnrolledRecord(TCallContext& ctx, qint64 patient) {
    const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patient);
    if (!rec)
        throw ERoutineError(
            QStringLiteral("Patient \"%1\" is not in the anticoagulation file.").arg(patient));
    return *rec;
}

QString HolderName(TStore& store, qint64 userId) {
    const QString name = recshared::UserName(store, userId);
    return name.isEmpty() ? QStringLiteral("another user") : name;
}

// A memo's lines as pieces 2, 3, ... of a reply line. The client stops at the
// first empty piece, so blank lines are left out rather than hiding the rest.
QString MemoLine(const QString& first, const QStringList& lines) {
    QStringList pieces{first};
    for (const QString& l : lines) {
        const QString t = OneLine(l);
        if (!t.trimmed().isEmpty())
            pieces << t;
    }
    return pieces.join(kCaret);
}

// "1" not enrolled, "99" not enrolled while no clinic can take the patient,
// "0" enrolled (also when discharged: the record is still on file).
QStringList PtCheck(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    if (IsEnrolled(ctx.Store, patient))
        return {QStringLiteral("0")};
    for (const TClinicRow& c : ListClinics(ctx.Store))
        if (recshared::ClinicParametersSet(c))
            return {QStringLiteral("1")};
    return {QStringLiteral("99")};
}

// One literal "patient^user". The lock is always the signed-on user's: naming
// anyone else is refused, so no session can lock a record in another's name.
QStringList Lock(TCallContext& ctx) {
    const qint64 user = SignedOnUser(ctx);
    const QString arg = ctx.Literal(0);
    const QString named = Piece(arg, kCaret, 2).trimmed();
    if (!named.isEmpty() && named != QString::number(user))
        throw ERoutineError(QStringLiteral("A record can only be locked for the signed-on user."));
    bool ok = false;
    const qint64 patient = Piece(arg, kCaret, 1).trimmed().toLongLong(&ok);
    if (!ok || patient <= 0 || !FindPatient(ctx.Store, patient))
        throw ERoutineError(
            QStringLiteral("Patient \"%1\" is not known to this server.").arg(Piece(arg, kCaret, 1)));
    EnrolledRecord(ctx, patient);
    if (!TakeRecordLock(ctx.Store, patient, user, recdate::Now())) {
        const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patient);
        const std::optional<TPatientRow> pt = FindPatient(ctx.Store, patient);
        throw ERoutineError(QStringLiteral("Chart for %1 not accessible; in use by %2.")
                                .arg(pt ? pt->Name : QString::number(patient),
                                     HolderName(ctx.Store, rec ? rec->LockUserId : 0)));
    }
    return {QStringLiteral("1")};
}

// Releases the caller's own lock, or another user's lock that the caller chose
// from the clinic's locked records (see rUtilities): "1" when the caller holds
// no lock on the record afterwards, "0^holder" when another user holds it
// (left in place). The record this session works on stays as it was, whatever
// the answer: unlocking neither opens nor changes it.
QStringList Unlock(TCallContext& ctx) {
    const qint64 user = SignedOnUser(ctx);
    const QString working = ctx.Session.Vars.value(recshared::kCurrentPatient);
    const qint64 patient = recshared::KnownPatientParam(ctx, 0);
    if (ReleaseOwnRecordLock(ctx.Store, patient, user))
        return {QStringLiteral("1")};
    if (utilities::ReleaseListedLock(ctx, patient, working.toLongLong()))
        return {QStringLiteral("1")};
    const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patient);
    return {QStringLiteral("0^") + PieceText(HolderName(ctx.Store, rec ? rec->LockUserId : 0))};
}

QString StopText(const TAcRecord& r) {
    if (r.StopIndefinite)
        return QStringLiteral("Indefinite");
    if (r.StopDate.isValid())
        return recdate::External(r.StopDate);
    return r.Discharged ? QStringLiteral("Inactive") : QString();
}

QString IndicationPiece(const TAcRecord& r) {
    const QString text = PieceText(r.IndicationText), code = PieceText(r.IndicationCode);
    if (code.isEmpty())
        return text;
    return text + QLatin1Char('=') + code;
}

// The six lines of the anticoagulation record; piece 19 names the holder only
// when another user has the record, so the same user may open it again.
QStringList AcData(TCallContext& ctx) {
    const qint64 user = SignedOnUser(ctx);
    const qint64 patient = recshared::PatientParam(ctx, 0);
    const TAcRecord r = EnrolledRecord(ctx, patient);
    const QString id = QString::number(patient);
    auto memo = [&](const char* kind) { return MemoLines(ctx.Store, patient, QString::fromLatin1(kind)); };

    QStringList p(21);
    p[0] = id;
    p[1] = PieceText(r.InrGoal);
    p[2] = IndicationPiece(r);
    p[3] = recdate::ExternalDateTime(r.NextDraw);
    p[4] = r.StartNote.isEmpty() ? recdate::External(r.StartDate) : r.StartNote;
    p[5] = StopText(r);
    p[6] = PieceText(r.ExpectedDuration);
    p[7] = PieceText(r.SignedAgreement);
    p[8] = recdate::External(r.OrientationDate);
    p[9] = QString::number(r.Complexity);
    p[10] = QString::number(r.MessagePermission);
    p[11] = QString::number(r.TakesAmMeds);
    p[12] = PieceText(r.SaveMode);
    p[13] = QString::number(r.FeeBasis);
    p[14] = recdate::External(r.FeeBasisExpires);
    p[15] = r.FiledBy > 0 ? QString::number(r.FiledBy) : QString();
    p[16] = recdate::External(r.StandingLabExpires);
    p[17] = recdate::External(r.ReminderDate);
    const bool heldByOther = r.LockUserId > 0 && r.LockUserId != user;
    p[18] = heldByOther ? QStringLiteral("1|") + SubPieceText(HolderName(ctx.Store, r.LockUserId))
                        : QStringLiteral("0|");
    p[19] = Flag(r.NextDayCallback);
    p[20] = PieceText(r.NoDrawDays);

    return {MemoLine(id, memo("INSTRUCTIONS")), MemoLine(id, memo("RISKS")),
            MemoLine(id, memo("PERSONS")),      p.join(kCaret),
            MemoLine(id, memo("REMINDER")),     MemoLine(Flag(r.BridgingEligible), memo("BRIDGING"))};
}

// The temporary address when one is on file for today, else the official one.
QStringList PtAddress(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    const TPatientRow pt = *FindPatient(ctx.Store, patient);
    const QDate today = recdate::Today();
    const bool hasTemp =
        !(pt.TempStreet1 + pt.TempStreet2 + pt.TempStreet3 + pt.TempCity).trimmed().isEmpty();
    const bool temp = hasTemp && (!pt.TempStart.isValid() || pt.TempStart <= today) &&
                      (!pt.TempEnd.isValid() || pt.TempEnd >= today);
    QStringList p;
    if (temp)
        p = QStringList{pt.TempStreet1, pt.TempStreet2, pt.TempStreet3,
                        pt.TempCity,    pt.TempState,   pt.TempZip};
    else
        p = QStringList{pt.Street1, pt.Street2, pt.Street3, pt.City, pt.State, pt.Zip};
    for (QString& s : p)
        s = PieceText(s);
    p << Flag(pt.BadAddress) << (temp ? QStringLiteral(".121") : QString());
    return {p.join(kCaret)};
}

QStringList PtPhone(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    const TPatientRow pt = *FindPatient(ctx.Store, patient);
    return {PieceText(pt.HomePhone) + kCaret + PieceText(pt.WorkPhone)};
}

// The newest hematocrit or hemoglobin: value ^ date ^ test name ("^^" when none).
QStringList Hct(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    std::optional<TLabResult> best;
    for (const char* test : {"HCT", "HGB"}) {
        const QList<TLabResult> rs = LabResults(ctx.Store, patient, QString::fromLatin1(test));
        if (!rs.isEmpty() && (!best || rs.first().Collected > best->Collected))
            best = rs.first();
    }
    if (!best)
        return {QStringLiteral("^^")};
    const QString name = best->TestName.isEmpty() ? best->Test : best->TestName;
    return {PieceText(best->ValueText) + kCaret + recdate::External(best->Collected.date()) + kCaret +
            PieceText(name)};
}

// The clinic laboratory's INRs, newest first:
// value ^ collected (internal form) ^ date ^ chart day.
QStringList Inr(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    QStringList out;
    for (const TLabResult& r : LabResults(ctx.Store, patient, QStringLiteral("INR"))) {
        if (r.Source != QLatin1String("LOCAL") || !r.Collected.isValid())
            continue;
        out << PieceText(r.ValueText) + kCaret + recdate::InternalDateTime(r.Collected) + kCaret +
                   recdate::External(r.Collected.date()) + kCaret + recdate::ChartDay(r.Collected.date());
    }
    return out;
}

// Less than six whole years (of 365.25 days) before today.
bool WithinSixYears(const QDate& d) {
    if (!d.isValid())
        return false;
    return std::trunc(d.daysTo(recdate::Today()) / 365.25) < 6;
}

QString DayValueKey(const QDate& d, const QString& valueText) {
    const std::optional<double> n = LabNumber(valueText);
    return recdate::Internal(d) + QLatin1Char('/') + (n ? QString::number(*n) : valueText.trimmed());
}

// The outside INRs of the six-year window, oldest first: value ^ chart day ^ date.
// The list the client sends ("^^value^date^value^date...") holds its flowsheet
// INRs; those not drawn at the clinic laboratory that day are outside results,
// together with the outside results on file. The patient is the one whose
// record this session is reading.
QStringList OutInr(TCallContext& ctx) {
    const qint64 patient = ctx.Session.Vars.value(recshared::kCurrentPatient).toLongLong();
    if (patient <= 0 || !FindPatient(ctx.Store, patient))
        throw ERoutineError(QStringLiteral("No patient record has been read in this session."));
    const QList<TLabResult> results = LabResults(ctx.Store, patient, QStringLiteral("INR"));
    QSet<QString> local;
    for (const TLabResult& r : results)
        if (r.Source == QLatin1String("LOCAL"))
            local.insert(DayValueKey(r.Collected.date(), r.ValueText));

    struct TOut {
        QDate Day;
        QString Value;
    };
    QList<TOut> found;
    QSet<QString> seen;
    auto add = [&](const QDate& d, const QString& value) {
        const QString key = DayValueKey(d, value);
        if (value.trimmed().isEmpty() || !WithinSixYears(d) || local.contains(key) || seen.contains(key))
            return;
        seen.insert(key);
        found << TOut{d, value.trimmed()};
    };
    for (const TLabResult& r : results)
        if (r.Source == QLatin1String("OUTSIDE"))
            add(r.Collected.date(), r.ValueText);
    const QStringList list = ctx.Literal(0).split(kCaret);
    for (int i = 2; i + 1 < list.size(); i += 2) // pieces 3 and 4, 5 and 6, ...
        if (const std::optional<QDate> d = recdate::FromClient(list.at(i + 1)))
            add(*d, list.at(i));

    std::stable_sort(found.begin(), found.end(), [](const TOut& a, const TOut& b) { return a.Day < b.Day; });
    QStringList out;
    for (const TOut& o : found)
        out << PieceText(o.Value) + kCaret + recdate::ChartDay(o.Day) + kCaret + recdate::External(o.Day);
    return out;
}

QString EncounterInternal(const QString& stored) {
    if (recdate::FromInternal(stored))
        return stored;
    const QDateTime t = recdate::FromIsoDateTime(stored);
    return t.isValid() ? recdate::InternalDateTime(t) : PieceText(stored);
}

// The flowsheet in entry order; each entry line ("c,k|date" in piece 1) is
// followed by its c comment lines and k complication lines.
QStringList FlowTT(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    const QList<TFlowsheetEntry> entries = FlowsheetEntries(ctx.Store, patient);
    if (entries.isEmpty())
        return {};

    // Complications filed with an entry stay with it; one filed on its own goes
    // with the last entry on or before its day (the first entry when earlier).
    QHash<qint64, int> indexOfId;
    for (int i = 0; i < entries.size(); ++i)
        indexOfId.insert(entries.at(i).Id, i);
    QVector<QStringList> complications(entries.size());
    for (const TComplicationRow& c : ActiveComplications(ctx.Store, patient)) {
        int at = indexOfId.value(c.EntryId, -1);
        if (at < 0) {
            at = 0;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).EntryDate.isValid() && entries.at(i).EntryDate <= c.EventDate)
                    at = i;
        }
        for (const QString& line : c.Text.split(kCaret))
            complications[at] << OneLine(line);
    }

    QHash<qint64, QString> names;
    auto nameOf = [&](qint64 userId) {
        if (!names.contains(userId))
            names.insert(userId, PieceText(recshared::UserName(ctx.Store, userId)));
        return names.value(userId);
    };

    QStringList out;
    for (int i = 0; i < entries.size(); ++i) {
        const TFlowsheetEntry& e = entries.at(i);
        QStringList mg;
        for (const QString& d : e.DailyMg)
            mg << SubPieceText(d);
        QStringList p(13);
        p[0] = QString::number(e.Comments.size()) + QLatin1Char(',') +
               QString::number(complications[i].size()) + kBar + recdate::External(e.EntryDate);
        p[1] = QString::number(e.EntryNumber);
        p[2] = PieceText(e.InrValue);
        p[3] = SubPieceText(e.LabLocation) + kBar + SubPieceText(e.LabPhone) + kBar + SubPieceText(e.LabFax);
        p[4] = PieceText(e.PillStrength);
        p[5] = PieceText(e.WeeklyDose);
        p[6] = mg.join(kBar);
        p[7] = PieceText(e.PatientNotice);
        p[8] = EncounterInternal(e.EncounterDateTime);
        p[9] = nameOf(e.EnteredBy);
        p[10] = PieceText(e.Indication);
        p[11] = PieceText(e.InrGoal);
        p[12] = QString::number(e.DrawTiming);
        out << p.join(kCaret);
        for (const QString& c : e.Comments)
            out << OneLine(c);
        out << complications[i];
    }
    return out;
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_record{
    Def(rpc::PtCheck, PtCheck),
    Def(rpc::Lock, Lock),
    Def(rpc::Unlock, Unlock),
    Def(rpc::AcData, AcData),
    Def(rpc::PtAddress, PtAddress),
    Def(rpc::PtPhone, PtPhone),
    Def(rpc::Hct, Hct),
    Def(rpc::Inr, Inr),
    Def(rpc::OutInr, OutInr),
    Def(rpc::FlowTT, FlowTT),
};
} // namespace
