/*
 * Runs the sign-on window: it shows the server's notice, sends the typed codes and turns the reply
 * into a finished, repeated or abandoned sign-on. Two results outlive the window's closing: FTag,
 * which is nonzero only after success, and the broker's LogIn().ErrorText, which holds the reason
 * for a failure. Every ending passes through done(), which saves the window's place and empties
 * the code fields. InstallSignonDialogs hands this window and its companions to the core sign-on
 * as hooks.
 */
#include "fSignon.h"

#include "uIntroText.h"

#include "fSelDiv.h"
#include "fSignonConfig.h"
#include "fSignonMsg.h"
#include "fVCEdit.h"
#include "uExceptions.h"
#include "uMessageBox.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSignonSettings.h"
#include "uSignonValuesGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// The hook lives inside a function so that it is built at first use, whatever the order in which
// other static objects start.
TSignonPropertiesHook& PropertiesHook() {
    static TSignonPropertiesHook h;
    return h;
}

// Codes are typed in capitals whatever the keyboard state.
void MakeUpperCase(QLineEdit* edit) {
    // setText fires textChanged again, but the second run finds capitals only and stops. It also
    // moves the cursor to the end, hence the saved position: "b" typed into "AC" gives "AbC" with
    // the cursor at 2, and "ABC" keeps it there.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

bool LargeAppearanceScheme() {
#ifdef _WIN32
    // A missing value reads as an empty text, which counts as a normal scheme.
    QSettings s(QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\Appearance"), QSettings::NativeFormat);
    return s.value(QStringLiteral("Current")).toString().toUpper().contains(QLatin1String("LARGE"));
#else
    return false;
#endif
}

int ScreenWidth(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 1024 stands in; it is above the 800 limit of ApplyAppearance, so the
    // window keeps its normal look.
    return screen ? screen->geometry().width() : 1024;
}
} // namespace

TSignonPropertiesHook SetSignonPropertiesHook(TSignonPropertiesHook hook) {
    // Hands the old hook to the caller, who can put it back later. Setting an empty hook makes
    // mnuPropertiesClick open TfrmSignonConfig again.
    TSignonPropertiesHook previous = std::move(PropertiesHook());
    PropertiesHook() = std::move(hook);
    return previous;
}

// The first limit above the width wins, so the tests must stay in ascending order. The limits are
// exclusive: 1024 gives 15, 1900 and wider give 28.
int IntroFontSizeForWidth(int w) {
    if (w < 700)
        return 9;
    if (w < 750)
        return 10;
    if (w < 900)
        return 11;
    if (w < 1100)
        return 15;
    if (w < 1200)
        return 16;
    if (w < 1900)
        return 19;
    return 28;
}

TfrmSignon::TfrmSignon(TSignonBroker& Broker, const TSignonSetup& Setup, QWidget* parent)
    : QDialog(parent), FBroker(Broker) {
    setObjectName(QStringLiteral("frmSignon"));
    setWindowTitle(QStringLiteral("Tolva Sign-on"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* menuBar = new QMenuBar(this);
    QMenu* windowMenu = menuBar->addMenu(QStringLiteral("&Window"));
    windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    QAction* props = windowMenu->addAction(QStringLiteral("&Properties..."));
    props->setObjectName(QStringLiteral("mnuProperties"));
    QAction* about = windowMenu->addAction(QStringLiteral("&About ") + QStringLiteral("RPCBroker"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(props, &QAction::triggered, this, &TfrmSignon::mnuPropertiesClick);
    connect(about, &QAction::triggered, this, &TfrmSignon::mnuAboutClick);

    introText = new QTextBrowser(this);
    introText->setObjectName(QStringLiteral("introText"));
    introText->setReadOnly(true);
    // Keeps a clicked link from replacing the notice inside the window; the handler below opens it
    // in the desktop's browser instead.
    introText->setOpenLinks(false);
    connect(introText, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });

    auto mkLabel = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // When the setup call failed, the server's details stay blank; the port is still shown because
    // it comes from the broker object.
    lblServer = mkLabel("lblServer", Setup.CallFailed ? QString() : Setup.Server);
    lblVolume = mkLabel("lblVolume", Setup.CallFailed ? QString() : Setup.Volume);
    lblUCI = mkLabel("lblUCI", Setup.CallFailed ? QString() : Setup.UCI);
    lblPort = mkLabel("lblPort", QString::number(Broker.ListenerPort()));

    accessCode = new QLineEdit(this);
    accessCode->setObjectName(QStringLiteral("accessCode"));
    verifyCode = new QLineEdit(this);
    verifyCode->setObjectName(QStringLiteral("verifyCode"));
    for (QLineEdit* e : {accessCode, verifyCode}) {
        e->setEchoMode(QLineEdit::Password);
        MakeUpperCase(e);
    }
    cbxChangeVerifyCode = new QCheckBox(QStringLiteral("Change Verify Code"), this);
    cbxChangeVerifyCode->setObjectName(QStringLiteral("cbxChangeVerifyCode"));

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmSignon::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSignon::btnCancelClick);

    auto* serverBox = new QFormLayout;
    serverBox->addRow(QStringLiteral("Server:"), lblServer);
    serverBox->addRow(QStringLiteral("Volume:"), lblVolume);
    serverBox->addRow(QStringLiteral("UCI:"), lblUCI);
    serverBox->addRow(QStringLiteral("Port:"), lblPort);
    auto* codes = new QFormLayout;
    auto* accessLabel = new QLabel(QStringLiteral("&Access Code:"), this);
    accessLabel->setBuddy(accessCode);
    auto* verifyLabel = new QLabel(QStringLiteral("&Verify Code:"), this);
    verifyLabel->setBuddy(verifyCode);
    codes->addRow(accessLabel, accessCode);
    codes->addRow(verifyLabel, verifyCode);
    codes->addRow(QString(), cbxChangeVerifyCode);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* side = new QVBoxLayout;
    side->addLayout(serverBox);
    side->addStretch();
    side->addLayout(codes);
    side->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->setMenuBar(menuBar);
    main->addWidget(introText, 1);
    main->addLayout(side);

    // This order matters: RestoreGeometry records the present size as the design and uses it as
    // the normal size, and ApplyAppearance comes last so that its maximising and larger font win
    // over the stored settings.
    resize(720, 420);
    RestoreGeometry();
    ApplyAppearance();
}

// done() empties the fields too; this covers a window destroyed without having been closed.
TfrmSignon::~TfrmSignon() {
    accessCode->clear();
    verifyCode->clear();
}

void TfrmSignon::ApplyAppearance() {
    const int width = ScreenWidth(this);
    // Either condition is enough: a 640 pixel screen gets 9 points, and a 1920 pixel screen with a
    // large scheme gets 28. Other windows keep the stored font and state.
    if (!LargeAppearanceScheme() && width >= 800)
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
    QFont f = introText->font();
    f.setPointSize(IntroFontSizeForWidth(width));
    introText->setFont(f);
}

void TfrmSignon::RestoreGeometry() {
    // The window as designed is what "&Defaults" of the properties goes back to.
    NoteSignonDesign(this, introText);
    const TSignonValues& values = ReadSignonValues();
    PlaceSignonWindow(this, values, size());
    ApplySignonIntroLook(introText, values);
}

void TfrmSignon::SaveGeometry() {
    RememberSignonWindow(this);
}

void TfrmSignon::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FShown)
        return;
    // Set before the call, so the notice is requested once only, even when the request fails and
    // the window is shown again.
    FShown = true;
    try {
        const QStringList intro = SignonCall(FBroker, QString::fromLatin1(rpc::IntroMsg));
        introText->setHtml(IntroNoticeHtml(intro));
    } catch (const ETessalineError&) {
        // The notice is informative; signing on works without it.
    }
    accessCode->setFocus();
}

void TfrmSignon::done(int r) {
    // Saved first, while the window still has its final place and size on the screen.
    SaveGeometry();
    // Escape and the window's close button arrive here without btnCancelClick, so the reason is
    // filled in now. A more exact text set by btnOkClick is kept.
    if (FTag == 0 && FBroker.LogIn().ErrorText.isEmpty() && r == QDialog::Rejected)
        FBroker.LogIn().ErrorText = QStringLiteral("User Cancelled Login Process");
    accessCode->clear();
    verifyCode->clear();
    QDialog::done(r);
}

void TfrmSignon::ErrorBox(const QString& text) {
    ShowMessageBox(text, QStringLiteral("Error"), mb::OK | mb::IconError);
}

void TfrmSignon::btnOkClick() {
    // An exception must not leave a slot and travel through Qt's event loop, so the whole exchange
    // is inside the try.
    try {
        FTag = 0;
        // Both codes may be typed into the first field: "ABC;XYZ" becomes access code "ABC" and
        // verify code "XYZ". The split is at the first semicolon and happens only while the verify
        // field is empty.
        if (verifyCode->text().isEmpty() && accessCode->text().contains(QLatin1Char(';'))) {
            const QString typed = accessCode->text();
            const int semi = typed.indexOf(QLatin1Char(';'));
            accessCode->setText(typed.left(semi));
            verifyCode->setText(typed.mid(semi + 1));
        }
        // Read after the split, so it holds the verify code in both ways of typing;
        // ChangeVerifyCode receives it as the old code.
        const QString typedVerify = verifyCode->text();
        const QStringList reply =
            SignonCall(FBroker, QString::fromLatin1(rpc::AvCode),
                       {ObscureText(accessCode->text() + QLatin1Char(';') + verifyCode->text())});
        // value() gives an empty text for a line the reply lacks, so short replies need no length
        // test. A "1" here ends the sign-on for good; ErrorText is set before reject() because
        // done() fills it in only when empty.
        if (reply.value(1) == QLatin1String("1")) {
            ErrorBox(reply.value(3));
            FBroker.LogIn().ErrorText = reply.value(3);
            reject();
            return;
        }
        // Here the change is a condition of signing on: FTag is set only if it succeeds, otherwise
        // the window is rejected.
        if (reply.value(2) == QLatin1String("1")) {
            ShowMessageBox(QStringLiteral("You must change your VERIFY CODE at this time."), windowTitle(),
                           mb::OK | mb::IconWarning);
            if (ChangeVerifyCode(FBroker, typedVerify)) {
                FTag = 1;
                accept();
            } else {
                FBroker.LogIn().ErrorText = QStringLiteral("Expired Verify Code");
                reject();
            }
            return;
        }
        if (reply.value(0) == QLatin1String("0") || reply.isEmpty()) {
            accessCode->clear();
            verifyCode->clear();
            ErrorBox(reply.value(3));
            accessCode->setFocus();
            return;
        }
        // The user is signed on from here; the result of the optional change is ignored, so
        // abandoning it does not undo the sign-on.
        FTag = 1;
        if (cbxChangeVerifyCode->isChecked())
            ChangeVerifyCode(FBroker, typedVerify);
        accept();
    } catch (...) {
        // Whatever went wrong, the user is not signed on: the same as Cancel.
        FTag = 0;
        btnCancelClick();
    }
}

void TfrmSignon::btnCancelClick() {
    // Replaces any earlier reason; done() then finds a text already there and leaves it.
    FBroker.LogIn().ErrorText = QStringLiteral("User Cancelled Login Process");
    reject();
}

void TfrmSignon::mnuPropertiesClick() {
    if (PropertiesHook())
        PropertiesHook()(this);
    else
        TfrmSignonConfig::Execute(this);
}

void TfrmSignon::mnuAboutClick() {
    ShowMessageBox(QStringLiteral("RPCBroker Version is ") + FBroker.BrokerVersion(),
                   QStringLiteral("About RPCBroker"), mb::OK | mb::IconInformation);
}

void InstallSignonDialogs() {
    TSignonHooks hooks;
    hooks.SignonDialog = [](TSignonBroker& broker, const TSignonSetup& setup) {
        TfrmSignon form(broker, setup, QApplication::activeWindow());
        form.raise();
        form.activateWindow();
        form.exec();
        // The answer comes from Tag(), not from the result of exec(); the form is a local object
        // that still exists after its window has closed.
        return form.Tag() != 0;
    };
    hooks.ChangeVerifyCode = [](TSignonBroker& broker, const QString& oldCode) {
        return TfrmVCEdit::Run(broker, oldCode);
    };
    hooks.SelectDivision = [](const QStringList& divisions) { return TSelDivForm::Choose(divisions); };
    hooks.SignonMessage = [](TSignonBroker& broker, const QString& logonName) {
        TfrmSignonMsg form(broker, logonName, QApplication::activeWindow());
        form.exec();
    };
    SetSignonHooks(std::move(hooks));
}
