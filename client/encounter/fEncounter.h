#pragma once
// The encounter group of the Exit tab ("QEV Data": visit type, diagnosis, no
// filing) and the encounter step of the visit completion.
#include <QObject>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TfrmQEV;
class IShell;
struct TProgramState;

class TEncounterArea : public QObject {
    Q_OBJECT
public:
    explicit TEncounterArea(IShell& shell);

    // The clinic's parameters decide whether the visit's encounter is filed.
    void ApplyEncounterFiling(bool filing);
    bool FilingEnabled() const;
    // The diagnosis of the chosen indication, mirrored from the header's code field.
    void SetDiagnosisCode(const QString& code);
    void SetDiagnosisCaption(const QString& caption);
    // "Do not file data for this visit", and the group as a whole.
    void SetNoEncounter(bool checked);
    void SetGroupEnabled(bool enabled);
    // The visit-type buttons and "do not file", as chosen.
    bool PhoneSimple() const;
    bool PhoneComplex() const;
    bool InitialOffice() const;
    bool SubsequentOffice() const;
    bool OrientationClass() const;
    bool LetterSent() const;
    bool NoEncounter() const;

    // The "Service Connection" dialog of the run; created once at start.
    void CreateQEVDlg();
    TfrmQEV* QEVDlg() const { return FQEVDlg; }

    // The visit's coding from the group: VisitTypeCode, EncounterClass and
    // EncounterLocation ("0" and the third location when nothing is to be filed).
    void DeriveVisitCoding();

    // The encounter step of the visit completion. Nothing happens when "Do not
    // file data for this visit" is checked. False when the user cancelled the
    // service-connection questions: the completion stops, nothing is filed.
    bool FileEncounter();

    QGroupBox* gbxQEV = nullptr;
    QLabel* lblPhone = nullptr;
    QLabel* lblOffice = nullptr;
    QRadioButton* rbPhoneS = nullptr;
    QRadioButton* rbPhoneC = nullptr;
    QRadioButton* rbLetter = nullptr;
    QRadioButton* rbOVisit = nullptr;
    QRadioButton* rbSoffice = nullptr;
    QRadioButton* rbOclass = nullptr;
    QCheckBox* ckbNone = nullptr;
    QLabel* lblICDPrim = nullptr;
    // The diagnosis code as the header's code field holds it, shown in the group.
    QLineEdit* edtICDPrimCode = nullptr;

private:
    QString DiagnosisCode() const;

    IShell& Main;
    TProgramState& S;
    TfrmQEV* FQEVDlg = nullptr; // owned by the main window
};
