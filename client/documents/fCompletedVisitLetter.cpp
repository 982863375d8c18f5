/*
 * Runs a letter panel as a two-stage form in which the caption of one button records the stage.
 * Choosing a kind of letter leads either to a set of instruction boxes or straight to the editable
 * text. The first stage turns the checked box into LetterInstruction and LetterContactNote and
 * puts the instruction into the memo. The second takes the memo as the user left it, hands it on
 * by signal and prints it through the engine. Check box handlers also run when code changes a box,
 * so the order of statements in them matters.
 */
#include "fCompletedVisitLetter.h"

#include "fReportEngine.h"
#include "uClock.h"
#include "uMessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// These captions double as the stage marker: btnCVLClick compares the button's text with kOK, so a
// caption set anywhere else must come from these constants.
const QString kOK = QStringLiteral("&OK");
const QString kPreviewPrint = QStringLiteral("&Preview/Print");

// Hands the widget back with its own type, so creating, naming and storing it fit in one
// expression.
template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The first line of the memo becomes text (whose own line breaks make further lines);
// the lines after it stay.
void SetFirstLine(QPlainTextEdit* memo, const QString& text) {
    // With a memo of "A", "B" and a text of "X\r\nY", the result is three lines: X, Y, B.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (memo->document()->isEmpty()) {
        memo->setPlainText(t);
        return;
    }
    // The selection stops at the end of the first block, before its line break, so inserting over
    // it replaces that line and leaves the next one on its own.
    QTextCursor c(memo->document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(t);
}

// An exclusive radio button the program may leave unchecked.
void Uncheck(QRadioButton* rb) {
    // Qt keeps the checked button of an auto-exclusive set checked, so exclusivity has to be off
    // while it is cleared. It is put back at once so that the two kinds of letter still exclude
    // each other.
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
}
} // namespace

TCompletedVisitLetter::TCompletedVisitLetter(TLetterHost& host, TReportEngine& engine, QWidget* parent)
    : QGroupBox(QStringLiteral("Completed Visit Letter"), parent), Host(host), Engine(engine) {
    // Host and Engine are kept as references and must outlive the panel. The controls are created
    // before the connections below, which need their pointers.
    setObjectName(QStringLiteral("gbxCA"));
    CreateControls();
    hide();
    // Switching the kind makes both radio buttons emit toggled; acting on the checked one alone
    // keeps the button being left from running its own handler.
    connect(rbMC, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbMCClick();
    });
    connect(rbNoMC, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbNoMCClick();
    });
    // toggled, unlike clicked, also fires on setChecked from code, so one option handler clearing
    // another box runs that box's handler before the next statement.
    connect(ckbHold, &QCheckBox::toggled, this, [this] { ckbHoldClick(); });
    connect(ckbTake, &QCheckBox::toggled, this, [this] { ckbTakeClick(); });
    connect(ckbWS, &QCheckBox::toggled, this, [this] { ckbWSClick(); });
    connect(btnCVL, &QPushButton::clicked, this, &TCompletedVisitLetter::btnCVLClick);
    connect(btnCA, &QPushButton::clicked, this, &TCompletedVisitLetter::btnCAClick);
}

void TCompletedVisitLetter::CreateControls() {
    setMinimumSize(458, 155);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 4, 6, 4);
    top->setSpacing(2);

    auto* kinds = new QHBoxLayout;
    rbMC = Named(new QRadioButton(QStringLiteral("&Meds Changed"), this), "rbMC");
    rbNoMC = Named(new QRadioButton(QStringLiteral("&No Med Change"), this), "rbNoMC");
    btnCA = Named(new QPushButton(QStringLiteral("X"), this), "btnCA");
    btnCA->setFixedSize(22, 22);
    btnCA->setAccessibleName(QStringLiteral("Close letter"));
    kinds->addWidget(rbMC);
    kinds->addSpacing(12);
    kinds->addWidget(rbNoMC);
    kinds->addStretch();
    kinds->addWidget(btnCA);
    top->addLayout(kinds);

    // The three instructions: hold, take extra tablets, or see the changed schedule.
    pnlMChange = Named(new QWidget(this), "pnlMChange");
    auto* opts = new QGridLayout(pnlMChange);
    opts->setContentsMargins(0, 0, 0, 0);
    opts->setVerticalSpacing(2);
    ckbHold = Named(new QCheckBox(QStringLiteral("&Hold dose for"), pnlMChange), "ckbHold");
    edtHDays = Named(new QLineEdit(pnlMChange), "edtHDays");
    // One character limits the hold to 9 days. The field itself accepts letters too, which is why
    // FirstStage still parses it.
    edtHDays->setMaxLength(1);
    edtHDays->setFixedWidth(28);
    edtHDays->setAccessibleName(QStringLiteral("Days to hold"));
    auto* days = new QLabel(QStringLiteral("days"), pnlMChange);
    ckbTake = Named(new QCheckBox(QStringLiteral("&Take"), pnlMChange), "ckbTake");
    edtTTabs = Named(new QLineEdit(pnlMChange), "edtTTabs");
    // Three characters leave room for a text such as 1.5; what is typed goes into the instruction
    // as text.
    edtTTabs->setMaxLength(3);
    edtTTabs->setFixedWidth(36);
    edtTTabs->setAccessibleName(QStringLiteral("Tablets to take today"));
    auto* tabs = new QLabel(QStringLiteral("tablets today"), pnlMChange);
    ckbWS = Named(new QCheckBox(QStringLiteral("&Just see weekly dose schedule"), pnlMChange), "ckbWS");
    opts->addWidget(ckbHold, 0, 0);
    opts->addWidget(edtHDays, 0, 1);
    opts->addWidget(days, 0, 2);
    opts->addWidget(ckbTake, 0, 4);
    opts->addWidget(edtTTabs, 0, 5);
    opts->addWidget(tabs, 0, 6);
    opts->addWidget(ckbWS, 1, 0, 1, 7);
    // Column 3 holds no widget and is the gap between the hold and take groups; column 7 takes up
    // the spare width so that the fields stay together on the left.
    opts->setColumnMinimumWidth(3, 16);
    opts->setColumnStretch(7, 1);
    pnlMChange->hide();
    top->addWidget(pnlMChange);

    lblCL = Named(new QLabel(QStringLiteral("Edit/Add Text"), this), "lblCL");
    memCL = Named(new QPlainTextEdit(this), "memCL");
    memCL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memCL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memCL->setMinimumHeight(64);
    memCL->setAccessibleName(QStringLiteral("Letter text"));
    lblCL->setBuddy(memCL);
    // The panel keeps one size through both stages.
    for (QWidget* w :
         {static_cast<QWidget*>(pnlMChange), static_cast<QWidget*>(lblCL), static_cast<QWidget*>(memCL)}) {
        // A hidden widget normally gives its room back to the layout; retaining its size reserves
        // the space for the options and the memo even while they are hidden.
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }
    lblCL->hide();
    memCL->hide();
    top->addWidget(lblCL);
    top->addWidget(memCL, 1);
    top->addStretch(0);

    auto* bottom = new QHBoxLayout;
    ckbCAInclInst = Named(new QCheckBox(QStringLiteral("Include in Note?"), this), "ckbCAInclInst");
    ckbCAInclInst->setEnabled(false);
    btnCVL = Named(new QPushButton(kOK, this), "btnCVL");
    btnCVL->setFixedWidth(75);
    btnCVL->setEnabled(false);
    bottom->addWidget(ckbCAInclInst);
    bottom->addStretch();
    bottom->addWidget(btnCVL);
    top->addLayout(bottom);
}

// Setting the caption also changes what the next click does: from here the button builds the
// instruction again instead of printing.
void TCompletedVisitLetter::FirstStageCaption() {
    btnCVL->setText(kOK);
    btnCVL->setFixedWidth(75);
}

void TCompletedVisitLetter::SecondStageCaption() {
    btnCVL->setText(kPreviewPrint);
    btnCVL->setFixedWidth(90);
}

// The opener is held by a guarded pointer that becomes null if the button is destroyed, in which
// case the panel itself is passed as the sender.
void TCompletedVisitLetter::CloseToOpener() {
    hide();
    Host.ToggleExitVisible(FOpener ? static_cast<QObject*>(FOpener.data()) : this);
    if (FOpener)
        FOpener->setFocus();
}

void TCompletedVisitLetter::btnCVClick() {
    const TLetterInputs in = Host.LetterInputs();
    // A failed return date check leaves the panel closed and the Exit tab as it was, because
    // nothing has been hidden or toggled yet.
    if (!letters::CheckFutureReturnDate(Host, in))
        return;
    if (FOther)
        FOther->hide();
    // The place the letter and discharge panels share on the Exit tab.
    setGeometry(3, 203, std::max(458, minimumSizeHint().width()), std::max(155, minimumSizeHint().height()));
    // raise is needed as well as show because sibling widgets can occupy the same rectangle.
    show();
    raise();
    rbMC->setFocus();
    Host.ToggleExitVisible(FOpener ? static_cast<QObject*>(FOpener.data()) : this);
}

// Goes back to choosing an instruction: the memo gives way to the option boxes, and the button
// waits until one of them is checked.
void TCompletedVisitLetter::rbMCClick() {
    memCL->hide();
    lblCL->hide();
    pnlMChange->show();
    FirstStageCaption();
    btnCVL->setEnabled(false);
    ckbCAInclInst->setEnabled(false);
}

// With no change there is no option to pick, so this skips the first stage and leaves the panel
// ready to print.
void TCompletedVisitLetter::rbNoMCClick() {
    // Emptied first, so that SetFirstLine sets the whole text instead of replacing the first line
    // of an earlier letter.
    memCL->clear();
    pnlMChange->hide();
    LetterInstruction = letters::NoChangeInstruction();
    LetterContactNote = letters::NoChangeContactNote();
    SetFirstLine(memCL, LetterInstruction);
    memCL->show();
    lblCL->show();
    btnCVL->setEnabled(true);
    if (Host.NoteEditorEmpty())
        ckbCAInclInst->setEnabled(true);
    SecondStageCaption();
}

// What checking any of the three options does once the other two are unchecked.
void TCompletedVisitLetter::OptionChecked() {
    btnCVL->setEnabled(true);
    if (Host.NoteEditorEmpty())
        ckbCAInclInst->setEnabled(true);
    // A user who is already at the print stage and picks another option is taken back to the first
    // stage, so the next click builds the new instruction instead of printing the old one.
    FirstStageCaption();
    memCL->clear();
}

void TCompletedVisitLetter::ckbHoldClick() {
    if (ckbHold->isChecked()) {
        // Clearing a box that was checked runs its handler at once, and that handler disables the
        // button. OptionChecked therefore has to come last, to enable it again.
        ckbTake->setChecked(false);
        edtTTabs->clear();
        ckbWS->setChecked(false);
        OptionChecked();
    } else {
        btnCVL->setEnabled(false);
        ckbCAInclInst->setEnabled(false);
    }
}

void TCompletedVisitLetter::ckbTakeClick() {
    if (ckbTake->isChecked()) {
        ckbHold->setChecked(false);
        edtHDays->clear();
        ckbWS->setChecked(false);
        OptionChecked();
    } else {
        btnCVL->setEnabled(false);
        ckbCAInclInst->setEnabled(false);
    }
}

void TCompletedVisitLetter::ckbWSClick() {
    // This option takes no number, so both number fields are emptied along with the other boxes.
    if (ckbWS->isChecked()) {
        ckbHold->setChecked(false);
        ckbTake->setChecked(false);
        edtHDays->clear();
        edtTTabs->clear();
        OptionChecked();
    } else {
        btnCVL->setEnabled(false);
        ckbCAInclInst->setEnabled(true);
    }
}

void TCompletedVisitLetter::btnCVLClick() {
    if (btnCVL->text() == kOK)
        FirstStage();
    else
        SecondStage();
}

// Each refusal returns before the caption changes, so the same button tries again after the
// correction. The three instruction blocks need no else, because the option handlers leave at most
// one box checked.
void TCompletedVisitLetter::FirstStage() {
    if (ckbHold->isChecked() && edtHDays->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Please indicate number of days to hold Warfarin (Coumadin)."),
                       QStringLiteral("Hold Interval Needed"), mb::IconWarning);
        return;
    }
    if (ckbTake->isChecked() && edtTTabs->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Please indicate number of tablets to take for adjustment dose."),
                       QStringLiteral("Number of Tablets Needed"), mb::IconWarning);
        return;
    }
    const QDate today = TClock::Today();
    if (ckbHold->isChecked()) {
        int days = 0;
        if (!letters::ParseHoldDays(edtHDays->text(), &days)) {
            ShowMessageBox(letters::NotWholeNumberText(edtHDays->text()),
                           QStringLiteral("Hold Interval Needed"), mb::IconWarning);
            edtHDays->setFocus();
            return;
        }
        LetterInstruction = letters::HoldInstruction(days, today);
        LetterContactNote = letters::HoldContactNote();
    }
    if (ckbTake->isChecked()) {
        LetterInstruction =
            letters::TakeInstruction(Host.LetterInputs().PillStrength, edtTTabs->text(), today);
        LetterContactNote = letters::DoseReminderContactNote();
    }
    if (ckbWS->isChecked()) {
        LetterInstruction = letters::ChangedScheduleInstruction();
        LetterContactNote = letters::DoseReminderContactNote();
    }
    // The memo was cleared when the option was checked. If lines have been typed since, the first
    // is replaced and the rest are kept.
    SetFirstLine(memCL, LetterInstruction);
    memCL->show();
    lblCL->show();
    SecondStageCaption();
    memCL->setFocus();
}

void TCompletedVisitLetter::SecondStage() {
    // The memo and not LetterInstruction is what gets printed, so the user's edits count. The
    // whole letter travels as a single list element with its line breaks inside.
    const QString text = memCL->toPlainText();
    emit letterTextListReplaced(QStringList{text});
    const TLetterInputs in = Host.LetterInputs();
    const TLetterParams params =
        letters::CompletedVisitParameters(in, text, LetterContactNote, TClock::Today());
    if (!letters::PrintLetter(Engine, in, letters::CompletedVisitFile, letters::CompletedVisitReport,
                              letters::CompletedVisitParameterNames(), params))
        return; // the engine said why; the panel stays as it was
    // The choices and text are not reset here, so reopening the panel shows the printed letter,
    // ready to print again. Resetting is left to btnCAClick.
    CloseToOpener();
}

void TCompletedVisitLetter::btnCAClick() {
    hide();
    // Remembered before the boxes are cleared, because the button states set at the end depend on
    // which option had been checked.
    const bool hold = ckbHold->isChecked(), take = ckbTake->isChecked(), ws = ckbWS->isChecked();
    ckbHold->setChecked(false);
    ckbTake->setChecked(false);
    ckbWS->setChecked(false);
    edtHDays->clear();
    edtTTabs->clear();
    LetterInstruction.clear();
    memCL->hide();
    lblCL->hide();
    FirstStageCaption();
    // The no-change choice is undone completely, whereas a meds-changed choice stays checked and
    // its option boxes are there when the panel is opened again.
    if (rbNoMC->isChecked()) {
        memCL->clear();
        Uncheck(rbNoMC);
        pnlMChange->hide();
    } else if (rbMC->isChecked()) {
        pnlMChange->show();
    }
    if (hold || take) {
        btnCVL->setEnabled(false);
        ckbCAInclInst->setEnabled(false);
    } else if (ws) {
        btnCVL->setEnabled(false);
        ckbCAInclInst->setEnabled(true);
    } else {
        btnCVL->setEnabled(true);
        if (Host.NoteEditorEmpty())
            ckbCAInclInst->setEnabled(true);
    }
    Host.ToggleExitVisible(FOpener ? static_cast<QObject*>(FOpener.data()) : this);
    if (FOpener)
        FOpener->setFocus();
}
