#pragma once
// The server calls of time in therapeutic range: one patient's figures and the
// clinic's. The replies are read by plain functions so their layout is tested
// apart from the calls. Errors of the call layer (EBrokerError) pass on.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One figure: the share of counted days in range (none when no day counted).
struct TTtrFigure {
    std::optional<double> Percent;
    int DaysCounted = 0;
    double DaysInRange = 0;
    int IntervalsLeftOut = 0; // intervals longer than the gap
    QDate From, Until;        // the period (12 months) or the first and last INR (whole record)
};

struct TPatientTtr {
    bool Valid = false; // the reply had the three lines
    TTtrFigure Year, Whole;
    int GapDays = 0;
};
// "12M^…", "ALL^…" and "GAP^n" lines of "TSL TTR", in any order.
TPatientTtr ParsePatientTtr(const QStringList& lines);
// "TSL TTR" for the patient.
TPatientTtr PatientTtr(const QString& patientId);

struct TClinicTtrPatient {
    QString PatientId, Name, LastFour;
    double Percent = 0;
    int DaysCounted = 0;
};
struct TClinicTtr {
    bool Valid = false;
    std::optional<double> MeanPercent; // none when no patient was counted
    int PatientsCounted = 0, PatientsUnder = 0;
    std::optional<double> ShareUnderPercent;
    int GapDays = 0;
    int ThresholdPercent = 65;
    QList<TClinicTtrPatient> Under; // lowest first
};
TClinicTtr ParseClinicTtr(const QStringList& lines);
// "TSL CLINIC TTR" for the clinic (its number, the first ";"-piece of the clinic key).
TClinicTtr ClinicTtr(const QString& clinic);
