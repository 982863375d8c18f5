/*
 * Runs the outside lab page: it filters what may be typed, checks a result on OK, and decides
 * whether its INR replaces the one in the header or is offered as a historical entry. The header
 * as it stood before the first accepted INR is kept in FHeaderValueBefore and FHeaderDayBefore,
 * guarded by FHeaderSaved, so that repeated OKs compare against it and Cancel can bring it back.
 * The verdicts and the accepted flag go into the shared program state, where the entry page reads
 * them. The constructor needs a finished entry area and registers itself there once its buttons
 * exist. Field texts stay in the workstation's form and are converted when they move to or from
 * the header.
 */
#include "fOutsideLab.h"

#include "fFieldEvents.h"
#include "fHeader.h"
#include "fNewEntry.h"
#include "mAcRecord.h"
#include "mOutsideLab.h"
#include "mRecordDates.h"
#include "uClock.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {
// Asked for at each use and not stored, so typing and pasting are judged by the separator the
// workstation formats hold at that moment.
QChar Separator() {
    return TWorkstationFormats::Instance().DecimalSeparator();
}

// Pasted text must read as a lab value too (nothing that is no number gets in), and
// typing stops at the field's length; a value the program sets stays whole.
class TLabValueValidator : public QValidator {
public:
    TLabValueValidator(int decimals, QObject* parent) : QValidator(parent), FDecimals(decimals) {}
    // There is no Intermediate answer, so the line edit refuses whatever is not Acceptable, also
    // halfway through typing. LabValueTextAcceptable therefore has to accept beginnings such as
    // "2." or the value 2.5 could not be typed.
    State validate(QString& input, int&) const override {
        return input.size() <= kLabValueLength && LabValueTextAcceptable(input, FDecimals, Separator())
                   ? Acceptable
                   : Invalid;
    }

private:
    int FDecimals;
};

class TPhoneValidator : public QValidator {
public:
    using QValidator::QValidator;
    // As with lab values, unfinished text must pass, since the answer is either Acceptable or
    // Invalid.
    State validate(QString& input, int&) const override {
        return PhoneTextAcceptable(input) ? Acceptable : Invalid;
    }
};

// The character a key press would type, or none for keys that type nothing
// (movement, shortcuts, Enter): those the filters let through.
QChar TypedChar(const QKeyEvent* e) {
    if (e->text().isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return QChar();
    const QChar c = e->text().at(0);
    // Backspace is character 8, below 0x20, so it has to be picked out before the control
    // character test on the next line would turn it into none. The field filters then see it like
    // a typed character.
    if (c == QChar(8))
        return c;
    return c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar() : c;
}

QLineEdit* NewEdit(const char* name, const char* hint, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(QLatin1String(hint));
    return e;
}

// Starts at today's date from TClock, so a picker the record has no date for shows today and not
// an empty value.
QDateEdit* NewDatePicker(const char* name, QWidget* parent) {
    auto* d = new QDateEdit(TClock::Today(), parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    return d;
}

QLabel* NewLabel(const char* name, const char* text, QWidget* parent, QWidget* buddy = nullptr) {
    auto* l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QLatin1String(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}
} // namespace

TOutsideLabArea::TOutsideLabArea(IShell& shell, IPeers& peers, TNewEntryArea& entry)
    : QObject(shell.Window()), FMain(shell), FPeers(peers), S(shell.State()), FEntry(entry) {
    setObjectName(QStringLiteral("OutsideLabArea"));
    QWidget* page = FMain.Page(TPage::OutsideLab);

    gbxINREnter = new QGroupBox(QStringLiteral("Outside Lab"), page);
    gbxINREnter->setObjectName(QStringLiteral("gbxINREnter"));
    auto* form = new QFormLayout(gbxINREnter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    edtNewInr = NewEdit("edtNewInr", "Enter the value of the INR.", gbxINREnter);
    dtpINR = NewDatePicker("dtpINR", gbxINREnter);
    dtpINR->setToolTip(QStringLiteral("Specify the date when the outside lab was drawn."));
    edtLoc = NewEdit("edtLoc", "Enter the name of the location where the test was drawn.", gbxINREnter);
    edtLoc->setMinimumWidth(260);
    edtLPhone =
        NewEdit("edtLPhone", "Enter the phone number of the lab where the test was taken.", gbxINREnter);
    edtLFax = NewEdit("edtLFax", "Enter the FAX number of the lab where the test was taken.", gbxINREnter);
    edtNewHCT = NewEdit("edtNewHCT", "Enter the Hematocrit value.", gbxINREnter);
    for (QLineEdit* e : {edtNewInr, edtNewHCT})
        e->setMaximumWidth(80);
    for (QLineEdit* e : {edtLPhone, edtLFax})
        e->setMinimumWidth(180);

    form->addRow(NewLabel("lblNewInr", "INR:", gbxINREnter, edtNewInr), edtNewInr);
    form->addRow(NewLabel("lblINRDate", "Date:", gbxINREnter, dtpINR), dtpINR);
    form->addRow(NewLabel("lblLoc", "Location of lab test:", gbxINREnter, edtLoc), edtLoc);
    form->addRow(NewLabel("lblLPhone", "Lab Phone:", gbxINREnter, edtLPhone), edtLPhone);
    form->addRow(NewLabel("lblLFax", "Lab Fax:", gbxINREnter, edtLFax), edtLFax);
    form->addRow(NewLabel("lblNewHCT", "HCT:", gbxINREnter, edtNewHCT), edtNewHCT);

    btnINRClose = new QPushButton(QStringLiteral("&OK"), gbxINREnter);
    btnINRClose->setObjectName(QStringLiteral("btnINRClose"));
    btnINRClose->setToolTip(QStringLiteral("Click to Accept Outside Lab Entry."));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), gbxINREnter);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Click to Cancel Outside Lab Entry."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnINRClose);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    form->addRow(buttons);

    lblHistory = NewLabel("lblHistory", "Add as historical entry?", gbxINREnter);
    btnYHx = new QPushButton(QStringLiteral("&Yes"), gbxINREnter);
    btnYHx->setObjectName(QStringLiteral("btnYHx"));
    btnYHx->setToolTip(QStringLiteral("Click to Indicate Lab is to be entered as Historical Data."));
    btnNHx = new QPushButton(QStringLiteral("&No"), gbxINREnter);
    btnNHx->setObjectName(QStringLiteral("btnNHx"));
    btnNHx->setToolTip(QStringLiteral("Click to discard historical entry."));
    auto* history = new QHBoxLayout;
    history->addWidget(lblHistory);
    history->addWidget(btnYHx);
    history->addWidget(btnNHx);
    history->addStretch(1);
    form->addRow(history);
    // Hidden explicitly from the start, because HistoryQuestionVisible reads this hidden state.
    // btnINRCloseClick shows the question when a result is not the newer one.
    SetHistoryQuestionVisible(false);

    // Filled by the record load and never shown.
    dtpLAB = NewDatePicker("dtpLAB", page);
    lblStandingOrderExp = NewLabel("lblStandingOrderExp", "Standing order expires on:", page, dtpLAB);
    pnlFee = new QFrame(page);
    pnlFee->setObjectName(QStringLiteral("pnlFee"));
    auto* fee = new QHBoxLayout(pnlFee);
    lblFee = NewLabel("lblFee", "Fee Basis?", pnlFee);
    rbFeeNo = new QRadioButton(QStringLiteral("No"), pnlFee);
    rbFeeNo->setObjectName(QStringLiteral("rbFeeNo"));
    rbFeePrim = new QRadioButton(QStringLiteral("Primary"), pnlFee);
    rbFeePrim->setObjectName(QStringLiteral("rbFeePrim"));
    rbFeeSec = new QRadioButton(QStringLiteral("Secondary"), pnlFee);
    rbFeeSec->setObjectName(QStringLiteral("rbFeeSec"));
    dtpExp = NewDatePicker("dtpExp", pnlFee);
    lblexp = NewLabel("lblexp", "Expiration Date:", pnlFee, dtpExp);
    for (QWidget* w : std::initializer_list<QWidget*>{lblFee, rbFeeNo, rbFeePrim, rbFeeSec, lblexp, dtpExp})
        fee->addWidget(w);
    for (QWidget* w : std::initializer_list<QWidget*>{lblStandingOrderExp, dtpLAB, pnlFee})
        w->hide();

    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout())) {
        layout->addWidget(gbxINREnter, 0, Qt::AlignLeft);
        auto* standing = new QHBoxLayout;
        standing->addWidget(lblStandingOrderExp);
        standing->addWidget(dtpLAB);
        standing->addStretch(1);
        layout->addLayout(standing);
        layout->addWidget(pnlFee, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }

    // Typing rules; a paste is held to the same rules.
    edtNewInr->setValidator(new TLabValueValidator(kInrDecimals, this));
    edtNewHCT->setValidator(new TLabValueValidator(kHctDecimals, this));
    // One validator serves both phone fields. A line edit does not take ownership of its
    // validator, so it is parented to this area and lives as long as the area does.
    auto* phone = new TPhoneValidator(this);
    edtLPhone->setValidator(phone);
    edtLFax->setValidator(phone);
    fieldevents::LimitTyping(edtLoc, kLocationLength);
    // These filters see the key before the field does, and a true result discards it. Pasted text
    // does not pass through them as characters and is held by the validators, or for the location
    // by edtLocChange.
    fieldevents::OnKeyPress(edtNewInr, [this](QKeyEvent* e) { return edtNewInrKeyPress(e); });
    fieldevents::OnKeyPress(edtNewHCT, [this](QKeyEvent* e) { return edtNewHCTKeyPress(e); });
    fieldevents::OnKeyPress(edtLoc, [this](QKeyEvent* e) { return edtLocKeyPress(e); });
    fieldevents::OnKeyPress(edtLPhone, [this](QKeyEvent* e) { return edtLPhoneKeyPress(e); });
    fieldevents::OnKeyPress(edtLFax, [this](QKeyEvent* e) { return edtLFaxKeyPress(e); });
    // textChanged also fires for text set by the program, so a location restored from the record
    // is cleaned in the same way as a typed one.
    connect(edtLoc, &QLineEdit::textChanged, this, &TOutsideLabArea::edtLocChange);

    connect(btnINRClose, &QPushButton::clicked, this, &TOutsideLabArea::btnINRCloseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TOutsideLabArea::btnCancelClick);
    // Checking a fee basis from code (the record load does) runs its handler too.
    connect(rbFeeNo, &QRadioButton::toggled, this, [this](bool on) {
        // toggled fires for the button being switched off as well as for the one switched on.
        // Without this test, going from Primary to Secondary would also run the Primary handler.
        if (on)
            rbFeeNoClick();
    });
    connect(rbFeePrim, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbFeePrimClick();
    });
    connect(rbFeeSec, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbFeeSecClick();
    });

    // Must stay after the creation of btnYHx and btnNHx, which the entry area connects to in this
    // call.
    FEntry.SetOutsideLab(this);
}

void TOutsideLabArea::SetHistoryQuestionVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblHistory, btnYHx, btnNHx})
        w->setVisible(visible);
}

// Tests the explicit hidden state instead of isVisible, which would be false whenever the page
// itself is not on screen, even with the question pending.
bool TOutsideLabArea::HistoryQuestionVisible() const {
    return !btnYHx->isHidden();
}

// ---- typing ----

bool TOutsideLabArea::LabValueKeyPress(QLineEdit* field, QKeyEvent* e, int decimals) {
    const QChar ch = TypedChar(e);
    if (ch.isNull())
        return false;
    const int selLength = field->hasSelectedText() ? int(field->selectedText().size()) : 0;
    const QString after =
        TextAfterKey(field->text(), field->selectionStart(), selLength, field->cursorPosition(), ch);
    return !LabValueKeyAccepted(after, ch, decimals, Separator());
}

bool TOutsideLabArea::edtNewInrKeyPress(QKeyEvent* e) {
    return LabValueKeyPress(edtNewInr, e, kInrDecimals);
}

bool TOutsideLabArea::edtNewHCTKeyPress(QKeyEvent* e) {
    return LabValueKeyPress(edtNewHCT, e, kHctDecimals);
}

bool TOutsideLabArea::edtLocKeyPress(QKeyEvent* e) {
    const QChar ch = TypedChar(e);
    return !ch.isNull() && !LocationKeyAccepted(ch);
}

// Cleans the location after any change, a paste included. Setting the cleaned text fires
// textChanged again, and FCleaning stops that inner call.
void TOutsideLabArea::edtLocChange() {
    if (FCleaning)
        return;
    const QString cleaned = CleanLocation(edtLoc->text());
    if (cleaned == edtLoc->text())
        return;
    FCleaning = true;
    const int cursor = edtLoc->cursorPosition();
    edtLoc->setText(cleaned);
    // setText moves the cursor to the end, so the old position is put back, limited to the new
    // length: a cursor at 12 in a text cleaned down to 10 characters goes to 10.
    edtLoc->setCursorPosition(qMin(cursor, int(cleaned.size())));
    FCleaning = false;
}

bool TOutsideLabArea::edtLPhoneKeyPress(QKeyEvent* e) {
    const QChar ch = TypedChar(e);
    return !ch.isNull() && !PhoneKeyAccepted(ch);
}

bool TOutsideLabArea::edtLFaxKeyPress(QKeyEvent* e) {
    return edtLPhoneKeyPress(e);
}

// ---- fee basis ----

void TOutsideLabArea::SetFeeBasis(int basis) {
    S.FeeBasis = basis;
    lblexp->setVisible(basis != 0);
    dtpExp->setVisible(basis != 0);
}

void TOutsideLabArea::rbFeeNoClick() {
    SetFeeBasis(0);
}

void TOutsideLabArea::rbFeePrimClick() {
    SetFeeBasis(1);
}

void TOutsideLabArea::rbFeeSecClick() {
    SetFeeBasis(2);
}

// ---- accept and cancel ----

void TOutsideLabArea::SetLocalInrOrderUnchecked() {
    FPeers.UncheckLocalInrOrder();
}

// Overwrites the header without keeping the old value. btnINRCloseClick must have saved the header
// before calling it, or Cancel has nothing to bring back.
void TOutsideLabArea::TakeOutsideInr() {
    FMain.Header().SetInrDate(dtpINR->date());
    FMain.Header().SetInrValue(wire::FromTyped(edtNewInr->text()));
    SetLocalInrOrderUnchecked();
}

// Accepts the outside result in stages: required fields, future date, comparison with the prior
// INR, header, hematocrit, next page. The checks that refuse the input come before the header and
// the accepted flag are touched, so a refused OK leaves both as they were.
void TOutsideLabArea::btnINRCloseClick() {
    if (edtLoc->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("A lab draw location MUST be entered."),
                       QStringLiteral("Location Required"), mb::OK | mb::IconWarning);
        return;
    }
    if (edtNewInr->text().isEmpty() && edtNewHCT->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Please enter an outside lab value or cancel."),
                       QStringLiteral("Lab Value Needed"), mb::OK | mb::IconWarning);
        return;
    }
    const QDate drawn = dtpINR->date();
    // LastInrSource is used twice in this method. Here it compares today with the draw date, and 2
    // means the draw lies after today; further down it is overwritten with the comparison against
    // the prior INR, which is the verdict that stays after an accepted result.
    S.LastInrSource = ::CompareInrDays(TClock::Today(), drawn);
    if (S.LastInrSource == 2) {
        ShowMessageBox(QStringLiteral("Future dates are not acceptable"),
                       QStringLiteral("Future Date Entered"), mb::OK | mb::IconWarning);
        return;
    }

    // The INR the outside result competes with: the one shown before this page
    // changed it, else the one cleared.
    const QDate shown = FHeaderSaved ? FHeaderDayBefore : FMain.Header().InrDay();
    // Suppose the header held 2.1 of 3 May and a first OK put in 2.8 of 10 May. If the user then
    // corrects the date to 12 May and presses OK again, the comparison is still with 3 May,
    // because the saved day is used and not the header's current one. With neither a shown nor a
    // cleared date, the prior values in the program state stay unchanged.
    if (shown.isValid()) {
        S.PriorInrDate = DateSerial(shown);
        S.PriorInrValue = FHeaderSaved ? FHeaderValueBefore : FMain.Header().InrValue();
    } else if (const QDate cleared = wire::ReadDate(S.ClearedInrDate); cleared.isValid()) {
        S.PriorInrDate = DateSerial(cleared);
        S.PriorInrValue = S.ClearedInrValue;
    }
    // A result of 1 lets the outside INR into the header. Any other result keeps the prior INR
    // there and raises the historical question.
    S.LastInrSource = FPeers.CompareInrDays(drawn, DateTimeFromSerial(S.PriorInrDate).date());

    // A hematocrit alone leaves the visit's INR as it is.
    const bool hasInr = !edtNewInr->text().isEmpty();
    if (hasInr) {
        // Saved on the first accepted INR only. A later OK finds the outside value already in the
        // header, and saving that would lose the visit's own INR for Cancel.
        if (!FHeaderSaved) {
            FHeaderValueBefore = FMain.Header().InrValue();
            FHeaderDayBefore = FMain.Header().InrDay();
            FHeaderSaved = true;
        }
        if (S.LastInrSource == 1) {
            TakeOutsideInr();
        } else {
            // The header is written even though the prior INR wins, since an earlier OK may have
            // put the outside value there. After 2.8 of 10 May was taken and its date is corrected
            // to 1 May, this brings back 2.1 of 3 May before the question is asked.
            FMain.Header().SetInrDate(DateTimeFromSerial(S.PriorInrDate).date());
            FMain.Header().SetInrValue(S.PriorInrValue);
            pnlFee->hide();
            SetHistoryQuestionVisible(true);
        }
        // For a visit stored as a temporary save the outside INR goes into the header whatever the
        // comparison said. It has to follow the branch above, which may just have written the
        // prior INR.
        if (S.StoredSaveMode == QLatin1String("TEMPSAVE"))
            TakeOutsideInr();
    }
    // From here on Cancel asks for confirmation and restores the header, and the OK of the entry
    // page no longer sends the user back to this page.
    S.OutsideLabAccepted = true;

    if (!edtNewHCT->text().isEmpty()) {
        const QDate lastHct = FPeers.LastHctDay();
        // Only a draw strictly before the last hematocrit raises the question; one of the same day
        // does not.
        if (lastHct.isValid() && drawn < lastHct) {
            const int answer = ShowMessageBox(
                QStringLiteral(
                    "More recent HCT already recorded for this patient.\r\ndo you want to replace it?"),
                QStringLiteral("Newer HCT Available"), mb::YesNo | mb::IconQuestion);
            // Refusing drops the hematocrit and leaves the page open. The INR part handled above
            // remains accepted.
            if (answer != mb::IDYES) {
                edtNewHCT->clear();
                // The header may hold a new INR already: its colour must follow it.
                FPeers.ColourLastInr();
                return;
            }
            FPeers.SetLastHct(edtNewHCT->text(), drawn);
        }
    }

    // A pending historical question comes first: the page stays and the focus goes to Yes.
    // Otherwise an entry already accepted is complete, and one not yet accepted gets its summary
    // refreshed from the header before its page is shown.
    if (HistoryQuestionVisible()) {
        btnYHx->setFocus(Qt::OtherFocusReason);
    } else if (S.NewEntryAccepted == 1) {
        FEntry.ShowEntryComplete();
    } else {
        FEntry.btnNEntryClick();
        FEntry.ShowEntryPage();
    }
    FPeers.ColourLastInr();
}

// Before an accepted OK there is nothing to take back, so the fields are emptied without a
// question. After one, the user must confirm, and answering No leaves everything as it was.
void TOutsideLabArea::btnCancelClick() {
    const bool wasAccepted = S.OutsideLabAccepted;
    if (wasAccepted &&
        ShowMessageBox(QStringLiteral("Cancel outside INR data?"), QStringLiteral("Update Cancelled"),
                       mb::YesNo | mb::IconQuestion) != mb::IDYES)
        return;
    // The emptied location matters beyond this page: btnCloseClick of the entry area takes a
    // location left here as an outside result still to be accepted.
    for (QLineEdit* e : {edtNewInr, edtLoc, edtLPhone, edtLFax})
        e->clear();
    if (wasAccepted) {
        // A cancelled result is not filed: the INR shown before the first OK comes
        // back, however often the result was accepted, and a historical entry
        // begun from it ends with it.
        if (FHeaderSaved) {
            // Skipped when only a hematocrit was accepted, since the header was never saved or
            // changed then. Dropping FHeaderSaved lets the next accepted INR save the header
            // afresh.
            FMain.Header().SetInrValue(FHeaderValueBefore);
            FMain.Header().SetInrDate(FHeaderDayBefore);
            FHeaderSaved = false;
        }
        SetHistoryQuestionVisible(false);
        FEntry.EndHistoricalEntry();
        S.OutsideLabAccepted = false;
        // Runs after the header is restored, because it copies the header's INR and date into the
        // entry summary.
        FEntry.btnNEntryClick();
        FPeers.ColourLastInr();
    }
    FEntry.ShowEntryComplete();
}

// ---- record load ----

void TOutsideLabArea::ShowRecordFields(const acrecord::TAcRecord& record) {
    // Checking a button runs its handler, which stores the basis in the program state. A code
    // other than 0, 1 or 2 leaves the choice untouched.
    switch (AcRecordInteger(record.FeeBasis)) {
    case 0:
        rbFeeNo->setChecked(true);
        break;
    case 1:
        rbFeePrim->setChecked(true);
        break;
    case 2:
        rbFeeSec->setChecked(true);
        break;
    default:
        break;
    }
    // A date that cannot be read leaves the picker at the date it already shows.
    if (const QDate d = ExternalDate(record.FeeBasisExpiration); d.isValid())
        dtpExp->setDate(d);
    if (const QDate d = ExternalDate(record.LabOrderExpiration); d.isValid())
        dtpLAB->setDate(d);
}

// Carries the lab of the last entry over. Empty phone or fax values do not overwrite what the
// fields hold. A clinic lab leaves the location alone; any other lab fills it and brings this page
// up.
void TOutsideLabArea::ShowLastEntryLab(const QString& location, const QString& phone, const QString& fax,
                                       bool clinicLab) {
    if (!phone.isEmpty())
        edtLPhone->setText(phone);
    if (!fax.isEmpty())
        edtLFax->setText(fax);
    if (!clinicLab) {
        edtLoc->setText(location);
        FMain.ShowPage(TPage::OutsideLab);
    }
}

// Unlike ShowLastEntryLab this sets the location even when it is empty and does not change the
// page.
void TOutsideLabArea::RestoreOutsideLab(const QString& location, const QString& phone, const QString& fax) {
    edtLoc->setText(location);
    if (!phone.isEmpty())
        edtLPhone->setText(phone);
    if (!fax.isEmpty())
        edtLFax->setText(fax);
}

// Takes the INR in its stored form and converts it for display, the reverse of what TakeOutsideInr
// does on the way to the header. Without a valid date the picker keeps its own.
void TOutsideLabArea::RestoreOutsideInr(const QString& inr, const QDate& inrDate) {
    edtNewInr->setText(wire::ToShown(inr));
    if (inrDate.isValid())
        dtpINR->setDate(inrDate);
}

void TOutsideLabArea::SetDrawDate(const QDate& date) {
    dtpINR->setDate(date);
}

void TOutsideLabArea::ClearLocation() {
    edtLoc->clear();
}

// An empty result tells the entry page that no outside result has been begun.
QString TOutsideLabArea::Location() const {
    return edtLoc->text();
}

// The text is as typed, with the workstation's separator. It needs wire::FromTyped before it is
// stored, as TakeOutsideInr does for the header.
QString TOutsideLabArea::InrText() const {
    return edtNewInr->text();
}

QDate TOutsideLabArea::DrawnDate() const {
    return dtpINR->date();
}

QString TOutsideLabArea::Phone() const {
    return edtLPhone->text();
}

QString TOutsideLabArea::Fax() const {
    return edtLFax->text();
}

// Empty also after the user declined to replace a more recent hematocrit, because that answer
// clears the field.
QString TOutsideLabArea::HctText() const {
    return edtNewHCT->text();
}
