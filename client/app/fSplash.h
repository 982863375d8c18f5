#pragma once
// The window shown while the program starts: title, version, maker and the
// accessibility statement, with a word for screen-reader users on how well the
// program can serve them this run.
#include <QWidget>

class QLabel;
class QTextEdit;

// What the splash tells screen-reader users.
struct TScreenReaderStatus {
    bool Requested = false; // the workstation asks for screen-reader support
    bool Running = false;   // a screen reader is attached to the program
    bool Ready = false;     // and the program can speak to it
};
// This run's status: running from the accessibility layer, requested when running
// or when the environment switches the accessibility bridge on, ready when a
// speech engine is there.
TScreenReaderStatus CurrentScreenReaderStatus();

class TfrmSplashQRN : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplashQRN(QWidget* parent = nullptr);
    TfrmSplashQRN(const TScreenReaderStatus& status, QWidget* parent = nullptr);

    QLabel* imgSplash = nullptr;
    QLabel* lblSplash = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCompanyName = nullptr;
    QTextEdit* memDisclaimer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
