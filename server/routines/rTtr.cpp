// Time in therapeutic range: the figures of one patient for the Demographics
// tab and of a clinic for the Utilities tab. Advice for the clinician only;
// nothing here writes.
#include "rRecordShared.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreTtr.h"
#include "uTtr.h"

#include <algorithm>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

const QChar kCaret = QLatin1Char('^');
// Below this share of days in range a patient is listed for review.
constexpr double kReviewBelowPercent = 65.0;

QString PieceText(QString text) {
    for (QChar& c : text)
        if (c == kCaret || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return text;
}

QString Days(double d) {
    return QString::number(d, 'f', 1);
}

// tag ^ percent (empty when no day counted) ^ days counted ^ days in range ^
// intervals left out ^ first day ^ last day (internal form; empty when none).
QString FigureLine(const char* tag, const ttr::TTtrFigure& f, const QDate& first, const QDate& last) {
    const std::optional<double> pc = f.Percent();
    return QString::fromLatin1(tag) + kCaret + (pc ? ttr::PercentText(*pc) : QString()) + kCaret +
           QString::number(f.DaysCounted) + kCaret + Days(f.DaysInRange) + kCaret +
           QString::number(f.IntervalsLeftOut) + kCaret +
           (first.isValid() ? recdate::Internal(first) : QString()) + kCaret +
           (last.isValid() ? recdate::Internal(last) : QString());
}

// The last twelve months up to today.
QDate YearAgo(const QDate& today) {
    return today.addYears(-1);
}

// "12M" line: the last twelve months; "ALL": the whole record; "GAP": the
// clinic's longest interval that counts, in days.
QStringList PatientTtr(TCallContext& ctx) {
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const std::optional<TAcRecord> rec = FindAcRecord(ctx.Store, patientId);
    if (!rec)
        throw ERoutineError(QStringLiteral("The patient is not in the anticoagulation file."));
    const int gap = TtrGapDays(ctx.Store, rec->ClinicId);
    const ttr::TTtrSeries series =
        ttr::SeriesFromEntries(FlowsheetEntries(ctx.Store, patientId), rec->InrGoal);
    const QDate today = recdate::Today();
    const QDate from = YearAgo(today);
    const ttr::TTtrFigure year = ttr::Rosendaal(series.Inrs, series.Goals, gap, from, today);
    const ttr::TTtrFigure all = ttr::Rosendaal(series.Inrs, series.Goals, gap);
    const QDate first = series.Inrs.isEmpty() ? QDate() : series.Inrs.first().Day;
    const QDate last = series.Inrs.isEmpty() ? QDate() : series.Inrs.last().Day;
    return {FigureLine("12M", year, from, today), FigureLine("ALL", all, first, last),
            QStringLiteral("GAP^") + QString::number(gap)};
}

struct TListed {
    double Percent = 0;
    QString Line;
};

// Line 1: mean patient TTR over the last twelve months ^ patients counted ^
// patients under 65 % ^ their share of those counted ^ gap days ^ 65. Then one
// line per patient under 65 %, lowest first: patient ^ name ^ last four ^ TTR
// ^ days counted. Patients without a counted day in the twelve months are not
// counted; discharged patients are not read.
QStringList ClinicTtr(TCallContext& ctx) {
    if (ctx.Session.UserId <= 0)
        throw ERoutineError(QStringLiteral("No user is signed on."));
    const QString key = ctx.Literal(0).trimmed();
    const std::optional<TClinicRow> clinic = key.isEmpty() ? std::nullopt : FindClinicByKey(ctx.Store, key);
    if (!clinic)
        throw ERoutineError(QStringLiteral("Clinic \"%1\" is not known to this server.").arg(key));
    const int gap = TtrGapDays(ctx.Store, clinic->Id);
    const QDate today = recdate::Today();
    const QDate from = YearAgo(today);

    double sum = 0;
    int counted = 0;
    QList<TListed> under;
    for (const TTtrPatient& p : TtrPatients(ctx.Store, clinic->Id)) {
        const ttr::TTtrSeries series = ttr::SeriesFromEntries(p.Entries, p.CurrentGoal);
        const ttr::TTtrFigure f = ttr::Rosendaal(series.Inrs, series.Goals, gap, from, today);
        const std::optional<double> pc = f.Percent();
        if (!pc)
            continue;
        ++counted;
        sum += *pc;
        // Compared as shown, so a patient shown at 65.0 % is never listed as under it.
        const QString shown = ttr::PercentText(*pc);
        if (shown.toDouble() < kReviewBelowPercent)
            under << TListed{*pc, QString::number(p.PatientId) + kCaret + PieceText(p.Name) + kCaret +
                                      p.Ssn.trimmed().right(4) + kCaret + shown + kCaret +
                                      QString::number(f.DaysCounted)};
    }
    std::stable_sort(under.begin(), under.end(),
                     [](const TListed& a, const TListed& b) { return a.Percent < b.Percent; });
    QStringList out;
    out << (counted ? ttr::PercentText(sum / counted) : QString()) + kCaret + QString::number(counted) +
               kCaret + QString::number(under.size()) + kCaret +
               (counted ? ttr::PercentText(100.0 * under.size() / counted) : QString()) + kCaret +
               QString::number(gap) + kCaret + QString::number(int(kReviewBelowPercent));
    for (const TListed& l : under)
        out << l.Line;
    return out;
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_ttr{
    Def(rpc::TslTtr, PatientTtr),
    Def(rpc::TslClinicTtr, ClinicTtr),
};
} // namespace
