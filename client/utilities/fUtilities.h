#pragma once
// The Utilities tab: clinic-wide tools that do not concern the patient on
// screen — percent in goal over the clinic's patients, the clinic load of the
// next 45 days, the patients lost to follow-up, and the release of a record
// lock left behind by another user or an interrupted run.
#include <QObject>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TQWComboBox;
class IShell;

class TUtilitiesArea : public QObject {
    Q_OBJECT
public:
    // Builds the controls on the Utilities page.
    explicit TUtilitiesArea(IShell& shell);
    // The tab is shown: the clinic's time in range is asked for the clinic chosen now.
    void tsSTATShow();
    // The static texts a screen reader should reach with the tab key.
    QList<QWidget*> StaticTexts() const;

    void btnXPCClick();
    void btnTWeekClick();
    void btnLostClick();
    void btnUnlockClick();
    void btnUnlockRecClick();
    void btnCancelUnlockClick();
    void orbxPTlUEnter();
    void memXPCEnter();
    void memTWeekEnter();
    void btnXPCEnter();
    void btnXPCExit();
    void lblPercentInGoalMouseEnter();
    void lblPercentInGoalMouseLeave();
    void lbl45DayLoadMouseEnter();
    void lbl45DayLoadMouseLeave();
    void lblLTFQueryMouseEnter();
    void lblLTFQueryMouseLeave();

    QLabel* lblPercentInGoal = nullptr;
    QLineEdit* edtXDays = nullptr;
    QLabel* lblDays = nullptr;
    QPushButton* btnXPC = nullptr;
    QLabel* lbl45DayLoad = nullptr;
    QPushButton* btnTWeek = nullptr;
    QLabel* lblLTFQuery = nullptr;
    QLineEdit* edtLTF = nullptr;
    QLabel* lblLTFDays = nullptr;
    QPushButton* btnLost = nullptr;
    QLabel* lblUnlock = nullptr;
    QPushButton* btnUnlock = nullptr;

    QScrollArea* sbxXPC = nullptr;
    QFrame* pnlPC = nullptr;
    QLabel* lblXPC = nullptr;
    QLabel* lblPtsNotAtGoal = nullptr;
    QPlainTextEdit* memXPC = nullptr;
    QFrame* pnlTWeek = nullptr;
    QLabel* lblBOX = nullptr;
    QPlainTextEdit* memTWeek = nullptr;

    QFrame* pnlXPC = nullptr;
    QFrame* pnlCount = nullptr;
    QFrame* pnlLTF = nullptr;

    QFrame* pnlPtLookUp = nullptr;
    QLabel* lblLU = nullptr;
    QLabel* lblLast4 = nullptr;
    QLabel* lblLockHolder = nullptr;
    TQWComboBox* orbxPTlU = nullptr;
    QPushButton* btnUnlockRec = nullptr;
    QPushButton* btnCancelUnlock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The unlock list's items: the record this window has open left out, the lock's
    // time in the workstation's formats.
    QStringList LockedRecordItems(const QStringList& lines) const;
    bool IsOwnOpenRecord(const QString& id) const;
    // The clinic queried: the first ";"-piece of the clinic chosen now.
    QString Clinic() const;
    QString ClinicId() const;
    // Runs one call; false (after the error is shown) when the server refused it.
    bool Call(const char* rpcName, const QStringList& values, QStringList& lines);
    IShell& FMain;
    class TClinicTtrPanel* FClinicTtr = nullptr;
};
