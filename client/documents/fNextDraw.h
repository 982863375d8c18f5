#pragma once
// The "Return for INR Draw" group of the Exit tab: the next draw date and time,
// the two- and four-week shortcuts, the next day callback, and the patient's
// no-draw panel. Keeps the date on a day the patient accepts and the time within
// clinic hours.
#include <QDate>
#include <QObject>
#include <QTime>
#include <array>

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class QWidget;
class IShell;
namespace acrecord {
struct TAcRecord;
}
struct TProgramState;

class TNextDrawArea : public QObject {
    Q_OBJECT
public:
    // What the group asks of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // The no-draw check boxes of Pt Preferences, Monday to Friday.
        virtual std::array<bool, 5> NoDrawBoxes() const = 0;
        // The restricted weekdays as the record's contact data shows them.
        virtual QString NoDrawDaysText() const = 0;
        // The patient is being discharged (no next draw is filed).
        virtual bool Discharging() const = 0;
    };
    TNextDrawArea(IShell& shell, IPeers& peers);

    // Typed access for the record load, the preferences and the filing.
    QDate NextDate() const;
    void SetNextDate(const QDate& date);
    // The time of day, while the time picker is shown.
    bool TimeShown() const;
    // The picker holds a time a draw may have (07:00 to 17:59); midnight, its
    // state before any choice, is none.
    bool TimeChosen() const;
    QTime Time() const;
    void SetTime(const QTime& time);
    // The group shown or hidden (hidden for a discharged or inactive patient).
    void SetReturnShown(bool shown);
    void SetNoDrawShown(bool shown);
    bool NextDayCallback() const;
    void FocusNextDate();
    // The required-field mark of a new patient.
    void MarkRequired();
    // The next draw on file.
    void ShowRecord(const acrecord::TAcRecord& record);
    // The clinic books draw times, or not.
    void ApplyApptTime(bool enabled);

    // Weekend questions, then the no-draw test for the date in dtpNextApp; false when
    // the date falls on one of the patient's no-draw days.
    bool CheckDrawDay();
    // NextDrawText and ApptTimeText as the patient record files them.
    void ComposeNextDrawText();

    // Handlers.
    void btnPlus14Click(QObject* Sender); // shared by btnPlus14 and btnPlus28
    void dtpNextAppChange(QObject* Sender);
    void dtpNextAppExit();
    void dtpAppTimeChange(const QTime& time);

    QWidget* pnlNextDraw = nullptr; // the container on the Exit tab
    QGroupBox* gbxReturnForINR = nullptr;
    QDateEdit* dtpNextApp = nullptr;
    QPushButton* btnPlus14 = nullptr;
    QLabel* lblPlus14 = nullptr;
    QPushButton* btnPlus28 = nullptr;
    QLabel* lblPlus28 = nullptr;
    QCheckBox* ckbPlusDay = nullptr;
    QTimeEdit* dtpAppTime = nullptr;
    QFrame* pnlNoDraw = nullptr;
    QLabel* lblNoDrawDays = nullptr; // the restricted weekdays, as the record shows them

    // The last accepted time of day (midnight until one is chosen).
    QTime LastApptTime = QTime(0, 0);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateControls();
    void RefreshNoDrawDays();

    IShell& Main;
    IPeers& FPeers;
    TProgramState& S;
};
