#include "fNextDraw.h"

#include <algorithm>

#include "fFieldEvents.h"
#include "fHeader.h"
#include "fRequiredField.h"
#include "mAcRecord.h"
#include "mAddTop.h"
#include "mClinicPrefs.h"
#include "mNextDraw.h"
#include "mRecordDates.h"
#include "uClock.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <tuple>

TNextDrawArea::TNextDrawArea(IShell& shell, IPeers& peers)
    : QObject(shell.Window()), Main(shell), FPeers(peers), S(shell.State()) {
    CreateControls();
    connect(btnPlus14, &QPushButton::clicked, this, [this] { btnPlus14Click(btnPlus14); });
    connect(btnPlus28, &QPushButton::clicked, this, [this] { btnPlus14Click(btnPlus28); });
    connect(dtpNextApp, &QDateEdit::dateChanged, this, [this] { dtpNextAppChange(dtpNextApp); });
    connect(dtpAppTime, &QTimeEdit::timeChanged, this, &TNextDrawArea::dtpAppTimeChange);
    fieldevents::OnLeave(dtpNextApp, [this] { dtpNextAppExit(); });
}

void TNextDrawArea::CreateControls() {
    pnlNextDraw = new QWidget(Main.Page(TPage::Exit));
    pnlNextDraw->setObjectName(QStringLiteral("pnlNextDraw"));
    auto* row = new QHBoxLayout(pnlNextDraw);
    row->setContentsMargins(0, 0, 0, 0);

    gbxReturnForINR = new QGroupBox(QStringLiteral("Return for INR Draw"), pnlNextDraw);
    gbxReturnForINR->setObjectName(QStringLiteral("gbxReturnForINR"));
    gbxReturnForINR->setFixedWidth(220);
    auto* grid = new QGridLayout(gbxReturnForINR);

    dtpNextApp = new QDateEdit(TClock::Today(), gbxReturnForINR);
    dtpNextApp->setObjectName(QStringLiteral("dtpNextApp"));
    dtpNextApp->setToolTip(QStringLiteral("Enter next appointment date"));
    dtpNextApp->setCalendarPopup(true);
    dtpNextApp->setAccessibleName(QStringLiteral("Return for INR Draw, date"));
    dtpNextApp->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    grid->addWidget(dtpNextApp, 0, 0, 1, 2);

    // Hidden and disabled until the clinic schedules draws by time.
    dtpAppTime = new QTimeEdit(QTime(0, 0), gbxReturnForINR);
    dtpAppTime->setObjectName(QStringLiteral("dtpAppTime"));
    dtpAppTime->setDisplayFormat(QStringLiteral("HH:mm "));
    dtpAppTime->setAccessibleName(QStringLiteral("Return for INR Draw, time"));
    // A time is judged once it is complete, not at every digit typed.
    dtpAppTime->setKeyboardTracking(false);
    dtpAppTime->hide();
    dtpAppTime->setEnabled(false);
    grid->addWidget(dtpAppTime, 0, 2, 1, 2);

    // Each shortcut is a small button; its label carries the caption and the
    // mnemonic, which presses the button.
    auto plus = [this, grid](const char* button, const char* label, const QString& caption,
                             const QString& spoken, int column) {
        auto* b = new QPushButton(gbxReturnForINR);
        b->setObjectName(QLatin1String(button));
        b->setIcon(b->style()->standardIcon(QStyle::SP_ArrowRight));
        b->setFixedSize(22, 22);
        b->setAccessibleName(spoken);
        auto* l = new QLabel(caption, gbxReturnForINR);
        l->setObjectName(QLatin1String(label));
        l->setBuddy(b);
        grid->addWidget(b, 1, column);
        grid->addWidget(l, 1, column + 1);
        return std::pair{b, l};
    };
    std::tie(btnPlus14, lblPlus14) =
        plus("btnPlus14", "lblPlus14", QStringLiteral("+ &14 days"), QStringLiteral("+ 14 days"), 0);
    std::tie(btnPlus28, lblPlus28) =
        plus("btnPlus28", "lblPlus28", QStringLiteral("+ &28 days"), QStringLiteral("+ 28 days"), 2);

    ckbPlusDay = new QCheckBox(QStringLiteral("next day callback"), gbxReturnForINR);
    ckbPlusDay->setObjectName(QStringLiteral("ckbPlusDay"));
    ckbPlusDay->setToolTip(
        QStringLiteral("Patient will be on the team list for the day following the draw date."));
    grid->addWidget(ckbPlusDay, 2, 0, 1, 4);
    // The designed width, unless the contents need more at this font.
    gbxReturnForINR->setFixedWidth(std::max(220, gbxReturnForINR->sizeHint().width()));
    row->addWidget(gbxReturnForINR, 0, Qt::AlignTop);

    // The no-draw panel: shown while the patient has draw restrictions.
    pnlNoDraw = new QFrame(pnlNextDraw);
    pnlNoDraw->setObjectName(QStringLiteral("pnlNoDraw"));
    pnlNoDraw->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QHBoxLayout(pnlNoDraw);
    panel->addWidget(new QLabel(QStringLiteral("Do NOT draw on:"), pnlNoDraw));
    lblNoDrawDays = new QLabel(pnlNoDraw);
    lblNoDrawDays->setObjectName(QStringLiteral("lblNoDrawDays"));
    panel->addWidget(lblNoDrawDays);
    pnlNoDraw->hide();
    pnlNoDraw->installEventFilter(this);
    pnlNextDraw->installEventFilter(this);
    row->addWidget(pnlNoDraw, 0, Qt::AlignTop);
    row->addStretch(1);

    static_cast<QVBoxLayout*>(Main.Page(TPage::Exit)->layout())->insertWidget(0, pnlNextDraw);
}

// The record area's day list is the one the record and the preferences keep
// current; the panel shows the same text.
void TNextDrawArea::RefreshNoDrawDays() {
    lblNoDrawDays->setText(FPeers.NoDrawDaysText());
}

bool TNextDrawArea::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Show && (watched == pnlNoDraw || watched == pnlNextDraw)) {
        RefreshNoDrawDays();
        // The day list may be set right after the panel is shown.
        QTimer::singleShot(0, this, [this] { RefreshNoDrawDays(); });
    }
    return QObject::eventFilter(watched, e);
}

// ---- rules ----

bool TNextDrawArea::CheckDrawDay() {
    const QDate date = dtpNextApp->date();
    const int moved = DaysToMonday(date);
    if (moved) {
        const bool saturday = date.dayOfWeek() == Qt::Saturday;
        const QString day = saturday ? QStringLiteral("Saturday") : QStringLiteral("Sunday");
        const int answer =
            ShowMessageBox(QStringLiteral("You've selected a ") + day +
                               QStringLiteral(". Are you sure?\r\n\r\n(If not, we'll increment the draw "
                                              "date to Monday)."),
                           day + QStringLiteral(" Draw Date"), mb::YesNo | mb::IconQuestion);
        if (answer == mb::IDNO)
            dtpNextApp->setDate(date.addDays(moved));
    }
    if (pnlNoDraw->isHidden())
        return true;
    S.NoDrawDays = NoDrawDaysFromBoxes(FPeers.NoDrawBoxes());
    // The day tested is the one the date now falls on: a weekend moved on to a
    // restricted Monday is refused like any other restricted day.
    const int weekday = dtpNextApp->date().dayOfWeek();
    if (!IsNoDrawWeekday(weekday, S.NoDrawDays))
        return true;
    ShowMessageBox(QStringLiteral("This is a \"no draw\" day, please use calender to adjust it."),
                   QStringLiteral("No Draw Day"), mb::OK | mb::IconWarning);
    return false;
}

// The text is filed: the date and time in the server's form, whatever the
// workstation's. A picker showing a time no draw may have (nothing was chosen)
// adds no time.
void TNextDrawArea::ComposeNextDrawText() {
    const bool timeTaken = TimeShown() && TimeChosen();
    S.NextDrawText = ::ComposeNextDrawText(
        wire::Date(dtpNextApp->date()), timeTaken,
        timeTaken ? QLocale::c().toString(dtpAppTime->time(), QStringLiteral("h:mm:ss AP")) : QString(),
        S.ApptTimeText, FPeers.Discharging());
}

bool TNextDrawArea::TimeChosen() const {
    return IsAcceptedDrawTime(dtpAppTime->time());
}

QDate TNextDrawArea::NextDate() const {
    return dtpNextApp->date();
}

void TNextDrawArea::SetNextDate(const QDate& date) {
    if (date.isValid())
        dtpNextApp->setDate(date);
}

bool TNextDrawArea::TimeShown() const {
    return !dtpAppTime->isHidden();
}

QTime TNextDrawArea::Time() const {
    return dtpAppTime->time();
}

void TNextDrawArea::SetTime(const QTime& time) {
    dtpAppTime->setTime(time);
}

void TNextDrawArea::SetReturnShown(bool shown) {
    dtpNextApp->setVisible(shown);
    gbxReturnForINR->setVisible(shown);
}

void TNextDrawArea::SetNoDrawShown(bool shown) {
    pnlNoDraw->setVisible(shown);
}

bool TNextDrawArea::NextDayCallback() const {
    return ckbPlusDay->isChecked();
}

void TNextDrawArea::MarkRequired() {
    PaintRequired(dtpNextApp);
    gbxReturnForINR->setTitle(kRequiredMark + gbxReturnForINR->title());
}

// ---- handlers ----

void TNextDrawArea::btnPlus14Click(QObject* Sender) {
    const int days = Sender && Sender->objectName() == QLatin1String("btnPlus28") ? 28 : 14;
    const QDate inr = Main.Header().InrDay();
    dtpNextApp->setDate(PlusDaysDrawDate(inr, TClock::Today(), days));
    CheckDrawDay();
    dtpNextApp->setFocus(Qt::OtherFocusReason);
}

void TNextDrawArea::dtpNextAppChange(QObject* Sender) {
    // The date is judged when the user leaves the field, not while it is being changed.
    Q_UNUSED(Sender);
}

void TNextDrawArea::dtpNextAppExit() {
    if (CheckDrawDay())
        return;
    const QDate onFile = S.NextDrawDate != 0 ? DateTimeFromSerial(S.NextDrawDate).date() : QDate();
    dtpNextApp->setDate(RestoredDrawDate(onFile, TClock::Today()));
    fieldevents::FocusBack(dtpNextApp);
}

void TNextDrawArea::dtpAppTimeChange(const QTime& time) {
    if (time == LastApptTime)
        return;
    if (!IsAcceptedDrawTime(time)) {
        dtpAppTime->setTime(LastApptTime);
        return;
    }
    S.ApptTimeText = wire::Time(time);
    LastApptTime = time;
}

void TNextDrawArea::ShowRecord(const acrecord::TAcRecord& record) {
    if (record.NextDrawDate.isEmpty())
        return;
    const QDateTime next = ExternalDateTime(record.NextDrawDate);
    if (!next.isValid())
        return;
    SetNextDate(next.date());
    if (S.ClinicParameters.ApptTimeEnabled && next.time() != QTime(0, 0))
        dtpAppTime->setTime(next.time());
}

void TNextDrawArea::ApplyApptTime(bool enabled) {
    dtpAppTime->setVisible(enabled);
    dtpAppTime->setEnabled(enabled);
    // The designed widths, but never narrower than the group's own contents need at
    // this font: a cut-off date could be misread.
    const int designed =
        enabled ? dtpAppTime->mapTo(gbxReturnForINR, QPoint(dtpAppTime->width(), 0)).x() + 10 : 220;
    gbxReturnForINR->setFixedWidth(std::max(designed, gbxReturnForINR->sizeHint().width()));
}

void TNextDrawArea::FocusNextDate() {
    dtpNextApp->setFocus(Qt::OtherFocusReason);
}
