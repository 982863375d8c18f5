/*
 * Builds the entry panel and the completion page, and runs the buttons that move a flow sheet
 * entry between begun, accepted, cleared and historical. The entry itself lives in three places:
 * the controls here, the shared program state, and the header, which holds the INR and its date.
 * The summary labels are copies that do not follow the header by themselves, so code that changes
 * the header calls btnNEntryClick before the page is shown. The outside lab area attaches itself
 * through SetOutsideLab, and from then on its Yes and No buttons are answered here. Handlers that
 * use that area test the pointer first, because the entry area is constructed before it.
 */
#include "fNewEntry.h"

#include "fFieldEvents.h"
#include "fHeader.h"
#include "fOutsideLab.h"
#include "mRecordDates.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These two captions are also the state of the Clear/Undo button: btnNoINRClick compares the
// caption with kClearInr, ampersand included. Setting the button's text to anything else makes the
// next click an Undo.
const QString kClearInr = QStringLiteral("C&lear INR");
const QString kUndo = QStringLiteral("&Undo");
// The completion text; its line breaks are the widget set's own.
const QString kEntryComplete = QStringLiteral(
    "Flow Sheet Entry Complete!\n\nProceed to the Exit tab to complete your visit, the Complications tab "
    "to document a bleed \nor clot, or return to any tab to modify your entry.");

QPushButton* NewButton(const char* name, const QString& caption, const char* hint, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(hint));
    return b;
}

QLabel* NewLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

TNewEntryArea::TNewEntryArea(IShell& shell, IPeers& peers)
    : QObject(shell.Window()), FMain(shell), FPeers(peers), S(shell.State()) {
    setObjectName(QStringLiteral("NewEntryArea"));
    QWidget* page = FMain.Page(TPage::NewEntry);

    pnlNComm = new QFrame(page);
    pnlNComm->setObjectName(QStringLiteral("pnlNComm"));
    pnlNComm->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(pnlNComm);

    lblFSentry = NewLabel("lblFSentry", QStringLiteral("New Flow Sheet Entry:"), pnlNComm);
    QFont bold = lblFSentry->font();
    bold.setBold(true);
    lblFSentry->setFont(bold);
    grid->addWidget(lblFSentry, 0, 0, 1, 4);

    // The summary: read-only copies of the header INR, the note date and the weekly total.
    lblNINRval = NewLabel("lblNINRval", QStringLiteral("inr"), pnlNComm);
    lblNidate = NewLabel("lblNidate", QStringLiteral("date"), pnlNComm);
    lblNdate = NewLabel("lblNdate", QStringLiteral("lblNdate"), pnlNComm);
    lblNTWDval = NewLabel("lblNTWDval", QStringLiteral("twd"), pnlNComm);
    lblNTWDval->setToolTip(QStringLiteral("Total Weekly Dosage"));
    // Each row pairs a fixed caption with a value label that must already exist, so the four
    // labels are created above this table.
    const struct {
        const char* name;
        const char* caption;
        QLabel* value;
    } summary[] = {{"lblNINR", "INR:", lblNINRval},
                   {"lblNINRdate", "INR Date:", lblNidate},
                   {"lblNoteDate", "Note Date:", lblNdate},
                   {"lblNTWD", "TWD:", lblNTWDval}};
    int column = 0;
    for (const auto& s : summary) {
        QLabel* caption = NewLabel(s.name, QLatin1String(s.caption), pnlNComm);
        caption->setBuddy(s.value);
        auto* pair = new QHBoxLayout;
        pair->addWidget(caption);
        pair->addWidget(s.value);
        pair->addStretch(1);
        // Two pairs go on each grid row, and each pair spans two columns. Index 0 lands at row 1,
        // column 0, index 1 at row 1, column 2, and index 3 at row 1 + 3/2 = 2, column 2.
        grid->addLayout(pair, 1 + column / 2, (column % 2) * 2, 1, 2);
        ++column;
    }

    edtPtNote = new QLineEdit(pnlNComm);
    edtPtNote->setObjectName(QStringLiteral("edtPtNote"));
    edtPtNote->setToolTip(QStringLiteral("Enter text of Patient Notice"));
    QLabel* notice = NewLabel("lblPtNote", QStringLiteral("Pt Notice:"), pnlNComm);
    notice->setBuddy(edtPtNote);
    grid->addWidget(notice, 3, 0);
    grid->addWidget(edtPtNote, 3, 1, 1, 3);

    memNCom = new QPlainTextEdit(pnlNComm);
    memNCom->setObjectName(QStringLiteral("memNCom"));
    // Tab leaves the comments instead of typing a tab character, so the keyboard can reach the
    // buttons below.
    memNCom->setTabChangesFocus(true);
    memNCom->setMinimumHeight(80);
    QLabel* comments = NewLabel("lblNCom", QStringLiteral("Comments:"), pnlNComm);
    comments->setBuddy(memNCom);
    grid->addWidget(comments, 4, 0, Qt::AlignTop);
    grid->addWidget(memNCom, 4, 1, 1, 3);

    btnClose = NewButton("btnClose", QStringLiteral("&OK"), "Click to accept changes", pnlNComm);
    btnCanEnt = NewButton("btnCanEnt", QStringLiteral("&Cancel"), "Click to cancel changes", pnlNComm);
    btnNEntry = NewButton("btnNEntry", QStringLiteral("&Update"), "Click to update INR", pnlNComm);
    btnNEntry->hide(); // shown for a restored temporarily saved entry only
    btnNoINR = NewButton("btnNoINR", kClearInr, "Click to clear new INR value", pnlNComm);
    btnMissedAppt = NewButton("btnMissedAppt", QStringLiteral("&Missed Appt"),
                              "Click to record missed appointment", pnlNComm);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnClose, btnCanEnt, btnNEntry, btnNoINR, btnMissedAppt})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 5, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // The panel is already a child of the page. If the page's layout is not a vertical box, the
    // cast gives null and the panel stays unplaced, with no error raised.
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout())) {
        layout->addWidget(pnlNComm);
        layout->addStretch(1);
    }

    // The hidden page: showing it is how the user learns that the entry is complete.
    lblEntryComplete = NewLabel("lblEntryComplete", kEntryComplete, FMain.Page(TPage::Hidden));
    lblEntryComplete->setAlignment(Qt::AlignCenter);
    QFont big = lblEntryComplete->font();
    big.setPointSize(big.pointSize() + 2);
    big.setBold(true);
    lblEntryComplete->setFont(big);
    if (auto* layout = qobject_cast<QVBoxLayout*>(FMain.Page(TPage::Hidden)->layout()))
        layout->addWidget(lblEntryComplete, 1);

    connect(btnNEntry, &QPushButton::clicked, this, &TNewEntryArea::btnNEntryClick);
    connect(btnClose, &QPushButton::clicked, this, &TNewEntryArea::btnCloseClick);
    connect(btnCanEnt, &QPushButton::clicked, this, &TNewEntryArea::btnCanEntClick);
    connect(btnNoINR, &QPushButton::clicked, this, &TNewEntryArea::btnNoINRClick);
    connect(btnMissedAppt, &QPushButton::clicked, this, &TNewEntryArea::btnMissedApptClick);
    // The filter's true result discards the key, which is how Enter in the notice becomes a move
    // to the comments.
    fieldevents::OnKeyPress(edtPtNote, [this](QKeyEvent* e) { return edtPtNoteKeyPress(e); });
}

// The constructor of TOutsideLabArea calls this as its last step, since btnYHx and btnNHx must
// exist before they can be connected. Call it once per lab area: a second call would connect the
// buttons again and each click would run its handler twice. A null pointer leaves the historical
// question without handlers.
void TNewEntryArea::SetOutsideLab(TOutsideLabArea* outsideLab) {
    FOutsideLab = outsideLab;
    if (!FOutsideLab)
        return;
    connect(FOutsideLab->btnYHx, &QPushButton::clicked, this, &TNewEntryArea::btnYHxClick);
    connect(FOutsideLab->btnNHx, &QPushButton::clicked, this, &TNewEntryArea::btnNHxClick);
}

void TNewEntryArea::ShowEntryComplete() {
    FMain.ShowPage(TPage::Hidden);
}

void TNewEntryArea::ShowEntryPage() {
    FMain.ShowPage(TPage::NewEntry);
}

// Refreshes the summary from the header, the visit date and the dosing group. Besides serving the
// Update button it is called directly after header changes, so it must run after the new INR and
// date are set, or it copies the old ones. A visit date that cannot be read is shown as its raw
// text.
void TNewEntryArea::btnNEntryClick() {
    lblNINRval->setText(wire::ToShown(FMain.Header().InrValue()));
    lblNidate->setText(FMain.Header().InrDate());
    // The server's today as the workstation shows dates.
    const QDate visit = wire::ReadDate(S.VisitDate);
    lblNdate->setText(visit.isValid() ? TWorkstationFormats::Instance().FormatShortDate(visit) : S.VisitDate);
    lblNTWDval->setText(FPeers.WeeklyMilligrams());
}

bool TNewEntryArea::edtPtNoteKeyPress(QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    memNCom->setFocus(Qt::TabFocusReason);
    return true;
}

// Marks the entry accepted and picks the next page. The flag is also read by the outside lab's OK,
// which then goes to the completion page instead of returning here. Empty comments become the word
// NONE, so an accepted entry has comment text.
void TNewEntryArea::btnCloseClick() {
    S.NewEntryAccepted = 1;
    if (memNCom->toPlainText().isEmpty())
        memNCom->setPlainText(QStringLiteral("NONE"));
    // An accepted outside result needs nothing more. Otherwise a location in the lab page counts
    // as the sign that an outside result was begun, and the user is taken there to accept or
    // cancel it.
    if (S.OutsideLabAccepted)
        ShowEntryComplete();
    else if (FOutsideLab && !FOutsideLab->Location().isEmpty())
        FMain.ShowPage(TPage::OutsideLab); // an outside result begun and not yet accepted
    else
        ShowEntryComplete();
}

// Takes back the acceptance along with the typed text. The header INR, the dosing and the current
// page are left as they are.
void TNewEntryArea::btnCanEntClick() {
    memNCom->clear();
    edtPtNote->clear();
    S.NewEntryAccepted = 0;
}

// One button does both directions, chosen by its caption. Clear saves the header's value and date
// in the program state before emptying them, and Undo writes them back. The date is saved in wire
// form and read back with wire::ReadDate, so both sides must keep the same format.
void TNewEntryArea::btnNoINRClick() {
    THeader& h = FMain.Header();
    if (btnNoINR->text() == kClearInr) {
        // A caption already empty keeps what an earlier Clear saved for Undo.
        if (!h.InrValue().isEmpty())
            S.ClearedInrValue = h.InrValue();
        if (h.InrDay().isValid())
            S.ClearedInrDate = wire::Date(h.InrDay());
        h.SetInrValue(QString());
        h.SetInrDate(QDate());
        lblNINRval->clear();
        lblNidate->setText(h.InrDate());
        btnNoINR->setText(kUndo);
    } else {
        h.SetInrValue(S.ClearedInrValue);
        h.SetInrDate(wire::ReadDate(S.ClearedInrDate));
        lblNINRval->setText(wire::ToShown(S.ClearedInrValue));
        lblNidate->setText(h.InrDate());
        btnNoINR->setText(kClearInr);
    }
}

void TNewEntryArea::btnMissedApptClick() {
    S.DrawTimingCode = 3;
    // Always a clear, never an Undo: a missed appointment has no INR of the visit.
    btnNoINR->setText(kClearInr);
    // After an earlier Clear this runs a second clear on an empty header, which saves nothing.
    // With 2.4 cleared first, ClearedInrValue still holds 2.4 afterwards, and the button again
    // offers Undo for it.
    btnNoINRClick();
    ShowMessageBox(QStringLiteral("Missed appointment flag set."), QStringLiteral("Flag Set"),
                   mb::OK | mb::IconInformation);
}

// ---- historical entry ----

void TNewEntryArea::SetNoEncounter(bool checked) {
    FPeers.SetNoEncounter(checked);
}

void TNewEntryArea::SetEncounterFiling(bool enabled) {
    FPeers.SetEncounterFiling(enabled);
}

void TNewEntryArea::HideHistoryQuestion() {
    if (FOutsideLab)
        FOutsideLab->SetHistoryQuestionVisible(false);
}

// Answers Yes to the historical question. OK turns the whole entry into one about the past INR;
// Cancel sends the user back to the lab page's date with the INR field emptied and the encounter
// switched on again.
void TNewEntryArea::btnYHxClick() {
    if (!FOutsideLab)
        return;
    const int answer = ShowMessageBox(
        QStringLiteral("Flow sheet data will be for a past INR. All information will refer to that past "
                       "INR.\r\n\r\nBe sure to COMPLETE (not temp save) the entry before exiting.\r\nNo QEV "
                       "data will be sent."),
        QStringLiteral("Past INR"), mb::OKCancel | mb::IconInformation);
    if (answer == mb::IDOK) {
        S.HistoricalEntry = 1;
        SetNoEncounter(true);
        FMain.Header().SetInrCaption(QStringLiteral("Old INR:"));
        // The header still shows the more recent INR when the question is asked, so the typed
        // value and its date replace it here. This has to come before btnNEntryClick below, which
        // copies the header into the summary.
        FMain.Header().SetInrValue(wire::FromTyped(FOutsideLab->edtNewInr->text()));
        FMain.Header().SetInrDate(FOutsideLab->dtpINR->date());
        HideHistoryQuestion();
        SetEncounterFiling(false);
        btnNEntryClick();
        ShowEntryPage();
        return;
    }
    FOutsideLab->dtpINR->setFocus(Qt::OtherFocusReason);
    FOutsideLab->edtNewInr->clear();
    S.HistoricalEntry = 0;
    SetNoEncounter(false);
    HideHistoryQuestion();
    FOutsideLab->pnlFee->hide();
    SetEncounterFiling(true);
}

// Undoes what a Yes set: the flag, the header caption and the encounter switches. It returns at
// once when no historical entry is in force, so the cancel of an ordinary outside result can call
// it too. The INR itself is put back by the caller.
void TNewEntryArea::EndHistoricalEntry() {
    if (S.HistoricalEntry != 1)
        return;
    S.HistoricalEntry = 0;
    FMain.Header().SetInrCaption(QStringLiteral("Last INR:"));
    SetNoEncounter(false);
    SetEncounterFiling(true);
}

void TNewEntryArea::btnNHxClick() {
    if (FOutsideLab)
        FOutsideLab->btnCancelClick();
    // The cancel above reaches these switches through EndHistoricalEntry, which skips them when no
    // historical entry was begun. Setting them here covers that case.
    SetNoEncounter(false);
    SetEncounterFiling(true);
    HideHistoryQuestion();
}

// ---- record load ----

void TNewEntryArea::RestoreTempVisit(const QStringList& comments, const QString& patientNotice) {
    pnlNComm->show();
    btnNEntry->show();
    lblFSentry->setText(QStringLiteral("Flow Sheet Entry in Progress:"));
    memNCom->setPlainText(comments.join(QLatin1Char('\n')));
    edtPtNote->setText(patientNotice);
}

void TNewEntryArea::ShowCommentsPanel() {
    pnlNComm->show();
}

QString TNewEntryArea::PatientNotice() const {
    return edtPtNote->text();
}

// Splits at line breaks and keeps blank lines, so "a", "", "b" set through SetComments comes back
// as three lines. Empty text is handled apart because splitting it would give a list with one
// empty line instead of an empty list.
QStringList TNewEntryArea::Comments() const {
    const QString text = memNCom->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The labels stay owned by the panel; callers must not delete them.
QList<QWidget*> TNewEntryArea::StaticTexts() const {
    return {lblNINRval, lblNidate, lblNdate, lblNTWDval};
}

void TNewEntryArea::SetComments(const QStringList& lines) {
    memNCom->setPlainText(lines.join(QLatin1Char('\n')));
}
