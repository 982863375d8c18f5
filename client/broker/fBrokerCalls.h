#pragma once
// The call log viewer "Broker Calls": pages through the retained call records,
// newest first, and sets how many are retained.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

class TfrmBroker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBroker(QWidget* parent = nullptr);

    void cmdPrevClick();
    void cmdNextClick();
    void btnRLTClick();

    QSpinBox* udMax = nullptr;
    QLineEdit* txtMaxCalls = nullptr; // the number typed, inside udMax
    QTextEdit* memData = nullptr;
    QPushButton* cmdPrev = nullptr;
    QPushButton* cmdNext = nullptr;
    QLabel* lblCallID = nullptr;
    QPushButton* btnRLT = nullptr;

    // The record shown, from 0 (oldest); "Last Call Minus: " counts back from the newest.
    int FCurrent = -1;
    int FRetained = -1;

public slots:
    // Every way of closing (Escape, the close box) takes the number typed as MaxCalls.
    void done(int result) override;

private:
    void ShowCurrent();
};

// Opens the viewer modally over the active window.
void ShowBrokerCalls();
