/*
 * Edits the look and placement of the sign-on window. The controls work on FNew, a copy of the
 * current settings, so Cancel simply drops the changes. OK compares FNew with the current and
 * default values, stores what differs, makes it current and applies it to the open window. The
 * Defaults button is the exception: it resets the stored settings at once, and Cancel does not
 * bring them back.
 */
#include "fSignonConfig.h"

#include "uMessageBox.h"
#include "uSignonSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("Sign-on Properties");
const QString QuestionCaption = QStringLiteral("Configuration Selection Question");

// Any answer other than Yes or OK counts as no, which leads the callers on to the colour or font
// dialog.
bool AnsweredYes(int answer) {
    return answer == mb::IDYES || answer == mb::IDOK;
}

// Writes Value when it changed: a value equal to the default is deleted instead.
void Store(const char* name, const QString& value, const QString& current, const QString& defaultValue) {
    // Compared with the current value first, so an untouched setting causes no write or deletion.
    // With a default of "0" and a current "1^40^60", choosing "0" deletes the setting, while
    // "2^40^60" is written.
    if (value == current)
        return;
    if (value == defaultValue)
        DeleteSignonUserSetting(QString::fromLatin1(name));
    else
        SetSignonUserSetting(QString::fromLatin1(name), value);
}

void ApplyToSignonWindow(QWidget* window, const TSignonValues& values) {
    // The settings can be opened without a sign-on window; then they are only stored.
    if (!window)
        return;
    ApplySignonIntroLook(SignonIntroWidget(window), values);
    // A window that fills the screen keeps doing so; its normal place follows the settings.
    if (!window->isMaximized())
        PlaceSignonWindow(window, values, QSize(SignonDefaults().Width, SignonDefaults().Height));
}
} // namespace

TfrmSignonConfig::TfrmSignonConfig(QWidget* SignonWindow, QWidget* parent)
    : QDialog(parent ? parent : SignonWindow), FSignon(SignonWindow) {
    setObjectName(QStringLiteral("frmSignonConfig"));
    setWindowTitle(Caption);
    // The sign-on window stays on top; its settings must not open behind it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The order of the texts is the meaning of the stored mode: 0 for Center, 1 for Current, 2 for
    // Remember, and likewise for the size. Reordering them would change what settings already
    // saved mean.
    rgrWindowPosition = RadioGroup(
        "rgrWindowPosition", QStringLiteral("Window Position"),
        {QStringLiteral("Center"), QStringLiteral("Current"), QStringLiteral("Remember")}, FPositionGroup);
    rgrWindowSize = RadioGroup(
        "rgrWindowSize", QStringLiteral("Window Size"),
        {QStringLiteral("Normal"), QStringLiteral("Current"), QStringLiteral("Remember")}, FSizeGroup);
    rgrIntroBackClr = RadioGroup("rgrIntroBackClr", QStringLiteral("Background Color"),
                                 {QStringLiteral("Current"), QStringLiteral("Select New")}, FBackClrGroup);
    rbBackClrCurrent = qobject_cast<QRadioButton*>(FBackClrGroup->button(0));
    rbBackClrSelectNew = qobject_cast<QRadioButton*>(FBackClrGroup->button(1));
    // Replaces the numbered name that RadioGroup gave, here "rgrIntroBackClr0".
    rbBackClrCurrent->setObjectName(QStringLiteral("rbBackClrCurrent"));
    rbBackClrSelectNew->setObjectName(QStringLiteral("rbBackClrSelectNew"));

    lblSample = new QLabel(QStringLiteral("Sample of the introductory text"), this);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    // Without this the label would not paint its own Window colour, and ShowSample could not show
    // the background.
    lblSample->setAutoFillBackground(true);
    lblSample->setFrameShape(QFrame::StyledPanel);
    lblSample->setMinimumHeight(48);
    lblSample->setAlignment(Qt::AlignCenter);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps OK the default button: an auto-default button would take that role over whenever
        // it had the focus.
        b->setAutoDefault(false);
        return b;
    };
    btnChangeFont = button("btnChangeFont", QStringLiteral("Change Font"));
    btnOK = button("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    btnHelp = button("btnHelp", QStringLiteral("Help"));
    btnDefaults = button("btnDefaults", QStringLiteral("&Defaults"));

    // A change of choice toggles both buttons, one off and one on; only the one going on acts, so
    // the click method runs once. The signal also follows setChecked() from code, which
    // LoadControls has to block and rgrIntroBackClrClick makes use of.
    connect(rbBackClrSelectNew, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rgrIntroBackClrClick();
    });
    connect(rbBackClrCurrent, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rgrIntroBackClrClick();
    });
    connect(btnChangeFont, &QPushButton::clicked, this, &TfrmSignonConfig::btnChangeFontClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSignonConfig::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmSignonConfig::btnHelpClick);
    connect(btnDefaults, &QPushButton::clicked, this, &TfrmSignonConfig::btnDefaultsClick);

    auto* windowBoxes = new QHBoxLayout;
    windowBoxes->addWidget(rgrWindowPosition);
    windowBoxes->addWidget(rgrWindowSize);
    auto* introBox = new QGroupBox(QStringLiteral("Introductory Text"), this);
    auto* introLayout = new QVBoxLayout(introBox);
    introLayout->addWidget(rgrIntroBackClr);
    introLayout->addWidget(btnChangeFont);
    introLayout->addWidget(lblSample);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefaults);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(windowBoxes);
    main->addWidget(introBox);
    main->addLayout(buttons);

    // The stored settings are read before LoadControls copies the current ones, and both come
    // after the controls have been built.
    ReadSignonValues();
    LoadControls();
}

QGroupBox* TfrmSignonConfig::RadioGroup(const char* name, const QString& title, const QStringList& items,
                                        QButtonGroup*& group) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QString::fromLatin1(name));
    // The caller's pointer is filled in here, and the box owns the group. Each button's id is its
    // position in items, which lets checkedId() serve directly as the mode.
    group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        rb->setObjectName(QString::fromLatin1(name) + QString::number(i));
        group->addButton(rb, i);
        layout->addWidget(rb);
    }
    return box;
}

void TfrmSignonConfig::LoadControls() {
    // Starts a fresh working copy, dropping changes not yet confirmed. The modes in it must be 0
    // to 2, the ids that RadioGroup gave out, because button() returns null for others.
    FNew = SignonCurrent();
    FPositionGroup->button(TSignonValues::Mode(FNew.Position()))->setChecked(true);
    FSizeGroup->button(TSignonValues::Mode(FNew.Size()))->setChecked(true);
    {
        // Opening shows the stored colour without asking anything.
        const QSignalBlocker block1(rbBackClrCurrent), block2(rbBackClrSelectNew);
        rbBackClrCurrent->setChecked(true);
    }
    ShowSample();
}

// Nothing watches FNew, so each method that changes its colours or font has to call this
// afterwards.
void TfrmSignonConfig::ShowSample() {
    QPalette p = lblSample->palette();
    p.setColor(QPalette::Window, FNew.BackColor);
    p.setColor(QPalette::WindowText, FNew.TextColor);
    lblSample->setPalette(p);
    lblSample->setFont(FNew.Font);
}

// Runs a picker dialog and returns its result. While the sign-on window fills the screen, this
// settings window is minimised for as long as the picker is open.
template <class F> auto TfrmSignonConfig::WithSignonMaximisedAside(F dialog) -> decltype(dialog()) {
    const bool aside = FSignon && FSignon->isMaximized();
    if (aside)
        showMinimized();
    // The destructor brings the window back after the picker's result has been formed. That works
    // the same for a picker returning nothing, and also if it ends with an exception.
    struct TRestore {
        QWidget* W;
        bool On;
        ~TRestore() {
            if (On)
                W->showNormal();
        }
    } restore{this, aside};
    return dialog();
}

void TfrmSignonConfig::rgrIntroBackClrClick() {
    if (rbBackClrCurrent->isChecked()) {
        // Goes back to the colour in use, dropping one picked earlier in this window but not yet
        // confirmed.
        FNew.BackColor = SignonCurrent().BackColor;
        ShowSample();
        return;
    }
    const int answer =
        ShowMessageBox(QStringLiteral("Do you want to use the standard Windows Window Background Color?"),
                       QuestionCaption, mb::YesNo | mb::IconQuestion);
    if (AnsweredYes(answer)) {
        // Base is the palette's background for text entry areas, taken as it is now; the colour
        // itself is stored, so it does not follow a later change of the system's colours.
        FNew.BackColor = QApplication::palette().color(QPalette::Base);
        ShowSample();
        return;
    }
    // An invalid QColor stands for a cancelled dialog, so no separate flag is needed.
    const QColor chosen = WithSignonMaximisedAside([this] {
        QColorDialog dlg(FNew.BackColor, this);
        dlg.setObjectName(QStringLiteral("dlgBackColor"));
        dlg.setWindowTitle(QStringLiteral("Background Color"));
        dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dlg.setOption(QColorDialog::DontUseNativeDialog, true);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedColor() : QColor();
    });
    // In the other case, checking "Current" fires its toggled signal and enters this method again,
    // where the first branch restores the colour and the sample.
    if (chosen.isValid()) {
        FNew.BackColor = chosen;
        ShowSample();
    } else {
        // Nothing chosen: back to the stored colour, ready to be picked again.
        rbBackClrCurrent->setChecked(true);
    }
}

void TfrmSignonConfig::btnChangeFontClick() {
    const int answer = ShowMessageBox(QStringLiteral("Do you want to use the Default Font face and size?"),
                                      QuestionCaption, mb::YesNo | mb::IconQuestion);
    if (AnsweredYes(answer)) {
        // The default answer resets the text colour along with the font, since both are chosen
        // through this one button.
        FNew.Font = SignonDefaults().Font;
        FNew.TextColor = SignonDefaults().TextColor;
        ShowSample();
        return;
    }
    WithSignonMaximisedAside([this] {
        QFontDialog fontDlg(FNew.Font, this);
        fontDlg.setObjectName(QStringLiteral("dlgFont"));
        fontDlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        fontDlg.setOption(QFontDialog::DontUseNativeDialog, true);
        // Cancelling the font also skips the colour dialog, and FNew stays as it was.
        if (fontDlg.exec() != QDialog::Accepted)
            return;
        const QFont chosen = fontDlg.selectedFont();
        // The traits are copied one by one, so whatever else FNew.Font holds is kept. A font sized
        // in pixels reports a point size of -1; the old size then stays.
        FNew.Font.setFamily(chosen.family());
        if (chosen.pointSize() > 0)
            FNew.Font.setPointSize(chosen.pointSize());
        FNew.Font.setBold(chosen.bold());
        FNew.Font.setItalic(chosen.italic());
        FNew.Font.setUnderline(chosen.underline());
        FNew.Font.setStrikeOut(chosen.strikeOut());
        // The platform's font dialog has no colour: the text colour is chosen right after it.
        QColorDialog colorDlg(FNew.TextColor, this);
        colorDlg.setObjectName(QStringLiteral("dlgTextColor"));
        colorDlg.setWindowTitle(QStringLiteral("Text Color"));
        colorDlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        colorDlg.setOption(QColorDialog::DontUseNativeDialog, true);
        // Cancelling here keeps the old text colour, but the font chosen just before remains.
        if (colorDlg.exec() == QDialog::Accepted && colorDlg.selectedColor().isValid())
            FNew.TextColor = colorDlg.selectedColor();
    });
    ShowSample();
}

void TfrmSignonConfig::btnOKClick() {
    TSignonValues& current = SignonCurrent();
    const TSignonValues& defaults = SignonDefaults();
    // checkedId() is -1 when no button is checked; that counts as mode 0.
    const int positionMode = FPositionGroup->checkedId() < 0 ? 0 : FPositionGroup->checkedId();
    const int sizeMode = FSizeGroup->checkedId() < 0 ? 0 : FSizeGroup->checkedId();
    // Without a sign-on window the place and size last stored stand in for its own.
    const QRect at = FSignon ? QRect(FSignon->pos(), FSignon->size())
                             : QRect(current.Left, current.Top, current.Width, current.Height);
    // The position is stored as mode, top, left, with the vertical value first: Remember with the
    // window at x 60, y 40 gives "2^40^60". Mode 0 needs no numbers.
    FNew.SetPosition(positionMode == 0
                         ? QStringLiteral("0")
                         : QStringLiteral("%1^%2^%3").arg(positionMode).arg(at.y()).arg(at.x()));
    // The size has the width first: Current at 720 by 420 gives "1^720^420".
    FNew.SetSize(sizeMode == 0 ? QStringLiteral("0")
                               : QStringLiteral("%1^%2^%3").arg(sizeMode).arg(at.width()).arg(at.height()));

    // Colours are compared in the text form in which they are stored, so equal texts count as
    // unchanged.
    Store(signonvalue::BackColor, ColorNumberText(FNew.BackColor), ColorNumberText(current.BackColor),
          ColorNumberText(defaults.BackColor));
    Store(signonvalue::TextColor, ColorNumberText(FNew.TextColor), ColorNumberText(current.TextColor),
          ColorNumberText(defaults.TextColor));
    Store(signonvalue::Font, FNew.IntroFont(), current.IntroFont(), defaults.IntroFont());
    Store(signonvalue::Style, FNew.IntroFontStyles(), current.IntroFontStyles(), defaults.IntroFontStyles());
    Store(signonvalue::Position, FNew.Position(), current.Position(), defaults.Position());
    Store(signonvalue::Size, FNew.Size(), current.Size(), defaults.Size());
    // current refers to the shared settings, so it may be overwritten only after the comparisons
    // above have used the old values.
    current = FNew;

    ApplyToSignonWindow(FSignon, current);
    accept();
}

void TfrmSignonConfig::btnHelpClick() {
    ShowMessageBox(
        QStringLiteral("Window Position: Center opens the sign-on window in the middle of the screen, "
                       "Current opens it where it is now, Remember opens it where it was last closed.\r"
                       "Window Size: Normal opens it at its usual size, Current at its size now, "
                       "Remember at the size it had when last closed.\r"
                       "Background Color and Change Font set the look of the introductory text.\r"
                       "Defaults puts every setting back as it was installed."),
        Caption, mb::OK | mb::IconInformation);
}

void TfrmSignonConfig::btnDefaultsClick() {
    if (ShowMessageBox(QStringLiteral("Are you sure you want to reset all settings to their defaults?"),
                       Caption, mb::YesNo | mb::IconQuestion) != mb::IDYES)
        return;
    // Takes effect without OK. LoadControls must follow, or a later OK would compare the old FNew
    // with the reset settings and write it back.
    ResetSignonValues();
    ApplyToSignonWindow(FSignon, SignonCurrent());
    LoadControls();
}

// The sign-on window also becomes the dialog's parent. The result of exec() is not needed, because
// btnOKClick has already stored and applied the changes.
void TfrmSignonConfig::Execute(QWidget* SignonWindow) {
    TfrmSignonConfig dlg(SignonWindow);
    dlg.exec();
}
