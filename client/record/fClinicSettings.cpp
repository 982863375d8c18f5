/*
 * Runs the clinic, INR goal range and indication choices in the main window's header, with the
 * diagnosis code beside the indication. Choosing a clinic fetches its parameters, passes the
 * settings that concern other areas on through FPeers and refills the indication list; choosing an
 * indication puts its code in edtICD9. Results go into the shell's shared state or out as signals.
 * FLoading is set while code fills the boxes, so that the change handlers stay quiet. Required
 * values are checked when the focus leaves a field, and a missing one brings a message and a call
 * to FocusBack.
 */
#include "fClinicSettings.h"

#include "fElidedLabel.h"

#include <algorithm>

#include "fFieldEvents.h"
#include "fHeader.h"
#include "fQWControls.h"
#include "fRequiredField.h"
#include "mClinicPrefs.h"
#include "uCallLayer.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>

namespace {
// Marks the open-ended entry in both the goal list and the indication list. The handlers compare
// with it exactly, case included, so the list texts must match it.
const QString kOther = QStringLiteral("Other");

QString Rpc(const char* name) {
    return QString::fromLatin1(name);
}

// A key that types a character other than those allowed is dropped; keys that type
// nothing (arrows, Tab, Delete) keep their usual meaning.
bool DropUnlessAllowed(QKeyEvent* e, const QString& allowed) {
    const QString text = e->text();
    if (text.isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab ||
        e->key() == Qt::Key_Escape || e->key() == Qt::Key_Delete)
        return false;
    // Backspace and Enter do carry text, so a caller that wants them must list \b or \r.
    // Characters above 255 go first because isDigit() also accepts the digits of other scripts.
    const QChar c = text.at(0);
    if (c.unicode() > 255)
        return true;
    return !(c.isDigit() || allowed.contains(c));
}

// Runs F when the watched object is hidden. The event is passed on, so the object behaves as
// usual. Installing a filter does not transfer ownership: the parent given here deletes it.
class TPopupHideFilter : public QObject {
public:
    TPopupHideFilter(QObject* parent, std::function<void()> f) : QObject(parent), F(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            F();
        return false;
    }
    std::function<void()> F;
};

// Runs F on a mouse press before the watched widget handles it; returning false lets the press go
// on to the widget.
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* parent, std::function<void()> f) : QObject(parent), F(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress)
            F();
        return false;
    }
    std::function<void()> F;
};

// Runs F as the focus arrives, before the watched widget reacts to it, whether the focus came by
// mouse, keyboard or code.
class TFocusInFilter : public QObject {
public:
    TFocusInFilter(QObject* parent, std::function<void()> f) : QObject(parent), F(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            F();
        return false;
    }
    std::function<void()> F;
};
} // namespace

// The shell's window becomes the QObject parent and so deletes this object. CreateControls() must
// come first, because ConnectHandlers() uses the edits and buttons it makes.
TClinicSettings::TClinicSettings(IShell& shell, IPeers& peers)
    : QObject(shell.Window()), Main(shell), FPeers(peers), S(shell.State()) {
    setObjectName(QStringLiteral("ClinicSettings"));
    CreateControls();
    ConnectHandlers();
}

void TClinicSettings::CreateControls() {
    QWidget* top = &Main.Header();
    Main.Header().ClinicBox()->setToolTip(QStringLiteral("Choose the Clinic which is following the patient"));
    Main.Header().IndicationBox()->setToolTip(QStringLiteral("Choose the indication for treatment"));
    Main.Header().IndicationBox()->SetPieces(QStringLiteral("1"));
    Main.Header().GoalBox()->SetPieces(QStringLiteral("1"));
    // cbxINRGoalChange() looks for "Other" at index 3, so a range added before it needs a change
    // there too.
    Main.Header().GoalBox()->SetItems(
        {QStringLiteral("1.5-2.5"), QStringLiteral("2.0-3.0"), QStringLiteral("2.5-3.5"), kOther});
    Main.Header().GoalBox()->SetListItemsOnly(false);

    // The user cannot type here and Tab passes the field by; codes arrive through setText() from
    // the indication handlers and the record load. The length limit applies to setText() as well:
    // a text of more than 8 characters is cut.
    edtICD9 = new QLineEdit(top);
    edtICD9->setObjectName(QStringLiteral("edtICD9"));
    edtICD9->setReadOnly(true);
    edtICD9->setMaxLength(8);
    edtICD9->setMaximumWidth(90);
    edtICD9->setFocusPolicy(Qt::ClickFocus);
    edtICD9->setAccessibleName(QStringLiteral("Code"));

    auto label = [top](const char* name, const QString& text) {
        auto* l = new QLabel(text, top);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblAutoPrimIndicCap = label("lblAutoPrimIndicCap", QStringLiteral("Primary Indication:"));
    // Diagnosis texts can be long: they give way to the header's other columns.
    auto elided = [top](const char* name) {
        auto* l = new TElidedLabel(top);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblAutoPrimIndic = elided("lblAutoPrimIndic");
    lblAutoSecIndicCap = label("lblAutoSecIndicCap", QStringLiteral("Secondary Indication:"));
    lblAutoSecIndic = elided("lblAutoSecIndic");
    // These stay hidden until ApplyClinicControls() finds automatic diagnosis codes in the
    // clinic's parameters.
    for (QLabel* l : {lblAutoPrimIndicCap, lblAutoPrimIndic, lblAutoSecIndicCap, lblAutoSecIndic})
        l->hide();

    // The header's settings form: the automatic diagnoses above the indication,
    // the code beside it.
    QFormLayout* form = nullptr;
    // Looks only at the layouts directly inside the header's own one. A plain widget item has no
    // layout, and qobject_cast turns that null into null, so such items are skipped.
    if (QLayout* l = top->layout())
        for (int i = 0; i < l->count() && !form; ++i)
            if (auto* f = qobject_cast<QFormLayout*>(l->itemAt(i)->layout());
                f && f->indexOf(Main.Header().IndicationBox()) >= 0)
                form = f;
    if (form) {
        lblIndication = qobject_cast<QLabel*>(form->labelForField(Main.Header().IndicationBox()));
        int row = 0;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(Main.Header().IndicationBox(), &row, &role);
        // The order of the inserts matters. With the indication at row 2, the code goes in at 3;
        // the secondary diagnosis then takes row 2 and pushes both down, and the primary does the
        // same, which gives primary 2, secondary 3, indication 4, code 5.
        form->insertRow(row + 1, label("lblICD9Cap", QStringLiteral("Code:")), edtICD9);
        form->insertRow(row, lblAutoSecIndicCap, lblAutoSecIndic);
        form->insertRow(row, lblAutoPrimIndicCap, lblAutoPrimIndic);
    }
    // Later code uses lblIndication without a null check, so a label is made when the form or its
    // caption was not found.
    if (!lblIndication)
        lblIndication = label("lblIndication", QString());
    lblIndication->setObjectName(QStringLiteral("lblIndication"));
    lblIndication->setText(QStringLiteral("Primary Indication:"));

    // The other goal range takes the place of the contact data while it is open.
    gbxINRset = new QGroupBox(QStringLiteral("Set Other Goal Range"), top);
    gbxINRset->setObjectName(QStringLiteral("gbxINRset"));
    edtMin = new QLineEdit(gbxINRset);
    edtMin->setObjectName(QStringLiteral("edtMin"));
    edtMax = new QLineEdit(gbxINRset);
    edtMax->setObjectName(QStringLiteral("edtMax"));
    for (QLineEdit* e : {edtMin, edtMax})
        e->setMaximumWidth(50);
    edtMin->setAccessibleName(QStringLiteral("Other goal range, lowest INR"));
    edtMax->setAccessibleName(QStringLiteral("Other goal range, highest INR"));
    btnNGOK = new QPushButton(QStringLiteral("OK"), gbxINRset);
    btnNGOK->setObjectName(QStringLiteral("btnNGOK"));
    btnNGClose = new QPushButton(QStringLiteral("X"), gbxINRset);
    btnNGClose->setObjectName(QStringLiteral("btnNGClose"));
    btnNGClose->setMaximumWidth(24);
    // "X" is read as a letter: say what it does.
    btnNGClose->setAccessibleName(QStringLiteral("Close Set Other Goal Range"));
    btnNGClose->setToolTip(QStringLiteral("Close Set Other Goal Range"));
    auto* range = new QHBoxLayout(gbxINRset);
    range->addWidget(edtMin);
    range->addWidget(new QLabel(QStringLiteral("-"), gbxINRset));
    range->addWidget(edtMax);
    range->addWidget(btnNGOK);
    range->addWidget(btnNGClose);
    // Whether this box is hidden also serves as state: cbxINRGoalExit() and gbxINRsetExit() read
    // it to tell if a range is still being entered.
    gbxINRset->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(top->layout())) {
        // indexOf() gives -1 when the contact box is not a direct item of this layout; the group
        // then goes to the end instead of right after it.
        const int at = box->indexOf(Main.Header().ContactBox());
        box->insertWidget(at < 0 ? box->count() : at + 1, gbxINRset, 2);
    }
}

void TClinicSettings::ConnectHandlers() {
    using namespace fieldevents;
    TQWComboBox* site = Main.Header().ClinicBox();
    TQWComboBox* goal = Main.Header().GoalBox();
    TQWComboBox* indic = Main.Header().IndicationBox();

    // Only the user's choice changes the clinic; filling and selecting from code does not.
    connect(site, qOverload<int>(&QComboBox::activated), this, &TClinicSettings::cbxSiteSelect);
    OnLeave(site, [this] { cbxSiteExit(); });

    // Digits, the dash and the workstation's decimal separator spell a range, and O begins
    // "Other".
    const QString goalKeys = QStringLiteral("-Oo\b\r") + TWorkstationFormats::Instance().DecimalSeparator();
    auto goalFilter = [goalKeys](QKeyEvent* e) {
        return e->key() != Qt::Key_Enter && e->key() != Qt::Key_Return && DropUnlessAllowed(e, goalKeys);
    };
    OnKeyPress(goal, goalFilter);
    // In an editable combo box the typed keys go to its line edit, so the filter is needed there
    // too. lineEdit() is null when the box is not editable.
    if (goal->lineEdit())
        OnKeyPress(goal->lineEdit(), goalFilter);
    connect(goal, qOverload<int>(&QComboBox::activated), this, &TClinicSettings::cbxINRGoalChange);
    // textEdited, unlike textChanged, is silent on setText(), so a goal put in by code is not
    // reported as the user's typing.
    if (goal->lineEdit())
        connect(goal->lineEdit(), &QLineEdit::textEdited, this, &TClinicSettings::cbxINRGoalTextChange);
    // QComboBox has no signal for its list closing, so the hiding of the popup window that holds
    // the view stands in for one.
    goal->view()->window()->installEventFilter(new TPopupHideFilter(this, [this] { cbxINRGoalCloseUp(); }));
    OnLeave(goal, [this] { cbxINRGoalExit(); });
    // A press on the text part reaches the line edit and not the combo box, hence a filter on
    // each.
    for (QWidget* w : {static_cast<QWidget*>(goal), static_cast<QWidget*>(indic)}) {
        w->installEventFilter(new TClickFilter(w, [this] { Main.ReturnToNormalStyle(); }));
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
            c->lineEdit()->installEventFilter(new TClickFilter(w, [this] { Main.ReturnToNormalStyle(); }));
    }

    // No dash is allowed here, since each field holds one end of the range.
    const QString rangeKeys = QStringLiteral("\b") + TWorkstationFormats::Instance().DecimalSeparator();
    for (QLineEdit* e : {edtMin, edtMax})
        OnKeyPress(e, [rangeKeys](QKeyEvent* k) { return DropUnlessAllowed(k, rangeKeys); });
    connect(btnNGOK, &QPushButton::clicked, this, &TClinicSettings::btnNGOKClick);
    connect(btnNGClose, &QPushButton::clicked, this, &TClinicSettings::btnNGCloseClick);
    // textChanged also fires on setText(), the way codes get into this read-only field, so list
    // choices, search results and record loads are all passed on.
    connect(edtICD9, &QLineEdit::textChanged, this, &TClinicSettings::diagnosisCodeChanged);
    // Watches the focus of the whole group, so moving between its own fields and buttons does not
    // count as leaving. A null widget means the application gained or lost the focus, and the
    // window test leaves out message boxes and other dialogs.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && now && gbxINRset->isAncestorOf(old) && !gbxINRset->isAncestorOf(now) &&
            now->window() == Main.Window())
            gbxINRsetExit();
    });

    indic->installEventFilter(new TFocusInFilter(indic, [this] { cbxIndicEnter(); }));
    connect(indic, qOverload<int>(&QComboBox::activated), this, &TClinicSettings::cbxIndicChange);
    OnLeave(indic, [this] { cbxIndicExit(); });
}

bool TClinicSettings::Loading() const {
    // Besides the guarded fills, a creation progress of 1 to 98 counts as loading unless the
    // program has ended; 0 and 99 do not.
    return FLoading || (Main.CreateProgress() > 0 && Main.CreateProgress() < 99 && !Main.ProgramEnded());
}

QString TClinicSettings::CodeSystem() const {
    return FICD10Active ? QStringLiteral("ICD-10-CM") : QStringLiteral("ICD-9-CM");
}

// ---- loading ----

bool TClinicSettings::LoadClinicList() {
    // False means that the program has been told to terminate, so the caller must not carry on
    // with the start.
    CallRemote(Rpc(rpc::GetClinics));
    const TClinicList list = ParseClinicList(CallResults());
    if (list.NotConfigured) {
        ShowMessageBox(QStringLiteral("Tessaline Parameters must be set\r\nprior to using this program."),
                       QStringLiteral("Configuration Required"), mb::OK | mb::IconError);
        Main.TerminateWithoutClose();
        return false;
    }
    // The guard puts the old value back on every way out of the scope. Until then Loading() is
    // true and the handlers that ask it ignore the changes made here.
    QScopedValueRollback<bool> guard(FLoading, true);
    Main.Header().ClinicBox()->SetItems(list.Clinics);
    // A single clinic is chosen for the user and its key, the second piece of the line, is stored.
    // With several, the key is left alone until cbxSiteSelect().
    if (list.Clinics.size() == 1) {
        Main.Header().ClinicBox()->SetItemIndex(0);
        S.ClinicKey = Piece(list.Clinics.first(), 2);
    }
    return true;
}

bool TClinicSettings::LoadClinicParameters(const QString& clinicKey) {
    CallRemote(Rpc(rpc::GetClinicParams), {clinicKey, S.EncounterDateTime});
    // Parsed into a local first, so an answer that cannot be used leaves the parameters already in
    // force untouched.
    TClinicParameters p;
    if (!ParseClinicParameters(CallResults(), p)) {
        ShowMessageBox(QStringLiteral("Tessaline Parameters must be set prior to using this program."),
                       QStringLiteral("Configuration Required"), mb::OK | mb::IconError);
        Main.TerminateWithoutClose();
        return false;
    }
    QScopedValueRollback<bool> guard(FLoading, true);
    // The order counts from here: ApplyClinicControls() reads both the stored parameters and
    // FICD10Active for its captions, and LoadIndications() hands the automatic codes to the
    // parser.
    S.ClinicParameters = p;
    if (!p.ClinicId.isEmpty())
        Main.Header().ClinicBox()->SelectByID(p.ClinicId);
    FICD10Active = p.Icd10Active;
    ApplyClinicControls();
    LoadIndications();
    return true;
}

// The controls of other areas that follow the clinic's settings; an area not
// built yet has nothing to set.
void TClinicSettings::ApplyClinicControls() {
    const TClinicParameters& p = S.ClinicParameters;
    FPeers.ApplyEncounterFiling(p.EncounterFiling());
    FPeers.ApplyOrderItems(!p.InrOrderItem.isEmpty(), !p.CbcOrderItem.isEmpty());
    FPeers.ApplyApptTime(p.ApptTimeEnabled);
    // An automatic primary diagnosis takes the primary place, so the indication the user picks
    // becomes an additional one. The other branch has to restore the captions, because the clinic
    // chosen before may have had such a diagnosis.
    const bool prim = !p.AutoPrimaryIndicationCode.isEmpty();
    lblAutoPrimIndicCap->setVisible(prim);
    lblAutoPrimIndic->setVisible(prim);
    if (prim) {
        lblAutoPrimIndic->setText(p.AutoPrimaryIndicationText);
        lblIndication->setText(QStringLiteral("Add'l Indication:"));
        FPeers.SetEncounterDiagnosisCaption(QStringLiteral("Add'l Indication:"));
    } else {
        lblIndication->setText(QStringLiteral("Primary Indication:"));
        FPeers.SetEncounterDiagnosisCaption(FICD10Active ? QStringLiteral("Primary ICD-10:")
                                                         : QStringLiteral("Primary ICD-9:"));
    }
    const bool sec = !p.AutoSecondaryIndicationCode.isEmpty();
    lblAutoSecIndicCap->setVisible(sec);
    lblAutoSecIndic->setVisible(sec);
    if (sec)
        lblAutoSecIndic->setText(p.AutoSecondaryIndicationText);
    // Both branches above write the caption afresh, so the star is added once and does not pile up
    // when the clinic changes again.
    if (S.NewPatient == 1)
        lblIndication->setText(QStringLiteral("* ") + lblIndication->text());
    // The box is read by the caption beside it, which the automatic diagnoses change.
    Main.Header().IndicationBox()->setAccessibleName(prim ? QStringLiteral("Add'l Indication")
                                                          : QStringLiteral("Primary Indication"));
}

void TClinicSettings::LoadIndications() {
    CallRemote(Rpc(rpc::Indications), {S.EncounterDateTime});
    const TIndicationList list = ParseIndications(CallResults(), S.ClinicParameters.AutoPrimaryIndicationCode,
                                                  S.ClinicParameters.AutoSecondaryIndicationCode);
    // A corrupt list ends only this step: the box keeps its present items and choice, and the
    // program goes on.
    if (list.Corrupt) {
        ShowMessageBox(QStringLiteral("PLOV INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."),
                       QStringLiteral("Configuration Required"), mb::OK | mb::IconError);
        return;
    }
    QScopedValueRollback<bool> guard(FLoading, true);
    TQWComboBox* indic = Main.Header().IndicationBox();
    // A clinic chosen later keeps the indication already chosen; one its list lacks
    // (on file from before, or found through "Other") joins the list rather than
    // be filed as empty.
    const QString chosen = indic->ItemIndex() >= 0 ? indic->ItemLine(indic->ItemIndex()) : QString();
    QStringList items = list.Items;
    // Whole lines are compared, text and code together, so the same text under another code counts
    // as a different entry. "Other" is no diagnosis and is not carried over.
    if (!chosen.isEmpty() && Piece(chosen, 1) != kOther && !items.contains(chosen))
        items = AddIndicationSorted(items, chosen);
    indic->SetItems(items);
    // The position may differ in the new list, so the choice is found again by its line, not by
    // its old index.
    if (!chosen.isEmpty())
        indic->SetItemIndex(int(items.indexOf(chosen)));
}

// ---- clinic ----

void TClinicSettings::cbxSiteSelect(int index) {
    if (Loading() || index < 0)
        return;
    S.ClinicKey = Piece(Main.Header().ClinicBox()->ItemLine(index), 2);
    // Worked out anew at each choice, so going back to the home clinic clears the flag.
    S.ClinicChanged = S.ClinicKey != S.HomeClinic;
    if (!LoadClinicParameters(S.ClinicKey))
        return;
    S.EncounterDateTime = CallRemoteString(Rpc(rpc::ApptMatch), {S.PatientId, S.ClinicKey});
    // The clinic's default strength is only for a new patient, and an entry strength above 0 keeps
    // it from being used. The state is set before the signal, so a receiver that reads it finds
    // the new value.
    if (S.NewPatient == 1 && !(S.EntryPillStrength > 0)) {
        S.PillStrength = S.ClinicParameters.DefaultPillStrength;
        emit pillStrengthChanged(S.PillStrength);
    }
}

void TClinicSettings::cbxSiteExit() {
    // Only an empty box is stopped here; the choice itself was handled in cbxSiteSelect().
    if (!Main.Header().ClinicBox()->Text().isEmpty())
        return;
    ShowMessageBox(QStringLiteral("Must have a Clinic selected to proceed."),
                   QStringLiteral("Clinic Required"), mb::OK | mb::IconWarning);
    fieldevents::FocusBack(Main.Header().ClinicBox());
}

// ---- goal ----

void TClinicSettings::GoalChanged(const QString& goal) {
    // Picked, typed and OK-confirmed goals all go out through here; ShowRecordGoal() does not call
    // it.
    emit goalChanged(goal);
}

void TClinicSettings::cbxINRGoalChange(int index) {
    if (Loading())
        return;
    // Sent for "Other" as well, so receivers get that word first and the real range when
    // btnNGOKClick() confirms it.
    GoalChanged(Main.Header().GoalBox()->Text());
    if (index != 3 || Main.Header().GoalBox()->ItemLine(index) != kOther)
        return;
    // The group must be visible before the focus moves: leaving the goal box runs
    // cbxINRGoalExit(), which warns when "Other" is chosen and the group is hidden.
    gbxINRset->show();
    edtMin->setFocus(Qt::OtherFocusReason);
    Main.Header().ContactBox()->hide();
}

void TClinicSettings::cbxINRGoalTextChange(const QString& text) {
    if (!Loading())
        GoalChanged(text);
}

void TClinicSettings::cbxINRGoalCloseUp() {
    // Runs at each closing of the list, even when the choice is unchanged. "Other" is held back
    // because its range is still to be entered.
    if (Main.Header().GoalBox()->Text() != kOther)
        emit goalChosen();
}

void TClinicSettings::cbxINRGoalExit() {
    const QString goal = Main.Header().GoalBox()->Text();
    // An empty goal is refused only for a new patient, while "Other" without an open range group
    // is refused for everyone. The two tests exclude each other, so one message at most appears.
    if (S.NewPatient == 1 && goal.isEmpty()) {
        ShowMessageBox(
            QStringLiteral("INR Goal Range is required for New Patients.\r\nPlease choose a valid range..."),
            QStringLiteral("INR Goal Range Required"), mb::OK | mb::IconWarning);
        fieldevents::FocusBack(Main.Header().GoalBox());
    } else if (gbxINRset->isHidden() && goal == kOther) {
        ShowMessageBox(
            QStringLiteral("No specific INR Goal Range entered.\r\nPlease specify a valid range..."),
            QStringLiteral("INR Goal Range Required"), mb::OK | mb::IconWarning);
        fieldevents::FocusBack(Main.Header().GoalBox());
    }
}

void TClinicSettings::gbxINRsetExit() {
    // OK and X hide the group before they move the focus, so only a departure with the group still
    // open is turned back to edtMin; the user has to finish with one of the two buttons.
    if (!gbxINRset->isHidden())
        fieldevents::FocusBack(edtMin);
}

void TClinicSettings::btnNGOKClick() {
    QString low = edtMin->text(), high = edtMax->text();
    // Only emptiness is tested here, and the group stays open for the missing end to be filled in.
    if (low.isEmpty() || high.isEmpty()) {
        ShowMessageBox(QStringLiteral("Please complete all fields"), QStringLiteral("Incomplete Record"),
                       mb::OK | mb::IconWarning);
        return;
    }
    const QString goal = GoalRangeText(low, high);
    // The fields are written back from low and high after GoalRangeText() has had them, so they
    // show the values that went with the goal text.
    edtMin->setText(low);
    edtMax->setText(high);
    // The text has to replace "Other" before the group is hidden, since that word with a hidden
    // group is what cbxINRGoalExit() warns about. Hiding in turn comes before setFocus(), or
    // gbxINRsetExit() would pull the focus back.
    Main.Header().GoalBox()->SetText(goal);
    gbxINRset->hide();
    GoalChanged(goal);
    Main.Header().ContactBox()->show();
    Main.Header().GoalBox()->setFocus(Qt::OtherFocusReason);
}

void TClinicSettings::btnNGCloseClick() {
    // Closing gives up the entry but leaves "Other" in the goal box, so cbxINRGoalExit() still
    // asks for a range when the user moves on.
    gbxINRset->hide();
    Main.Header().ContactBox()->show();
    Main.Header().GoalBox()->setFocus(Qt::OtherFocusReason);
}

// ---- indication ----

void TClinicSettings::cbxIndicEnter() {
    Main.Header().IndicationBox()->SetListItemsOnly(true);
}

void TClinicSettings::cbxIndicChange(int index) {
    if (Loading() || FIndicChanging || index < 0)
        return;
    // Keeps the handler from running inside itself while the list closes, the search is open or
    // the box is refilled.
    QScopedValueRollback<bool> changing(FIndicChanging, true);
    TQWComboBox* indic = Main.Header().IndicationBox();
    indic->SetDroppedDown(false);
    const QString line = indic->ItemLine(index);
    if (Piece(line, 1) != kOther) {
        // A list line is text^code, so the code comes straight from the chosen line with no call
        // to the server.
        edtICD9->setText(Piece(line, 2));
        return;
    }
    // The diagnosis search answers code^text, or nothing.
    QString found;
    found = FPeers.LookupOtherDiagnosis(12, S.EncounterDateTime.toDouble(), FICD10Active);
    // A search without a result clears the code and leaves "Other" chosen; cbxIndicExit() then
    // objects if encounter filing is on.
    if (Piece(found, 1).isEmpty()) {
        edtICD9->clear();
        return;
    }
    // The pieces change places: an answer of I48.91^Atrial fibrillation becomes the list line
    // Atrial fibrillation^I48.91.
    const QString added = Piece(found, 2) + QLatin1Char('^') + Piece(found, 1);
    bool rebuilt = false;
    const QStringList items = AddIndicationSorted(indic->Items(), added, &rebuilt);
    if (!rebuilt)
        return;
    indic->SetItems(items);
    // Sorting decides where the new line lands, so its index is looked up after the list is
    // rebuilt.
    indic->SetItemIndex(int(items.indexOf(added)));
    edtICD9->setText(Piece(found, 1));
}

void TClinicSettings::cbxIndicExit() {
    const QString text = Main.Header().IndicationBox()->Text();
    // Returning here keeps a new patient's empty box from bringing up the second message as well.
    if (S.NewPatient == 1 && text.isEmpty()) {
        ShowMessageBox(QStringLiteral("Indication is required for New Patients.\r\nPlease choose a valid ") +
                           CodeSystem() + QStringLiteral(" indication..."),
                       QStringLiteral("Indication Required"), mb::OK | mb::IconWarning);
        fieldevents::FocusBack(Main.Header().IndicationBox());
        return;
    }
    const bool filing = FPeers.EncounterFilingEnabled();
    // Filing needs a code as well as a text, so a named indication with an empty code is also
    // refused. With filing off, an established patient's box may stay empty.
    if (filing && (text.isEmpty() || text == kOther || edtICD9->text().isEmpty())) {
        ShowMessageBox(QStringLiteral("No specific indication entered.\r\nPlease choose a valid ") +
                           CodeSystem() + QStringLiteral(" indication..."),
                       QStringLiteral("Indication Required"), mb::OK | mb::IconWarning);
        fieldevents::FocusBack(Main.Header().IndicationBox());
    }
}

// ---- record load ----

QString TClinicSettings::DiagnosisCode() const {
    return edtICD9->text();
}

void TClinicSettings::SetDiagnosisCode(const QString& code) {
    // Replaces whatever code is there, unlike ShowRecordIndication(), which fills only an empty
    // field.
    edtICD9->setText(code);
}

void TClinicSettings::ShowRecordGoal(const QString& goal) {
    // A record without a goal leaves the box as it stands; it does not clear it.
    if (goal.isEmpty())
        return;
    TQWComboBox* box = Main.Header().GoalBox();
    box->SetText(goal);
    // A range that is not one of the listed goals is kept, not dropped.
    if (box->Text() != goal && box->ListItemsOnly()) {
        box->AddItem(goal + QLatin1Char('^') + goal);
        box->SetText(goal);
    }
}

void TClinicSettings::ShowRecordIndication(const QString& text, const QString& code) {
    TQWComboBox* box = Main.Header().IndicationBox();
    if (!text.isEmpty()) {
        // The indication on file is shown as it stands: one the clinic's list lacks
        // (found through "Other" at an earlier visit) joins the list, as a new
        // search result does, rather than load as an empty box and be filed so.
        QStringList items = box->Items();
        // Only the text is compared, ignoring case, and the first match wins; a code on file that
        // differs from the list's does not matter here.
        int at = -1;
        for (int i = 0; i < items.size() && at < 0; ++i)
            if (Piece(items.at(i), 1).compare(text, Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0) {
            const QString added = text + QLatin1Char('^') + code;
            bool rebuilt = false;
            items = AddIndicationSorted(items, added, &rebuilt);
            if (rebuilt)
                box->SetItems(items);
            at = int(items.indexOf(added));
        }
        box->SetItemIndex(at);
    }
    // A code already in the field wins over the one on file. Selecting the item above does not go
    // through cbxIndicChange(), which answers only to the user's choice, so the code has to be set
    // here.
    if (edtICD9->text().isEmpty())
        edtICD9->setText(code);
}

void TClinicSettings::MarkRequired() {
    // The leading :: is needed below: inside this method a plain MarkRequired would find the
    // member itself and not the free function.
    THeader& h = Main.Header();
    ::MarkRequired(h.IndicationBox(), lblIndication, true);
    ::MarkRequired(h.GoalBox());
    ::MarkRequired(h.ClinicBox());
}

QList<QWidget*> TClinicSettings::StaticTexts() const {
    QList<QWidget*> texts;
    // isHidden() tells whether the label itself was hidden, so the answer is right even before the
    // window is shown; isVisible() would be false until then.
    for (QLabel* l : {lblAutoPrimIndic, lblAutoSecIndic})
        if (!l->isHidden())
            texts << l;
    return texts;
}
