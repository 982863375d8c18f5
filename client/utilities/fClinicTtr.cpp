/*
 * Lets the user ask for a clinic's time in range and shows the answer as a title, a summary line,
 * a patient list and a rule text. SetClinic only stores which clinic to ask for; the button runs
 * Load, which makes the call and passes a valid reply to ShowFigures. Every outcome of Load,
 * errors included, ends in the title label, so no message box is needed.
 */
#include "fClinicTtr.h"

#include "fTtrPanel.h"
#include "uExceptions.h"
#include "uFormats.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

TClinicTtrPanel::TClinicTtrPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlClinicTTR"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblClinicTTRQuery =
        NewLabel(this, "lblClinicTTRQuery", QStringLiteral("Time in therapeutic range, 12 months"));
    btnClinicTTR = new QPushButton(QStringLiteral("T&TR"), this);
    btnClinicTTR->setObjectName(QStringLiteral("btnClinicTTR"));
    btnClinicTTR->setToolTip(QStringLiteral(
        "Mean time in therapeutic range of the clinic's patients over the last 12 months, and the "
        "patients under 65%"));
    row->addWidget(lblClinicTTRQuery);
    row->addWidget(btnClinicTTR);
    row->addStretch(1);
    v->addLayout(row);
    lblClinicTTR = NewLabel(this, "lblClinicTTR", QStringLiteral("Time in Therapeutic Range:"));
    // A label takes no focus by default; this lets the tab key reach the title.
    lblClinicTTR->setFocusPolicy(Qt::TabFocus);
    lblTtrUnder = NewLabel(this, "lblTtrUnder");
    lstTtrUnder = new QTreeWidget(this);
    lstTtrUnder->setObjectName(QStringLiteral("lstTtrUnder"));
    lstTtrUnder->setRootIsDecorated(false);
    lstTtrUnder->setHeaderLabels(
        {QStringLiteral("Patient"), QStringLiteral("Last 4"), QStringLiteral("TTR"), QStringLiteral("Days")});
    lstTtrUnder->setAccessibleName(QStringLiteral("Patients under the time-in-range threshold"));
    lblClinicTtrRule = NewLabel(this, "lblClinicTtrRule");
    lblClinicTtrRule->setWordWrap(true);
    v->addWidget(lblClinicTTR);
    v->addWidget(lblTtrUnder);
    // The list takes the spare height; the labels keep their own.
    v->addWidget(lstTtrUnder, 1);
    v->addWidget(lblClinicTtrRule);
    connect(btnClinicTTR, &QPushButton::clicked, this, &TClinicTtrPanel::Load);
}

// Results already on show stay as they are until the next Load.
void TClinicTtrPanel::SetClinic(const QString& clinicId) {
    FClinic = clinicId;
}

// The old list, summary and rule go first, so an early return or an error never leaves one
// clinic's patients under another title.
void TClinicTtrPanel::Load() {
    lstTtrUnder->clear();
    lblTtrUnder->clear();
    lblClinicTtrRule->clear();
    if (FClinic.trimmed().isEmpty()) {
        lblClinicTTR->setText(QStringLiteral("No clinic has been chosen."));
        return;
    }
    // Load runs as a slot of the button; an exception must not leave it and pass through the event
    // loop.
    try {
        const TClinicTtr c = ClinicTtr(FClinic);
        // Not valid covers both no reply at all and a first line without a readable patient count.
        if (!c.Valid) {
            lblClinicTTR->setText(FClinic + QStringLiteral(": the server gave no time in range."));
            return;
        }
        ShowFigures(c);
    } catch (const EBrokerError& e) {
        lblClinicTTR->setText(FClinic + QStringLiteral(": time in range is not available: ") + e.Message());
    }
}

// Clears the list itself because it can also be called without Load.
void TClinicTtrPanel::ShowFigures(const TClinicTtr& c) {
    const QLocale& locale = TWorkstationFormats::Instance().Locale();
    lstTtrUnder->clear();
    if (!c.MeanPercent || c.PatientsCounted == 0) {
        lblClinicTTR->setText(FClinic + QStringLiteral(": No INR intervals counted in the last 12 months."));
        lblTtrUnder->clear();
    } else {
        // All places are filled in one pass, so a percent sign in an inserted text is not taken
        // for another place. The clinic stands outside the pattern for the same reason.
        lblClinicTTR->setText(FClinic + QStringLiteral(": Mean TTR %1 of %2 %3, last 12 months.")
                                            .arg(TtrPercentText(c.MeanPercent),
                                                 locale.toString(c.PatientsCounted),
                                                 c.PatientsCounted == 1 ? QStringLiteral("patient")
                                                                        : QStringLiteral("patients")));
        // The share comes from the server and is not worked out from the two counts here.
        lblTtrUnder->setText(QStringLiteral("%1 of %2 patients (%3) under %4%:")
                                 .arg(locale.toString(c.PatientsUnder), locale.toString(c.PatientsCounted),
                                      TtrPercentText(c.ShareUnderPercent),
                                      locale.toString(c.ThresholdPercent)));
    }
    for (const TClinicTtrPatient& p : c.Under) {
        // Creating the item with the tree as parent also adds it, and the tree deletes it on
        // clear.
        auto* item = new QTreeWidgetItem(
            lstTtrUnder, {p.Name, p.LastFour, TtrPercentText(p.Percent), locale.toString(p.DaysCounted)});
        // The patient's identifier travels with the row without being shown in a column.
        item->setData(0, Qt::UserRole, p.PatientId);
    }
    // Has to follow the filling, since the widths are taken from the contents.
    lstTtrUnder->header()->resizeSections(QHeaderView::ResizeToContents);
    lblClinicTtrRule->setText(
        TtrRuleText(c.GapDays) +
        QStringLiteral(" Discharged patients and patients without a counted day in the last "
                       "12 months are not counted."));
}
