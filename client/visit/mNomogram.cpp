/*
 * Works out advice on the weekly dose from an INR, a goal and the dose now in force. Advise picks
 * the table by goal, reads the INR, finds its band, turns the band's percentages into a range of
 * milligrams and rounds to a total the tablets can give, which schedule::ProposeWeek then spreads
 * over a week. Each step can end the work early, leaving a reason in the result or just the rule's
 * text. The tables are built once and not changed afterwards.
 */
#include "mNomogram.h"

#include <QRegularExpression>

#include <cmath>

namespace nomogram {
namespace {
const QString kAdaptedSource = QStringLiteral(
    "The simplified maintenance nomogram of Crowther et al. (1997) with every band moved up by 0.5 for "
    "goal 2.5-3.5: a clinic adaptation, not a published table.");

TRule Rule(double upTo, bool included, TAction a, double low, double high, const char* text) {
    return TRule{upTo, included, a, low, high, QString::fromUtf8(text)};
}

const double kInf = std::numeric_limits<double>::infinity();

bool Same(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}
} // namespace

// The rules themselves. Bands follow INRs reported to one decimal.
const QVector<TTable>& Tables() {
    // Advise takes the first rule that fits and falls back on the last, so rules must stay in
    // ascending order and end with the unbounded one. The static lifetime also keeps the pointers
    // handed out by TableForGoal valid.
    static const QVector<TTable> tables{
        TTable{2.0,
               3.0,
               QStringLiteral(
                   "Simplified warfarin maintenance nomogram for goal 2.0-3.0, Crowther et al. (1997)."),
               {
                   Rule(2.0, false, TAction::Increase, 5, 15,
                        "INR below 2.0: increase the weekly dose by 5-15 %."),
                   Rule(3.0, true, TAction::NoChange, 0, 0, "INR 2.0-3.0: no change."),
                   Rule(3.5, true, TAction::Decrease, -15, 0,
                        "INR 3.1-3.5: decrease the weekly dose by 0-15 %."),
                   Rule(4.0, true, TAction::HoldAndDecrease, -15, -5,
                        "INR 3.6-4.0: hold 0-1 dose and decrease the weekly dose by 5-15 %."),
                   Rule(kInf, true, TAction::HoldAndReassess, 0, 0,
                        "INR above 4.0: hold until the INR is in range and reassess."),
               }},
        TTable{2.5,
               3.5,
               kAdaptedSource,
               {
                   Rule(2.5, false, TAction::Increase, 5, 15,
                        "INR below 2.5: increase the weekly dose by 5-15 %."),
                   Rule(3.5, true, TAction::NoChange, 0, 0, "INR 2.5-3.5: no change."),
                   Rule(4.0, true, TAction::Decrease, -15, 0,
                        "INR 3.6-4.0: decrease the weekly dose by 0-15 %."),
                   // The moved 4.1-4.5 band (hold 0-1 dose) lies above 4.0, where only
                   // "hold and reassess" is advised.
                   Rule(kInf, true, TAction::HoldAndReassess, 0, 0,
                        "INR above 4.0: hold until the INR is in range and reassess."),
               }},
    };
    return tables;
}

const TTable* TableForGoal(const QString& goal) {
    // Both bounds must match one table: "2 - 3" finds the first, while "2.0-3.5" finds none. A
    // decimal comma is not accepted here, though InrValue takes one.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*-\\s*(\\d+(?:\\.\\d+)?)\\s*$"));
    const auto m = re.match(goal);
    if (!m.hasMatch())
        return nullptr;
    const double low = m.captured(1).toDouble(), high = m.captured(2).toDouble();
    for (const TTable& t : Tables())
        if (Same(t.GoalLow, low) && Same(t.GoalHigh, high))
            return &t;
    return nullptr;
}

std::optional<double> InrValue(const QString& text) {
    // The comparison sign is matched but not captured, so ">8" gives 8 and "2,4" gives 2.4. Any
    // other text around the number, such as a unit, means no value.
    static const QRegularExpression re(QStringLiteral("^\\s*[<>]?=?\\s*(\\d+(?:[.,]\\d*)?|[.,]\\d+)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString n = m.captured(1);
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

double TAdvice::ChangePct() const {
    // Zero also stands for "no suggestion", so check SuggestedMg before showing it. From 35 mg to
    // 32.5 mg gives about -7.1.
    if (!SuggestedMg || !(CurrentMg > 0))
        return 0;
    return 100.0 * (*SuggestedMg - CurrentMg) / CurrentMg;
}

TAdvice Advise(const TInput& in) {
    TAdvice a;
    if (in.NewPatient) {
        a.Reason = QStringLiteral("No dose advice for a new patient.");
        return a;
    }
    const TTable* table = TableForGoal(in.Goal);
    if (!table) {
        a.Reason =
            QStringLiteral("No dose advice for the goal \"%1\": the nomogram covers 2.0-3.0 and 2.5-3.5.")
                .arg(in.Goal.trimmed());
        return a;
    }
    const std::optional<double> inr = InrValue(in.InrText);
    if (!inr) {
        a.Reason = QStringLiteral("No dose advice without an INR.");
        return a;
    }
    a.Inr = *inr;
    a.Source = table->Source;
    a.CurrentMg = in.WeeklyMg;
    // The last rule is the default, and an INR above the limit keeps it without a search.
    // Otherwise 2.0 fails the first band of goal 2.0-3.0, whose bound is excluded, and lands in
    // "no change"; 3.05 is already past 3.0 and takes the decrease band.
    const TRule* rule = &table->Rules.last();
    if (*inr <= HoldAndReassessAbove)
        for (const TRule& r : table->Rules)
            if (r.UpToIncluded ? *inr <= r.UpTo + 1e-9 : *inr < r.UpTo - 1e-9) {
                rule = &r;
                break;
            }
    // Set before the dose is looked at, so the rule is still given when no new total can be worked
    // out; NoDoseReason then says why, not Reason.
    a.Given = true;
    a.Action = rule->Action;
    a.Rule = rule->Text;
    if (a.Action == TAction::HoldAndReassess || a.Action == TAction::NoChange)
        return a;
    if (!(in.WeeklyMg > 0)) {
        a.NoDoseReason = QStringLiteral("There is no weekly dose on file to change.");
        return a;
    }
    if (!(in.StrengthMg > 0)) {
        a.NoDoseReason = QStringLiteral("No pill strength is set.");
        return a;
    }
    const double w = in.WeeklyMg;
    // The percentages are signed: 35 mg with +5 to +15 gives 36.75 to 40.25 mg.
    a.RangeLowMg = w * (1 + rule->ChangeLowPct / 100);
    a.RangeHighMg = w * (1 + rule->ChangeHighPct / 100);
    // The smallest step of a weekly total: 2.5 mg for 5 mg tablets that may be halved, else 5 mg.
    const double unit = in.HalvesAllowed ? in.StrengthMg / 2 : in.StrengthMg;
    const double eps = 1e-6 * std::max(1.0, w);
    // The middle of that range, 38.5 mg, is 15.4 steps of 2.5, so 15 steps give 37.5 mg. As the
    // range is symmetrical about its middle, no other multiple can lie inside when this one does
    // not.
    double s = std::round((a.RangeLowMg + a.RangeHighMg) / 2 / unit) * unit;
    a.SuggestedInRange = s >= a.RangeLowMg - eps && s <= a.RangeHighMg + eps;
    if (!a.SuggestedInRange) {
        // No total the tablets give lies in the range: the nearest one on either
        // side of it that still moves the dose the way the rule asks.
        const double under = std::floor((a.RangeLowMg - eps) / unit) * unit;
        const double over = std::ceil((a.RangeHighMg + eps) / unit) * unit;
        const bool increase = rule->ChangeLowPct > 0;
        // A total of zero is not accepted as a decrease, hence the test against eps.
        const bool underMoves = increase ? under > w + eps : under < w - eps && under > eps;
        const bool overMoves = increase ? over > w + eps : over < w - eps;
        // On equal gaps the lower total wins. For 5 mg a week and an increase, the range is 5.25
        // to 5.75 mg: 5 does not move the dose, so 7.5 is suggested.
        const double underGap = a.RangeLowMg - under, overGap = over - a.RangeHighMg;
        if (underMoves && (!overMoves || underGap <= overGap))
            s = under;
        else if (overMoves)
            s = over;
        else {
            // Reached for 2.5 mg a week in 2.5 mg steps with a 5-15 % decrease: below the range
            // lies only 0, above it the present dose.
            a.NoDoseReason = QStringLiteral("The tablets give no smaller weekly dose than the one now.");
            return a;
        }
    }
    a.SuggestedMg = s;
    // The total stands even when no exact week comes back; SuggestedWeek then stays empty.
    const schedule::TProposal p = schedule::ProposeWeek(s, in.StrengthMg, in.HalvesAllowed);
    if (p.Exact)
        a.SuggestedWeek = p.Exact;
    return a;
}

} // namespace nomogram
