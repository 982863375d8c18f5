#pragma once
// Dose advice beside the weekly dosing grid: the nomogram's suggested change
// of the weekly dose for the INR entered, and a week of whole and half tablets
// for a weekly total. Advice only: nothing here changes the grid or is filed;
// "Accept" hands the seven daily tablet counts to whoever puts them in the grid.
#include "mNomogram.h"
#include "mTabletSchedule.h"

#include <QGroupBox>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

struct TDoseAdviceInputs {
    QString InrText;    // the INR of the entry, as entered (">8" counts at 8)
    QString Goal;       // the goal range text, "2.0-3.0"
    float WeeklyMg = 0; // the weekly dose now in force
    float PillStrength = 0;
    bool NewPatient = false;
};

class TDoseAdvicePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TDoseAdvicePanel(QWidget* parent = nullptr);

    // Recomputes the nomogram advice and proposes a week for its suggested total
    // (or for the weekly dose now, when there is no suggestion).
    void SetInputs(const TDoseAdviceInputs& in);
    // Puts the total in edtProposeMg and shows the weeks the tablets give for it.
    void ProposeFor(double weeklyMg);

    const nomogram::TAdvice& Advice() const { return FAdvice; }
    // The weeks offered: the exact one, or the nearest below and above.
    const QList<schedule::TWeek>& ProposedWeeks() const { return FWeeks; }

    // Handlers.
    void btnProposeClick();
    void btnUseSuggestionClick();
    void btnAcceptProposalClick();

    QLabel* lblAdviceNotice = nullptr;
    QLabel* lblNomogram = nullptr;       // the suggestion
    QLabel* lblNomogramRule = nullptr;   // the band that applied
    QLabel* lblNomogramSource = nullptr; // the table's source
    QPushButton* btnUseSuggestion = nullptr;
    QLineEdit* edtProposeMg = nullptr;
    QCheckBox* ckbHalfTablets = nullptr;
    QPushButton* btnPropose = nullptr;
    QLabel* lblProposal = nullptr;
    QTableWidget* stgProposal = nullptr; // one row per week offered: Sun..Sat tablets, weekly mg
    QPushButton* btnAcceptProposal = nullptr;

signals:
    // Sunday first; emitted only when the clinician presses Accept.
    void ScheduleAccepted(const schedule::TDailyTablets& tablets);

private:
    void ShowAdvice();
    void ShowProposal(double weeklyMg, const schedule::TProposal& p);
    TDoseAdviceInputs FInputs;
    nomogram::TAdvice FAdvice;
    QList<schedule::TWeek> FWeeks;
};
