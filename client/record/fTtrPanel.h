#pragma once
// Time in therapeutic range for the Demographics tab: the last twelve months
// and the whole record, each with the days it was computed from, and the rule
// it was computed by. A figure for the clinician to read; nothing is filed.
#include "rTtrCalls.h"

#include <QGroupBox>

class QLabel;

class TTtrPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TTtrPanel(QWidget* parent = nullptr);

    // Asks tolvad ("TSL TTR") and shows the figures. A server error is shown in
    // the panel (the figure is advice; the record goes on without it).
    void Load(const QString& patientId);
    void ShowFigures(const TPatientTtr& t);
    void ShowUnavailable(const QString& why);
    void Clear();

    QLabel* lblTtrYear = nullptr;     // "62.5%" or "None"
    QLabel* lblTtrYearDays = nullptr; // "of 300 days (last 12 months)"
    QLabel* lblTtrWhole = nullptr;
    QLabel* lblTtrWholeDays = nullptr; // "of 2,100 days (whole record)"
    QLabel* lblTtrRule = nullptr;      // how the figures were computed
};

// "62.5%" in the workstation's number format; "None" when no day was counted.
QString TtrPercentText(const std::optional<double>& percent);
// The rule as the clinician reads it, with the clinic's gap.
QString TtrRuleText(int gapDays);
