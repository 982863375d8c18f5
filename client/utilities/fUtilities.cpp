/*
 * Runs the Utilities page: percent in goal, the 45 day clinic load, patients lost to follow-up,
 * release of locked records, and the clinic's time in range in a panel of its own. Button slots
 * send their request through Call, which shows a server error and reports failure, and then fill
 * one of two result panels that share a single cell. Clinic load and lost patients use the same
 * panel, so each sets its heading anew. Hover help and focus actions arrive through eventFilter.
 * The patient and clinic come from the shell's program state at the time of each click.
 */
#include "fUtilities.h"

#include "fAccess.h"
#include "fClinicTtr.h"
#include "fQWControls.h"
#include "mRecordDates.h"
#include "uCallLayer.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
const QString kSpeakLookUp =
    QStringLiteral("Type patient name, last initial/last 4, or use the up or down cursor keys to find the "
                   "patient whose record you wish to unlock.");

QLabel* NewLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The box starts at 30 and holds at most three characters; the slots send its text as typed.
QLineEdit* NewDaysEdit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("30"), parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(3);
    e->setMaximumWidth(50);
    return e;
}

QPlainTextEdit* NewMemo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    // Each reply line stays on one row, so columns made with spaces are not broken.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QFrame* NewPanel(const char* name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// A hover-help panel: one wrapped text, hidden until its label is pointed at.
QFrame* NewExplanation(const char* name, const QString& text, QWidget* parent) {
    QFrame* f = NewPanel(name, parent);
    f->setAutoFillBackground(true);
    auto* l = new QLabel(text, f);
    l->setWordWrap(true);
    auto* v = new QVBoxLayout(f);
    v->addWidget(l);
    f->hide();
    return f;
}

// Replaces whatever the memo held; an empty list leaves it empty.
void SetLines(QPlainTextEdit* memo, const QStringList& lines) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Moves the caret through a copy of the cursor, which has no effect until it is set back on the
// memo.
void CaretToStart(QPlainTextEdit* memo) {
    QTextCursor c = memo->textCursor();
    c.movePosition(QTextCursor::Start);
    memo->setTextCursor(c);
}
} // namespace

// The window is the parent and deletes this object. The shell is kept by reference and has to
// outlive it.
TUtilitiesArea::TUtilitiesArea(IShell& shell) : QObject(shell.Window()), FMain(shell) {
    setObjectName(QStringLiteral("Utilities"));
    QWidget* page = shell.Page(TPage::Utilities);
    // The cast is unchecked: the shell must give this page a QVBoxLayout.
    auto* pageLayout = static_cast<QVBoxLayout*>(page->layout());

    // The four tools, one row each.
    auto* tools = new QGridLayout;
    lblPercentInGoal = NewLabel("lblPercentInGoal", QStringLiteral("Percent in Goal last"), page);
    edtXDays = NewDaysEdit("edtXDays", page);
    SetAccessibleName(edtXDays, QStringLiteral("Percent in Goal last, days"));
    lblDays = NewLabel("lblDays", QStringLiteral("days"), page);
    btnXPC = NewButton("btnXPC", QStringLiteral("&%"), page);
    tools->addWidget(lblPercentInGoal, 0, 0);
    tools->addWidget(edtXDays, 0, 1);
    tools->addWidget(lblDays, 0, 2);
    tools->addWidget(btnXPC, 0, 3);

    lbl45DayLoad = NewLabel("lbl45DayLoad", QStringLiteral("45 day clinic load: "), page);
    btnTWeek = NewButton("btnTWeek", QStringLiteral("&Find"), page);
    // Spans the three columns that the other rows use for label, number and "days", so all buttons
    // line up in column 3.
    tools->addWidget(lbl45DayLoad, 1, 0, 1, 3);
    tools->addWidget(btnTWeek, 1, 3);

    lblLTFQuery = NewLabel("lblLTFQuery", QStringLiteral("Pts lost to follow up"), page);
    edtLTF = NewDaysEdit("edtLTF", page);
    SetAccessibleName(edtLTF, QStringLiteral("Pts lost to follow up, days"));
    lblLTFDays = NewLabel("lblLTFDays", QStringLiteral("days"), page);
    btnLost = NewButton("btnLost", QStringLiteral("&Lost"), page);
    tools->addWidget(lblLTFQuery, 2, 0);
    tools->addWidget(edtLTF, 2, 1);
    tools->addWidget(lblLTFDays, 2, 2);
    tools->addWidget(btnLost, 2, 3);

    lblUnlock = NewLabel("lblUnlock", QStringLiteral("Unlock Record:"), page);
    btnUnlock = NewButton("btnUnlock", QStringLiteral("U&nlock"), page);
    tools->addWidget(lblUnlock, 3, 0, 1, 3);
    tools->addWidget(btnUnlock, 3, 3);
    // Column 4 is empty and takes the spare width, which keeps the tools close together.
    tools->setColumnStretch(4, 1);

    // Hover help, below the tools.
    pnlXPC = NewExplanation(
        "pnlXPC",
        QStringLiteral(
            "This looks for the last patient visit within the specified number of DAYS and returns "
            "the percentage of patients who were within the goal range on their last visit, as well "
            "as the names of the patients who were NOT in the goal, or had no INR at their last "
            "visit."),
        page);
    pnlCount =
        NewExplanation("pnlCount",
                       QStringLiteral("Displays date and number of patients scheduled over the next 45 "
                                      "days.  Missing days have no scheduled patients"),
                       page);
    pnlLTF = NewExplanation(
        "pnlLTF",
        QStringLiteral(
            "Displays 'active' patients with no flow sheet activity over last n days (defaults to 30)."),
        page);

    // The result area: both panels in one cell, the load panel over the percent panel.
    sbxXPC = new QScrollArea(page);
    sbxXPC->setObjectName(QStringLiteral("sbxXPC"));
    sbxXPC->setWidgetResizable(true);
    auto* results = new QWidget;
    results->setObjectName(QStringLiteral("sbxXPCContents"));
    auto* cell = new QGridLayout(results);
    // Without margins the two panels fill the whole result area.
    cell->setContentsMargins(0, 0, 0, 0);

    pnlPC = NewPanel("pnlPC", results);
    auto* pc = new QVBoxLayout(pnlPC);
    lblXPC = NewLabel("lblXPC", QStringLiteral("Percent in Goal:"), pnlPC);
    QFont bold = lblXPC->font();
    bold.setBold(true);
    lblXPC->setFont(bold);
    lblXPC->setFocusPolicy(Qt::TabFocus);
    lblPtsNotAtGoal = NewLabel("lblPtsNotAtGoal",
                               QStringLiteral("Patients not at goal at last visit (or no last INR):"), pnlPC);
    memXPC = NewMemo("memXPC", pnlPC);
    pc->addWidget(lblXPC);
    pc->addWidget(lblPtsNotAtGoal);
    pc->addWidget(memXPC, 1);

    pnlTWeek = NewPanel("pnlTWeek", results);
    // An opaque background is needed because this panel can lie over the percent panel while both
    // are visible.
    pnlTWeek->setAutoFillBackground(true);
    auto* tw = new QVBoxLayout(pnlTWeek);
    lblBOX = NewLabel("lblBOX", QStringLiteral("Date / Total Patients"), pnlTWeek);
    lblBOX->setFont(bold);
    lblBOX->setFocusPolicy(Qt::TabFocus);
    memTWeek = NewMemo("memTWeek", pnlTWeek);
    tw->addWidget(lblBOX);
    tw->addWidget(memTWeek, 1);

    cell->addWidget(pnlPC, 0, 0);
    cell->addWidget(pnlTWeek, 0, 0);
    pnlTWeek->raise();
    // From here the scroll area owns the contents and both result panels.
    sbxXPC->setWidget(results);
    sbxXPC->hide();

    // The unlock panel.
    pnlPtLookUp = NewPanel("pnlPtLookUp", page);
    auto* lu = new QGridLayout(pnlPtLookUp);
    lblLU = NewLabel("lblLU", QStringLiteral("Anticoagulation Clinic Patient List:"), pnlPtLookUp);
    lblLast4 = NewLabel("lblLast4", QStringLiteral("Last 4 SSN"), pnlPtLookUp);
    orbxPTlU = new TQWComboBox(pnlPtLookUp);
    orbxPTlU->setObjectName(QStringLiteral("orbxPTlU"));
    orbxPTlU->SetListItemsOnly(true);
    orbxPTlU->SetSorted(true);
    // Piece 1, the record's identifier, is not among the shown columns, but it stays in the item's
    // line for the unlock.
    orbxPTlU->SetPieces(QStringLiteral("2,3,4,5"));
    orbxPTlU->SetTabPositions(QStringLiteral("5,45,53,78"));
    orbxPTlU->setMinimumWidth(560);
    SetAccessibleName(orbxPTlU, QStringLiteral("Choose a Patient whose Tessaline Record is locked."));
    lblLU->setBuddy(orbxPTlU);
    btnUnlockRec = NewButton("btnUnlockRec", QStringLiteral("&Unlock"), pnlPtLookUp);
    btnCancelUnlock = NewButton("btnCancelUnlock", QStringLiteral("&Cancel"), pnlPtLookUp);
    // Who holds each lock and since when, so the user can see whose work a release ends.
    lblLockHolder = NewLabel("lblLockHolder", QStringLiteral("Locked by, since"), pnlPtLookUp);
    auto* headings = new QHBoxLayout;
    headings->addWidget(lblLast4);
    headings->addSpacing(24);
    headings->addWidget(lblLockHolder);
    lu->addWidget(lblLU, 0, 0);
    lu->addLayout(headings, 0, 1, Qt::AlignRight);
    lu->addWidget(orbxPTlU, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUnlockRec);
    buttons->addWidget(btnCancelUnlock);
    lu->addLayout(buttons, 2, 0, 1, 2);
    // Stays hidden until btnUnlockClick has a list to offer.
    pnlPtLookUp->hide();

    auto* top = new QHBoxLayout;
    top->addLayout(tools);
    top->addWidget(pnlPtLookUp, 0, Qt::AlignTop);
    top->addStretch(1);
    pageLayout->addLayout(top);
    // While no result shows, the tools stay at the top instead of spreading over the page.
    pageLayout->setAlignment(top, Qt::AlignTop);
    pageLayout->addWidget(pnlXPC);
    pageLayout->addWidget(pnlCount);
    pageLayout->addWidget(pnlLTF);
    FClinicTtr = new TClinicTtrPanel(page);
    pageLayout->addWidget(FClinicTtr);
    // Of the page's widgets only the result area has a stretch factor, so it takes the spare
    // height once it shows.
    pageLayout->addWidget(sbxXPC, 1);

    connect(btnXPC, &QPushButton::clicked, this, &TUtilitiesArea::btnXPCClick);
    connect(btnTWeek, &QPushButton::clicked, this, &TUtilitiesArea::btnTWeekClick);
    connect(btnLost, &QPushButton::clicked, this, &TUtilitiesArea::btnLostClick);
    connect(btnUnlock, &QPushButton::clicked, this, &TUtilitiesArea::btnUnlockClick);
    connect(btnUnlockRec, &QPushButton::clicked, this, &TUtilitiesArea::btnUnlockRecClick);
    connect(btnCancelUnlock, &QPushButton::clicked, this, &TUtilitiesArea::btnCancelUnlockClick);
    // Labels have no signals for the mouse entering or leaving, and focus changes have none
    // either, so these widgets are watched. The list type is spelled out because the pointers are
    // of different classes.
    for (QObject* o : std::initializer_list<QObject*>{orbxPTlU, memXPC, memTWeek, btnXPC, lblPercentInGoal,
                                                      lbl45DayLoad, lblLTFQuery})
        o->installEventFilter(this);
}

// Only reacts to events and never swallows one: the base class's answer goes back, so the watched
// widget still handles its focus or mouse event itself.
bool TUtilitiesArea::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == orbxPTlU)
            orbxPTlUEnter();
        else if (watched == memXPC)
            memXPCEnter();
        else if (watched == memTWeek)
            memTWeekEnter();
        else if (watched == btnXPC)
            btnXPCEnter();
        break;
    // Only the percent button needs an action on losing focus, to take down the help that its
    // focus brought up.
    case QEvent::FocusOut:
        if (watched == btnXPC)
            btnXPCExit();
        break;
    case QEvent::Enter:
        if (watched == lblPercentInGoal)
            lblPercentInGoalMouseEnter();
        else if (watched == lbl45DayLoad)
            lbl45DayLoadMouseEnter();
        else if (watched == lblLTFQuery)
            lblLTFQueryMouseEnter();
        break;
    case QEvent::Leave:
        if (watched == lblPercentInGoal)
            lblPercentInGoalMouseLeave();
        else if (watched == lbl45DayLoad)
            lbl45DayLoadMouseLeave();
        else if (watched == lblLTFQuery)
            lblLTFQueryMouseLeave();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The first piece of the clinic key, as the server calls want it: a key "7;X" gives "7". Headings
// use ClinicId instead.
QString TUtilitiesArea::Clinic() const {
    return Piece(FMain.State().ClinicKey, QLatin1Char(';'), 1);
}

QString TUtilitiesArea::ClinicId() const {
    return FMain.State().ClinicParameters.ClinicId;
}

// Sends the values as parameters in list order. True means that lines holds this call's reply,
// which may be empty; on false the error has been shown and lines is untouched.
bool TUtilitiesArea::Call(const char* rpcName, const QStringList& values, QStringList& lines) {
    TRpcValues v;
    for (const QString& s : values)
        v << TRpcValue(s);
    try {
        CallRemote(QString::fromLatin1(rpcName), v);
    } catch (const EBrokerError& e) {
        // A server error must not unwind through the event loop; it is shown as
        // the application shows any error it did not expect.
        ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
        return false;
    }
    // Read straight after the call, before another one can replace the results.
    lines = CallResults();
    return true;
}

void TUtilitiesArea::btnXPCClick() {
    // Old names go before the call, so a failed one does not leave them under the panel.
    memXPC->clear();
    sbxXPC->show();
    pnlPC->show();
    pnlTWeek->hide();
    // Read once, so the title names the same number of days that was asked for even if the box
    // changes meanwhile.
    const QString days = edtXDays->text();
    QStringList lines;
    if (!Call(rpc::AllGoal, {days, Clinic()}, lines) || lines.isEmpty())
        return;
    const QString figure = lines.first();
    // The first line is the percentage. A figure of 62 for 30 days reads "62% Last 30 days." after
    // the clinic; an empty first line means there were no visits to count.
    lblXPC->setText(ClinicId() + QStringLiteral(": ") +
                    (figure.isEmpty()
                         ? QStringLiteral("No Activity Last ") + days + QStringLiteral(" days.")
                         : figure + QStringLiteral("% Last ") + days + QStringLiteral(" days.")));
    // The remaining lines are the patients; a reply of one line leaves the memo empty.
    SetLines(memXPC, lines.mid(1));
    CaretToStart(memXPC);
    lblXPC->setFocus();
}

// Puts the load panel in front and names it before the call, so an error or an empty reply leaves
// an empty memo under the right heading.
void TUtilitiesArea::btnTWeekClick() {
    sbxXPC->show();
    pnlTWeek->show();
    pnlTWeek->raise();
    pnlPC->hide();
    lblBOX->setText(ClinicId() + QStringLiteral(": Forty-five Day Clinic Load"));
    memTWeek->clear();
    QStringList lines;
    if (Call(rpc::PtAppt, {Clinic()}, lines) && !lines.isEmpty()) {
        SetLines(memTWeek, lines);
        CaretToStart(memTWeek);
    }
    lblBOX->setFocus();
}

// Borrows the clinic load's panel. The percent panel is made visible too, but lies covered beneath
// it with its title emptied.
void TUtilitiesArea::btnLostClick() {
    sbxXPC->show();
    pnlPC->show();
    pnlTWeek->show();
    pnlTWeek->raise();
    lblXPC->clear();
    lblBOX->setText(ClinicId() + QStringLiteral(": Patients Lost to Follow-Up"));
    memTWeek->clear();
    QStringList lines;
    // A failed call leaves the memo empty, while an empty reply is a real answer and gets a
    // sentence of its own.
    if (Call(rpc::NoAct, {edtLTF->text(), Clinic()}, lines)) {
        SetLines(memTWeek,
                 lines.isEmpty() ? QStringList{QStringLiteral("No patient lost to follow-up noted")} : lines);
        CaretToStart(memTWeek);
    }
    lblBOX->setFocus();
}

// Asks for the locked records on every click, so the list is as fresh as the click.
void TUtilitiesArea::btnUnlockClick() {
    pnlPtLookUp->show();
    QStringList lines;
    // After a failed call the box is emptied as well, rather than keep locks from an earlier
    // click.
    if (!Call(rpc::GetPt, {}, lines))
        lines.clear();
    orbxPTlU->SetItems(LockedRecordItems(lines));
    // Who holds each lock, and since when, without widening the columns.
    for (int i = 0; i < orbxPTlU->count(); ++i) {
        // Read back from the box by row, because the box sorts and leaves out records: row i need
        // not be line i of the reply.
        const QString line = orbxPTlU->ItemLine(i);
        // The tip grows only by the pieces that are there: name, then " — locked by " and the
        // holder, then " since " and the time. With neither known it is just the name.
        QString tip = Piece(line, 2);
        if (!Piece(line, 4).isEmpty())
            tip += QStringLiteral(" — locked by ") + Piece(line, 4);
        if (!Piece(line, 5).isEmpty())
            tip += QStringLiteral(" since ") + Piece(line, 5);
        orbxPTlU->setItemData(i, tip, Qt::ToolTipRole);
    }
    // When focus does arrive, eventFilter calls orbxPTlUEnter, which picks the first patient.
    orbxPTlU->setFocus();
    // Focus does not move while the window is not active; the list still starts on its first patient.
    if (orbxPTlU->ItemIndex() < 0 && orbxPTlU->count() > 0)
        orbxPTlU->SetItemIndex(0);
}

// Runs whenever the box gains focus, so the selection starts again at the first patient each time.
void TUtilitiesArea::orbxPTlUEnter() {
    if (ScreenReaderActive())
        SpeakText(kSpeakLookUp);
    if (orbxPTlU->count() > 0)
        orbxPTlU->SetItemIndex(0);
}

// Turns the server's lines into items for the box: drops the record open here and rewrites the
// lock time in the workstation's form. The other pieces stay as they came, since the unlock needs
// the identifier.
QStringList TUtilitiesArea::LockedRecordItems(const QStringList& lines) const {
    QStringList items;
    for (const QString& line : lines) {
        // The record this window has open is never offered: releasing it would let a
        // second user change it while this one still works on it.
        if (IsOwnOpenRecord(Piece(line, 1)))
            continue;
        const QDateTime since = ExternalDateTime(Piece(line, 5));
        // A time that cannot be read is shown as the server sent it; the record must still be
        // offered.
        if (!since.isValid()) {
            items << line;
            continue;
        }
        const TWorkstationFormats& f = TWorkstationFormats::Instance();
        QString shown = f.FormatShortDate(since.date());
        // Midnight is taken as a date without a time, so a lock of 14 March 2024 at 00:00 shows
        // the day only, and one at 09:30 shows both.
        if (since.time() != QTime(0, 0))
            shown += QLatin1Char(' ') + f.Locale().toString(since.time(), QLocale::ShortFormat);
        items << SetPiece(line, QLatin1Char('^'), 5, shown);
    }
    return items;
}

// With no patient open PatientId is empty; the first test keeps a line without an identifier from
// matching it.
bool TUtilitiesArea::IsOwnOpenRecord(const QString& id) const {
    return !id.isEmpty() && id == FMain.State().PatientId;
}

// Releases the chosen record's lock, then closes the panel and reports a refusal.
void TUtilitiesArea::btnUnlockRecClick() {
    const QString id = orbxPTlU->ItemID();
    // The open record is tested again here, as the program state may have changed since the list
    // was filled.
    if (id.isEmpty() || IsOwnOpenRecord(id))
        return;
    // The name is taken before the call for use in a later message.
    const QString name = Piece(orbxPTlU->ItemLine(orbxPTlU->ItemIndex()), 2);
    QStringList lines;
    // On an error the panel stays open, so the user can try again or cancel.
    if (!Call(rpc::Unlock, {id}, lines))
        return;
    pnlPtLookUp->hide();
    // A lock that was taken again since the list was read stays in place; say so
    // rather than let the user believe the record is free.
    const QString answer = lines.value(0);
    // Only a first piece of exactly "0" counts as a refusal; "0^X" names X as the holder, and a
    // bare "0" says "another user". An empty reply brings no message.
    if (Piece(answer, 1) == QLatin1String("0"))
        ShowMessageBox(
            QStringLiteral("The record of %1 was not unlocked: it is in use by %2.")
                .arg(name, Piece(answer, 2).isEmpty() ? QStringLiteral("another user") : Piece(answer, 2)),
            QStringLiteral("Unlock Record"), mb::OK | mb::IconWarning);
}

// Only hides the panel: no lock is touched, and the next Unlock click fetches a new list.
void TUtilitiesArea::btnCancelUnlockClick() {
    pnlPtLookUp->hide();
}

// Reading starts at the top each time the memo gains focus, wherever the caret was left.
void TUtilitiesArea::memXPCEnter() {
    CaretToStart(memXPC);
}

void TUtilitiesArea::memTWeekEnter() {
    CaretToStart(memTWeek);
}

// Gives keyboard users the same help that the mouse brings up over the label.
void TUtilitiesArea::btnXPCEnter() {
    pnlXPC->show();
}

void TUtilitiesArea::btnXPCExit() {
    pnlXPC->hide();
}

// The clinic load help is taken down as well, so the two do not stack up if its leave event has
// not come.
void TUtilitiesArea::lblPercentInGoalMouseEnter() {
    pnlXPC->show();
    pnlCount->hide();
}

void TUtilitiesArea::lblPercentInGoalMouseLeave() {
    pnlXPC->hide();
}

void TUtilitiesArea::lbl45DayLoadMouseEnter() {
    pnlCount->show();
    pnlXPC->hide();
}

void TUtilitiesArea::lbl45DayLoadMouseLeave() {
    pnlCount->hide();
}

void TUtilitiesArea::lblLTFQueryMouseEnter() {
    pnlLTF->show();
    pnlCount->hide();
}

void TUtilitiesArea::lblLTFQueryMouseLeave() {
    pnlLTF->hide();
}

// The headings and the caption of the result panels; they remain owned by their panels.
QList<QWidget*> TUtilitiesArea::StaticTexts() const {
    return {lblPtsNotAtGoal, lblXPC, lblBOX};
}

void TUtilitiesArea::tsSTATShow() {
    FClinicTtr->SetClinic(FMain.State().ClinicKey);
}
