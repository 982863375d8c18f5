#pragma once
// "Sign-on Properties": where the sign-on windows open, how large they are, and
// the colours and font of their introductory text.
#include "uSignonValuesGui.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TfrmSignonConfig : public QDialog {
    Q_OBJECT
public:
    // SignonWindow is the sign-on window the dialog was opened from (may be null).
    explicit TfrmSignonConfig(QWidget* SignonWindow, QWidget* parent = nullptr);
    // Opens the dialog modally over the sign-on window.
    static void Execute(QWidget* SignonWindow);

    // The values OK would save.
    const TSignonValues& NewValues() const { return FNew; }

    QGroupBox* rgrWindowPosition = nullptr; // "Center", "Current", "Remember"
    QGroupBox* rgrWindowSize = nullptr;     // "Normal", "Current", "Remember"
    QGroupBox* rgrIntroBackClr = nullptr;   // "Current", "Select New"
    QRadioButton* rbBackClrCurrent = nullptr;
    QRadioButton* rbBackClrSelectNew = nullptr;
    QLabel* lblSample = nullptr;
    QPushButton* btnChangeFont = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnDefaults = nullptr;

public slots:
    void rgrIntroBackClrClick();
    void btnChangeFontClick();
    void btnOKClick();
    void btnHelpClick();
    void btnDefaultsClick();

private:
    QGroupBox* RadioGroup(const char* name, const QString& title, const QStringList& items,
                          QButtonGroup*& group);
    void LoadControls();
    void ShowSample();
    // Runs a colour or font dialog; this dialog steps aside while the sign-on window fills the screen.
    template <class F> auto WithSignonMaximisedAside(F dialog) -> decltype(dialog());

    QPointer<QWidget> FSignon;
    QButtonGroup* FPositionGroup = nullptr;
    QButtonGroup* FSizeGroup = nullptr;
    QButtonGroup* FBackClrGroup = nullptr;
    TSignonValues FNew;
};
