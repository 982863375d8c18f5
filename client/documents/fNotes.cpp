/*
 * Writes, shows and files the clinic's intake, interim and discharge notes in one shared group
 * box, gbxDC. Intake and interim notes are generated from screen and clinic values as soon as they
 * open; a discharge note starts with a choice of reason, from which ViewDischargeNote composes the
 * opening sentence. The three then meet in SubmitNote, which checks the signature code, files the
 * editor's lines and closes the area to further notes. FKind says which note is open, and the
 * captions of btnDC and btnDCsign hold the step it has reached.
 */
#include "fNotes.h"

#include "fAccess.h"
#include "fCosign.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

using notes::TDischargeReason;

namespace {
// These captions double as state: btnDCClick and btnDCsignClick compare the button's text with
// them to decide what a press does. Set the captions through these constants, mnemonic included,
// or the comparisons stop matching.
const QString kSignNote = QStringLiteral("&Sign Note");
const QString kSubmitNote = QStringLiteral("&Submit Note");
const QString kViewEdit = QStringLiteral("&View/Edit");
const QString kCancel = QStringLiteral("&Cancel");

template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void Warn(const TNoteBox& box) {
    ShowMessageBox(box.Text, box.Caption, mb::OK | mb::IconWarning);
}

bool Blank(const QString& s) {
    return s.trimmed().isEmpty();
}
} // namespace

// ---- TProgressNotesFiling ----

bool TProgressNotesFiling::CheckSignatureCode(const QString& Code) {
    // Nothing is caught here: an exception from FNotes passes on to the caller, and SubmitNote
    // handles EBrokerError.
    return FNotes.CheckSignatureCode(Code);
}

void TProgressNotesFiling::CreateNote(const QStringList& Lines) {
    FNotes.CreateNote(Lines);
}

// ---- TNotesArea ----

TNotesArea::TNotesArea(TProgramState& state, INoteSources& sources, INoteFiling& filing, QWidget* exitPage)
    : QObject(exitPage), S(state), FSources(sources), FFiling(filing), FExitPage(exitPage) {
    CreateControls();
    // The filter lets the open note follow the page's size. Without a page there is nothing to
    // follow, and Place returns at once.
    if (FExitPage)
        FExitPage->installEventFilter(this);
}

void TNotesArea::CreateControls() {
    pnlNoteButtons = Named(new QWidget(FExitPage), "pnlNoteButtons");
    btnIntakeNote = Named(new QPushButton(QStringLiteral("Inta&ke Note"), pnlNoteButtons), "btnIntakeNote");
    btnInterimNote =
        Named(new QPushButton(QStringLiteral("Inte&rim Note"), pnlNoteButtons), "btnInterimNote");
    btnDCstart = Named(new QPushButton(QStringLiteral("D&/C Note"), pnlNoteButtons), "btnDCstart");
    auto* buttons = new QVBoxLayout(pnlNoteButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // In a dialog an auto-default button can be pressed by Enter typed in another field; these
    // should react to a deliberate press.
    for (QPushButton* b : {btnIntakeNote, btnInterimNote, btnDCstart}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    gbxDC = Named(new QGroupBox(FExitPage), "gbxDC");
    btnDCGClose = Named(new QPushButton(QStringLiteral("X"), gbxDC), "btnDCGClose");
    btnDCGClose->setAutoDefault(false);
    btnDCGClose->setAccessibleName(QStringLiteral("Close the discharge note"));

    pnlDCTop = Named(new QFrame(gbxDC), "pnlDCTop");
    lblSelectOne = Named(
        new QLabel(QStringLiteral("Select the appropriate checkbox for this D/C note. (Must select one)"),
                   pnlDCTop),
        "lblSelectOne");
    lblSelectOne->setWordWrap(true);
    ckbPMove = Named(
        new QCheckBox(QStringLiteral("Pt moved from service area; transferring management to:"), pnlDCTop),
        "ckbPMove");
    edtPMove = Named(new QLineEdit(pnlDCTop), "edtPMove");
    // The text fields and the date open up with their own check box; see ckbPMoveClick and
    // ckbPtDCClick.
    edtPMove->setEnabled(false);
    edtPMove->setAccessibleName(QStringLiteral("Transferring management to"));
    ckbPViol =
        Named(new QCheckBox(QStringLiteral("Pt violated Anticoagulation Treatment Agreement"), pnlDCTop),
              "ckbPViol");
    ckbPtDC = Named(new QCheckBox(QStringLiteral("D/C'd by"), pnlDCTop), "ckbPtDC");
    edtPDC = Named(new QLineEdit(pnlDCTop), "edtPDC");
    edtPDC->setEnabled(false);
    edtPDC->setAccessibleName(QStringLiteral("Discontinued by"));
    lblDCOn = Named(new QLabel(QStringLiteral("on"), pnlDCTop), "lblDCOn");
    dtpDC = Named(new QDateEdit(pnlDCTop), "dtpDC");
    dtpDC->setCalendarPopup(true);
    dtpDC->setEnabled(false);
    dtpDC->setAccessibleName(QStringLiteral("Discontinued on"));
    lblDCFor = Named(new QLabel(QStringLiteral("for (specify)"), pnlDCTop), "lblDCFor");
    ckbOther =
        Named(new QCheckBox(QStringLiteral("other (Click View/Edit to specify)"), pnlDCTop), "ckbOther");
    auto* top = new QGridLayout(pnlDCTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(lblSelectOne, 0, 0, 1, 5);
    top->addWidget(ckbPMove, 1, 0, 1, 5);
    top->addWidget(edtPMove, 2, 1, 1, 4);
    top->addWidget(ckbPViol, 3, 0, 1, 5);
    top->addWidget(ckbPtDC, 4, 0);
    top->addWidget(edtPDC, 4, 1);
    top->addWidget(lblDCOn, 4, 2);
    top->addWidget(dtpDC, 4, 3);
    top->addWidget(lblDCFor, 4, 4);
    top->addWidget(ckbOther, 5, 0, 1, 5);
    top->setColumnStretch(1, 1);

    memDC = Named(new QPlainTextEdit(gbxDC), "memDC");
    memDC->setAccessibleName(QStringLiteral("Reason for the discontinuation"));
    // Tab moves on to the next control instead of typing a tab character into the reason.
    memDC->setTabChangesFocus(true);
    memDC->hide();

    pnlDCedt = Named(new QWidget(gbxDC), "pnlDCedt");
    lblNBox = Named(new QLabel(pnlDCedt), "lblNBox");
    memDCnote = Named(new QPlainTextEdit(pnlDCedt), "memDCnote");
    // A fixed-pitch font keeps text that is aligned with spaces in its columns.
    memDCnote->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memDCnote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblNBox->setBuddy(memDCnote);
    lblPNEdit = Named(new QLabel(QStringLiteral("Edit Progress Note here"), pnlDCedt), "lblPNEdit");
    lblPNEdit->setWordWrap(true);
    auto* editor = new QGridLayout(pnlDCedt);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(lblNBox, 0, 0);
    editor->addWidget(memDCnote, 1, 0);
    editor->addWidget(lblPNEdit, 1, 1, Qt::AlignTop);
    editor->setColumnStretch(0, 1);
    editor->setRowStretch(1, 1);

    pnlDCsign = Named(new QWidget(gbxDC), "pnlDCsign");
    lblDCSign = Named(new QLabel(QStringLiteral("Sign:"), pnlDCsign), "lblDCSign");
    edtSigDC = Named(new QLineEdit(pnlDCsign), "edtSigDC");
    edtSigDC->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*".
    edtSigDC->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edtSigDC->setAccessibleName(QStringLiteral("Enter your electronic signature code"));
    lblDCSign->setBuddy(edtSigDC);
    btnDC = Named(new QPushButton(kViewEdit, pnlDCsign), "btnDC");
    btnDCsign = Named(new QPushButton(kSignNote, pnlDCsign), "btnDCsign");
    btnDC->setAutoDefault(false);
    btnDCsign->setAutoDefault(false);
    auto* sign = new QHBoxLayout(pnlDCsign);
    sign->setContentsMargins(0, 0, 0, 0);
    sign->addWidget(lblDCSign);
    sign->addWidget(edtSigDC);
    sign->addStretch(1);
    sign->addWidget(btnDC);
    sign->addWidget(btnDCsign);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnDCGClose);
    auto* group = new QVBoxLayout(gbxDC);
    group->addLayout(closeRow);
    group->addWidget(pnlDCTop);
    group->addWidget(memDC);
    group->addWidget(pnlDCedt, 1);
    group->addSpacing(10);
    group->addWidget(pnlDCsign);
    // gbxDC is put in no layout of the page; Place sets its geometry whenever a note opens or its
    // contents change size.
    gbxDC->hide();

    connect(btnIntakeNote, &QPushButton::clicked, this, &TNotesArea::btnIntakeNoteClick);
    connect(btnInterimNote, &QPushButton::clicked, this, &TNotesArea::btnInterimNoteClick);
    connect(btnDCstart, &QPushButton::clicked, this, &TNotesArea::btnDCstartClick);
    connect(btnDC, &QPushButton::clicked, this, &TNotesArea::btnDCClick);
    connect(btnDCsign, &QPushButton::clicked, this, &TNotesArea::btnDCsignClick);
    connect(btnDCGClose, &QPushButton::clicked, this, &TNotesArea::btnDCGCloseClick);
    // The boxes are connected by toggled, not clicked, so the handlers also run when code changes
    // a box. ChooseOnly and the resets in btnDCClick, btnDCGCloseClick and OpenNote rely on this
    // to disable the fields of a box they uncheck. Setting a box to the state it already has emits
    // nothing.
    connect(ckbPMove, &QCheckBox::toggled, this, &TNotesArea::ckbPMoveClick);
    connect(ckbPViol, &QCheckBox::toggled, this, &TNotesArea::ckbPViolClick);
    connect(ckbPtDC, &QCheckBox::toggled, this, &TNotesArea::ckbPtDCClick);
    connect(ckbOther, &QCheckBox::toggled, this, &TNotesArea::ckbOtherClick);
    // The person and the reason share one handler because the button depends on both being filled
    // in.
    connect(edtPDC, &QLineEdit::textChanged, this, &TNotesArea::edtPDCChange);
    connect(memDC, &QPlainTextEdit::textChanged, this, &TNotesArea::edtPDCChange);
    connect(edtPMove, &QLineEdit::textChanged, this, &TNotesArea::edtPMoveChange);
    connect(memDCnote, &QPlainTextEdit::textChanged, this, &TNotesArea::memDCnoteChange);
    connect(edtSigDC, &QLineEdit::returnPressed, this, &TNotesArea::edtSigDCKeyPress);
}

bool TNotesArea::eventFilter(QObject* watched, QEvent* e) {
    // A hidden box needs no work here, since opening a note calls Place anyway. The event itself
    // is passed on, not consumed.
    if (watched == FExitPage && e->type() == QEvent::Resize && !gbxDC->isHidden())
        Place();
    return QObject::eventFilter(watched, e);
}

// Intake and interim notes fill the tab; the discharge note takes the letter panels'
// place, never smaller than its contents.
void TNotesArea::Place() {
    if (!FExitPage)
        return;
    if (FKind == TNoteKind::Discharge) {
        const QSize hint = gbxDC->sizeHint();
        gbxDC->setGeometry(3, 203, std::max(458, hint.width()), std::max(155, hint.height()));
    } else {
        gbxDC->setGeometry(FExitPage->rect());
    }
    // The page's other children may overlap this spot, so the box is lifted above them.
    gbxDC->raise();
}

bool TNotesArea::EditorHasLines() const {
    return !memDCnote->toPlainText().isEmpty();
}

QStringList TNotesArea::EditorLines() const {
    return notes::TextLines(memDCnote->toPlainText());
}

void TNotesArea::SetEditorLines(const QStringList& lines) {
    memDCnote->setPlainText(lines.join(QLatin1Char('\n')));
}

QString TNotesArea::TakeSignatureCode() {
    // The code is handed over once: the field is emptied with the read, and a second call gives an
    // empty string until something is typed again.
    const QString code = edtSigDC->text();
    edtSigDC->clear();
    return code;
}

void TNotesArea::ShowSignature(bool shown) {
    edtSigDC->setVisible(shown);
    lblDCSign->setVisible(shown);
}

void TNotesArea::FocusEditor() {
    memDCnote->setFocus();
    // The cursor goes to the top so that a screen reader starts with the note's first line.
    if (ScreenReaderActive())
        memDCnote->moveCursor(QTextCursor::Start);
}

TNoteInput TNotesArea::NoteInput() {
    TNoteInput in;
    // Assigning through the base reference fills just the screen part of the input. It has to come
    // first, as the number texts below are rewritten in place and would be overwritten by a later
    // copy.
    static_cast<TNoteScreenValues&>(in) = FSources.NoteScreenValues();
    in.PillStrength = notes::NoteNumberText(in.PillStrength);
    // Index d runs over the seven days of the week's dose, 0 to 6, for tablets and milligrams
    // alike.
    for (int d = 0; d < 7; ++d) {
        in.Tablets[d] = notes::NoteNumberText(in.Tablets[d]);
        in.Mg[d] = notes::NoteNumberText(in.Mg[d]);
    }
    in.TotalTablets = notes::NoteNumberText(in.TotalTablets);
    in.TotalMg = notes::NoteNumberText(in.TotalMg);
    const TClinicParameters& p = S.ClinicParameters;
    in.ClinicId = p.ClinicId;
    in.Icd10Active = p.Icd10Active;
    in.AutoPrimaryIndicationText = p.AutoPrimaryIndicationText;
    in.AutoSecondaryIndicationText = p.AutoSecondaryIndicationText;
    in.ClinicChanged = S.ClinicChanged;
    in.HgbInsteadOfHct = S.HgbInsteadOfHct;
    in.LetterTextList = S.LetterTextList;
    return in;
}

// ---- intake and interim ----

void TNotesArea::BuildIntakeNote() {
    S.CurrentNoteTitle = S.ClinicParameters.IntakeNoteTitle;
    lblNBox->setText(QStringLiteral("Anticoagulation Start Note:"));
    SetEditorLines(notes::BuildIntakeNote(NoteInput()));
    // The text is read back from the editor, not taken from the built lines, because ExitTabShown
    // compares it with the editor's text. Both sides then have the same form, and a difference
    // means an edit.
    S.GeneratedNoteText = memDCnote->toPlainText();
}

void TNotesArea::BuildInterimNote() {
    S.CurrentNoteTitle = S.ClinicParameters.InterimNoteTitle;
    lblNBox->setText(QStringLiteral("Anticoagulation Clinic Note:"));
    SetEditorLines(notes::BuildInterimNote(NoteInput()));
    S.GeneratedNoteText = memDCnote->toPlainText();
}

void TNotesArea::btnIntakeNoteClick() {
    OpenNote(TNoteKind::Intake, btnIntakeNote);
}

void TNotesArea::btnInterimNoteClick() {
    OpenNote(TNoteKind::Interim, btnInterimNote);
}

void TNotesArea::OpenNote(TNoteKind kind, QPushButton* button) {
    // Once a note has been submitted, neither the button nor ExitTabShown can open another one.
    if (FSubmitted)
        return;
    // Both checks run before anything on screen changes, so a refused note leaves the tab as it
    // was.
    const TNoteScreenValues v = FSources.NoteScreenValues();
    const TNoteBox indication =
        notes::IndicationMissingBox(v.Indication, v.DiagnosisCode, S.ClinicParameters.Icd10Active);
    if (!indication.IsEmpty()) {
        Warn(indication);
        FSources.FocusIndication();
        return;
    }
    const QString visitType = FSources.DeriveVisitType();
    const TNoteBox visit = notes::VisitTypeMissingBox(visitType, FSources.NoEncounterData());
    if (!visit.IsEmpty()) {
        Warn(visit);
        return;
    }
    // The button that opened the note gets the focus back when the note is cancelled.
    ReturnFocus = button;
    // Unchecking a box left over from a discharge note runs its handler. ckbPtDCClick then hides
    // pnlDCedt and disables btnDCsign, so both are set again further down; keep this loop ahead of
    // them.
    for (QCheckBox* b : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
        b->setChecked(false);
    FKind = kind;
    memDCnote->clear();
    pnlDCTop->hide();
    btnDCGClose->hide();
    if (kind == TNoteKind::Intake)
        BuildIntakeNote();
    else
        BuildInterimNote();

    gbxDC->setTitle(kind == TNoteKind::Intake ? QStringLiteral("Anticoagulation Clinic Start Note")
                                              : QStringLiteral("Interim Progress Note"));
    pnlDCedt->show();
    btnDC->show();
    ShowSignature(true);
    // Clearing and filling the editor runs memDCnoteChange, which sets this button too. Enabling
    // it after the build makes a freshly generated note ready to submit.
    btnDCsign->setEnabled(true);
    // The signature field is already in view, so the note skips the "Sign Note" step and the first
    // press submits.
    btnDCsign->setText(kSubmitNote);
    btnDC->setText(kCancel);
    gbxDC->show();
    Place();
    emit toggleExitVisible(button);
    // An interim note or a new patient's note starts in the editor, while an intake note for
    // another patient goes straight to the signature.
    if (kind == TNoteKind::Interim || S.NewPatient == 1)
        FocusEditor();
    else
        edtSigDC->setFocus();
}

void TNotesArea::Rebuild() {
    // Call this for an unedited intake or interim note: the editor's text is thrown away, and a
    // kind other than intake is built as interim.
    memDCnote->clear();
    if (FKind == TNoteKind::Intake)
        BuildIntakeNote();
    else
        BuildInterimNote();
}

void TNotesArea::ExitTabShown() {
    // A note that exists or has been submitted is left alone, whatever has changed on the other
    // tabs.
    if (!S.ProgressNoteId.isEmpty() || FSubmitted)
        return;
    const bool open = !gbxDC->isHidden();
    // Unedited means the editor still holds exactly the generated text. One added space is enough
    // to stop the rebuild, and a discharge note doesn't qualify.
    const bool unedited = open && (FKind == TNoteKind::Intake || FKind == TNoteKind::Interim) &&
                          memDCnote->toPlainText() == S.GeneratedNoteText;
    if (S.NewPatient == 1) {
        const QString visitType = FSources.DeriveVisitType();
        // For a new patient the tab waits quietly until there is a diagnosis code and a visit type
        // other than "0". Returning here avoids opening a note from incomplete data just because
        // the tab was shown.
        if (Blank(FSources.NoteScreenValues().DiagnosisCode) || visitType.isEmpty() ||
            visitType == QLatin1String("0"))
            return;
        // A note being written is never replaced: only an unedited body follows the data.
        if (unedited)
            Rebuild();
        else if (!open)
            btnIntakeNoteClick();
        // Other patients take the path below, where an open note may be refreshed but none is
        // opened unasked.
        return;
    }
    if (unedited)
        Rebuild();
}

// ---- discharge ----

void TNotesArea::btnDCstartClick() {
    // The discharge note asks for an indication like the other two notes, but not for a visit
    // type.
    if (FSubmitted)
        return;
    const TNoteScreenValues v = FSources.NoteScreenValues();
    const TNoteBox indication =
        notes::IndicationMissingBox(v.Indication, v.DiagnosisCode, S.ClinicParameters.Icd10Active);
    if (!indication.IsEmpty()) {
        Warn(indication);
        FSources.FocusIndication();
        return;
    }
    // Set before the box is placed, because Place reads it to choose between the panel's spot and
    // the full page.
    FKind = TNoteKind::Discharge;
    // Off until a reason is complete; the handlers of the boxes and their fields turn it on.
    btnDCsign->setEnabled(false);
    ReturnFocus = btnDCstart;
    pnlDCTop->show();
    btnDCGClose->show();
    gbxDC->setTitle(QStringLiteral("D/C from ") + S.ClinicParameters.ClinicId +
                    QStringLiteral(" Anticoagulation Clinic note"));
    // The reasons come first. The editor stays hidden until ViewDischargeNote has a sentence to
    // put in it.
    pnlDCedt->hide();
    ShowSignature(false);
    S.CurrentNoteTitle = S.ClinicParameters.DischargeNoteTitle;
    dtpDC->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    dtpDC->setDate(TClock::Today());
    btnDC->setText(kViewEdit);
    gbxDC->show();
    Place();
    emit toggleExitVisible(btnDCstart);
    ckbPMove->setFocus();
}

TDischargeReason TNotesArea::CheckedReason() const {
    // ChooseOnly leaves at most one box checked, so the order matters only for the moment in which
    // a newly checked box and the previous one are both on.
    if (ckbPMove->isChecked())
        return TDischargeReason::Moved;
    if (ckbPViol->isChecked())
        return TDischargeReason::Violated;
    if (ckbPtDC->isChecked())
        return TDischargeReason::DischargedBy;
    if (ckbOther->isChecked())
        return TDischargeReason::Other;
    return TDischargeReason::None;
}

notes::TDischargeInput TNotesArea::DischargeInput() const {
    notes::TDischargeInput in;
    // The fields are read whichever reason is checked, and surrounding spaces are dropped from the
    // two names.
    in.Reason = CheckedReason();
    in.ClinicId = S.ClinicParameters.ClinicId;
    in.Destination = edtPMove->text().trimmed();
    in.DischargedBy = edtPDC->text().trimmed();
    in.Date = dtpDC->date();
    in.ReasonLines = notes::TextLines(memDC->toPlainText());
    return in;
}

void TNotesArea::ChooseOnly(QCheckBox* box) {
    // Unchecking the others runs their handlers at once, and those disable btnDCsign. A caller
    // that wants the button on must therefore set it after this call. Going from ckbPViol to
    // ckbPMove, for instance, ckbPViolClick turns the button off first, then ckbPMoveClick decides
    // anew.
    for (QCheckBox* other : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
        if (other != box)
            other->setChecked(false);
    // Text that belongs to another reason is dropped, so it can't end up in this note. The clears
    // run the change handlers, which do nothing while their own box is unchecked.
    if (box != ckbPMove)
        edtPMove->clear();
    if (box != ckbPtDC) {
        edtPDC->clear();
        memDC->clear();
        memDC->hide();
    }
}

void TNotesArea::ckbPMoveClick() {
    if (ckbPMove->isChecked()) {
        ChooseOnly(ckbPMove);
        edtPMove->setEnabled(true);
        // Unchecking the box keeps the typed destination, so checking it again may find the reason
        // complete straight away.
        btnDCsign->setEnabled(notes::DischargeReasonComplete(DischargeInput()));
    } else {
        btnDCsign->setEnabled(false);
        edtPMove->setEnabled(false);
    }
}

void TNotesArea::edtPMoveChange() {
    // The test of the box keeps a clear from ChooseOnly from touching the button for another
    // reason. A destination of spaces counts as blank.
    if (ckbPMove->isChecked())
        btnDCsign->setEnabled(!Blank(edtPMove->text()));
}

void TNotesArea::ckbPViolClick() {
    if (ckbPViol->isChecked())
        ChooseOnly(ckbPViol);
    // This reason needs no further text, so the button simply follows the box, after ChooseOnly
    // has had its effect.
    btnDCsign->setEnabled(ckbPViol->isChecked());
}

void TNotesArea::ckbPtDCClick() {
    if (ckbPtDC->isChecked()) {
        ChooseOnly(ckbPtDC);
        // The colon is added once: "for (specify)" becomes "for (specify):" and later checks leave
        // it so.
        if (!lblDCFor->text().endsWith(QLatin1Char(':')))
            lblDCFor->setText(lblDCFor->text() + QLatin1Char(':'));
        memDC->show();
        edtPDC->setEnabled(true);
        dtpDC->setEnabled(true);
        // With the reason typed in memDC, "other" is taken off the screen until this box is
        // unchecked.
        ckbOther->hide();
        btnDCsign->setEnabled(notes::DischargeReasonComplete(DischargeInput()));
    } else {
        edtPDC->setEnabled(false);
        dtpDC->setEnabled(false);
        memDC->hide();
        // The clear runs edtPDCChange, which does nothing because the box is already unchecked;
        // the button is turned off below.
        memDC->clear();
        ckbOther->show();
        pnlDCedt->hide();
        btnDCsign->setEnabled(false);
    }
    // Showing or hiding memDC changes the height the group asks for, so an open box is measured
    // again.
    if (!gbxDC->isHidden())
        Place();
}

void TNotesArea::edtPDCChange() {
    // Both parts are required: a name with an empty reason, or a reason with no name, keeps the
    // button off.
    if (ckbPtDC->isChecked())
        btnDCsign->setEnabled(!Blank(edtPDC->text()) && !Blank(memDC->toPlainText()));
}

void TNotesArea::ckbOtherClick() {
    // Checking "other" doesn't enable the button, since its reason is typed in the editor that
    // View/Edit opens.
    if (ckbOther->isChecked())
        ChooseOnly(ckbOther);
    else
        btnDCsign->setEnabled(false);
}

void TNotesArea::memDCnoteChange() {
    // Intake and interim notes are judged as having no discharge reason. For a discharge note the
    // sentence is passed along with the text, so DischargeReasonText must be up to date before the
    // editor is filled.
    btnDCsign->setEnabled(
        notes::DischargeNoteSignable(FKind == TNoteKind::Discharge ? CheckedReason() : TDischargeReason::None,
                                     memDCnote->toPlainText(), DischargeReasonText));
}

void TNotesArea::btnDCClick() {
    ShowSignature(false);
    // The caption tells the two uses apart: "Cancel" drops the note, and "View/Edit" composes the
    // discharge text.
    if (btnDC->text() == kCancel) {
        memDCnote->clear();
        DischargeNoteViewed = 0;
        pnlDCedt->hide();
        // This runs while FKind still names the note, as ckbPtDCClick may call Place for the box
        // that is still shown.
        for (QCheckBox* b : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
            b->setChecked(false);
        // The captions go back to their first step, ready for the next note to be opened.
        btnDC->setText(kViewEdit);
        btnDCsign->setText(kSignNote);
        gbxDC->hide();
        ShowSignature(true);
        // Nothing is to be signed: the typed code goes with the note.
        edtSigDC->clear();
        FKind = TNoteKind::None;
        emit toggleExitVisible(ReturnFocus);
        if (ReturnFocus)
            ReturnFocus->setFocus();
        return;
    }
    ViewDischargeNote();
}

// The reason sentence at the top of the editor; false when the reasons stay on screen.
bool TNotesArea::ViewDischargeNote() {
    ShowSignature(false);
    const notes::TDischargeInput in = DischargeInput();
    const notes::TDischargeText text = notes::DischargeReasonText(in);
    if (in.Reason == TDischargeReason::Other)
        btnDCsign->setEnabled(true);
    if (!text.Box.IsEmpty())
        Warn(text.Box);
    // No sentence could be made, so the reasons stay up. A missing destination gets the focus;
    // with no reason checked the captions return to the first step.
    if (!text.Proceed) {
        if (in.Reason == TDischargeReason::Moved) {
            edtPMove->setFocus();
        } else if (in.Reason == TDischargeReason::None) {
            btnDC->setText(kViewEdit);
            btnDCsign->setText(kSignNote);
        }
        return false;
    }
    // Stored before SetEditorLines, whose text change makes memDCnoteChange compare the editor
    // with this sentence.
    DischargeReasonText = text.Sentence;
    lblNBox->setText(QStringLiteral("Anticoag Discharge Note:"));
    pnlDCedt->show();
    pnlDCTop->hide();
    btnDCGClose->hide();
    ShowSignature(true);
    btnDC->setText(kCancel);
    // This is provisional: filling the editor below runs memDCnoteChange, which has the last word
    // on the button.
    btnDCsign->setEnabled(true);
    QStringList lines = EditorLines();
    const QStringList sentence = notes::TextLines(DischargeReasonText);
    if (lines.isEmpty()) {
        lines = sentence;
        // A sentence that ends in a line break leaves an empty line to type on.
        if (DischargeReasonText.endsWith(QLatin1Char('\n')))
            lines << QString();
    } else {
        // The first line gives way to the new sentence and the rest is kept: the sentence "S" over
        // the lines "old" and "more" gives "S" and "more".
        lines.removeFirst();
        lines = sentence + lines;
    }
    SetEditorLines(lines);
    Place();
    FocusEditor();
    // The cursor goes to the empty last line, where the reason is to be typed. With a screen
    // reader it stays at the top, where FocusEditor put it.
    if (DischargeReasonText.endsWith(QLatin1Char('\n')) && !ScreenReaderActive())
        memDCnote->moveCursor(QTextCursor::End);
    // Tells SubmitNote that the sentence is already in the editor and needn't be composed again.
    DischargeNoteViewed = 1;
    return true;
}

void TNotesArea::btnDCGCloseClick() {
    // Hidden before the boxes are unchecked, so that ckbPtDCClick doesn't place a box that is
    // about to go.
    gbxDC->hide();
    btnDC->setEnabled(true);
    btnDCGClose->show();
    for (QCheckBox* b : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
        b->setChecked(false);
    memDCnote->clear();
    DischargeNoteViewed = 0;
    edtSigDC->clear();
    FKind = TNoteKind::None;
    emit toggleExitVisible(ReturnFocus);
    btnDCsign->setText(kSignNote);
    if (ReturnFocus)
        ReturnFocus->setFocus();
}

// ---- signing and submitting ----

void TNotesArea::btnDCsignClick() {
    // Signing takes two presses: the first shows the code field and changes the caption, the
    // second submits.
    if (btnDCsign->text() == kSignNote) {
        ShowSignature(true);
        btnDCsign->setText(kSubmitNote);
        edtSigDC->setFocus();
        return;
    }
    if (btnDCsign->text() == kSubmitNote) {
        SubmitNote();
        return;
    }
    emit completeVisitFocusWanted();
}

void TNotesArea::edtSigDCKeyPress() {
    // Enter acts as the submit button, which a note not ready to sign keeps disabled.
    if (!btnDCsign->isEnabled() || gbxDC->isHidden())
        return;
    // After ViewDischargeNote the code field is shown while the caption still reads "Sign Note";
    // Enter skips that step and submits directly.
    btnDCsign->setText(kSubmitNote);
    SubmitNote();
}

void TNotesArea::SubmitNote() {
    const QString code = edtSigDC->text();
    try {
        // A typed code must pass the check, while an empty one is allowed if the user agrees to
        // save unsigned. Both refusals return with the note still open and the focus in the code
        // field.
        if (!code.isEmpty()) {
            if (!FFiling.CheckSignatureCode(code)) {
                Warn({QStringLiteral("Please retype your signature code"),
                      QStringLiteral("Invalid Signature Code")});
                edtSigDC->clear();
                edtSigDC->setFocus();
                return;
            }
        } else if (ShowMessageBox(QStringLiteral("Would you like to save your note without signing?"),
                                  QStringLiteral("Save Without Signature?"),
                                  mb::YesNo | mb::IconQuestion) != mb::IDYES) {
            edtSigDC->clear();
            edtSigDC->setFocus();
            return;
        }
    } catch (const EBrokerError& e) {
        ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
        // The code could not be checked, so nothing is filed and the note stays open as it is.
        return;
    }

    const bool discharge = FKind == TNoteKind::Discharge;
    if (discharge) {
        if (ShowMessageBox(QStringLiteral("Sending a Discharge note will also inactivate patient from "
                                          "anticoagulation clinic.  Send Note?"),
                           QStringLiteral("Confirm Discharge"), mb::YesNo | mb::IconQuestion) != mb::IDYES)
            return;
        // A discharge sent straight from the reasons has no text yet. It is composed here, and
        // filing goes on in the same press if that succeeds.
        if (DischargeNoteViewed != 1 && !ViewDischargeNote())
            return;
        // "other" goes out only with a reason typed below its sentence.
        if (!btnDCsign->isEnabled())
            return;
    }

    ShowSignature(false);
    try {
        FFiling.CreateNote(EditorLines());
    } catch (const EBrokerError& e) {
        ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
        // The note's id shows how far filing got before the error. With an id the note exists, and
        // the code goes on as after a success.
        if (S.ProgressNoteId.isEmpty()) {
            // Nothing was created: the note stays in the editor for another try.
            ShowSignature(true);
            return;
        }
    }
    const bool created = !S.ProgressNoteId.isEmpty();
    if (created) {
        // Listeners hear of the note before the discharge that depends on it, and of neither when
        // no note was created.
        emit noteCreated();
        if (discharge)
            emit dischargeSubmitted();
    } else {
        // The note was cancelled and deleted: there is nothing left to sign.
        edtSigDC->clear();
    }
    gbxDC->hide();
    // Set whether the note was created or cancelled, so in both cases the area takes no second
    // note.
    FSubmitted = true;
    for (QPushButton* b : {btnIntakeNote, btnInterimNote, btnDCstart})
        b->setEnabled(false);
    emit toggleExitVisible(ReturnFocus);
    // The focus moves on to completing the visit, since the button that opened the note has just
    // been disabled.
    emit completeVisitFocusWanted();
}
