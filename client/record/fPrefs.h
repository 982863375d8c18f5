#pragma once
// The Pt Preferences tab: the patient's standing preferences and treatment
// settings, their rules, "Apply" and "Save/Exit", and the filing of the patient
// record ("PLOV1 ADDTOP") that visit completion uses as well.
#include "mAddTop.h"

#include <QObject>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TBridgeCommentDlg;
class TfrmVoviradudiror;
struct TProgramState;

class TPrefsArea : public QObject {
    Q_OBJECT
public:
    explicit TPrefsArea(TfrmVoviradudiror& main);

    // The bridging comment dialog lives from program start (after start-up) to the end.
    void CreateBridgeCommentDlg();
    TBridgeCommentDlg* BridgeCommentDlg() const { return FBridgeDlg; }

    // Files the patient record; always answers an empty text.
    QString AddTop();
    // What AddTop sends, read from the screen and the program-wide state. Sets
    // NextDrawText and ApptTimeText on the way, as the filing does.
    TAddTopData AddTopData();
    // NextDrawText (and ApptTimeText) from the Exit tab's draw date and time.
    void ComposeNextDrawText();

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
    // Exit tab: the restricted draw days (until the Exit tab's area takes it over).
    QFrame* pnlNoDraw = nullptr;

private:
    void CreateControls();
    void CreateInterimControls();
    void ConnectHandlers();
    QWidget* Find(const char* name) const;
    QLabel* NoDrawLabel() const;

    TfrmVoviradudiror& Main;
    TProgramState& S;
    TBridgeCommentDlg* FBridgeDlg = nullptr; // owned by the main window
};
