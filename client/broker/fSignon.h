#pragma once
// The sign-on window, and the installation of all sign-on windows as the hooks
// of the core sign-on.
#include "uSignon.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// Makes the sign-on use these windows (the program calls it once at start).
void InstallSignonDialogs();
// Replaces what "&Properties..." of the sign-on window opens (the appearance settings
// when none is set); returns the previous one.
using TSignonPropertiesHook = std::function<void(QWidget* SignonWindow)>;
TSignonPropertiesHook SetSignonPropertiesHook(TSignonPropertiesHook hook);

// The font size of the intro text on a small screen or in a large appearance scheme.
int IntroFontSizeForWidth(int ScreenWidth);

class TfrmSignon : public QDialog {
    Q_OBJECT
public:
    TfrmSignon(TSignonBroker& Broker, const TSignonSetup& Setup, QWidget* parent = nullptr);
    ~TfrmSignon() override;

    // Set when the window ends with the user signed on.
    int Tag() const { return FTag; }

    QLineEdit* accessCode = nullptr;
    QLineEdit* verifyCode = nullptr;
    QCheckBox* cbxChangeVerifyCode = nullptr;
    QTextBrowser* introText = nullptr;
    QLabel* lblServer = nullptr;
    QLabel* lblVolume = nullptr;
    QLabel* lblUCI = nullptr;
    QLabel* lblPort = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void btnOkClick();
    void btnCancelClick();
    void mnuPropertiesClick();
    void mnuAboutClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    void ErrorBox(const QString& text);
    void ApplyAppearance();
    void RestoreGeometry();
    void SaveGeometry();
    TSignonBroker& FBroker;
    int FTag = 0;
    bool FShown = false;
};
