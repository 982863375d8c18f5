/*
 * Builds the page on which bleeding and thrombotic complications are ticked, dated and commented,
 * and files them alone or leaves them for the end of the visit. Each tick box reports its change
 * to a handler that adjusts one running score in the shared program state, and that score decides
 * whether comments may be opened and whether there is anything to file. The text to be stored is
 * not kept anywhere: it is put together from the boxes and the comment memo whenever it is asked
 * for. Cancel zeroes the score before it clears the boxes, an order the handlers depend on.
 */
#include "fComplications.h"

#include "uCallLayer.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* NewButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

// Works on its own copy of the font, so a label changes only when the result is passed back
// through setFont.
QFont Heading(QFont f) {
    f.setBold(true);
    return f;
}
} // namespace

// The widgets belong to the page while this object belongs to the shell's window. The handlers are
// connected last, so nothing set while building can reach them before all the controls exist.
TComplicationsArea::TComplicationsArea(IShell& shell)
    : QObject(shell.Window()), FMain(shell), S(shell.State()) {
    setObjectName(QStringLiteral("ComplicationsArea"));
    // exit() only tells the event loop to leave and then returns, so the code after a call to
    // EndApplication still runs.
    EndApplication = [] { QCoreApplication::exit(0); };
    QWidget* page = FMain.Page(TPage::Complications);

    lblComplications = NewLabel(QStringLiteral("lblComplications"), QStringLiteral("Complications"), page);
    QFont big = Heading(lblComplications->font());
    big.setPointSize(big.pointSize() + 2);
    lblComplications->setFont(big);

    lblCompDate = NewLabel(QStringLiteral("lblCompDate"), QStringLiteral("Date of complication:"), page);
    dtpComp = new QDateEdit(TClock::Today(), page);
    dtpComp->setObjectName(QStringLiteral("dtpComp"));
    dtpComp->setCalendarPopup(true);
    dtpComp->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    dtpComp->setToolTip(QStringLiteral("Enter the date when the complication occurred"));
    lblCompDate->setBuddy(dtpComp);

    lblBleeding = NewLabel(QStringLiteral("lblBleeding"), QStringLiteral("Bleeding"), page);
    lblBleeding->setFont(Heading(lblBleeding->font()));
    lblComplMajor = NewLabel(QStringLiteral("lblComplMajor"), QStringLiteral("Major"), page);
    lblComplMajor->setFont(Heading(lblComplMajor->font()));
    // The captions of the five boxes from here to ckbMCtran are data as well as labels:
    // complications() copies them into the filed text. Rewording one changes what is stored, and
    // an ampersand for a shortcut key or a caret would be stored along with it.
    ckbMCDeath = NewBox(QStringLiteral("ckbMCDeath"), QStringLiteral("Death"),
                        QStringLiteral("Major Bleeding Complication: Resulting in Death"));
    ckbMCR = NewBox(QStringLiteral("ckbMCR"), QStringLiteral("Bleed into critical area or organ"),
                    QStringLiteral("Major Bleed into critical area or organ (e.g., Intracranial, "
                                   "Retroperitoneal, etc.)"));
    ckbMCH = NewBox(QStringLiteral("ckbMCH"), QStringLiteral("Resulting in hospitalization"),
                    QStringLiteral("Major Bleeding Complication: Resulting in Hospitalization"));
    ckbMChgb = NewBox(QStringLiteral("ckbMChgb"), QStringLiteral("Drop in hemoglobin of 2gm/dl or more"),
                      QStringLiteral("Major Bleeding Complication: Drop in Hemoglobin of 2 milligrams per "
                                     "deciliter or more"));
    ckbMCtran =
        NewBox(QStringLiteral("ckbMCtran"), QStringLiteral("Requiring transfusion of 2 or more units"),
               QStringLiteral("Major Bleeding Complication: Requiring transfusion of 2 or more units "
                              "of blood"));
    ckbMCother = NewBox(QStringLiteral("ckbMCother"), QStringLiteral("Other (add comment)"),
                        QStringLiteral("Other Major Bleeding Complication: add comment"));

    lblComplMinor = NewLabel(QStringLiteral("lblComplMinor"), QStringLiteral("Minor"), page);
    lblComplMinor->setFont(Heading(lblComplMinor->font()));
    ckbMinorC =
        NewBox(QStringLiteral("ckbMinorC"), QString(),
               QStringLiteral("Minor Bleeding Complication: Any other (ecchymosis, epistaxis, hematuria, "
                              "etc.) without a definable cause (i.e. hematuria r/t UTI, bruise r/t "
                              "trauma, epistaxis r/t URI, etc.)."));
    memMinorC = new QPlainTextEdit(page);
    memMinorC->setObjectName(QStringLiteral("memMinorC"));
    memMinorC->setReadOnly(true);
    memMinorC->setFrameShape(QFrame::NoFrame);
    memMinorC->setPlainText(QStringList{QStringLiteral("Any other bleeding complication  (ecchymosis, "),
                                        QStringLiteral("epistaxis, hematuria, etc.)  without a definable "),
                                        QStringLiteral("cause (i.e. hematuria r/t UTI, bruise r/t trauma, "),
                                        QStringLiteral("epistaxis r/t URI, etc.).")}
                                .join(QLatin1Char('\n')));
    // Box and description share one hint, so ckbMinorC has to be created before this point.
    memMinorC->setToolTip(ckbMinorC->toolTip());
    // The box has no caption of its own: the text beside it is what a sighted user reads.
    ckbMinorC->setAccessibleName(QStringLiteral("Minor bleeding: any other bleeding complication without a "
                                                "definable cause"));
    memMinorC->setAccessibleName(QStringLiteral("Minor bleeding, description"));
    // Room for five lines holds the four lines of text set above plus the memo's own margins.
    memMinorC->setMaximumHeight(memMinorC->fontMetrics().lineSpacing() * 5);

    lblThrombosis = NewLabel(QStringLiteral("lblThrombosis"), QStringLiteral("Thrombosis"), page);
    lblThrombosis->setFont(Heading(lblThrombosis->font()));
    lblRecur = NewLabel(
        QStringLiteral("lblRecur"),
        QStringLiteral("Any recurrence of thromobotic event (DVT, PE, TIA, CVA, arterial thrombus)"), page);
    ckbTT = NewBox(QStringLiteral("ckbTT"), QStringLiteral("Thrombotic event: EXPLAIN"), QString());

    ckbCC = NewBox(QStringLiteral("ckbCC"), QStringLiteral("Complication Comment:"), QString());
    gbxComments = new QGroupBox(QStringLiteral("Comments:"), page);
    gbxComments->setObjectName(QStringLiteral("gbxComments"));
    memMCother = new QPlainTextEdit(gbxComments);
    memMCother->setObjectName(QStringLiteral("memMCother"));
    auto* commentLayout = new QVBoxLayout(gbxComments);
    commentLayout->addWidget(memMCother);
    // Matches the unticked ckbCC; from here on ckbCCClick alone shows and hides the group.
    gbxComments->hide();
    // Focus given to the group box lands in the memo, where the typing is done.
    gbxComments->setFocusProxy(memMCother);

    lblRVLReminder = NewLabel(
        QStringLiteral("lblRVLReminder"),
        QStringLiteral(
            "Reminder: Enter any and all observed adverse events into the Ruvello (RVL) package using KELM."),
        page);
    lblRVLReminder->setWordWrap(true);

    // The three captions claim the shortcut letters E, F and C; a further control on this page
    // needs a different letter, or the key becomes ambiguous.
    btnFileC = NewButton(QStringLiteral("btnFileC"), QStringLiteral("File complication and &EXIT"),
                         QStringLiteral("Click to file complication and exit program"), page);
    btnCCom = NewButton(QStringLiteral("btnCCom"), QStringLiteral("&File on completion"),
                        QStringLiteral("Click to file complication upon completion of the session"), page);
    btnXComp = NewButton(QStringLiteral("btnXComp"), QStringLiteral("&Cancel"),
                         QStringLiteral("Click to cancel complication entry"), page);

    // Layout: date on top, bleeding on the left, thrombosis and comments on the right.
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(lblCompDate);
    dateRow->addWidget(dtpComp);
    dateRow->addStretch(1);

    auto* bleeding = new QVBoxLayout;
    bleeding->addWidget(lblBleeding);
    bleeding->addWidget(lblComplMajor);
    for (QCheckBox* b : {ckbMCDeath, ckbMCR, ckbMCH, ckbMChgb, ckbMCtran, ckbMCother})
        bleeding->addWidget(b);
    bleeding->addSpacing(8);
    bleeding->addWidget(lblComplMinor);
    auto* minorRow = new QHBoxLayout;
    minorRow->addWidget(ckbMinorC, 0, Qt::AlignTop);
    minorRow->addWidget(memMinorC, 1);
    bleeding->addLayout(minorRow);
    bleeding->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(lblThrombosis);
    right->addWidget(lblRecur);
    right->addWidget(ckbTT);
    right->addSpacing(8);
    right->addWidget(ckbCC);
    right->addWidget(gbxComments, 1);
    // A hidden comment group takes no room in the layout, so this stretch is what keeps the
    // thrombosis boxes at the top of the column.
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(bleeding, 1);
    columns->addSpacing(16);
    columns->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFileC);
    buttons->addWidget(btnCCom);
    buttons->addWidget(btnXComp);
    buttons->addStretch(1);

    // The cast is unchecked: the shell must hand over a page that already has a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(lblComplications);
    layout->addLayout(dateRow);
    layout->addLayout(columns, 1);
    layout->addWidget(lblRVLReminder);
    layout->addLayout(buttons);

    // Program changes must run the handlers too (Cancel unticks through them).
    for (QCheckBox* b : {ckbMCDeath, ckbMCR, ckbMCH, ckbMChgb, ckbMCtran, ckbMinorC, ckbMCother})
        connect(b, &QCheckBox::toggled, this, [this, b] { ckbMCDeathClick(b); });
    connect(ckbTT, &QCheckBox::toggled, this, &TComplicationsArea::ckbTTClick);
    connect(ckbCC, &QCheckBox::toggled, this, &TComplicationsArea::ckbCCClick);
    connect(btnFileC, &QPushButton::clicked, this, &TComplicationsArea::btnFileCClick);
    connect(btnCCom, &QPushButton::clicked, this, &TComplicationsArea::btnCComClick);
    connect(btnXComp, &QPushButton::clicked, this, &TComplicationsArea::btnXCompClick);
}

// Creates the box but connects nothing. A new complication box also has to be added to the
// constructor's connections, to the list that Cancel unticks and, if it is to be an item of its
// own, to complications().
QCheckBox* TComplicationsArea::NewBox(const QString& name, const QString& caption, const QString& hint) {
    auto* b = new QCheckBox(caption, FMain.Page(TPage::Complications));
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// An empty memo is handled first because splitting an empty string would give one empty line
// instead of none.
QStringList TComplicationsArea::CommentLines() const {
    const QString text = memMCother->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one empty piece too many: "a", break, "b", break
    // gives "a", "b" and "", and the last is dropped. Only one is removed, so blank lines typed
    // before it stay.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// Spaces or a lone line break count as content here, since the text is not trimmed.
bool TComplicationsArea::CommentsEmpty() const {
    return memMCother->toPlainText().isEmpty();
}

// With Death and the minor box ticked the result is "MB:Death^Minor Bleed^"; with nothing ticked
// it is empty. ckbMCother gives no item of its own: it counts in the score, and its explanation
// travels in the comment lines.
QString TComplicationsArea::complications() const {
    QString text;
    const QString caret = QStringLiteral("^");
    for (QCheckBox* b : {ckbMCDeath, ckbMCR, ckbMCH, ckbMChgb, ckbMCtran})
        if (b->isChecked())
            text += QStringLiteral("MB:") + b->text() + caret;
    if (ckbMinorC->isChecked())
        text += QStringLiteral("Minor Bleed") + caret;
    if (ckbTT->isChecked())
        text += QStringLiteral("Thrombotic event") + caret;
    if (ckbCC->isChecked())
        for (const QString& line : CommentLines()) {
            // A caret is the item separator on the server: inside a comment it would
            // split the line into an item of its own.
            QString safe = TextForServer(line, 8);
            // Runs on the result of TextForServer, so a caret that is still there after the
            // conversion is caught as well.
            safe.replace(QLatin1Char('^'), QLatin1Char('-'));
            text += QStringLiteral("C:") + safe + caret;
        }
    return text;
}

// Runs after the box has changed, so isChecked() is already the new state. Adding on tick and
// subtracting on untick keeps the score equal to the sum of the ticked weights.
void TComplicationsArea::ckbMCDeathClick(QCheckBox* box) {
    // The weights keep the kinds apart in one number: six major boxes reach 6 at most and never
    // carry into the tens, where the minor box counts, or the hundreds, where the thrombotic event
    // counts. Two major boxes, the minor one and a thrombotic event give 2 + 10 + 100 = 112.
    const int weight = box == ckbMinorC ? 10 : 1;
    if (box->isChecked()) {
        S.ComplicationScore += weight;
        // The score has to be raised before this: ticking ckbCC runs ckbCCClick at once, and with
        // a score of 0 that would warn and untick it again.
        if (box == ckbMCother)
            ckbCC->setChecked(true);
        return;
    }
    // Cancel sets the score to 0 and then unticks the boxes; without this check each of them would
    // push it below zero.
    if (S.ComplicationScore <= 0)
        return;
    S.ComplicationScore -= weight;
    // Once something has been typed the comment box stays ticked, because complications() leaves
    // the comment lines out when it is not.
    if (box == ckbMCother && CommentsEmpty())
        ckbCC->setChecked(false);
}

// Follows the same pattern as the bleeding boxes with a weight of 100: score first, then the
// comment box, since the event calls for an explanation.
void TComplicationsArea::ckbTTClick() {
    if (ckbTT->isChecked()) {
        S.ComplicationScore += 100;
        ckbCC->setChecked(true);
        return;
    }
    // Same guard as for the bleeding boxes, reached when Cancel has already zeroed the score.
    if (S.ComplicationScore < 1)
        return;
    S.ComplicationScore -= 100;
    if (CommentsEmpty())
        ckbCC->setChecked(false);
}

// Hiding the group does not clear the memo, so typed text comes back when the box is ticked again.
void TComplicationsArea::ckbCCClick() {
    if (!ckbCC->isChecked()) {
        gbxComments->hide();
        return;
    }
    if (S.ComplicationScore > 0) {
        gbxComments->show();
        memMCother->setFocus();
        return;
    }
    ShowMessageBox(QStringLiteral("Please select a complication to comment on."),
                   QStringLiteral("Select Complication"), mb::OK | mb::IconWarning);
    // This runs the handler a second time, now with the box unticked, which just hides the group.
    ckbCC->setChecked(false);
}

// Files the complication by itself and ends the program. The order matters: the lock is released
// and the program closed only after the server has accepted the report, so a refusal leaves the
// page usable.
void TComplicationsArea::btnFileCClick() {
    if (S.ComplicationScore <= 0) {
        ShowMessageBox(QStringLiteral("Nothing to file."), QStringLiteral("No Changes Made"),
                       mb::OK | mb::IconInformation);
        return;
    }
    if (ShowMessageBox(QStringLiteral("This will file JUST the complications report and exit.\r\nNo other "
                                      "information will be saved."),
                       QStringLiteral("File Complications Only"),
                       mb::OKCancel | mb::IconInformation) != mb::IDOK)
        return;
    // Both dates in the server's form: the stored report reads the same on every workstation.
    const QString text = complications() + QStringLiteral("^         entered: ") +
                         wire::Date(TClock::Today()) + QStringLiteral(" -") + S.UserInitials;
    try {
        CallRemote(
            QString::fromLatin1(rpc::CompEnt),
            {S.PatientId, S.UserId, QString::number(S.ComplicationScore), text, wire::Date(dtpComp->date())});
    } catch (const EBrokerError& e) {
        // Not filed: the program stays open with the selection as it was, so the
        // clinician can correct it or file it with the visit.
        ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
        return;
    }
    // Filed: the record lock is released and the run ends without the usual closing
    // (no other part of the visit is filed).
    try {
        // A failure here must not stop the exit: staying open would invite filing the same
        // complication twice.
        CallRemote(QString::fromLatin1(rpc::Unlock), {S.PatientId});
    } catch (const EBrokerError&) {
        // The complication is on file; a lock left behind is released by the clinic's unlock utility.
    }
    FMain.EndProgram();
    // The function is replaceable and may be empty; calling an empty std::function would throw.
    if (EndApplication)
        EndApplication();
}

// Sends nothing to the server. The boxes, comments and score stay as they are for the filing at
// completion, and only the page is left.
void TComplicationsArea::btnCComClick() {
    if (S.ComplicationScore > 0) {
        FMain.ShowPage(TPage::Hidden);
        return;
    }
    ShowMessageBox(QStringLiteral("Nothing to file."), QStringLiteral("No Changes"),
                   mb::OK | mb::IconWarning);
}

void TComplicationsArea::btnXCompClick() {
    // Must come before the unticking, so that the handlers find 0 and return without subtracting.
    S.ComplicationScore = 0;
    for (QCheckBox* b : {ckbMCDeath, ckbMCR, ckbMCH, ckbMChgb, ckbMCtran, ckbMinorC, ckbTT, ckbMCother})
        b->setChecked(false);
    memMCother->clear();
    // Needed although the boxes are already clear: with the score at 0 their handlers return
    // before they would untick the comment box. It also hides the comment group.
    ckbCC->setChecked(false);
    FMain.ShowPage(TPage::Hidden);
}

void TComplicationsArea::Complications1Click() {
    FMain.ShowEnterInformation();
    FMain.ShowPage(TPage::Complications);
}

void TComplicationsArea::SetComplicationDate(const QDate& date) {
    dtpComp->setDate(date);
}

// Affects only the immediate filing; filing on completion stays available.
void TComplicationsArea::SetFilingEnabled(bool enabled) {
    btnFileC->setEnabled(enabled);
}

// Listed in reading order: the title, the bleeding column, the thrombosis column, then the
// reminder at the bottom.
QList<QWidget*> TComplicationsArea::StaticTexts() const {
    return {lblComplications, lblBleeding, lblComplMajor, memMinorC, lblThrombosis, lblRecur, lblRVLReminder};
}

QDate TComplicationsArea::ComplicationDate() const {
    return dtpComp->date();
}
