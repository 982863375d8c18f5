/*
 * Builds the start-up window and words its text for screen-reader users. The status is worked out
 * first, from the accessibility layer, the environment and the speech engines, and then passed to
 * the constructor that lays out the window; a caller can hand in a status of its own and skip that
 * lookup. The status decides only which lines stand before the accessibility statement, and it is
 * not read again once the window is built.
 */
#include "fSplash.h"

#include "fAccess.h"
#include "fEmblem.h"
#include "uVersion.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextToSpeech>
#include <QVBoxLayout>

namespace {
// Only the integer 1 switches this on: an unset variable or one that is not a number reads as 0,
// and a value such as 2 does not count either. One of the two variables is enough.
bool EnvironmentAsksForAccessibility() {
    for (const char* name : {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"}) {
        if (qEnvironmentVariableIntValue(name) == 1)
            return true;
    }
    return false;
}

QString AccessibilityStatement() {
    // Both values go into a single arg() call, which fills the places in one pass, so a percent
    // sign followed by a digit inside the first value is not taken for a place.
    return QStringLiteral("Tessaline is made to be used with assistive technology: every window can be "
                          "worked from the keyboard, and its texts can be read by a screen reader.\n\n"
                          "If a part of the program does not work with your assistive technology, "
                          "please tell the %1 at %2.")
        .arg(TVersionInfo::CompanyName(), TVersionInfo::ContactAddress());
}
} // namespace

TScreenReaderStatus CurrentScreenReaderStatus() {
    TScreenReaderStatus s;
    s.Running = ScreenReaderActive();
    // A running reader counts as a request even when the environment is silent, so Running without
    // Requested cannot come from here.
    s.Requested = s.Running || EnvironmentAsksForAccessibility();
    s.Ready = s.Running && !QTextToSpeech::availableEngines().isEmpty();
    return s;
}

TfrmSplashQRN::TfrmSplashQRN(QWidget* parent) : TfrmSplashQRN(CurrentScreenReaderStatus(), parent) {}

TfrmSplashQRN::TfrmSplashQRN(const TScreenReaderStatus& status, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplashQRN"));
    setWindowTitle(QStringLiteral("Tessaline Splash Screen"));
    setFixedSize(371, 520);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlSplash"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);

    imgSplash = new QLabel(panel);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setPixmap(TessalineEmblem(QSize(160, 160)));
    imgSplash->setAlignment(Qt::AlignCenter);

    lblSplash = new QLabel(QStringLiteral("Tessaline Flow Sheet"), panel);
    lblSplash->setObjectName(QStringLiteral("lblSplash"));
    lblSplash->setAlignment(Qt::AlignCenter);
    // A label takes no focus by default; this policy lets Tab and a click reach the title, which
    // showEvent also focuses.
    lblSplash->setFocusPolicy(Qt::StrongFocus);
    QFont f = lblSplash->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    lblSplash->setFont(f);

    const QString version = QStringLiteral("version ") + TVersionInfo::FileVersion();
    lblVersion = new QLabel(version, panel);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    // The title's accessible name carries the version too, so focus on this one label gives both.
    SetAccessibleName(lblSplash,
                      lblSplash->text() + QStringLiteral(" version ") + TVersionInfo::FileVersion());

    lblCompanyName = new QLabel(TVersionInfo::CompanyName(), panel);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    lblCompanyName->setAlignment(Qt::AlignCenter);

    memDisclaimer = new QTextEdit(panel);
    memDisclaimer->setObjectName(QStringLiteral("memDisclaimer"));
    memDisclaimer->setReadOnly(true);
    memDisclaimer->setFrameShape(QFrame::NoFrame);
    SetAccessibleName(memDisclaimer, QStringLiteral("Accessibility statement"));

    QStringList lines;
    // With a reader running, title and version are repeated inside the text, where they can be
    // read along with the statement.
    if (status.Running) {
        lines << lblSplash->text() << version;
    }
    const QString limited =
        QStringLiteral("JAWS screen reader not %1.\nRunning with limited 508 compliance.");
    // At most one warning is added, and it goes to the very top. Requested but not running gives
    // "not detected"; running without a speech engine gives the other wording, followed by title,
    // version and statement. Running and ready, or nothing requested, gives no warning.
    if (status.Requested && !status.Running)
        lines.prepend(limited.arg(QStringLiteral("detected")));
    else if (status.Running && !status.Ready)
        lines.prepend(limited.arg(QStringLiteral("initalized")));
    lines << AccessibilityStatement();
    memDisclaimer->setPlainText(lines.join(QLatin1Char('\n')));
    // Centre every paragraph, the inserted lines as well as the statement.
    QTextCursor all(memDisclaimer->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Merging changes the alignment alone and keeps the other properties of each paragraph.
    all.mergeBlockFormat(centred);
    memDisclaimer->moveCursor(QTextCursor::Start);

    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(12, 16, 12, 12);
    inner->addWidget(imgSplash);
    inner->addSpacing(8);
    inner->addWidget(lblSplash);
    inner->addWidget(lblVersion);
    inner->addWidget(lblCompanyName);
    inner->addSpacing(8);
    // The stretch of 1 hands the height left over in the fixed window to the text.
    inner->addWidget(memDisclaimer, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    // Centred on the screen it starts on (it has no owner window yet).
    if (!parent) {
        // The fixed size is already in force, so rect() is final before the window is shown. On an
        // available area of 1920 by 1040 at the origin, (959, 519) minus (185, 259) puts the top
        // left corner at (774, 260).
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

// Focus set before the window is active takes effect when it becomes active, so a screen reader
// starts at the title.
void TfrmSplashQRN::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    lblSplash->setFocus();
}
