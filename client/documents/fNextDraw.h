#pragma once
// The "Return for INR Draw" group of the Exit tab: the next draw date and time,
// the two- and four-week shortcuts, the next day callback, and the patient's
// no-draw panel. Keeps the date on a day the patient accepts and the time within
// clinic hours.
#include <QObject>
#include <QTime>

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class QWidget;
class TfrmVoviradudiror;
struct TProgramState;

class TNextDrawArea : public QObject {
    Q_OBJECT
public:
    explicit TNextDrawArea(TfrmVoviradudiror& main);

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

    TfrmVoviradudiror& Main;
    TProgramState& S;
};
