// The clinic routines of the record: the clinics a patient can be followed in,
// a clinic's parameters, the indications for care, and the encounter date-time
// of the patient's visit today.
#include "rRecordShared.h"
#include "rUtilities.h"
#include "uRecordDates.h"
#include "uRoutines.h"

#include <QStringList>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

QString Flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Line 1: how many clinics have their parameters set ("0": none); then one
// line per such clinic: id ^ clinic key ^ name.
QStringList GetClinics(TCallContext& ctx) {
    QStringList clinics;
    for (const TClinicRow& c : ListClinics(ctx.Store))
        if (recshared::ClinicParametersSet(c))
            clinics << c.ClinicKey.section(QLatin1Char(';'), 0, 0) + QLatin1Char('^') + c.ClinicKey +
                           QLatin1Char('^') + c.Name;
    clinics.prepend(QString::number(clinics.size()));
    return clinics;
}

// The four lines of a clinic's parameters; an unknown clinic answers line 1 as
// eighteen empty pieces, which the client takes for "parameters not set".
QStringList GetClinicParams(TCallContext& ctx) {
    const auto c = FindClinicByKey(ctx.Store, ctx.Literal(0));
    if (!c)
        return {QString(17, QLatin1Char('^')), QString(), QString(), QString()};
    // The clinic chosen on the main window is the one the clinic utilities read.
    ctx.Session.Vars.insert(utilities::kCurrentClinic, QString::number(c->Id));
    QStringList l1(18), l2(8), l3(11), l4(2);
    l1[0] = QString::number(c->Id);
    l1[1] = c->Name;
    l1[3] = c->IntakeNoteTitle;
    l1[4] = c->InterimNoteTitle;
    l1[5] = c->DischargeNoteTitle;
    l1[6] = c->VisitCodePhoneSimple;
    l1[7] = c->VisitCodeSubsequentOffice;
    l1[8] = c->VisitCodePhoneComplex;
    l1[9] = c->VisitCodeOrientationClass;
    l1[10] = c->VisitCodeInitialOffice;
    l1[11] = Flag(c->ConsultsEnabled);
    l1[12] = Flag(c->EncounterFilingEnabled);
    l1[13] = c->VisitCodeLetterSent;
    l1[15] = c->ClinicAddress1;
    l1[16] = c->ClinicAddress2;
    l1[17] = c->ClinicAddress3;
    l2[0] = c->LetterSigner;
    l2[1] = c->LetterSignerTitle;
    l2[2] = c->LetterClinicName;
    l2[3] = c->ClinicPhone + QLatin1Char('|') + c->ClinicFax;
    l2[4] = c->LetterHeading;
    l2[5] = c->DefaultPillStrength;
    l2[6] = c->DrawTimeMode;
    l2[7] = c->TollFreePhone;
    l3[0] = c->EncounterLocationVisit + QLatin1Char('|') + c->EncounterLocationPhone + QLatin1Char('|') +
            c->EncounterLocationNone;
    l3[1] = c->InrOrderItem + QLatin1Char('|') + c->CbcOrderItem;
    l3[4] = c->EncounterCreditCode;
    l3[5] = c->ConsultService;
    l3[7] = c->ReportFolder;
    l3[8] = c->AutoPrimaryCode;
    l3[9] = c->AutoPrimaryText;
    l3[10] = Flag(c->Icd10Active);
    l4[0] = c->AutoSecondaryCode;
    l4[1] = c->AutoSecondaryText;
    return {l1.join(QLatin1Char('^')), l2.join(QLatin1Char('^')), l3.join(QLatin1Char('^')),
            l4.join(QLatin1Char('^'))};
}

// The indications in force on the encounter date: ICD-10-CM codes from
// 1 October 2015, ICD-9-CM before. "0" when none is on file.
QStringList Indications(TCallContext& ctx) {
    const auto at = recdate::FromInternal(ctx.Literal(0));
    const QDate day = at ? at->date() : recdate::Today();
    const QString system =
        day >= QDate(2015, 10, 1) ? QStringLiteral("ICD-10-CM") : QStringLiteral("ICD-9-CM");
    TStmt s = ctx.Store.Prepare("SELECT text, code FROM indications WHERE active = 1 AND code_system = ? "
                                "ORDER BY sort_order, text");
    s.Bind(1, system);
    QStringList out;
    while (s.Step())
        out << s.Text(0) + QLatin1Char('^') + s.Text(1);
    if (out.isEmpty())
        out << QStringLiteral("0");
    return out;
}

// The patient's appointment in the clinic today (the first one not cancelled),
// or now when there is none, in the internal form.
QStringList ApptMatch(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    const auto clinic = FindClinicByKey(ctx.Store, ctx.Literal(1));
    if (!clinic)
        throw ERoutineError(QStringLiteral("Clinic \"%1\" is not known to this server.").arg(ctx.Literal(1)));
    const QDate today = recdate::Today();
    TStmt s = ctx.Store.Prepare("SELECT appt_at FROM appointments WHERE patient_id = ? AND clinic_id = ? "
                                "AND status <> 'CANCELLED' AND appt_at >= ? AND appt_at < ? "
                                "ORDER BY appt_at, id LIMIT 1");
    TStmtScope scope{s};
    s.Bind(1, patient).Bind(2, clinic->Id).Bind(3, IsoDate(today)).Bind(4, IsoDate(today.addDays(1)));
    if (s.Step()) {
        const QDateTime at = recdate::FromIsoDateTime(s.Text(0));
        if (at.isValid())
            return {recdate::InternalDateTime(at)};
    }
    return {recdate::InternalDateTime(recdate::Now())};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_clinic{
    Def(rpc::GetClinics, GetClinics),
    Def(rpc::GetClinicParams, GetClinicParams),
    Def(rpc::Indications, Indications),
    Def(rpc::ApptMatch, ApptMatch),
};
} // namespace
