#pragma once
// The Enter Outside Lab Data page: an INR or hematocrit drawn at a laboratory
// outside the clinic, with its draw date and the laboratory's name, phone and
// fax. Accepting it makes it the visit's INR when it is at least as recent as the
// one shown; an older one is offered as a historical entry.
#include <QObject>
#include <QString>

class QDateEdit;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNewEntryArea;
class TfrmVoviradudiror;
struct TProgramState;

class TOutsideLabArea : public QObject {
    Q_OBJECT
public:
    TOutsideLabArea(TfrmVoviradudiror& main, TNewEntryArea& entry);

    // Handlers. The key handlers answer true when the key is discarded.
    void btnINRCloseClick();
    void btnCancelClick();
    bool edtNewInrKeyPress(QKeyEvent* e);
    bool edtNewHCTKeyPress(QKeyEvent* e);
    bool edtLocKeyPress(QKeyEvent* e);
    void edtLocChange();
    bool edtLPhoneKeyPress(QKeyEvent* e);
    bool edtLFaxKeyPress(QKeyEvent* e);
    void rbFeeNoClick();
    void rbFeePrimClick();
    void rbFeeSecClick();

    // Shows or hides "Add as historical entry?" with its two buttons.
    void SetHistoryQuestionVisible(bool visible);
    bool HistoryQuestionVisible() const;

    QGroupBox* gbxINREnter = nullptr;
    QLineEdit* edtNewInr = nullptr;
    QDateEdit* dtpINR = nullptr;
    QLineEdit* edtLoc = nullptr;
    QLineEdit* edtLPhone = nullptr;
    QLineEdit* edtLFax = nullptr;
    QLineEdit* edtNewHCT = nullptr;
    QPushButton* btnINRClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblHistory = nullptr;
    QPushButton* btnYHx = nullptr;
    QPushButton* btnNHx = nullptr;
    // Filled by the record load, never shown.
    QLabel* lblStandingOrderExp = nullptr;
    QDateEdit* dtpLAB = nullptr;
    QFrame* pnlFee = nullptr;
    QLabel* lblFee = nullptr;
    QRadioButton* rbFeeNo = nullptr;
    QRadioButton* rbFeePrim = nullptr;
    QRadioButton* rbFeeSec = nullptr;
    QLabel* lblexp = nullptr;
    QDateEdit* dtpExp = nullptr;

private:
    bool LabValueKeyPress(QLineEdit* field, QKeyEvent* e, int decimals);
    void SetLocalInrOrderUnchecked();
    void TakeOutsideInr();
    void SetFeeBasis(int basis);

    TfrmVoviradudiror& FMain;
    TProgramState& S;
    TNewEntryArea& FEntry;
    bool FCleaning = false;
    // The header INR as it was before the last accepted result replaced it.
    QString FHeaderValueBefore;
    QString FHeaderDateBefore;
};
