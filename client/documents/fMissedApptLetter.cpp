/*
 * Runs the panel that writes a missed appointment letter. btnMAClick checks the return date, fills
 * in both dates and shows the panel; the instructions are typed in memMA; btnMAPreviewClick
 * announces the visit and the text by signal, then prints through the shared letter code. Visit
 * values are fetched from the host when the panel opens and again when it prints. Opening and
 * closing both call the host's ToggleExitVisible, and the two calls have to stay paired.
 */
#include "fMissedApptLetter.h"

#include "fFieldEvents.h"
#include "fReportEngine.h"
#include "uClock.h"
#include "uFormats.h"
#include "uMessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TMissedApptLetter::TMissedApptLetter(TLetterHost& host, TReportEngine& engine, QWidget* parent)
    : QGroupBox(QStringLiteral("Missed Appointment Letter"), parent), Host(host), Engine(engine) {
    setObjectName(QStringLiteral("gbxMA"));
    CreateControls();
    hide();
    connect(btnMAPreview, &QPushButton::clicked, this, &TMissedApptLetter::btnMAPreviewClick);
    connect(btnMAClose, &QPushButton::clicked, this, &TMissedApptLetter::btnMACloseClick);
    fieldevents::OnLeave(memMA, [this] { memMAExit(); });
    fieldevents::OnKeyPress(memMA, [this](QKeyEvent* e) { return memMAKeyPress(e); });
}

void TMissedApptLetter::CreateControls() {
    setMinimumSize(458, 155);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);

    auto* lblMissed = new QLabel(QStringLiteral("Missed Appointment Date:"), this);
    dtpMA = Named(new QDateEdit(TClock::Today(), this), "dtpMA");
    dtpMA->setCalendarPopup(true);
    dtpMA->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    lblMissed->setBuddy(dtpMA);
    auto* lblNew = new QLabel(QStringLiteral("New Appointment:"), this);
    lblNAppt = Named(new QLabel(this), "lblNAppt");
    lblNAppt->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    btnMAClose = Named(new QPushButton(QStringLiteral("X"), this), "btnMAClose");
    btnMAClose->setFixedSize(22, 22);
    btnMAClose->setAccessibleName(QStringLiteral("Close letter"));

    auto* lblInst = new QLabel(QStringLiteral("Enter/Edit Instructions:"), this);
    memMA = Named(new QPlainTextEdit(this), "memMA");
    memMA->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memMA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMA->setAccessibleName(QStringLiteral("Instructions"));
    lblInst->setBuddy(memMA);

    ckbMAInclInst =
        Named(new QCheckBox(QStringLiteral("Include Instructions in Note?"), this), "ckbMAInclInst");
    // Stays disabled until memMAExit finds instructions typed and the note editor empty.
    ckbMAInclInst->setEnabled(false);
    btnMAPreview = Named(new QPushButton(QStringLiteral("&Preview/Print"), this), "btnMAPreview");
    btnMAPreview->setFixedWidth(90);

    grid->addWidget(lblMissed, 0, 0);
    grid->addWidget(dtpMA, 0, 1);
    grid->addWidget(btnMAClose, 0, 3, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(lblNew, 1, 0);
    grid->addWidget(lblNAppt, 1, 1, 1, 2);
    grid->addWidget(lblInst, 2, 0, 1, 4);
    grid->addWidget(memMA, 3, 0, 1, 4);
    grid->addWidget(ckbMAInclInst, 4, 0, 1, 2);
    grid->addWidget(btnMAPreview, 4, 2, 1, 2, Qt::AlignRight);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
}

int TMissedApptLetter::MemoLines() const {
    // A QTextDocument has one block even with no text, so the empty case is tested apart. The text
    // "a" counts as 1 line, and "a" followed by a line break as 2.
    return memMA->document()->isEmpty() ? 0 : memMA->document()->blockCount();
}

void TMissedApptLetter::btnMAClick() {
    const TLetterInputs in = Host.LetterInputs();
    if (!letters::CheckFutureReturnDate(Host, in))
        return;
    if (FOther)
        FOther->hide();
    // The appointment the patient was due to keep; today when the record had none.
    dtpMA->setDate(in.StoredNextDrawDate.isValid() ? in.StoredNextDrawDate : TClock::Today());
    // The panel is placed by hand at a fixed spot and grows past 458 by 155 when its contents need
    // more, as with a larger font.
    setGeometry(3, 203, std::max(458, minimumSizeHint().width()), std::max(155, minimumSizeHint().height()));
    show();
    raise();
    lblNAppt->setText(TWorkstationFormats::Instance().FormatShortDate(in.NextAppDate));
    dtpMA->setFocus();
    // The cast gives both branches one pointer type; without an opener the panel passes itself as
    // the sender.
    Host.ToggleExitVisible(FOpener ? static_cast<QObject*>(FOpener.data()) : this);
}

bool TMissedApptLetter::memMAKeyPress(QKeyEvent* e) {
    // The count is taken before the new line goes in, so it covers the lines already there when
    // the key is pressed.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        letters::MissedAppointmentLinesExceeded(MemoLines()))
        ShowMessageBox(letters::MissedAppointmentLineText(), letters::MissedAppointmentLineCaption(),
                       mb::IconWarning);
    return false;
}

void TMissedApptLetter::memMAExit() {
    // With a note already begun, or no instructions typed, the check box is left as it was.
    if (!memMA->document()->isEmpty() && Host.NoteEditorEmpty()) {
        ckbMAInclInst->setEnabled(true);
        ckbMAInclInst->setFocus();
    }
}

void TMissedApptLetter::btnMAPreviewClick() {
    // Both signals are emitted before the report project is opened, so they don't depend on the
    // result of the print.
    emit missedAppointmentMarked();
    const QString text = memMA->toPlainText();
    emit letterTextListReplaced(QStringList{text});
    const TLetterInputs in = Host.LetterInputs();
    // Splitting an empty string would give a list with one empty line, so no text is passed on as
    // an empty list.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    const TLetterParams params =
        letters::MissedAppointmentParameters(in, dtpMA->date(), lines, TClock::Today());
    // PrintLetter sets parameters but doesn't clear them, so whatever an earlier report left is
    // removed first.
    Engine.ClearParameters();
    if (!letters::PrintLetter(Engine, in, letters::MissedAppointmentFile, letters::MissedAppointmentReport,
                              letters::MissedAppointmentParameterNames(), params))
        return; // the engine said why; the panel stays open with the instructions
    hide();
    Host.ToggleExitVisible(FOpener ? static_cast<QObject*>(FOpener.data()) : this);
    if (FOpener)
        FOpener->setFocus();
}

void TMissedApptLetter::btnMACloseClick() {
    // Leaves without printing: no signal is emitted, and the typed instructions stay in memMA for
    // the next opening.
    hide();
    Host.ToggleExitVisible(btnMAClose);
    if (FOpener)
        FOpener->setFocus();
}
