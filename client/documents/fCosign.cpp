/*
 * Carries a progress note from its creation on the server to its signature, and lets the user name
 * the person who cosigns it or in whose name lab orders go out. CreateNote stores the new note's
 * number in the shared program state and runs CheckCosigner, which may open the modal dialog; the
 * dialog itself files the choice, places the orders or deletes the note. SignNote comes later and
 * works on that stored number, then may offer pending consults on a panel. CosignMode must be set
 * before CheckCosigner is called, since it selects the question asked, the wording and what OK and
 * Cancel do. An empty ProgressNoteId means there is nothing to sign, offer or delete.
 */
#include "fCosign.h"

#include "fQWControls.h"
#include "mCompletion.h"
#include "rCompletion.h"
#include "rNotes.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The comparison comes first so that the conversion has set ok before it is read. Text that is not
// entirely a number converts to 0 and fails: "12" and " 12 " pass, while "", "0", "-1" and "12x"
// do not.
bool PositiveNumber(const QString& text) {
    bool ok = false;
    return text.trimmed().toLongLong(&ok) > 0 && ok;
}

// Refuses just these three values; other text passes without a check that it is a number.
bool UsableId(const QString& id) {
    return !id.isEmpty() && id != QLatin1String("0") && id != QLatin1String("-1");
}
} // namespace

// ---- TfrmCosign ----

TfrmCosign::TfrmCosign(TProgramState& state, QWidget* owner) : QDialog(owner), FState(state) {
    setObjectName(QStringLiteral("frmCosign"));
    setWindowTitle(QStringLiteral("Set Co-signer"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pnlTop = new QLabel(QStringLiteral("You must name a cosigner before signing this document"), this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setWordWrap(true);
    edtCoSign = new QLineEdit(this);
    edtCoSign->setObjectName(QStringLiteral("edtCoSign"));
    edtCoSign->setAccessibleName(QStringLiteral("Enter the co-signer's name"));
    lbCoSign = new TQWListBox(this);
    lbCoSign->setObjectName(QStringLiteral("lbCoSign"));
    // TakeLine depends on the same line layout: piece 1 is the id and piece 2 the name put in the
    // edit box. A change to the server's line format has to be followed in both places.
    lbCoSign->SetPieces(QStringLiteral("2,3"));
    lbCoSign->setAccessibleName(QStringLiteral("Select the co-signer"));
    butCoSign = new QPushButton(QStringLiteral("&OK"), this);
    butCoSign->setObjectName(QStringLiteral("butCoSign"));
    butCoSign->setToolTip(QStringLiteral("Click to accept the selected cosigner"));
    // QDialog push buttons are auto-default unless told otherwise, so Enter pressed elsewhere in
    // the dialog, such as in the list, could press one of them. Enter in the edit box has its own
    // handling in eventFilter.
    butCoSign->setAutoDefault(false);
    butXCoSign = new QPushButton(QStringLiteral("&Cancel"), this);
    butXCoSign->setObjectName(QStringLiteral("butXCoSign"));
    butXCoSign->setToolTip(QStringLiteral("Click to cancel co-signer selection"));
    butXCoSign->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butCoSign);
    buttons->addWidget(butXCoSign);
    layout->addWidget(pnlTop);
    layout->addWidget(edtCoSign);
    layout->addWidget(lbCoSign, 1);
    layout->addLayout(buttons);

    edtCoSign->installEventFilter(this);
    // textChanged also fires when code calls setText, so code that fills the box without wanting a
    // new server query has to block the signal, as TakeLine and CheckCosigner do.
    connect(edtCoSign, &QLineEdit::textChanged, this, &TfrmCosign::edtCoSignChange);
    connect(lbCoSign, &QListWidget::itemClicked, this, &TfrmCosign::lbCoSignClick);
    connect(butCoSign, &QPushButton::clicked, this, &TfrmCosign::butCoSignClick);
    connect(butXCoSign, &QPushButton::clicked, this, &TfrmCosign::butXCoSignClick);
}

// One dialog object serves repeated choices, so the reset belongs to showing it rather than to the
// constructor.
void TfrmCosign::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// OK starts disabled even when a default name is already filled in; TakeLine is what enables it.
void TfrmCosign::FormShow() {
    edtCoSign->setFocus();
    butCoSign->setEnabled(false);
}

// Enter is consumed on the key press, so neither the edit box nor the dialog reacts to it as well.
// Key releases are looked at and then passed on as usual.
bool TfrmCosign::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edtCoSign) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                edtCoSignKeyPress();
                return true;
            }
        } else if (e->type() == QEvent::KeyRelease) {
            edtCoSignKeyUp(static_cast<QKeyEvent*>(e)->key());
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The server is asked for names from two letters short of what was typed, so the
// list still shows near spellings.
void TfrmCosign::edtCoSignChange() {
    const QString text = edtCoSign->text();
    // Typing "smith" asks from "SMI"; with one or two letters the length is held at 0 and the
    // query goes out with empty text. The cast to int gives std::max two arguments of the same
    // type.
    const QString from = text.left(std::max(0, int(text.length()) - 2)).toUpper();
    lbCoSign->SetItems(notecalls::Cosigners(from));
}

// An edit after a line was taken makes the choice stale, so OK is disabled until a line is taken
// again. Enter is left out because its own release follows the press that has just enabled OK in
// edtCoSignKeyPress.
void TfrmCosign::edtCoSignKeyUp(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        butCoSign->setEnabled(false);
}

// Enter works in two steps: the first press takes the top line of the list and enables OK, the
// second presses OK. With an empty list the first step does nothing.
void TfrmCosign::edtCoSignKeyPress() {
    if (butCoSign->isEnabled()) {
        butCoSign->click();
        return;
    }
    if (lbCoSign->count() > 0)
        TakeLine(lbCoSign->ItemLine(0));
}

void TfrmCosign::lbCoSignClick() {
    if (lbCoSign->ItemIndex() >= 0)
        TakeLine(lbCoSign->ItemLine(lbCoSign->ItemIndex()));
}

// The shared end of a click, Enter and the fallback in butCoSignClick. It writes the id straight
// into the program state, before OK is pressed; CheckCosigner puts the earlier id back if the
// dialog is then cancelled.
void TfrmCosign::TakeLine(const QString& line) {
    ChosenCosignerLine = line;
    const QSignalBlocker block(edtCoSign); // the chosen name must not re-query the list
    edtCoSign->setText(Piece(line, 2));
    FState.ChosenCosignerId = Piece(line, 1);
    butCoSign->setEnabled(true);
}

// Checks the choice, does the server work for the current mode and then accepts. A refused choice
// returns early, which keeps the dialog open. A failed note update only warns: the dialog still
// closes as accepted and the note number is kept.
void TfrmCosign::butCoSignClick() {
    // Mode 0 is a plain choice with nothing to check or file.
    if (FState.CosignMode == 0) {
        accept();
        return;
    }
    const bool note = FState.CosignMode == 1;
    const QString noneCaption = note ? QStringLiteral("Select Cosigner") : QStringLiteral("Need Pharmacist");
    const QString noneText =
        note ? QStringLiteral("No cosigner is selected.") : QStringLiteral("No Pharmacist selected.");
    const QString badCaption = note ? QStringLiteral("Select Cosigner") : QStringLiteral("Select Pharmacist");
    const QString badText =
        note ? QStringLiteral(
                   "Unrecognized selection.\r\nPlease click on the provider who will cosign your note.")
             : QStringLiteral(
                   "Unrecognized selection.\r\nPlease click on the pharmacist who will sign the lab order.");
    // CheckCosigner empties the id before it opens the dialog, so an empty id here means no line
    // was taken this time. The highlighted line then serves as the choice; with none highlighted
    // the id stays empty and is refused below.
    if (FState.ChosenCosignerId.isEmpty()) {
        if (edtCoSign->text().isEmpty()) {
            ShowMessageBox(noneText, noneCaption, mb::IconWarning);
            return;
        }
        if (lbCoSign->ItemIndex() >= 0)
            TakeLine(lbCoSign->ItemLine(lbCoSign->ItemIndex()));
        if (!UsableId(FState.ChosenCosignerId)) {
            ShowMessageBox(badText, badCaption, mb::IconWarning);
            return; // the dialog stays for a proper choice
        }
    }
    // Also catches an id that was taken from a line but is "0" or "-1", and a box emptied after
    // the choice.
    if (edtCoSign->text().isEmpty() || !UsableId(FState.ChosenCosignerId)) {
        ShowMessageBox(badText, badCaption, mb::IconWarning);
        return;
    }
    // Fields and values are listed in the same order: the user's id for (1202), the chosen
    // cosigner's id for (1208).
    if (note) {
        const QString reply =
            notecalls::UpdateNote(FState.ProgressNoteId, {QStringLiteral("(1202)"), QStringLiteral("(1208)")},
                                  {FState.UserId, FState.ChosenCosignerId});
        if (!PositiveNumber(Piece(reply, 1)))
            ShowMessageBox(
                QStringLiteral(
                    "Unrecognized co-signer.\r\nPlease check in KELM for the status of this note."),
                QStringLiteral("Problem Identifying Cosigner"), mb::IconWarning);
    } else if (FOrders) {
        // The orders go out in the chosen provider's name.
        if (FOrders->OrderInr())
            FOrders->PlaceLabOrder(FState.PatientId, FState.ChosenCosignerId, QStringLiteral("INR"));
        // Each kind of order is asked for separately, so one, both or neither may be placed.
        if (FOrders->OrderCbc())
            FOrders->PlaceLabOrder(FState.PatientId, FState.ChosenCosignerId, QStringLiteral("CBC"));
    }
    accept();
}

// Only a note is undone on the server; in the other modes Cancel just closes the dialog, and no
// order has been placed yet.
void TfrmCosign::butXCoSignClick() {
    if (FState.CosignMode == 1 && !FState.ProgressNoteId.isEmpty()) {
        // A first piece of "1" means the deletion was refused, with the reason in piece 2. Any
        // other reply counts as deleted, and clearing the number makes SignNote and
        // FileNoteOnClose return at once.
        const QString reply = notecalls::DeleteNote(FState.ProgressNoteId);
        if (Piece(reply, 1) == QLatin1String("1")) {
            // The note stays on the server: keep its number so the close still offers to file it.
            ShowMessageBox(QStringLiteral("Unable to delete note: ") + Piece(reply, 2),
                           QStringLiteral("Deletion not Permitted"), mb::IconWarning);
        } else {
            FState.ProgressNoteId.clear();
        }
    }
    reject();
}

// ---- TProgressNotes ----

TProgressNotes::TProgressNotes(TProgramState& state, QWidget* consultPage, QWidget* owner)
    : QObject(owner), FState(state) {
    frmCosign = new TfrmCosign(state, owner);
    pnlConsult = new QWidget(consultPage);
    pnlConsult->setObjectName(QStringLiteral("pnlConsult"));
    auto* layout = new QVBoxLayout(pnlConsult);
    auto* label = new QLabel(QStringLiteral("Choose the pending consult to resolve:"), pnlConsult);
    label->setObjectName(QStringLiteral("lblConsult"));
    lbxConsult = new TQWListBox(pnlConsult);
    lbxConsult->setObjectName(QStringLiteral("lbxConsult"));
    btnConsult = new QPushButton(QStringLiteral("&OK"), pnlConsult);
    btnConsult->setObjectName(QStringLiteral("btnConsult"));
    btnCanCon = new QPushButton(QStringLiteral("&Cancel"), pnlConsult);
    btnCanCon->setObjectName(QStringLiteral("btnCanCon"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConsult);
    buttons->addWidget(btnCanCon);
    layout->addWidget(label);
    layout->addWidget(lbxConsult, 1);
    layout->addLayout(buttons);
    // Without a page layout the panel is still a child of the page but is not positioned by it.
    if (consultPage && consultPage->layout())
        consultPage->layout()->addWidget(pnlConsult);
    // The explicit hide keeps the panel from appearing together with its page. SignNote later
    // tests isHidden rather than isVisible, so a panel that was shown while its tab is in the
    // background still counts as open.
    pnlConsult->hide();
    connect(btnConsult, &QPushButton::clicked, this, &TProgressNotes::btnConsultClick);
    connect(btnCanCon, &QPushButton::clicked, this, &TProgressNotes::btnCanConClick);
}

QStringList TProgressNotes::NoteTextSubscripts(int count) {
    return notecalls::NoteTextSubscripts(count);
}

// The code travels scrambled, as it does when the note is signed.
bool TProgressNotes::CheckSignatureCode(const QString& Code) {
    // An empty code is refused without a server call.
    if (Code.isEmpty())
        return false;
    return notecalls::SignatureCodeValid(Code);
}

// SetEClinic has to run first because the encounter location and class it derives go into the
// create call below. With no clinic set, the values already in the state are used.
void TProgressNotes::CreateNote(const QStringList& Lines) {
    if (FClinic)
        FClinic->SetEClinic();
    QStringList text;
    for (const QString& line : Lines)
        text.append(TextForServer(line, 8));
    // The visit is sent as one text, location;date-time;class, so L, T and A become "L;T;A". The
    // reply becomes the note number that the later steps work on.
    FState.ProgressNoteId =
        notecalls::CreateNote(FState.PatientId, FState.CurrentNoteTitle, text,
                              FState.EncounterLocation + QLatin1Char(';') + FState.EncounterDateTime +
                                  QLatin1Char(';') + FState.EncounterClass);
    // The flag belongs to the previous note; left set, it would make SignNote and FileNoteOnClose
    // skip the new one.
    FNoteSigned = false;
    FState.CosignMode = 1;
    CheckCosigner(FState.CurrentNoteTitle);
}

// The result tells whether a cosigner or ordering provider is needed, not whether one was chosen:
// "1" is returned even when the dialog was cancelled. In mode 1 with an empty title, and in modes
// other than 1 and 2, nothing is asked and the result is empty.
QString TProgressNotes::CheckCosigner(const QString& NoteTitle) {
    QString answer;
    if (FState.CosignMode == 1 && !NoteTitle.isEmpty()) {
        answer = notecalls::RequiresCosignature(NoteTitle, FState.UserId);
    } else if (FState.CosignMode == 2) {
        // The three keys are asked every time, in this order.
        const bool qwes = UserHasKey(QString::fromLatin1(rpc::KeyQwes));
        const bool qwelse = UserHasKey(QString::fromLatin1(rpc::KeyQwelse));
        const bool provider = UserHasKey(QString::fromLatin1(rpc::KeyProvider));
        answer = OrderProviderAnswer(qwes, qwelse, provider);
    }
    if (answer != QLatin1String("1"))
        return answer;
    frmCosign->DefaultCosigner = notecalls::DefaultCosigner();
    // Without a default a note needs no cosigner here; lab orders still need a
    // provider, or the orders the user ticked would silently not be placed.
    if (frmCosign->DefaultCosigner.isEmpty() && FState.CosignMode != 2)
        return answer;
    const QString name = Piece(frmCosign->DefaultCosigner, 2);
    {
        // Without the block, setText would run edtCoSignChange and replace this list with one for
        // the shortened name. The scope must end before exec, or typing in the dialog would no
        // longer query the server.
        const QSignalBlocker block(frmCosign->edtCoSign);
        if (frmCosign->DefaultCosigner.isEmpty()) {
            frmCosign->lbCoSign->ClearItems();
        } else {
            frmCosign->lbCoSign->SetItems(notecalls::Cosigners(name.toUpper()));
        }
        frmCosign->edtCoSign->setText(name);
    }
    // This only highlights the default's line. Its id is not taken over yet, so the user still has
    // to confirm it.
    if (!name.isEmpty())
        frmCosign->lbCoSign->SelectByID(Piece(frmCosign->DefaultCosigner, 1));
    // The same dialog object serves both modes, so every text that differs is set again each time.
    if (FState.CosignMode == 1) {
        frmCosign->butXCoSign->setText(QStringLiteral("&Cancel Note"));
        frmCosign->pnlTop->setText(
            QStringLiteral("You must choose a co-signer before signing this document."));
        frmCosign->setWindowTitle(QStringLiteral("Choose a Co-signer:"));
    } else {
        frmCosign->butXCoSign->setText(QStringLiteral("&Cancel Order"));
        frmCosign->pnlTop->setText(QStringLiteral("You must choose a Provider before placing order(s)."));
        frmCosign->setWindowTitle(QStringLiteral("Choose a Provider for the Order(s)."));
    }
    // The choice is made anew in this dialog; cancelled, the earlier one stands.
    const QString before = FState.ChosenCosignerId;
    FState.ChosenCosignerId.clear();
    frmCosign->ChosenCosignerLine.clear();
    // The button handlers do their server work before exec returns, so a cancelled note may
    // already be deleted and ProgressNoteId empty at this point.
    if (frmCosign->exec() != QDialog::Accepted)
        FState.ChosenCosignerId = before;
    return answer;
}

// Signs in fixed steps: file the location, read the code, sign, offer consults, drop the number.
// Each early return after the first check keeps the note number, so the note can be signed in a
// later call or offered at close.
void TProgressNotes::SignNote() {
    if (FState.ProgressNoteId.isEmpty() || FNoteSigned)
        return;
    // SetEClinic normally supplies the location; this falls back to the clinic's entry at index 2,
    // and value() gives an empty text instead of failing if there is no such entry.
    if (FState.EncounterLocation.isEmpty())
        FState.EncounterLocation = FState.ClinicParameters.EncounterLocations.value(2);
    const QString updated =
        notecalls::UpdateNote(FState.ProgressNoteId, {QStringLiteral("(1205)"), QStringLiteral("(1211)")},
                              {FState.EncounterLocation, FState.EncounterLocation});
    if (!PositiveNumber(Piece(updated, 1))) {
        ShowMessageBox(QStringLiteral("Problem encountered assigning a cosigner.\r\nPlease check in KELM for "
                                      "the status of this note."),
                       QStringLiteral("Problem Assigning Cosigner"), mb::IconWarning);
        return;
    }
    const QString typed = FSignature ? FSignature->SignatureCode() : QString();
    // A note saved without a signature stays unsigned on the server, to be signed there.
    if (typed.isEmpty())
        return;
    // Here "0" is success and piece 2 of another reply holds the reason, unlike UpdateNote, where
    // a positive first piece is success.
    const QString reply = notecalls::SignNote(FState.ProgressNoteId, typed);
    if (reply != QLatin1String("0")) {
        ShowMessageBox(QStringLiteral("The note could not be signed: ") + Piece(reply, 2) +
                           QStringLiteral("\r\nPlease check in KELM for the status of this note."),
                       QStringLiteral("Note Not Signed"), mb::IconWarning);
        return;
    }
    // Set before consults are offered, because the number must survive for linking while the panel
    // is open. During that time this flag alone keeps the note from being signed again or deleted.
    FNoteSigned = true;
    if (FState.CurrentNoteTitle == FState.ClinicParameters.IntakeNoteTitle)
        OfferPendingConsults();
    // A signed note is final: unless a consult is still to be resolved with it, it is
    // no longer pending, so closing neither offers it again nor asks to delete it.
    if (pnlConsult->isHidden())
        FState.ProgressNoteId.clear();
}

// Reports back through the panel: left visible, it tells SignNote to keep the note number for
// btnConsultClick.
void TProgressNotes::OfferPendingConsults() {
    if (FState.ClinicParameters.ConsultsEnabled == 0)
        return;
    const QStringList reply =
        notecalls::PendingConsults(FState.PatientId, FState.ClinicParameters.ConsultService);
    // An empty reply or a first line of "0" means there are no pending consults.
    const bool pending = !reply.isEmpty() && reply.first() != QLatin1String("0");
    if (pending)
        lbxConsult->SetItems(reply);
    else
        lbxConsult->ClearItems();
    if (pending &&
        ShowMessageBox(
            QStringLiteral(
                "There are pending anticoagulation consults.\r\nDo you want to resolve with the same note?"),
            QStringLiteral("Pending Consult(s)"), mb::YesNo | mb::IconQuestion) == mb::IDYES)
        pnlConsult->show();
    else
        lbxConsult->ClearItems(); // declined: completion may end the program as usual
}

// A single consult needs no highlighting. Linking and completing are separate steps: the consult
// is completed even if the note was already linked or the link failed.
void TProgressNotes::btnConsultClick() {
    QString line;
    if (lbxConsult->count() == 1)
        line = lbxConsult->ItemLine(0);
    else if (lbxConsult->ItemIndex() >= 0)
        line = lbxConsult->ItemLine(lbxConsult->ItemIndex());
    else {
        ShowMessageBox(QStringLiteral("Please highlight consult to complete"),
                       QStringLiteral("Choose Consult"), mb::IconWarning);
        return;
    }
    // Text that is not a number converts to 0, and the click then does nothing and leaves the
    // panel open.
    const int consult = Piece(line, 2).trimmed().toInt();
    if (consult <= 0)
        return;
    pnlConsult->hide();
    const QString number = QString::number(consult);
    // A non-empty piece 4 means the note already has a consult link, which is left as it is.
    if (!Piece(notecalls::NoteConsultLink(FState.ProgressNoteId), 4).isEmpty()) {
        ShowMessageBox(QStringLiteral("The record has already been linked to a consult."),
                       QStringLiteral("Consult Not Linked"), mb::IconWarning);
    } else {
        if (!Piece(notecalls::LinkNoteToConsult(FState.ProgressNoteId, number), 1)
                 .contains(QLatin1String("[Data]")))
            ShowMessageBox(
                QStringLiteral(
                    "Problem encountered attempting to update the REQUESTING PACKAGE REFERENCE "
                    "field (#1405) of the NTX record.\r\nUnable to link the consult to the record."),
                QStringLiteral("Consult Not Linked"), mb::IconWarning);
    }
    // Needs the note number, so the number may be cleared only after this call.
    if (notecalls::CompleteConsult(number, FState.ProgressNoteId, FState.UserId) == QLatin1String("1")) {
        ShowMessageBox(QStringLiteral("Consult completed; alert sent."), QStringLiteral("Consult Complete"),
                       mb::IconInformation);
    } else {
        ShowMessageBox(QStringLiteral("Unable to complete consult."), QStringLiteral("Consult Incomplete"),
                       mb::IconWarning);
    }
    // The note is signed either way: it is final and must not be offered for deletion at close.
    FState.ProgressNoteId.clear();
    // Sent after the number is cleared, so close handling that calls FileNoteOnClose finds no note
    // to offer.
    emit CloseRequested();
}

// Leaves the consult untouched on the server; the note was signed before the panel opened, so only
// its number is dropped.
void TProgressNotes::btnCanConClick() {
    pnlConsult->hide();
    FState.ProgressNoteId.clear();
    emit CloseRequested();
}

void TProgressNotes::FileNoteOnClose() {
    // A note signed and still waiting for its consult is final: nothing to file or delete.
    if (FState.ProgressNoteId.isEmpty() || FNoteSigned)
        return;
    const int answer = ShowMessageBox(QStringLiteral("You have a progress note, do you want to file it?"),
                                      QStringLiteral("File Progress Note?"), mb::YesNo | mb::IconQuestion);
    // SignNote decides what remains: without a typed code the note stays unsigned and its number
    // is kept, and an intake note may open the consult panel.
    if (answer == mb::IDYES) {
        SignNote();
        return;
    }
    notecalls::DeleteNote(FState.ProgressNoteId);
    FState.ProgressNoteId.clear();
}

// The dialog places the orders itself when OK is pressed in mode 2, so the interface is handed on
// to it.
void TProgressNotes::SetLabOrders(ILabOrders* orders) {
    frmCosign->SetLabOrders(orders);
}
