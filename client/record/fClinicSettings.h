#pragma once
// The header's clinic, indication and goal boxes, and the loading of the clinic
// list, the clinic's parameters and its indications (at start-up and on every
// clinic choice).
#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class IShell;
struct TProgramState;

class TClinicSettings : public QObject {
    Q_OBJECT
public:
    // What the clinic's settings ask of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // The encounter group follows whether this clinic files encounters.
        virtual void ApplyEncounterFiling(bool filing) = 0;
        virtual bool EncounterFilingEnabled() const = 0;
        virtual void SetEncounterDiagnosisCaption(const QString& caption) = 0;
        // The lab order boxes: an order item the clinic lacks cannot be ordered.
        virtual void ApplyOrderItems(bool inrItem, bool cbcItem) = 0;
        // The draw-time picker of the next draw.
        virtual void ApplyApptTime(bool enabled) = 0;
        // The diagnosis search for "Other": code^text, or empty when nothing was chosen.
        virtual QString LookupOtherDiagnosis(int application, double date, bool icd10) = 0;
    };
    TClinicSettings(IShell& shell, IPeers& peers);

    // "PLOVSET GETCLINS"; false when the program ended for want of parameters.
    bool LoadClinicList();
    // "PLOVSET GET" for the clinic, then the indications; false when the program ended.
    bool LoadClinicParameters(const QString& clinicKey);
    void LoadIndications();

    // Handlers.
    void cbxSiteSelect(int index);
    void cbxSiteExit();
    void cbxINRGoalChange(int index);
    void cbxINRGoalTextChange(const QString& text);
    void cbxINRGoalCloseUp();
    void cbxINRGoalExit();
    void gbxINRsetExit();
    void btnNGOKClick();
    void btnNGCloseClick();
    void cbxIndicEnter();
    void cbxIndicChange(int index);
    void cbxIndicExit();

    // The code system named in the indication warnings.
    QString CodeSystem() const;
    // ICD-10 is in force (from the clinic's parameters).
    bool ICD10Active() const { return FICD10Active; }
    // The diagnosis code of the chosen indication.
    QString DiagnosisCode() const;
    void SetDiagnosisCode(const QString& code);
    // The record's goal range and indication, as loaded.
    void ShowRecordGoal(const QString& goal);
    void ShowRecordIndication(const QString& text, const QString& code);
    // The required-field marks of a new patient.
    void MarkRequired();
    // The indication label and the automatic diagnoses, for the screen reader.
    QList<QWidget*> StaticTexts() const;

signals:
    // The goal range changed (the chart's title follows, the percent in goal is stale).
    void goalChanged(const QString& goal);
    // A goal range was chosen from the list (the last INR is coloured against it).
    void goalChosen();
    // A new patient's clinic gives the default pill strength.
    void pillStrengthChanged(float strength);
    void diagnosisCodeChanged(const QString& code);

public:
    // Header controls of this area (the boxes themselves belong to the main window).
    QLineEdit* edtICD9 = nullptr;
    QLabel* lblIndication = nullptr;
    QGroupBox* gbxINRset = nullptr;
    QLineEdit* edtMin = nullptr;
    QLineEdit* edtMax = nullptr;
    QPushButton* btnNGOK = nullptr;
    QPushButton* btnNGClose = nullptr;
    QLabel* lblAutoPrimIndicCap = nullptr;
    QLabel* lblAutoPrimIndic = nullptr;
    QLabel* lblAutoSecIndicCap = nullptr;
    QLabel* lblAutoSecIndic = nullptr;

private:
    void CreateControls();
    void ConnectHandlers();
    // True while start-up or this area is filling the boxes: no change handler runs.
    bool Loading() const;
    // The goal changed: the chart's title follows and the percent in goal is stale.
    void GoalChanged(const QString& goal);
    void ApplyClinicControls();

    IShell& Main;
    IPeers& FPeers;
    TProgramState& S;
    bool FLoading = false;
    bool FICD10Active = false;
    // Set while a change of the indication is being handled.
    bool FIndicChanging = false;
};
