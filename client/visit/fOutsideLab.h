#pragma once
// The Enter Outside Lab Data page: an INR or hematocrit drawn at a laboratory
// outside the clinic, with its draw date and the laboratory's name, phone and
// fax. Accepting it makes it the visit's INR when it is at least as recent as the
// one shown; an older one is offered as a historical entry.
#include <QDate>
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
class IShell;
namespace acrecord {
struct TAcRecord;
}
struct TProgramState;

class TOutsideLabArea : public QObject {
    Q_OBJECT
public:
    // What the outside lab page asks of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // An outside INR makes the local INR order unnecessary.
        virtual void UncheckLocalInrOrder() = 0;
        // 2 when the outside day is later than the local one (the record load's rule).
        virtual int CompareInrDays(const QDate& local, const QDate& outside) = 0;
        // The Demographics hematocrit.
        virtual QDate LastHctDay() const = 0;
        virtual void SetLastHct(const QString& value, const QDate& date) = 0;
        // The header's INR coloured against the goal.
        virtual void ColourLastInr() = 0;
    };
    TOutsideLabArea(IShell& shell, IPeers& peers, TNewEntryArea& entry);

    // The record load: the fee basis and standing order of the record line, the
    // lab of the last entry, a restored outside result, the visit's draw date.
    void ShowRecordFields(const acrecord::TAcRecord& record);
    void ShowLastEntryLab(const QString& location, const QString& phone, const QString& fax, bool clinicLab);
    void RestoreOutsideLab(const QString& location, const QString& phone, const QString& fax);
    void RestoreOutsideInr(const QString& inr, const QDate& inrDate);
    void SetDrawDate(const QDate& date);
    void ClearLocation();
    // The lab location typed or restored (empty for the clinic's own draw).
    QString Location() const;
    // The page as it stands, for the filing.
    QString InrText() const;
    QDate DrawnDate() const;
    QString Phone() const;
    QString Fax() const;
    QString HctText() const;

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

    IShell& FMain;
    IPeers& FPeers;
    TProgramState& S;
    TNewEntryArea& FEntry;
    bool FCleaning = false;
    // The header INR as it was before the first accepted result of this page
    // replaced it; kept through further OKs so that Cancel always goes back to it.
    bool FHeaderSaved = false;
    QString FHeaderValueBefore;
    QDate FHeaderDayBefore;
};
