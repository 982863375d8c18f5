#pragma once
// The Pt Preferences tab: the patient's standing preferences and treatment
// settings, their rules, "Apply" and "Save/Exit", and the filing of the patient
// record ("PLOV1 ADDTOP") that visit completion uses as well.
#include "mAddTop.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TBridgeCommentDlg;
class IShell;
struct TAcData;
struct TProgramState;

class TPrefsArea : public QObject {
    Q_OBJECT
public:
    // What the tab asks of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // "Takes meds in A.M." shown beside the dosing grid.
        virtual void ShowAmMeds(bool shown) = 0;
        // A discharge orders no labs; taking it back restores the clinic's order boxes.
        virtual void SetLabOrdersForDischarge(bool discharged) = 0;
        // The next draw group of the Exit tab: shown (with the date to start from) or hidden.
        virtual void SetReturnShown(bool shown) = 0;
        virtual void SetNextDrawDate(const QDate& date) = 0;
        // The no-draw panel of the Exit tab and the day list of the contact data.
        virtual void SetNoDrawShown(bool shown) = 0;
        virtual void SetNoDrawDaysText(const QString& text) = 0;
        // NextDrawText and ApptTimeText from the next draw group.
        virtual void ComposeNextDrawText() = 0;
        virtual bool NextDayCallback() const = 0;
        // The diagnosis code of the chosen indication.
        virtual QString DiagnosisCode() const = 0;
        // The reminder as set on Demographics.
        virtual QDate ReminderDate() const = 0;
        virtual QStringList ReminderLines() const = 0;
    };
    TPrefsArea(IShell& shell, IPeers& peers);

    // Fills the tab (and the header's status texts) from the loaded record, in the
    // order the record lists them; Lines is the reply's instructions, risks and persons.
    void ShowRecord(const TAcData& data);
    // The persons of the record allow messages: the box follows.
    void ShowMessagePermission(const TAcData& data);
    // A patient being added: required fields, no Save/Exit, standard complexity.
    void ShowNewPatient(const QString& visitDate, const QString& phones);
    // The patient is being discharged (ckbDC).
    bool Discharging() const;
    // "Complex" is chosen.
    bool ComplexPatient() const;
    // What the notes read: the risks (and whether they go into the note), the start date.
    QStringList RiskLines() const;
    bool IncludeRisksInNote() const;
    QString StartDateText() const;
    // What the tab shows, one text per control: changed when the user changed anything
    // that Save/Exit or the visit's completion would file.
    QStringList PreferenceValues() const;
    // A discharge note was submitted: "d/c from clinic" follows.
    void SetDischarging();
    // The no-draw boxes, Monday to Friday.
    std::array<bool, 5> NoDrawBoxes() const;

    // The bridging comment dialog lives from program start (after start-up) to the end.
    void CreateBridgeCommentDlg();
    TBridgeCommentDlg* BridgeCommentDlg() const { return FBridgeDlg; }

    // Files the patient record; always answers an empty text.
    QString AddTop();
    // What AddTop sends, read from the screen and the program-wide state. Sets
    // NextDrawText and ApptTimeText on the way, as the filing does.
    TAddTopData AddTopData();

    // Handlers.
    void btnCUpdateClick();
    void btnSExitClick();
    void ckbPmsgClick(bool checked);
    void ckbDCClick(bool checked);
    void ckbBridgingClick(bool checked);
    void ckbBridgeCommentsClick(bool checked);
    void ckbRestrictClick(bool checked);
    void btnROKClick();
    void btnRCanClick();
    void edtSDateExit();
    void edtODateExit();
    void edtDurExit();
    // True when the key is to be dropped.
    bool edtDurKeyPress();

    QGroupBox* gbxUpdate = nullptr;
    QLabel* lblRisk = nullptr;
    QPlainTextEdit* memRisk = nullptr;
    QCheckBox* ckbIncludeRisksInNote = nullptr;
    QLabel* lblSpInE = nullptr;
    QPlainTextEdit* memSpInE = nullptr;
    QLabel* lblSDate = nullptr;
    QLineEdit* edtSDate = nullptr;
    QLabel* lblODate = nullptr;
    QLineEdit* edtODate = nullptr;
    QLabel* lblStop = nullptr;
    QLineEdit* edtStop = nullptr;
    QLabel* lblDur = nullptr;
    QLineEdit* edtDur = nullptr;
    QCheckBox* ckbNoStop = nullptr;
    QCheckBox* ckbDC = nullptr;
    QRadioButton* rbStand = nullptr;
    QRadioButton* rbComp = nullptr;
    QCheckBox* ckbSA = nullptr;
    QCheckBox* ckbMsg = nullptr;
    QCheckBox* ckbPmsg = nullptr;
    QPlainTextEdit* memPeople = nullptr;
    QCheckBox* ckbAMmeds = nullptr;
    QCheckBox* ckbBridging = nullptr;
    QCheckBox* ckbBridgeComments = nullptr;
    QCheckBox* ckbRestrict = nullptr;
    QFrame* pnlRestrict = nullptr;
    QCheckBox* ckbRM = nullptr;
    QCheckBox* ckbRT = nullptr;
    QCheckBox* ckbRW = nullptr;
    QCheckBox* ckbRTh = nullptr;
    QCheckBox* ckbRF = nullptr;
    QPushButton* btnROK = nullptr;
    QPushButton* btnRCan = nullptr;
    QPushButton* btnCUpdate = nullptr;
    QPushButton* btnSExit = nullptr;
    // Header: the persons who may take a message.
    QLabel* lblPMsg = nullptr;

private:
    void CreateControls();
    void ConnectHandlers();

    IShell& Main;
    IPeers& FPeers;
    TProgramState& S;
    TBridgeCommentDlg* FBridgeDlg = nullptr; // owned by the main window
};
