// The Demographics figures of one patient, percent of INRs in goal and show
// rate, and the reminder left for whoever opens the record next.
#include "rRecordShared.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"

#include <QtMath>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// Both figures count everything on file for the patient: the clinic reads them
// as the patient's record over the whole course of treatment.
QDate WindowStart() {
    return QDate(1900, 1, 1);
}

QString Percent(int part, int whole) {
    return QString::number(qRound(100.0 * part / whole));
}

// Parameter 2: "1" counts stable visits only, empty (or "0") every visit.
QStringList PercentInGoal(TCallContext& ctx) {
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const QString variant = ctx.Literal(1).trimmed();
    if (!variant.isEmpty() && variant != QLatin1String("1") && variant != QLatin1String("0"))
        throw ERoutineError(
            QStringLiteral("\"%1\" is not a percent-in-goal variant (\"1\" or empty).").arg(variant));
    const TInGoalCount c =
        CountInrsInGoal(ctx.Store, patientId, WindowStart(), variant == QLatin1String("1"));
    if (c.Count == 0)
        return {QStringLiteral("0^0")};
    return {Percent(c.InGoal, c.Count) + QLatin1Char('^') + QString::number(c.Count)};
}

// Kept against kept-or-missed appointments up to today; piece 1 empty when none.
QStringList ShowRate(TCallContext& ctx) {
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const TShowCount c =
        CountKeptAppointments(ctx.Store, patientId, WindowStart(), recdate::Today().addDays(1));
    if (c.Count == 0)
        return {QStringLiteral("^0")};
    return {Percent(c.Kept, c.Count) + QLatin1Char('^') + QString::number(c.Count)};
}

// Sets the reminder (a date and "^"-joined text lines) or, with both empty, clears it.
QStringList Remind(TCallContext& ctx) {
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const QString dateText = ctx.Literal(1).trimmed();
    const QString text = ctx.Literal(2);
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw ERoutineError(QStringLiteral("The reminder text contains a control character."));
    QStringList lines = text.split(QLatin1Char('^'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    QDate date;
    if (!dateText.isEmpty()) {
        const auto d = recdate::FromClient(dateText);
        if (!d)
            throw ERoutineError(QStringLiteral("The reminder date \"%1\" is not a date.").arg(dateText));
        date = *d;
    }
    if (date.isValid() && lines.isEmpty())
        throw ERoutineError(QStringLiteral("Please enter the reminder text."));
    if (!date.isValid() && !lines.isEmpty())
        throw ERoutineError(QStringLiteral("The reminder needs a date."));

    try {
        recshared::FileToRecord(ctx, patientId, QStringLiteral("the reminder was not set"), [&] {
            if (!FindAcRecord(ctx.Store, patientId))
                throw ERoutineError(QStringLiteral("The patient is not in the anticoagulation file."));
            FileReminder(ctx.Store, patientId, date, lines);
        });
    } catch (const EStoreRefusal& e) {
        throw ERoutineError(QString::fromStdString(e.what()));
    }
    return {QStringLiteral("1")};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_goals{
    Def(rpc::PcGoal, PercentInGoal),
    Def(rpc::ShowRate, ShowRate),
    Def(rpc::Remind, Remind),
};
} // namespace
