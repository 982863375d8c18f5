#pragma once
// The goal statistics and the reminder of the Demographics tab: percent in goal
// (stable or all visits), show rate, the last-INR panel coloured against the goal,
// and the dated reminder that is set, viewed and cleared here.
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class IShell;
struct TAcData;

class TDemGoals : public QObject {
    Q_OBJECT
public:
    // Builds the controls as one container at the end of the Demographics page.
    explicit TDemGoals(IShell& shell);

    // The reminder on file (date, text, button caption) from the loaded record.
    void ShowReminder(const TAcData& data);
    // What the record filing sends as the reminder.
    QDate ReminderDate() const;
    QStringList ReminderLines() const;
    // The items the new-patient instructions cover.
    void ToggleVisible();
    QList<QWidget*> StaticTexts() const;

    // Percent in goal over stable visits (start-up).
    void LoadPercentInGoal();
    void btnSwitchClick();
    // Show rate (start-up).
    void ShowRate();
    // Time in therapeutic range beside the percent in goal (our own routine; advice only).
    void LoadTimeInRange();
    // Colours the header's last-INR panel against the goal box's range. Called at
    // start-up, after a new goal is chosen and after an outside INR is accepted.
    void ColourLastInr();

    // The record load fills dtpRemind, memRemind and the button's caption, and
    // decides whether a reminder on file is due.
    void btnRemindClick();
    void btnRemOKClick();
    void btnRemCanClick();
    void btnRemClearClick();
    void pnlRemindEnter();

    QString PercentInGoalText;
    QString ShowRateText;
    float GoalLow = 0;
    float GoalHigh = 0;

    QWidget* pnlDemGoals = nullptr;
    QGroupBox* gbxPC = nullptr;
    QLabel* lblPCgoal = nullptr;
    QLabel* lbldenom = nullptr;
    QPushButton* btnSwitch = nullptr;
    QGroupBox* gbxShow = nullptr;
    QLabel* lblRSR = nullptr;
    QLabel* lblPctOfVisits = nullptr;
    QPushButton* btnRemind = nullptr;
    QFrame* pnlRemind = nullptr;
    QDateEdit* dtpRemind = nullptr;
    QPlainTextEdit* memRemind = nullptr;
    QPushButton* btnRemClear = nullptr;
    QPushButton* btnRemOK = nullptr;
    QPushButton* btnRemCan = nullptr;

private:
    void ShowPercentInGoal(bool stableOnly);
    class TTtrPanel* FTtr = nullptr;
    IShell& FMain;
};
