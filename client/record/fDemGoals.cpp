/*
 * Builds the statistics and reminder controls in code and answers their clicks. Each set of
 * figures arrives as one line of text for the current patient, is split into a value and a
 * denominator, and goes into two labels. A reminder lives in the date picker and the memo, filled
 * by the record load or by the user, and is filed from there, either at once on leaving the
 * program or later with the record. Two captions double as state: the group title holds the
 * statistics mode, and the reminder button's text tells whether a reminder exists.
 */
#include "fDemGoals.h"

#include "fAccess.h"
#include "fHeader.h"
#include "fQWControls.h"
#include "fTtrPanel.h"
#include "mAcRecord.h"
#include "mClinicPrefs.h"
#include "mGoalStats.h"
#include "mRecordDates.h"
#include "mReminder.h"
#include "rGoalCalls.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These texts are compared as well as shown: btnSwitchClick reads the group title to find the
// current mode, and btnRemindClick reads the button caption to see whether a reminder is set.
// Setting either caption from a different literal would break those tests.
const QString kStable = QStringLiteral("Percent in Goal (stable):");
const QString kAll = QStringLiteral("Percent in Goal (ALL):");
const QString kSetReminder = QStringLiteral("Set &Reminder");
const QString kViewReminder = QStringLiteral("View &Reminder");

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

// A server error inside a handler must not unwind through the event loop: it is
// shown the way the application shows any error it did not expect.
void ShowCallError(const EBrokerError& e) {
    ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
}

// Works on a copy of the widget's palette, so the roles not named in the call keep their colours.
void Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// A null widget counts as outside. Qt reports null when the focus leaves the application or
// returns to it, so coming back with the focus in the reminder panel counts as entering it again.
bool Inside(const QWidget* w, const QWidget* container) {
    return w && container && (w == container || container->isAncestorOf(w));
}
} // namespace

// The controls are owned through their Qt parents, the page and the panels on it, while this
// object belongs to the window; that is why no destructor deletes them.
TDemGoals::TDemGoals(IShell& shell) : QObject(shell.Window()), FMain(shell) {
    setObjectName(QStringLiteral("DemGoals"));
    pnlDemGoals = new QWidget(shell.Page(TPage::Demographics));
    pnlDemGoals->setObjectName(QStringLiteral("pnlDemGoals"));
    auto* row = new QHBoxLayout(pnlDemGoals);
    row->setContentsMargins(0, 0, 0, 0);

    gbxPC = new QGroupBox(kStable, pnlDemGoals);
    gbxPC->setObjectName(QStringLiteral("gbxPC"));
    gbxPC->setToolTip(QStringLiteral("Excludes visits in which the patient was considered COMPLEX"));
    auto* pc = new QGridLayout(gbxPC);
    lbldenom = NewLabel("lbldenom", QString(), gbxPC);
    lblPCgoal = NewLabel("lblPCgoal", QString(), gbxPC);
    btnSwitch = NewButton("btnSwitch", QStringLiteral("&Switch"), gbxPC);
    btnSwitch->setToolTip(QStringLiteral("This button toggles Percent in Goal to include or exclude visits "
                                         "in which the patient was considered Complex"));
    pc->addWidget(lbldenom, 0, 0);
    pc->addWidget(lblPCgoal, 0, 1);
    pc->addWidget(btnSwitch, 1, 0, 1, 2, Qt::AlignLeft);
    row->addWidget(gbxPC, 0, Qt::AlignTop);

    gbxShow = new QGroupBox(QStringLiteral("Show Rate"), pnlDemGoals);
    gbxShow->setObjectName(QStringLiteral("gbxShow"));
    auto* show = new QHBoxLayout(gbxShow);
    lblPctOfVisits = NewLabel("lblPctOfVisits", QString(), gbxShow);
    lblRSR = NewLabel("lblRSR", QString(), gbxShow);
    show->addWidget(lblPctOfVisits);
    show->addWidget(lblRSR);
    row->addWidget(gbxShow, 0, Qt::AlignTop);
    FTtr = new TTtrPanel(pnlDemGoals);
    row->addWidget(FTtr, 0, Qt::AlignTop);

    auto* remind = new QVBoxLayout;
    btnRemind = NewButton("btnRemind", kSetReminder, pnlDemGoals);
    remind->addWidget(btnRemind, 0, Qt::AlignLeft);
    pnlRemind = new QFrame(pnlDemGoals);
    pnlRemind->setObjectName(QStringLiteral("pnlRemind"));
    pnlRemind->setFrameShape(QFrame::Panel);
    pnlRemind->setFrameShadow(QFrame::Raised);
    // A child frame does not fill its own background by default, so without this the yellow set
    // below would not show.
    pnlRemind->setAutoFillBackground(true);
    Paint(pnlRemind, QPalette::Window, QColor(255, 255, 0));
    Paint(pnlRemind, QPalette::WindowText, QColor(0, 0, 0));
    auto* grid = new QGridLayout(pnlRemind);
    auto* dateLabel = NewLabel("lblRemDate", QStringLiteral("Reminder Date:"), pnlRemind);
    dtpRemind = new QDateEdit(TClock::Today(), pnlRemind);
    dtpRemind->setObjectName(QStringLiteral("dtpRemind"));
    dtpRemind->setCalendarPopup(true);
    dtpRemind->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    dtpRemind->setToolTip(QStringLiteral("Choose the date for the reminder."));
    dateLabel->setBuddy(dtpRemind);
    auto* textLabel = NewLabel("lblRemText", QStringLiteral("Reminder Text:"), pnlRemind);
    memRemind = new QPlainTextEdit(pnlRemind);
    memRemind->setObjectName(QStringLiteral("memRemind"));
    // Tab moves on to the buttons instead of putting a tab character into the reminder text.
    memRemind->setTabChangesFocus(true);
    memRemind->setMinimumHeight(60);
    textLabel->setBuddy(memRemind);
    auto* buttons = new QHBoxLayout;
    btnRemClear = NewButton("btnRemClear", QStringLiteral("C&lear Reminder"), pnlRemind);
    btnRemOK = NewButton("btnRemOK", QStringLiteral("&OK"), pnlRemind);
    btnRemCan = NewButton("btnRemCan", QStringLiteral("&Cancel"), pnlRemind);
    buttons->addWidget(btnRemClear);
    buttons->addStretch(1);
    buttons->addWidget(btnRemOK);
    buttons->addWidget(btnRemCan);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(dtpRemind, 0, 1, Qt::AlignLeft);
    grid->addWidget(textLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(memRemind, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    pnlRemind->hide();
    remind->addWidget(pnlRemind);
    remind->addStretch(1);
    row->addLayout(remind, 1);

    // If the page has no box layout the cast gives null, and the panel stays a child of the page
    // without a place in a layout.
    if (auto* page = qobject_cast<QBoxLayout*>(shell.Page(TPage::Demographics)->layout()))
        page->addWidget(pnlDemGoals);

    connect(btnSwitch, &QPushButton::clicked, this, &TDemGoals::btnSwitchClick);
    connect(btnRemind, &QPushButton::clicked, this, &TDemGoals::btnRemindClick);
    connect(btnRemOK, &QPushButton::clicked, this, &TDemGoals::btnRemOKClick);
    connect(btnRemCan, &QPushButton::clicked, this, &TDemGoals::btnRemCanClick);
    connect(btnRemClear, &QPushButton::clicked, this, &TDemGoals::btnRemClearClick);
    // The panel is entered when the focus moves into it from outside. The panel is the
    // connection's context, so the window's teardown cannot reach a destroyed panel.
    connect(qApp, &QApplication::focusChanged, pnlRemind, [this](QWidget* old, QWidget* now) {
        // Moves between the picker, the memo and the buttons have both ends inside the panel, so
        // they do not repeat the prompt.
        if (Inside(now, pnlRemind) && !Inside(old, pnlRemind))
            pnlRemindEnter();
    });
}

// ---- goal statistics ----

void TDemGoals::ShowPercentInGoal(bool stableOnly) {
    try {
        PercentInGoalText = PercentInGoalLine(FMain.State().PatientId, stableOnly);
    } catch (const EBrokerError& e) {
        ShowCallError(e);
        return;
    }
    // The unsplit line stays in PercentInGoalText; the labels get just the two parts taken from
    // it.
    const TGoalFigures f = PercentInGoalFigures(PercentInGoalText);
    lblPCgoal->setText(f.Value);
    lbldenom->setText(f.Denominator);
}

// Sets the title along with the figures because the next btnSwitchClick takes the mode from the
// title.
void TDemGoals::LoadPercentInGoal() {
    gbxPC->setTitle(kStable);
    ShowPercentInGoal(true);
}

void TDemGoals::btnSwitchClick() {
    // The new mode is the opposite of the one the title shows. With the "(ALL)" title the
    // comparison gives true, so the title returns to "(stable)" and stable visits are requested;
    // with the "(stable)" title it gives false and all visits are requested.
    const bool stableOnly = gbxPC->title() != kStable;
    gbxPC->setTitle(stableOnly ? kStable : kAll);
    ShowPercentInGoal(stableOnly);
    if (ScreenReaderActive()) {
        // Spoken after the refresh, so the new figures are read, in the order they stand on
        // screen.
        SpeakText(gbxPC->title());
        SpeakText(lbldenom->text());
        SpeakText(lblPCgoal->text());
    }
}

void TDemGoals::ShowRate() {
    try {
        // The assignment takes place once the call has returned, so after a server error the
        // stored line and both labels keep their former contents.
        ShowRateText = ShowRateLine(FMain.State().PatientId);
    } catch (const EBrokerError& e) {
        ShowCallError(e);
        return;
    }
    const TGoalFigures f = ShowRateFigures(ShowRateText);
    lblRSR->setText(f.Value);
    lblPctOfVisits->setText(f.Denominator);
}

void TDemGoals::ColourLastInr() {
    // The leading :: picks the free function. Without it the name would resolve to this method,
    // which takes no arguments.
    const TInrColour colour = ::ColourLastInr(FMain.Header().InrValue(),
                                              wire::FromTyped(FMain.Header().GoalText()), GoalLow, GoalHigh);
    // No verdict on the range leaves the header's present colours alone.
    if (colour == TInrColour::Unchanged)
        return;
    const bool inGoal = colour == TInrColour::InGoal;
    // The framework's "money green" for inside, plain red for outside.
    FMain.Header().PaintInr(inGoal ? QColor(192, 220, 192) : QColor(255, 0, 0),
                            inGoal ? QColor(0, 0, 0) : QColor(255, 255, 255));
}

// ---- reminder ----

void TDemGoals::btnRemindClick() {
    // The panel is shown first so that the picker can take the focus at once; that focus change is
    // also what sets off pnlRemindEnter.
    pnlRemind->show();
    // With no reminder set the picker starts from today, dropping a date left by a cancelled
    // attempt. An existing reminder keeps its date for viewing.
    if (btnRemind->text() == kSetReminder)
        dtpRemind->setDate(TClock::Today());
    dtpRemind->setFocus();
}

void TDemGoals::pnlRemindEnter() {
    if (ScreenReaderActive())
        SpeakText(QStringLiteral("Enter the date of the Reminder."));
}

// Text and date are both checked before anything changes, so a refusal leaves the panel open with
// its contents and the reminder state untouched.
void TDemGoals::btnRemOKClick() {
    if (!ReminderTextEntered(memRemind->toPlainText())) {
        ShowMessageBox(QStringLiteral("Please enter the reminder text"),
                       QStringLiteral("Reminder Text Needed"), mb::OK | mb::IconWarning);
        return;
    }
    if (!ReminderDateAccepted(dtpRemind->date(), TClock::Today())) {
        ShowMessageBox(QStringLiteral("Reminder date must be in the future"),
                       QStringLiteral("Future Dates Only"), mb::OK | mb::IconWarning);
        return;
    }
    TProgramState& s = FMain.State();
    // Marked before the exit question, so the reminder still counts as set when the user stays in
    // the program or the filing call fails.
    s.ReminderState = 1;
    pnlRemind->hide();
    btnRemind->setText(kViewReminder);
    ShowMessageBox(QStringLiteral("Reminder Set"), QStringLiteral("Reminder Complete"),
                   mb::OK | mb::IconInformation);
    if (s.NewPatient == 1)
        return; // filed with the record line
    if (ShowMessageBox(QStringLiteral("Do you want to EXIT the program at this time?"),
                       QStringLiteral("Exit Now?"), mb::YesNo | mb::IconQuestion) != mb::IDYES)
        return;
    try {
        FileReminder(s.PatientId, dtpRemind->date(), MemoLines(memRemind->toPlainText()));
    } catch (const EBrokerError& e) {
        // Not filed: the program stays open, and the reminder goes with the visit's record filing.
        ShowCallError(e);
        return;
    }
    // Reached only when the filing call has returned without an error; closing earlier could lose
    // the reminder.
    FMain.CloseWindow();
}

// Hides the panel without undoing edits: the memo keeps its text, and the reminder state and the
// button caption stay as they were.
void TDemGoals::btnRemCanClick() {
    pnlRemind->hide();
}

void TDemGoals::btnRemClearClick() {
    // No reminder from now on: the record filing sends none, and nothing is announced
    // when the window is activated again.
    FMain.State().ReminderState = 0;
    FMain.State().ReminderMessage.clear();
    memRemind->clear();
    dtpRemind->setDate(TClock::Today());
    pnlRemind->hide();
    // Returning to this caption makes the next btnRemindClick start again from today's date.
    btnRemind->setText(kSetReminder);
    ShowMessageBox(QStringLiteral("Reminder will be eliminated upon completion."),
                   QStringLiteral("Reminder Cleared"), mb::OK | mb::IconWarning);
}

// ---- record load ----

void TDemGoals::ShowReminder(const TAcData& data) {
    // Lines are added to whatever the memo already holds, so it must be empty before a record is
    // loaded. They are shown even when the record has no reminder date, but the caption then stays
    // unchanged.
    for (const QString& line : data.Reminder)
        memRemind->appendPlainText(line);
    if (data.Record.ReminderDate.isEmpty())
        return;
    // A date that cannot be converted leaves the picker as it is, while the button still offers to
    // view the reminder.
    if (const QDate remind = ExternalDate(data.Record.ReminderDate); remind.isValid())
        dtpRemind->setDate(remind);
    btnRemind->setText(kViewReminder);
}

// The picker holds a date even when no reminder is set, so this value alone does not tell whether
// one is pending.
QDate TDemGoals::ReminderDate() const {
    return dtpRemind->date();
}

QStringList TDemGoals::ReminderLines() const {
    return MemoLines(memRemind->toPlainText());
}

void TDemGoals::ToggleVisible() {
    // isHidden reports a widget's own hidden flag. isVisible would also be false when another tab
    // is in front, and the toggle would then show widgets that are already switched on. The casts
    // give the list a single element type.
    for (QWidget* w :
         {static_cast<QWidget*>(btnRemind), static_cast<QWidget*>(gbxPC), static_cast<QWidget*>(gbxShow)})
        w->setVisible(w->isHidden());
}

QList<QWidget*> TDemGoals::StaticTexts() const {
    return {lbldenom, lblPCgoal, lblPctOfVisits, lblRSR};
}

void TDemGoals::LoadTimeInRange() {
    FTtr->Load(FMain.State().PatientId);
}
