#pragma once
// The countdown shown when the program has been idle: unless the user presses the
// button (or Esc) within the countdown, the program closes.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TfrmTimeout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTimeout(QWidget* parent = nullptr);

    // One tick of the countdown (the tick timer calls it).
    void timCountDownTimer();
    void cmdContinueClick();

    bool FContinue = false;
    int FCount = 0;

    QLabel* lblCount = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblUnfiled = nullptr;
    QPushButton* cmdContinue = nullptr;
    QTimer* timCountDown = nullptr;

    static constexpr int CountStart = 20;
    static constexpr int FirstTickMs = 5000;
    static constexpr int TickMs = 1000;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
};
