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
class TfrmVoviradudiror;
struct TProgramState;

class TClinicSettings : public QObject {
    Q_OBJECT
public:
    explicit TClinicSettings(TfrmVoviradudiror& main);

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

    TfrmVoviradudiror& Main;
    TProgramState& S;
    bool FLoading = false;
};

// Ends a running program at once, without the close steps (no unlock, no note question).
void TerminateWithoutClose(TfrmVoviradudiror& main);
