/*
 * Builds the About dialog from the TVersionInfo texts and the CRC of a program file, and shows it
 * modally. The constructor creates and lays out the controls, using small helpers for selectable
 * labels and read-only memos. Work on the carets and the position waits for showEvent, and
 * ShowAbout owns the dialog for the length of one exec call.
 */
#include "fAbout.h"

#include "fAccess.h"
#include "fEmblem.h"
#include "uFileCrc.h"
#include "uVersion.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The parent owns the label, so the caller keeps a plain pointer. Mouse selection lets a user copy
// a version or CRC out of the window.
QLabel* NewLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A read-only edit wraps long text and gives it a caret; without frame and filled background it
// looks like a label on the dialog.
QPlainTextEdit* NewMemo(const char* name, const QString& text, QWidget* parent) {
    auto* m = new QPlainTextEdit(text, parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setBackgroundVisible(false);
    m->viewport()->setAutoFillBackground(false);
    return m;
}

// textCursor() hands out a copy, so the moved cursor has to be set back before the memo follows
// it.
void CaretToStart(QPlainTextEdit* memo) {
    QTextCursor c = memo->textCursor();
    c.movePosition(QTextCursor::Start);
    memo->setTextCursor(c);
}
} // namespace

// Counts the day in UTC, so one build shows the same date in every time zone: 0 gives "Compiled
// 01/01/1970".
QString CompiledText(qint64 linkTime) {
    return QStringLiteral("Compiled ") +
           QDateTime::fromSecsSinceEpoch(linkTime, Qt::UTC).date().toString(QStringLiteral("MM/dd/yyyy"));
}

TfrmAboutQRN::TfrmAboutQRN(QWidget* parent, const QString& programFile)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAboutQRN"));
    setWindowTitle(QStringLiteral("About Tessaline"));

    pnlLogo = new QFrame(this);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    pnlLogo->setFrameShape(QFrame::Panel);
    pnlLogo->setFrameShadow(QFrame::Sunken);
    Logo = new QLabel(pnlLogo);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setPixmap(TessalineEmblem(QSize(96, 96)));
    Logo->setAlignment(Qt::AlignCenter);
    SetAccessibleName(Logo, QStringLiteral("Tessaline logo"));
    (new QVBoxLayout(pnlLogo))->addWidget(Logo);

    // A file given by the caller changes the CRC alone; the version texts come from TVersionInfo
    // either way.
    const QString file = programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile;
    const std::optional<QString> crc = FileCrcText(file);

    lblProductName = NewLabel("lblProductName", TVersionInfo::ProductName(), this);
    QFont big = lblProductName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblProductName->setFont(big);
    lblFileVersion = NewLabel("lblFileVersion", TVersionInfo::FileVersion(), this);
    lblCompanyName =
        NewLabel("lblCompanyName", QStringLiteral("Developed by the ") + TVersionInfo::CompanyName(), this);
    lblComments = NewLabel("lblComments", TVersionInfo::Comments(), this);
    lblCRC =
        NewLabel("lblCRC", QStringLiteral("CRC: ") + crc.value_or(QStringLiteral("not available")), this);
    lblFileDescription = NewLabel("lblFileDescription", CompiledText(TVersionInfo::LinkTime()), this);
    lblInternalName = NewLabel("lblInternalName", TVersionInfo::InternalName(), this);
    lblOriginalFileName = NewLabel("lblOriginalFileName", TVersionInfo::OriginalFilename(), this);
    lblLegalCopyright = NewMemo("lblLegalCopyright", TVersionInfo::LegalCopyright(), this);
    // Two lines of text plus 8 pixels: a line spacing of 15 gives a height of 38.
    lblLegalCopyright->setFixedHeight(lblLegalCopyright->fontMetrics().lineSpacing() * 2 + 8);
    lbl508Notice =
        NewMemo("lbl508Notice",
                QStringLiteral(
                    "Tessaline is made to be used with assistive technology: every window can be worked from "
                    "the keyboard, and its texts can be read by a screen reader. If a part of the program "
                    "does not work with your assistive technology, please tell the %1 at %2.")
                    .arg(TVersionInfo::CompanyName(), TVersionInfo::ContactAddress()),
                this);
    lbl508Notice->setFixedHeight(lbl508Notice->fontMetrics().lineSpacing() * 5 + 8);
    SetAccessibleName(lblLegalCopyright, QStringLiteral("Copyright"));
    SetAccessibleName(lbl508Notice, QStringLiteral("Accessibility statement"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    // This list sets the order from top to bottom, so the CRC stands below the build date although
    // its label is created first.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblProductName, lblFileVersion, lblCompanyName, lblComments, lblFileDescription, lblCRC,
             lblInternalName, lblOriginalFileName, lblLegalCopyright})
        texts->addWidget(w);
    auto* top = new QHBoxLayout;
    top->addWidget(pnlLogo, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbl508Notice);
    layout->addWidget(cmdOK, 0, Qt::AlignCenter);
    setMinimumWidth(460);
}

// Centres by subtracting the dialog's own middle from the screen's: an area of 1920 x 1040 at 0,0
// and a dialog of 460 x 400 give 959 - 229 = 730 and 519 - 199 = 320.
void TfrmAboutQRN::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CaretToStart(lblLegalCopyright);
    CaretToStart(lbl508Notice);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// exec() returns once the dialog is closed, and the delete releases its child controls too. With
// no active window the dialog simply has no parent.
void ShowAbout() {
    auto* about = new TfrmAboutQRN(QApplication::activeWindow());
    about->exec();
    delete about;
}
