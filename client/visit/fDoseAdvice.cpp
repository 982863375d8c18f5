/*
 * Shows nomogram advice on the weekly warfarin dose and lays a weekly total out as daily tablet
 * counts. New inputs first refresh the advice, then put the suggested total, or the present weekly
 * dose when there is none, into the milligram field and propose weeks for it. That field is the
 * one source of a proposal: a typed total, the suggestion button and the half-tablet box all end
 * in the same handler, which reads it again. The weeks on offer are kept in a list in the order of
 * the table rows, so both are cleared and filled together. Accepting emits the selected week as a
 * signal.
 */
#include "fDoseAdvice.h"

#include "mDosing.h"
#include "uFormats.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    // A label takes no focus by default; Tab focus lets a keyboard user, and so a screen reader,
    // stop at these texts.
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString Mg(double mg) {
    return dosing::GeneralText(float(mg)) + QStringLiteral(" mg");
}

// The sign is set by hand because the number is formatted from its absolute value, in the
// workstation's locale. With a decimal point, -7.5 gives "-7.5 %", 10 gives "+10.0 %" and 0 gives
// "0.0 %" with no sign.
QString SignedPercent(double pc) {
    const QString n = TWorkstationFormats::Instance().Locale().toString(std::abs(pc), 'f', 1);
    return (pc > 0   ? QStringLiteral("+")
            : pc < 0 ? QStringLiteral("-")
                     : QString()) +
           n + QStringLiteral(" %");
}

// Sunday comes first, as in the daily tablet counts: ShowProposal writes day d into column d under
// these headings.
const QStringList kDays{QStringLiteral("Sun"), QStringLiteral("Mon"),  QStringLiteral("Tue"),
                        QStringLiteral("Wed"), QStringLiteral("Thur"), QStringLiteral("Fri"),
                        QStringLiteral("Sat")};
} // namespace

TDoseAdvicePanel::TDoseAdvicePanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Dose Advice (not filed)"), parent) {
    setObjectName(QStringLiteral("gbxDoseAdvice"));
    auto* v = new QVBoxLayout(this);
    lblAdviceNotice =
        NewLabel(this, "lblAdviceNotice",
                 QStringLiteral(
                     "Advice only. Nothing here changes the dose or is filed; an accepted week goes into the "
                     "dosing grid, where it can still be changed."));
    lblNomogram = NewLabel(this, "lblNomogram");
    lblNomogramRule = NewLabel(this, "lblNomogramRule");
    lblNomogramSource = NewLabel(this, "lblNomogramSource");
    btnUseSuggestion = NewButton(this, "btnUseSuggestion", QStringLiteral("Propose a &week for it"));
    btnUseSuggestion->setToolTip(
        QStringLiteral("Show whole and half tablets for the suggested weekly total"));
    v->addWidget(lblAdviceNotice);
    v->addWidget(lblNomogram);
    v->addWidget(lblNomogramRule);
    v->addWidget(lblNomogramSource);
    v->addWidget(btnUseSuggestion, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    auto* lblProposeMg = new QLabel(QStringLiteral("Weekly mg:"), this);
    lblProposeMg->setObjectName(QStringLiteral("lblProposeMg"));
    edtProposeMg = new QLineEdit(this);
    edtProposeMg->setObjectName(QStringLiteral("edtProposeMg"));
    edtProposeMg->setMaxLength(7);
    edtProposeMg->setToolTip(QStringLiteral("Weekly total in milligrams to lay out in tablets"));
    lblProposeMg->setBuddy(edtProposeMg);
    ckbHalfTablets = new QCheckBox(QStringLiteral("Half tablets"), this);
    ckbHalfTablets->setObjectName(QStringLiteral("ckbHalfTablets"));
    // Set before the toggled signal is connected below. Its handler writes to the proposal table
    // and the Accept button, which do not exist yet at this point.
    ckbHalfTablets->setChecked(true);
    btnPropose = NewButton(this, "btnPropose", QStringLiteral("P&ropose"));
    row->addWidget(lblProposeMg);
    row->addWidget(edtProposeMg);
    row->addWidget(ckbHalfTablets);
    row->addWidget(btnPropose);
    row->addStretch(1);
    v->addLayout(row);

    lblProposal = NewLabel(this, "lblProposal");
    // Seven day columns and the weekly total, which ShowProposal writes to column 7.
    stgProposal = new QTableWidget(0, 8, this);
    stgProposal->setObjectName(QStringLiteral("stgProposal"));
    stgProposal->setHorizontalHeaderLabels(kDays + QStringList{QStringLiteral("Week")});
    stgProposal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stgProposal->setSelectionBehavior(QAbstractItemView::SelectRows);
    stgProposal->setSelectionMode(QAbstractItemView::SingleSelection);
    stgProposal->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    stgProposal->setAccessibleName(QStringLiteral("Proposed weeks in tablets"));
    btnAcceptProposal = NewButton(this, "btnAcceptProposal", QStringLiteral("&Accept into grid"));
    btnAcceptProposal->setToolTip(QStringLiteral("Put the selected week's tablets into the dosing grid"));
    v->addWidget(lblProposal);
    v->addWidget(stgProposal);
    v->addWidget(btnAcceptProposal, 0, Qt::AlignLeft);

    connect(btnPropose, &QPushButton::clicked, this, &TDoseAdvicePanel::btnProposeClick);
    connect(edtProposeMg, &QLineEdit::returnPressed, this, &TDoseAdvicePanel::btnProposeClick);
    connect(btnUseSuggestion, &QPushButton::clicked, this, &TDoseAdvicePanel::btnUseSuggestionClick);
    connect(btnAcceptProposal, &QPushButton::clicked, this, &TDoseAdvicePanel::btnAcceptProposalClick);
    // Whether halves are allowed affects both the advice and the tablet layout, so both are worked
    // out again. The click handler is called rather than ProposeFor, so a total the user typed
    // stays in the field.
    connect(ckbHalfTablets, &QCheckBox::toggled, this, [this] {
        ShowAdvice();
        btnProposeClick();
    });
    // Must come last, because it writes to the labels, the table and the buttons created above.
    SetInputs(TDoseAdviceInputs());
}

void TDoseAdvicePanel::SetInputs(const TDoseAdviceInputs& in) {
    FInputs = in;
    ShowAdvice();
    // ShowAdvice has to run first, since it fills FAdvice. When there is neither a suggestion nor
    // a weekly dose, the total is 0 and ProposeFor leaves the field empty.
    ProposeFor(FAdvice.SuggestedMg ? *FAdvice.SuggestedMg : double(in.WeeklyMg));
}

// Rebuilds FAdvice from the stored inputs and the half-tablet box, then words it. The proposal is
// left alone, so a caller that wants it to follow must ask for it afterwards.
void TDoseAdvicePanel::ShowAdvice() {
    nomogram::TInput n;
    n.InrText = FInputs.InrText;
    n.Goal = FInputs.Goal;
    n.WeeklyMg = FInputs.WeeklyMg;
    n.StrengthMg = FInputs.PillStrength;
    n.NewPatient = FInputs.NewPatient;
    n.HalvesAllowed = ckbHalfTablets->isChecked();
    FAdvice = nomogram::Advise(n);
    const nomogram::TAdvice& a = FAdvice;
    btnUseSuggestion->setEnabled(bool(a.SuggestedMg));
    lblNomogramRule->setText(a.Given ? QStringLiteral("Rule: ") + a.Rule : QString());
    lblNomogramSource->setText(a.Given ? QStringLiteral("Source: ") + a.Source : QString());
    // Without advice only the reason is shown; the rule and source labels were emptied just above,
    // so nothing from an earlier INR remains.
    if (!a.Given) {
        lblNomogram->setText(a.Reason);
        return;
    }
    QString text;
    switch (a.Action) {
    case nomogram::TAction::HoldAndReassess:
        text = QStringLiteral("Advice: hold warfarin and reassess. No new weekly dose is suggested.");
        break;
    case nomogram::TAction::NoChange:
        text = QStringLiteral("Advice: no change of the weekly dose.");
        break;
    // Handles HoldAndDecrease and the remaining actions that change the dose; they differ here
    // only in the hold prefix.
    default: {
        const QString hold = a.Action == nomogram::TAction::HoldAndDecrease
                                 ? QStringLiteral("hold 0-1 dose, then ")
                                 : QString();
        // The rule called for a change but no total came out of it. The text after the first ": "
        // of the rule is shown instead, so a rule reading "A: b: c" would give "b: c", followed by
        // the reason.
        if (!a.SuggestedMg) {
            text = QStringLiteral("Advice: ") + hold + a.Rule.section(QStringLiteral(": "), 1) +
                   QLatin1Char(' ') + a.NoDoseReason;
            break;
        }
        text = QStringLiteral("Advice: ") + hold + Mg(*a.SuggestedMg) + QStringLiteral(" a week (") +
               SignedPercent(a.ChangePct()) + QStringLiteral(" from ") + Mg(a.CurrentMg) +
               QStringLiteral(").");
        // The suggested total lies outside the rule's range, so the text names the range and the
        // tablets that could not meet it.
        if (!a.SuggestedInRange)
            text += QStringLiteral(" No total of %1 %2 tablets lies within %3 to %4; this is the nearest.")
                        .arg(ckbHalfTablets->isChecked() ? QStringLiteral("whole and half")
                                                         : QStringLiteral("whole"),
                             Mg(FInputs.PillStrength), Mg(a.RangeLowMg), Mg(a.RangeHighMg));
        break;
    }
    }
    lblNomogram->setText(text);
}

// Writes the total as text and then runs the same handler as a typed entry, so the proposal
// belongs to what the field shows. Zero or less empties the field, which brings up the prompt
// instead of a proposal.
void TDoseAdvicePanel::ProposeFor(double weeklyMg) {
    edtProposeMg->setText(weeklyMg > 0 ? dosing::GeneralText(float(weeklyMg)) : QString());
    btnProposeClick();
}

void TDoseAdvicePanel::btnProposeClick() {
    const QString text = edtProposeMg->text().trimmed();
    // The old weeks are dropped before the text is checked. Each early return below therefore
    // leaves an empty table and a disabled Accept button, not a week that belongs to another
    // total.
    FWeeks.clear();
    stgProposal->setRowCount(0);
    btnAcceptProposal->setEnabled(false);
    if (text.isEmpty()) {
        lblProposal->setText(QStringLiteral("Enter a weekly total in milligrams to see it in tablets."));
        return;
    }
    float mg = 0;
    if (!dosing::ReadDose(text, &mg)) {
        lblProposal->setText(QStringLiteral("\"%1\" is not a number of milligrams.").arg(text));
        return;
    }
    ShowProposal(mg, schedule::ProposeWeek(mg, FInputs.PillStrength, ckbHalfTablets->isChecked()));
}

// Expects FWeeks and the table to be empty, as btnProposeClick leaves them. A proposal with
// neither Error nor Exact must carry Above, while Below may be absent; then only one week is
// offered.
void TDoseAdvicePanel::ShowProposal(double weeklyMg, const schedule::TProposal& p) {
    if (!p.Error.isEmpty()) {
        lblProposal->setText(p.Error);
        return;
    }
    const QString tablets = Mg(FInputs.PillStrength) + QStringLiteral(" tablets");
    if (p.Exact) {
        FWeeks << *p.Exact;
        lblProposal->setText(Mg(weeklyMg) + QStringLiteral(" a week in ") + tablets + QLatin1Char(':'));
    } else {
        if (p.Below)
            FWeeks << *p.Below;
        FWeeks << *p.Above;
        QStringList totals;
        for (const schedule::TWeek& w : FWeeks)
            totals << Mg(w.WeeklyMg(FInputs.PillStrength));
        lblProposal->setText(
            Mg(weeklyMg) + QStringLiteral(" a week cannot be given in ") +
            (ckbHalfTablets->isChecked() ? QStringLiteral("whole and half ") : QStringLiteral("whole ")) +
            tablets + QStringLiteral("; the nearest totals are ") + totals.join(QStringLiteral(" and ")) +
            QStringLiteral(". Choose one:"));
    }
    stgProposal->setRowCount(int(FWeeks.size()));
    int nearest = 0;
    // A negative best means no row has been measured yet, so row 0 is taken at first. For 37 mg
    // asked and rows of 35 and 37.5 mg, the distances are 2 and 0.5, and row 1 is selected. At
    // equal distance the earlier row stays, which is the lower total.
    double best = -1;
    for (int r = 0; r < FWeeks.size(); ++r) {
        const schedule::TDailyTablets t = FWeeks.at(r).Tablets();
        for (int d = 0; d < 7; ++d)
            stgProposal->setItem(r, d, new QTableWidgetItem(dosing::GeneralText(t[size_t(d)])));
        const double total = FWeeks.at(r).WeeklyMg(FInputs.PillStrength);
        stgProposal->setItem(r, 7, new QTableWidgetItem(Mg(total)));
        if (best < 0 || std::abs(total - weeklyMg) < best) {
            best = std::abs(total - weeklyMg);
            nearest = r;
        }
    }
    // Makes the nearest week the current row, which is the one btnAcceptProposalClick reads unless
    // the user picks another.
    stgProposal->selectRow(nearest);
    btnAcceptProposal->setEnabled(true);
}

void TDoseAdvicePanel::btnUseSuggestionClick() {
    // The button is disabled without a suggestion, but this handler is public, so the value is
    // tested again before it is read.
    if (FAdvice.SuggestedMg)
        ProposeFor(*FAdvice.SuggestedMg);
}

void TDoseAdvicePanel::btnAcceptProposalClick() {
    const int row = stgProposal->currentRow();
    // The row is an index into FWeeks; with no current row it is -1 and nothing is emitted.
    if (row < 0 || row >= FWeeks.size())
        return;
    emit ScheduleAccepted(FWeeks.at(row).Tablets());
}
