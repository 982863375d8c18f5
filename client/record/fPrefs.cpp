/*
 * Builds the Preferences page and carries its values between the widgets, the program state S, the
 * header and the peer pages. A loaded record enters through ShowRecord and then
 * ShowMessagePermission, while ShowNewPatient presets the page for a new patient. Apply copies the
 * choices into S and the header without calling the server; AddTop gathers S, the widgets and the
 * peers into one list and files it. Apply must therefore run before AddTop, as Save/Exit does.
 * Many steps work through toggled and textChanged signals, which also fire when code changes a
 * widget, so the order of assignments matters.
 */
#include "fPrefs.h"

#include "fBridgeComment.h"
#include "fFieldEvents.h"
#include "fHeader.h"
#include "fQWControls.h"
#include "fRequiredField.h"
#include "mAcRecord.h"
#include "mClinicPrefs.h"
#include "mRecordDates.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uParams.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The narrow width a button is given, but never less than its caption needs.
void SetButtonWidth(QPushButton* b, int width) {
    // The ampersand only marks the shortcut letter, so it is removed before measuring: "&Revise"
    // is measured as "Revise". The 12 extra pixels leave room for the button's frame.
    b->setFixedWidth(
        qMax(width, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 12));
}

// Background of the stop date field while it is disabled.
const QColor kLightGrey(0xD3, 0xD3, 0xD3);

// A date of the record as the workstation shows it; a word ("pending", "Indefinite")
// stays as it is.
QString ShownRecordDate(const QString& wireText) {
    const QDate d = wire::ReadDate(wireText);
    return d.isValid() ? TWorkstationFormats::Instance().FormatShortDate(d) : wireText;
}

// A date field as the filing sends it: a date in the workstation's form becomes the
// server's; a word, or anything the workstation does not read, goes as typed for
// the server to judge.
QString FiledRecordDate(const QString& shown) {
    // Outer blanks are dropped even when the text is not a date, so " pending " is filed as
    // "pending".
    const QString t = shown.trimmed();
    const QDate d = TWorkstationFormats::Instance().ParseShortDate(t);
    return d.isValid() ? wire::Date(d) : t;
}

// Changes only the Base role, the background behind editable text; the widget's other colours stay
// as they were.
void Paint(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Radio buttons of one group cannot all be unchecked while they exclude each other.
void UncheckRadio(QRadioButton* a, QRadioButton* b) {
    // Exclusivity goes back on once both buttons are clear, so the next one checked again clears
    // the other.
    a->setAutoExclusive(false);
    b->setAutoExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
}

QStringList Lines(const QPlainTextEdit* m) {
    return MemoLines(m->toPlainText());
}
} // namespace

// The shell's window is the QObject parent and so deletes this object. Controls are created before
// the handlers are connected: the handlers use those widgets, and the initial settings made in
// CreateControls must not run them or raise the change flags in S.
TPrefsArea::TPrefsArea(IShell& shell, IPeers& peers)
    : QObject(shell.Window()), Main(shell), FPeers(peers), S(shell.State()) {
    setObjectName(QStringLiteral("PrefsArea"));
    CreateControls();
    ConnectHandlers();
}

// The widgets on the page are children of gbxUpdate or of pnlRestrict inside it, so they are
// deleted with the group box. The layouts are filled after the widgets exist, and their order
// there, not the order of creation, decides where each one appears.
void TPrefsArea::CreateControls() {
    QWidget* page = Main.Page(TPage::Preferences);
    gbxUpdate = new QGroupBox(QStringLiteral("Update Patient Information"), page);
    gbxUpdate->setObjectName(QStringLiteral("gbxUpdate"));
    QWidget* g = gbxUpdate;
    auto label = [g](const char* name, const QString& text) {
        auto* l = new QLabel(text, g);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto check = [g](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, g);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto edit = [g](const char* name) {
        auto* e = new QLineEdit(g);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(120);
        return e;
    };
    auto memo = [g](const char* name) {
        auto* m = new QPlainTextEdit(g);
        m->setObjectName(QLatin1String(name));
        // Tab moves to the next field instead of putting a tab character into text that will be
        // filed.
        m->setTabChangesFocus(true);
        return m;
    };

    lblRisk = label("lblRisk", QStringLiteral("Secondary Indication(s) / Risks:"));
    memRisk = memo("memRisk");
    ckbIncludeRisksInNote = check("ckbIncludeRisksInNote", QStringLiteral("Include in Note?"));
    lblSpInE = label("lblSpInE", QStringLiteral("Special  Instructions:"));
    memSpInE = memo("memSpInE");
    lblSDate = label("lblSDate", QStringLiteral("Start Date:"));
    edtSDate = edit("edtSDate");
    lblODate = label("lblODate", QStringLiteral("Orientation Date:"));
    edtODate = edit("edtODate");
    lblStop = label("lblStop", QStringLiteral("Stop Date:"));
    edtStop = edit("edtStop");
    lblDur = label("lblDur", QStringLiteral("Duration:"));
    edtDur = edit("edtDur");
    ckbNoStop = check("ckbNoStop", QStringLiteral("Undetermined"));
    ckbDC = check("ckbDC", QStringLiteral("d/c from clinic"));
    rbStand = new QRadioButton(QStringLiteral("Standard"), g);
    rbStand->setObjectName(QStringLiteral("rbStand"));
    rbComp = new QRadioButton(QStringLiteral("Complex"), g);
    rbComp->setObjectName(QStringLiteral("rbComp"));
    ckbSA = check("ckbSA", QStringLiteral("Signed Agreement"));
    ckbMsg = check("ckbMsg", QStringLiteral("Pt has given permission to leave anticoag msg on msg machine"));
    ckbPmsg =
        check("ckbPmsg", QStringLiteral("Pt has given permission to leave msg with person(s) listed below:"));
    memPeople = memo("memPeople");
    ckbAMmeds = check("ckbAMmeds", QStringLiteral("Takes meds in A.M."));
    ckbBridging = check("ckbBridging", QStringLiteral("Eligible for LMWH Bridging"));
    ckbBridgeComments = check("ckbBridgeComments", QStringLiteral("View/Edit Bridging Comments"));
    // Stays hidden until ShowRecord finds bridging comments on file.
    ckbBridgeComments->hide();
    ckbRestrict = check("ckbRestrict", QStringLiteral("Restrict draw days"));

    pnlRestrict = new QFrame(g);
    pnlRestrict->setObjectName(QStringLiteral("pnlRestrict"));
    pnlRestrict->setFrameShape(QFrame::StyledPanel);
    auto* restrict = new QHBoxLayout(pnlRestrict);
    restrict->setContentsMargins(4, 2, 4, 2);
    restrict->addWidget(new QLabel(QStringLiteral("No draws on:"), pnlRestrict));
    // Adds each box to the panel's layout as it is created, so the order of the calls is the order
    // on screen. The layout must already exist, and the OK and X buttons are added only afterwards
    // so that they follow Friday.
    auto day = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, pnlRestrict);
        c->setObjectName(QLatin1String(name));
        pnlRestrict->layout()->addWidget(c);
        return c;
    };
    ckbRM = day("ckbRM", QStringLiteral("M"));
    ckbRT = day("ckbRT", QStringLiteral("T"));
    ckbRW = day("ckbRW", QStringLiteral("W"));
    ckbRTh = day("ckbRTh", QStringLiteral("Th"));
    ckbRF = day("ckbRF", QStringLiteral("F"));
    btnROK = new QPushButton(QStringLiteral("&OK"), pnlRestrict);
    btnROK->setObjectName(QStringLiteral("btnROK"));
    // 20 is a lower bound here; SetButtonWidth widens the button if the caption needs more.
    SetButtonWidth(btnROK, 20);
    btnRCan = new QPushButton(QStringLiteral("X"), pnlRestrict);
    btnRCan->setObjectName(QStringLiteral("btnRCan"));
    btnRCan->setFixedWidth(20);
    // "X" is read as a letter: say what it does.
    btnRCan->setAccessibleName(QStringLiteral("Cancel restricted draw days"));
    btnRCan->setToolTip(QStringLiteral("Cancel restricted draw days"));
    restrict->addWidget(btnROK);
    restrict->addWidget(btnRCan);
    pnlRestrict->hide();

    btnCUpdate = new QPushButton(QStringLiteral("&Apply"), g);
    btnCUpdate->setObjectName(QStringLiteral("btnCUpdate"));
    btnCUpdate->setToolTip(QStringLiteral("Apply changes and continue"));
    btnSExit = new QPushButton(QStringLiteral("&Save/Exit"), g);
    btnSExit->setObjectName(QStringLiteral("btnSExit"));
    btnSExit->setToolTip(QStringLiteral("Save changes and close the program.  No flowsheet entry is made."));

    // These captions have no shortcut letter; the buddy link ties each label to its field so that
    // assistive software can name the field.
    lblSDate->setBuddy(edtSDate);
    lblODate->setBuddy(edtODate);
    lblStop->setBuddy(edtStop);
    lblDur->setBuddy(edtDur);
    lblRisk->setBuddy(memRisk);
    lblSpInE->setBuddy(memSpInE);

    // Typing stops at the field's length; a longer text from the record stays whole.
    fieldevents::LimitTyping(edtSDate, 8);
    fieldevents::LimitTyping(edtODate, 8);
    fieldevents::LimitTyping(edtStop, 8);
    fieldevents::LimitTyping(edtDur, DurationTypedLength);
    // Starts the stop date in the state that ckbDCClick gives it for an unchecked box. It has to
    // be set by hand, because toggled fires only on a change and the box starts unchecked.
    edtStop->setEnabled(false);
    lblStop->setEnabled(false);
    Paint(edtStop, kLightGrey);
    // The same holds for the list of persons: locked and painted like the page until ckbPmsg is
    // checked.
    memPeople->setEnabled(false);
    memPeople->setReadOnly(true);
    Paint(memPeople, gbxUpdate->palette().color(QPalette::Window));

    // The memos fill columns 0 and 1 on the left; everything else is stacked in one layout in
    // column 2 that spans all four rows. Columns 0 and 2 share the spare width equally.
    auto* grid = new QGridLayout(gbxUpdate);
    grid->addWidget(lblRisk, 0, 0);
    grid->addWidget(ckbIncludeRisksInNote, 0, 1, Qt::AlignRight);
    grid->addWidget(memRisk, 1, 0, 1, 2);
    grid->addWidget(lblSpInE, 2, 0, 1, 2);
    grid->addWidget(memSpInE, 3, 0, 1, 2);

    auto* dates = new QGridLayout;
    dates->addWidget(lblSDate, 0, 0);
    dates->addWidget(edtSDate, 0, 1);
    dates->addWidget(lblODate, 1, 0);
    dates->addWidget(edtODate, 1, 1);
    dates->addWidget(lblStop, 2, 0);
    dates->addWidget(edtStop, 2, 1);
    dates->addWidget(ckbDC, 2, 2);
    dates->addWidget(lblDur, 3, 0);
    dates->addWidget(edtDur, 3, 1);
    dates->addWidget(ckbNoStop, 3, 2);
    // Column 3 is empty and takes the spare width, which keeps the fields and their check boxes
    // close to the labels.
    dates->setColumnStretch(3, 1);
    auto* level = new QHBoxLayout;
    level->addWidget(rbStand);
    level->addWidget(rbComp);
    level->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(dates);
    right->addLayout(level);
    for (QWidget* w :
         {static_cast<QWidget*>(ckbSA), static_cast<QWidget*>(ckbMsg), static_cast<QWidget*>(ckbPmsg),
          static_cast<QWidget*>(memPeople), static_cast<QWidget*>(ckbAMmeds)})
        right->addWidget(w);
    // Each optional panel sits beside the box that opens it, so the page (and with it
    // the window) stays short enough for a small screen.
    auto* bridging = new QHBoxLayout;
    bridging->addWidget(ckbBridging);
    bridging->addWidget(ckbBridgeComments);
    bridging->addStretch(1);
    right->addLayout(bridging);
    auto* restrictRow = new QHBoxLayout;
    restrictRow->addWidget(ckbRestrict);
    restrictRow->addWidget(pnlRestrict);
    restrictRow->addStretch(1);
    right->addLayout(restrictRow);
    // Room for about four lines of text, with 8 pixels for the frame and margins.
    memPeople->setMaximumHeight(memPeople->fontMetrics().lineSpacing() * 4 + 8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCUpdate);
    buttons->addWidget(btnSExit);
    right->addStretch(1);
    right->addLayout(buttons);
    grid->addLayout(right, 0, 2, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // The cast is unchecked, so the Preferences page must already have a QVBoxLayout when this
    // object is created.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(gbxUpdate, 1);

    // Header: who may take a message.
    lblPMsg = new QLabel(Main.Header().PersonsBox());
    lblPMsg->setObjectName(QStringLiteral("lblPMsg"));
    lblPMsg->setWordWrap(true);
    // Shown by Apply once the box for persons is checked.
    lblPMsg->hide();
    Main.Header().PersonsBox()->layout()->addWidget(lblPMsg);
}

// The check boxes use toggled, which fires for setChecked from code as well as for a click, so
// loading a record runs the same handlers as the user does. The buttons use clicked and react only
// to being pressed.
void TPrefsArea::ConnectHandlers() {
    connect(btnCUpdate, &QPushButton::clicked, this, &TPrefsArea::btnCUpdateClick);
    connect(btnSExit, &QPushButton::clicked, this, &TPrefsArea::btnSExitClick);
    connect(ckbPmsg, &QCheckBox::toggled, this, &TPrefsArea::ckbPmsgClick);
    connect(ckbDC, &QCheckBox::toggled, this, &TPrefsArea::ckbDCClick);
    connect(ckbBridging, &QCheckBox::toggled, this, &TPrefsArea::ckbBridgingClick);
    connect(ckbBridgeComments, &QCheckBox::toggled, this, &TPrefsArea::ckbBridgeCommentsClick);
    connect(ckbRestrict, &QCheckBox::toggled, this, &TPrefsArea::ckbRestrictClick);
    connect(btnROK, &QPushButton::clicked, this, &TPrefsArea::btnROKClick);
    connect(btnRCan, &QPushButton::clicked, this, &TPrefsArea::btnRCanClick);
    // textChanged also fires for text set by code, so filling or clearing one of these three memos
    // raises its flag just as typing does. AddTopData passes the flags on with the lines.
    connect(memSpInE, &QPlainTextEdit::textChanged, this, [this] { S.InstructionsChanged = 1; });
    connect(memRisk, &QPlainTextEdit::textChanged, this, [this] { S.RisksChanged = 1; });
    connect(memPeople, &QPlainTextEdit::textChanged, this, [this] { S.PeopleChanged = 1; });
    fieldevents::OnLeave(edtSDate, [this] { edtSDateExit(); });
    fieldevents::OnLeave(edtODate, [this] { edtODateExit(); });
    fieldevents::OnLeave(edtDur, [this] { edtDurExit(); });
    // Keys that carry no text, such as the arrows, skip the length check and return false.
    fieldevents::OnKeyPress(edtDur,
                            [this](QKeyEvent* e) { return !e->text().isEmpty() && edtDurKeyPress(); });
}

// Creates the dialog once; later calls keep the existing one and its lines. Until the first call
// both bridging handlers return at once, so a record can check ckbBridging without a modal dialog
// opening during the load.
void TPrefsArea::CreateBridgeCommentDlg() {
    if (!FBridgeDlg)
        FBridgeDlg = new TBridgeCommentDlg(Main.Window());
}

// ---- Apply ----

void TPrefsArea::btnCUpdateClick() {
    // Both codes start at their unchecked values and are raised below if the box is checked: "0"
    // becomes "1" for morning meds, "1" becomes "2" for the answering machine. ShowRecord tests
    // for the same 1 and 2 when it reads a record.
    S.AmMedsCode = QStringLiteral("0");
    S.MessageCode = QStringLiteral("1");
    if (ckbAMmeds->isChecked())
        S.AmMedsCode = QStringLiteral("1");
    FPeers.ShowAmMeds(ckbAMmeds->isChecked());
    if (ckbMsg->isChecked()) {
        S.MessageCode = QStringLiteral("2");
        Main.Header().SetMessageText(
            QStringLiteral("OK to leave anticoag information on answering machine. "));
    } else {
        Main.Header().SetMessageText(
            QStringLiteral("Pt has not given permission to leave anticoag messages on answering machine. "));
    }
    // The levels are 0 for standard, 1 for complex and 2 for discharged. With neither button
    // checked, as ckbDCClick leaves them, this step changes nothing.
    if (rbStand->isChecked()) {
        Main.Header().HideComplexity();
        S.ComplexityLevel = 0;
    } else if (rbComp->isChecked()) {
        Main.Header().ShowComplexity(QStringLiteral("Complex Patient"));
        S.ComplexityLevel = 1;
    }
    // Comes after the radio buttons so that a discharge overrides whatever level they set.
    if (ckbDC->isChecked())
        S.ComplexityLevel = 2;
    if (ckbSA->isChecked()) {
        S.AgreementCode = QStringLiteral("Y");
        Main.Header().SetSignText(QStringLiteral("Pt has a signed agreement."));
    } else {
        S.AgreementCode = QStringLiteral("N");
        Main.Header().SetSignText(QStringLiteral("NO signed agreement"));
    }
    // A withdrawn permission (the box unchecked, or the list emptied) keeps its
    // change flag: the emptied list is filed and clears the persons on file.
    if (!ckbPmsg->isChecked())
        return;
    lblPMsg->show();
    S.MessagePeopleText.clear();
    const QStringList people = Lines(memPeople);
    if (people.isEmpty()) {
        // Unchecking runs ckbPmsgClick, which locks the memo again. S.MessagePeopleText was
        // cleared above, so no earlier names remain in it.
        ckbPmsg->setChecked(false);
        return;
    }
    S.MessagePeopleText = MessagePeopleSentence(people);
    // A first line of blanks names nobody, whatever its punctuation would be.
    if (!people.first().trimmed().isEmpty())
        lblPMsg->setText(QStringLiteral("OK to leave anticoag message with ") + S.MessagePeopleText);
    else
        ShowMessageBox(QStringLiteral("Please enter person(s) allowed to take message"),
                       QStringLiteral("Identify Person(s)"), mb::OK | mb::IconWarning);
}

// ---- check boxes ----

void TPrefsArea::ckbPmsgClick(bool checked) {
    // The memo can be edited only while the box is checked. Unchecking also empties it, and that
    // raises S.PeopleChanged through textChanged, so the next filing carries the empty list.
    memPeople->setEnabled(checked);
    memPeople->setReadOnly(!checked);
    if (checked) {
        Paint(memPeople, Qt::white);
    } else {
        Paint(memPeople, gbxUpdate->palette().color(QPalette::Window));
        // Emptying an empty list is no change to file.
        if (!memPeople->toPlainText().isEmpty())
            memPeople->clear();
    }
}

// Switches the page between discharged and active. Checking dates the stop today, clears and
// disables the complexity buttons and hides the return visit; unchecking empties the stop date and
// brings the rest back. It also runs when ShowRecord or SetDischarging checks the box, so code
// that needs another stop date must set it afterwards.
void TPrefsArea::ckbDCClick(bool checked) {
    if (checked) {
        // An undetermined duration and a stop date exclude each other, so the discharge clears the
        // first.
        ckbNoStop->setChecked(false);
        edtDur->setEnabled(false);
        lblStop->setEnabled(true);
        edtStop->setEnabled(true);
        Paint(edtStop, Qt::white);
        edtStop->setText(TWorkstationFormats::Instance().FormatShortDate(TClock::Today()));
        Main.Header().ShowComplexity(QStringLiteral("Inactive Patient"));
        FPeers.SetReturnShown(false);
        // With both buttons clear, Apply skips its standard and complex branches and the level
        // comes from the discharge box alone.
        UncheckRadio(rbComp, rbStand);
        rbComp->setEnabled(false);
        rbStand->setEnabled(false);
        FPeers.SetLabOrdersForDischarge(true);
        return;
    }
    edtDur->setEnabled(true);
    edtStop->setEnabled(false);
    lblStop->setEnabled(false);
    edtStop->clear();
    Paint(edtStop, kLightGrey);
    // Replaces the "Inactive Patient" wording before the label is hidden, since the patient goes
    // back to Standard below.
    Main.Header().ShowComplexity(QStringLiteral("Complex Patient"));
    Main.Header().HideComplexity();
    rbStand->setEnabled(true);
    rbComp->setEnabled(true);
    // The level before the discharge is not remembered: a complex patient whose box is checked and
    // then unchecked comes back as Standard.
    rbStand->setChecked(true);
    FPeers.SetReturnShown(true);
    FPeers.SetLabOrdersForDischarge(false);
    // A stored serial of 0 means that no next draw date is set, and today is used instead.
    FPeers.SetNextDrawDate(S.NextDrawDate != 0 ? DateTimeFromSerial(S.NextDrawDate).date() : TClock::Today());
}

void TPrefsArea::ckbBridgingClick(bool checked) {
    if (!FBridgeDlg)
        return;
    // Unchecking drops the dialog's lines, and cancelling the dialog below does the same.
    // Cancelling does not uncheck the box, so eligibility can be filed without comments.
    if (!checked) {
        FBridgeDlg->Clear();
        return;
    }
    if (FBridgeDlg->exec() != QDialog::Accepted)
        FBridgeDlg->Clear();
}

void TPrefsArea::ckbBridgeCommentsClick(bool checked) {
    if (!FBridgeDlg || !checked)
        return;
    // With nothing stored, the dialog keeps the lines it already has, for example those entered
    // when ckbBridging was checked.
    if (!S.BridgingComments.isEmpty())
        FBridgeDlg->SetLines(S.BridgingComments);
    if (FBridgeDlg->exec() == QDialog::Accepted) {
        QStringList comments;
        for (const QString& line : FBridgeDlg->Lines())
            comments << TextForServer(line, 8);
        S.BridgingComments = comments;
    } else {
        // Puts the stored lines back after a cancel. AddTopData reads the dialog rather than
        // S.BridgingComments, so abandoned edits left in it would be filed.
        FBridgeDlg->SetLines(S.BridgingComments);
    }
    // The box works like a button and clears itself for the next use. This calls the handler again
    // with false, which returns at its first test.
    ckbBridgeComments->setChecked(false);
}

// Lists the page's values in a fixed order: seven texts, sixteen boxes as "0" or "1", then
// S.NoDrawDays. Two such lists can be compared position by position. A new control belongs here
// too if its changes are to show up in such a comparison; the bridging comments are not included.
QStringList TPrefsArea::PreferenceValues() const {
    QStringList v{edtSDate->text(),       edtODate->text(),        edtStop->text(),         edtDur->text(),
                  memRisk->toPlainText(), memSpInE->toPlainText(), memPeople->toPlainText()};
    for (const QAbstractButton* b : std::initializer_list<const QAbstractButton*>{
             ckbIncludeRisksInNote, ckbNoStop, ckbDC, rbStand, rbComp, ckbSA, ckbMsg, ckbPmsg, ckbAMmeds,
             ckbBridging, ckbRestrict, ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF})
        v << QString::number(int(b->isChecked()));
    v << S.NoDrawDays;
    return v;
}

// ---- draw days ----

void TPrefsArea::ckbRestrictClick(bool checked) {
    // Hiding the panel leaves its day boxes as they are; btnRCanClick is what clears them.
    pnlRestrict->setVisible(checked);
}

void TPrefsArea::btnROKClick() {
    // The caption changes first because SetButtonWidth measures the text the button has at that
    // moment.
    btnROK->setText(QStringLiteral("&Revise"));
    SetButtonWidth(btnROK, 50);
    // The order is Monday to Friday, the same as in NoDrawBoxes and in the array ShowRecord fills.
    // The days are only kept in S here; nothing is sent to the server.
    S.NoDrawDays = NoDrawDaysFromBoxes({ckbRM->isChecked(), ckbRT->isChecked(), ckbRW->isChecked(),
                                        ckbRTh->isChecked(), ckbRF->isChecked()});
    ShowMessageBox(QStringLiteral("Changes will be made upon completion of the visit."),
                   QStringLiteral("Changes Applied on Completion"), mb::OK | mb::IconInformation);
    FPeers.SetNoDrawShown(true);
    FPeers.SetNoDrawDaysText(NoDrawDaysLabel(S.NoDrawDays));
}

void TPrefsArea::btnRCanClick() {
    ckbRestrict->setChecked(false);
    btnROK->setText(QStringLiteral("&OK"));
    SetButtonWidth(btnROK, 20);
    for (QCheckBox* c : {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF})
        c->setChecked(false);
    // Needed besides unchecking the box: ShowRecord shows the panel without checking ckbRestrict,
    // and then setChecked(false) is no change and fires no handler.
    pnlRestrict->hide();
    FPeers.SetNoDrawShown(false);
}

// ---- dates and duration ----

void TPrefsArea::edtSDateExit() {
    // Only an empty field is refused, for new and known patients alike. Words such as "pending"
    // pass, and no check of the date itself is made here.
    if (!edtSDate->text().isEmpty())
        return;
    ShowMessageBox(
        QStringLiteral("You must supply a Start Date.\r\nPlease enter valid date (or \u201Cpending,\u201D "
                       "\u201Crefused,\u201D or \u201Cunknown\u201D)..."),
        QStringLiteral("Start Date Required"), mb::OK | mb::IconWarning);
    fieldevents::FocusBack(edtSDate);
}

void TPrefsArea::edtODateExit() {
    // Only a new patient (S.NewPatient equal to 1) must have this date; for others an empty field
    // is accepted.
    if (S.NewPatient != 1 || !edtODate->text().isEmpty())
        return;
    ShowMessageBox(
        QStringLiteral("Orientation Date is required for New Patients.\r\nPlease choose a valid date..."),
        QStringLiteral("Orientation Date Required"), mb::OK | mb::IconWarning);
    fieldevents::FocusBack(edtODate);
}

void TPrefsArea::edtDurExit() {
    // The same rule as for the orientation date: required for a new patient only, and any text
    // counts as filled in.
    if (S.NewPatient != 1 || !edtDur->text().isEmpty())
        return;
    ShowMessageBox(
        QStringLiteral(
            "Duration is required for New Patients.\r\nPlease enter valid number of days (or indefinite)..."),
        QStringLiteral("Duration Required"), mb::OK | mb::IconWarning);
    fieldevents::FocusBack(edtDur);
}

bool TPrefsArea::edtDurKeyPress() {
    // Runs before the key takes effect, so the length is that of the text already there. Below
    // DurationWarnLength the key goes through; from that length on the user is warned, the text is
    // cut to DurationCutLength and true is returned for the key.
    if (edtDur->text().size() < DurationWarnLength)
        return false;
    ShowMessageBox(QStringLiteral("Reached character limit"), QStringLiteral("Long Duration"),
                   mb::OK | mb::IconWarning);
    edtDur->setText(edtDur->text().left(DurationCutLength));
    // The text is already past what may be typed.
    return true;
}

// ---- filing ----

TAddTopData TPrefsArea::AddTopData() {
    // Has to come first, because S.NextDrawText is read a few lines further down.
    FPeers.ComposeNextDrawText();
    TAddTopData d;
    d.PatientId = S.PatientId;
    d.Goal = wire::FromTyped(Main.Header().GoalText());
    d.Indication = Main.Header().IndicationText();
    d.IcdCode = FPeers.DiagnosisCode();
    d.NextDrawText = S.NextDrawText;
    d.StartDate = FiledRecordDate(edtSDate->text());
    d.StopDate = FiledRecordDate(edtStop->text());
    d.Duration = edtDur->text();
    d.OrientationDate = FiledRecordDate(edtODate->text());
    d.SignedAgreement = ckbSA->isChecked();
    d.Discharged = ckbDC->isChecked();
    // Derived from d, so the agreement and discharge boxes must be copied into it before this
    // call. The result replaces the code that Apply put in S.
    S.AgreementCode = AddTopAgreementCode(d);
    // The level is set in d before AddTopComplexity receives it. For a discharge the result goes
    // back to S, and the second assignment below brings it into d; for an active patient both
    // assignments give the same value.
    d.ComplexityLevel = S.ComplexityLevel;
    if (d.Discharged)
        S.ComplexityLevel = AddTopComplexity(d);
    d.ComplexityLevel = S.ComplexityLevel;
    // These two codes come from S as the last Apply left them, not from the check boxes. A box
    // changed since then is filed with its old value unless btnCUpdateClick runs first.
    d.MessageCode = S.MessageCode;
    d.AmMedsCode = S.AmMedsCode;
    d.StoredSaveMode = S.StoredSaveMode;
    d.FeeBasis = S.FeeBasis;
    d.UserId = S.UserId;
    d.ReminderState = S.ReminderState;
    d.ReminderDate = wire::Date(FPeers.ReminderDate());
    d.Reminder = FPeers.ReminderLines();
    d.NextDayCallback = FPeers.NextDayCallback();
    d.SpecialInstructions = Lines(memSpInE);
    d.Risks = Lines(memRisk);
    d.People = Lines(memPeople);
    d.InstructionsChanged = S.InstructionsChanged;
    d.RisksChanged = S.RisksChanged;
    d.PeopleChanged = S.PeopleChanged;
    d.Bridging = ckbBridging->isChecked();
    // Without a dialog the comments keep the default value of TAddTopData, whatever
    // S.BridgingComments holds.
    if (FBridgeDlg)
        d.BridgingComments = FBridgeDlg->Lines();
    d.ClinicKey = S.ClinicKey;
    return d;
}

QString TPrefsArea::AddTop() {
    // The list is complete before the call starts, and the lambda holds its own copy, so filling
    // the parameter does not depend on the widgets or on this local.
    const TAddTopList list = AddTopList(AddTopData());
    CallRemote(QString::fromLatin1(rpc::AddTop), {TRpcValue::Fill([list](TParamRecord& p) {
                   p.PType = TParamType::list;
                   for (const auto& [sub, value] : list)
                       p.Mult.Set(sub, value);
               })});
    // Carries no result: the string is empty whenever the call returns normally.
    return QString();
}

void TPrefsArea::btnSExitClick() {
    const int answer =
        ShowMessageBox(QStringLiteral("This will update heading information in the file and exit the "
                                      "program. No flow sheet entry will be made. OK?"),
                       QStringLiteral("Update Preferences & Exit"), mb::YesNo | mb::IconQuestion);
    if (answer != mb::IDYES)
        return;
    // Brings S up to date with the page, since AddTop takes several of its values from there.
    btnCUpdateClick();
    AddTop();
    // Only a discharge makes this second call, and only after the record has been filed.
    if (ckbDC->isChecked()) {
        try {
            const QString reply = CallRemoteString(QString::fromLatin1(rpc::TErase),
                                                   {S.PatientId, S.ClinicParameters.ClinicId});
            // A first piece of "0" reports a problem, with its text in the second piece. The user
            // is told, but the program still closes, unlike after a broker error.
            if (Piece(reply, 1) == QLatin1String("0"))
                ShowMessageBox(Piece(reply, 2) + QStringLiteral("\r\n") +
                                   QStringLiteral("Please notify your CAC."),
                               QStringLiteral("Clinic Parameter Undefined"), mb::OK | mb::IconWarning);
        } catch (const EBrokerError& e) {
            // The record is filed; the discharge was not. The program stays open so
            // that the user sees it and can try again.
            ShowApplicationError(e);
            return;
        }
    }
    Main.TerminateWithoutClose();
}

// ---- record load ----

void TPrefsArea::ShowRecord(const TAcData& data) {
    // Fires ckbBridgingClick if the state changes, so an already created dialog would open here
    // for an eligible patient.
    ckbBridging->setChecked(data.BridgingEligible);
    if (!data.BridgingComments.isEmpty())
        ckbBridgeComments->setVisible(true);

    const TAcRecord& r = data.Record;
    // Empty values on file are skipped here and below, which leaves the field as it was instead of
    // clearing it.
    if (!r.StartDate.isEmpty())
        edtSDate->setText(ShownRecordDate(r.StartDate));
    if (!r.StopDate.isEmpty())
        edtStop->setText(ShownRecordDate(r.StopDate));
    if (StopIsIndefinite(r))
        ckbNoStop->setChecked(true);
    if (StopIsInactive(r)) {
        // Runs ckbDCClick, which overwrites the stop date just set with today's; the step after
        // the complexity switch corrects that.
        ckbDC->setChecked(true);
        Main.Header().ShowComplexity(QStringLiteral("Inactive Patient"));
    }
    if (!r.Duration.isEmpty())
        edtDur->setText(r.Duration);
    if (r.SignedAgreement == QLatin1String("Y"))
        ckbSA->setChecked(true);
    else if (r.SignedAgreement == QLatin1String("N"))
        Main.Header().SetSignText(QStringLiteral("NO signed agreement."));
    if (!r.OrientationDate.isEmpty())
        edtODate->setText(ShownRecordDate(r.OrientationDate));

    // A blank value says nothing about the level, so the buttons and header stay as they are.
    // Otherwise 0, 1 and 2 mean what they mean in Apply, and other numbers are ignored.
    if (!r.Complexity.trimmed().isEmpty()) {
        switch (AcRecordInteger(r.Complexity)) {
        case 0:
            Main.Header().HideComplexity();
            rbStand->setChecked(true);
            break;
        case 1:
            Main.Header().ShowComplexity(QStringLiteral("Complex Patient"));
            rbComp->setChecked(true);
            break;
        case 2:
            Main.Header().ShowComplexity(QStringLiteral("Inactive Patient"));
            UncheckRadio(rbComp, rbStand);
            FPeers.SetReturnShown(false);
            // Does not fire the handler again if an inactive stop date has already checked the
            // box; in that case ckbDCClick has run before.
            ckbDC->setChecked(true);
            break;
        default:
            break;
        }
    }
    // Checking the discharge box puts today in the stop date, as for a discharge
    // made now; a patient discharged earlier keeps the stop date on file ("Inactive"
    // alone names no date).
    if (ckbDC->isChecked())
        edtStop->setText(StopIsInactive(r) ? QString() : ShownRecordDate(r.StopDate));
    if (AcRecordInteger(r.MessagePermission) == 2)
        ckbMsg->setChecked(true);
    if (AcRecordInteger(r.AmMeds) == 1)
        ckbAMmeds->setChecked(true);

    // Index 0 is Monday and 4 is Friday. Days on file open the panel directly and show the button
    // as "Revise", as after a press of OK, while ckbRestrict itself stays unchecked.
    if (!r.NoDrawDays.isEmpty()) {
        const auto days = NoDrawDaysChecked(r.NoDrawDays);
        QCheckBox* const boxes[5] = {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF};
        for (int d = 0; d < 5; ++d)
            if (days[size_t(d)])
                boxes[d]->setChecked(true);
        FPeers.SetNoDrawShown(true);
        pnlRestrict->setVisible(true);
        btnROK->setText(QStringLiteral("&Revise"));
        SetButtonWidth(btnROK, 50);
    }

    // appendPlainText adds to what a memo already holds, so loading twice without clearing would
    // repeat the lines. It also works on memPeople while that is still locked for the user.
    for (const QString& p : data.People)
        memPeople->appendPlainText(p);
    for (const QString& risk : data.Risks)
        memRisk->appendPlainText(risk);
    for (const QString& i : data.Instructions)
        memSpInE->appendPlainText(i);
}

void TPrefsArea::ShowMessagePermission(const TAcData& data) {
    // Must run after ShowRecord has filled memPeople: Apply finds no names in an empty memo and
    // unchecks ckbPmsg again. value(0) gives an empty string for an empty list, so a record
    // without persons needs no test of its own.
    const bool people = !data.People.value(0).isEmpty();
    if (people)
        ckbPmsg->setChecked(true);
    // Each permission on file is applied as Apply would, so the header shows it.
    const TAcRecord& r = data.Record;
    if (people || AcRecordInteger(r.MessagePermission) == 2 || AcRecordInteger(r.AmMeds) == 1)
        btnCUpdateClick();
}

// Marks the fields a new patient must have and presets both dates to the visit date. Call it once
// per page, because the required mark is put in front of the radio captions each time.
void TPrefsArea::ShowNewPatient(const QString& visitDate, const QString& phones) {
    MarkRequired(edtODate, lblODate);
    MarkRequired(edtDur, lblDur);
    for (QRadioButton* rb : {rbStand, rbComp}) {
        PaintRequired(rb);
        rb->setText(kRequiredMark + rb->text());
    }
    rbStand->setChecked(true);
    // Nothing in this class enables the button again, so a new patient cannot be filed through
    // Save/Exit.
    btnSExit->setEnabled(false);
    edtODate->setText(ShownRecordDate(visitDate));
    edtSDate->setText(ShownRecordDate(visitDate));

    // The phones take the place of the first line and the rest is kept: lines A and B become the
    // phones and B. An empty list has no index 0 to assign to, hence the append.
    QStringList instructions = Lines(memSpInE);
    if (instructions.isEmpty())
        instructions.append(phones);
    else
        instructions[0] = phones;
    memSpInE->setPlainText(instructions.join(QLatin1Char('\n')));
}

bool TPrefsArea::Discharging() const {
    return ckbDC->isChecked();
}

std::array<bool, 5> TPrefsArea::NoDrawBoxes() const {
    return {ckbRM->isChecked(), ckbRT->isChecked(), ckbRW->isChecked(), ckbRTh->isChecked(),
            ckbRF->isChecked()};
}

// False for a discharged patient too, as ckbDCClick clears both buttons.
bool TPrefsArea::ComplexPatient() const {
    return rbComp->isChecked();
}

QStringList TPrefsArea::RiskLines() const {
    return Lines(memRisk);
}

bool TPrefsArea::IncludeRisksInNote() const {
    return ckbIncludeRisksInNote->isChecked();
}

// The text as shown on screen, so it may be a date in the workstation's form, a word such as
// "pending", or empty.
QString TPrefsArea::StartDateText() const {
    return edtSDate->text();
}

// Has the same effect as the user checking the box, including today's stop date; if it is already
// checked, nothing happens and the stop date stays.
void TPrefsArea::SetDischarging() {
    ckbDC->setChecked(true);
}
