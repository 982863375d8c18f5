#pragma once
// Time in therapeutic range over the clinic for the Utilities tab: the mean of
// the patients' figures over the last twelve months, the share of patients
// under 65 % and the list of those patients, lowest first.
#include "rTtrCalls.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

class TClinicTtrPanel : public QWidget {
    Q_OBJECT
public:
    explicit TClinicTtrPanel(QWidget* parent = nullptr);

    // The clinic queried: its number (the first ";"-piece of the clinic key),
    // which also leads the title as on the other utilities.
    void SetClinic(const QString& clinicId);
    QString Clinic() const { return FClinic; }

    // btnClinicTTR: asks tolvad ("TSL CLINIC TTR") and shows the result; a
    // server error is shown in the title.
    void Load();
    void ShowFigures(const TClinicTtr& c);

    QLabel* lblClinicTTRQuery = nullptr; // "Clinic time in range, 12 months"
    QPushButton* btnClinicTTR = nullptr;
    QLabel* lblClinicTTR = nullptr;     // the title with the mean
    QLabel* lblTtrUnder = nullptr;      // "2 of 4 patients (50.0%) under 65%:"
    QTreeWidget* lstTtrUnder = nullptr; // patient, last 4, TTR, days
    QLabel* lblClinicTtrRule = nullptr;

private:
    QString FClinic;
};
