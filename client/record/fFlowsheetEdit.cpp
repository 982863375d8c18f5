/*
 * Lets the user correct or delete a filed flowsheet entry in a group below the history grid and
 * files the result at once. The button click switches the mode on by changing the label above the
 * grid. While that label stands, a row selected in the grid reaches LoadEntry, which fills the
 * fields and takes the next-draw line out of the program-wide comments. FileEdit validates, asks,
 * adds the audit lines, puts that line back and makes the remote call, and after success it copies
 * the new values into grid and comments. Cancel restores the comments saved by LoadEntry. Filing
 * and cancelling both end with LeaveEditMode and then CloseEditGroup.
 */
#include "fFlowsheetEdit.h"

#include "fFlowsheet.h"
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
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Also the flag of the mode: InEditMode and TFlowsheetArea::stgACSelectCell compare the label's
// text with these words. The latter has its own copy of the literal, so the two must change
// together.
const QString kEditMode = QStringLiteral("EDIT MODE");
// The same text the TFlowsheetArea constructor gives the label; LeaveEditMode brings it back.
const QString kActivity = QStringLiteral("Anticoagulation Activity (in order of INR entry)");

// Up to the first blank, or the whole line without one: "Next draw: Monday" gives "Next". A line
// that starts with a blank gives an empty word.
QString FirstWord(const QString& line) {
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

// The comparison is exact in case and punctuation, so "next" or "Next:" does not count.
bool IsDrawLine(const QString& word) {
    return word == QLatin1String("Next") || word == QLatin1String("Missed");
}

// The grid shows the server's dates, and the audit lines are stored with the
// entry: both in the server's form, the same on every workstation.
QString ShortDate(const QDate& d) {
    return wire::Date(d);
}

// Rows count from 1 as in the grid's data rows, hence the row - 1; a cell that has no item yet
// reads as empty text.
QString CellText(const TStringGrid* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row - 1, column);
    return item ? item->text() : QString();
}

// An existing item is reused so that it keeps its other properties; a new one passes to the table,
// which deletes it.
void SetCell(TStringGrid* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row - 1, column))
        item->setText(text);
    else
        grid->setItem(row - 1, column, new QTableWidgetItem(text));
}
} // namespace

// Decides by the first word of the last line. "Next" or "Missed" makes that line the trailer.
// "Edited" means an audit line closes the comments, so the line before it is tried. Any other word
// makes the last line the bare draw text. An empty list comes back unchanged with Found false.
TTrailerSplit SplitTrailer(const QStringList& comments) {
    TTrailerSplit r;
    r.Lines = comments;
    if (r.Lines.isEmpty())
        return r;
    const QString last = r.Lines.last();
    const QString w = FirstWord(last);
    if (IsDrawLine(w)) {
        r.Trailer = last;
        r.Found = true;
        r.Lines.removeLast();
    } else if (w != QLatin1String("Edited")) {
        // Entries filed without a next-draw line carry the draw text alone as their last line.
        r.Trailer = QStringLiteral("Next draw: ") + last;
        r.Found = true;
        r.Lines.removeLast();
    } else if (r.Lines.size() >= 2) {
        // With "Dose held", "Next draw: Monday", "Edited by: AB", the middle line becomes the
        // trailer and the other two stay in order. The search goes no further up, and an "Edited"
        // line standing alone leaves Found false.
        const QString before = r.Lines.at(r.Lines.size() - 2);
        if (IsDrawLine(FirstWord(before))) {
            r.Trailer = before;
            r.Found = true;
            r.Lines.removeAt(r.Lines.size() - 2);
        }
    }
    return r;
}

bool IsEditInrText(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // One sign is taken off, so ">>5" still fails at the number.
    if (t.startsWith(QLatin1Char('>')) || t.startsWith(QLatin1Char('<')))
        t = t.mid(1).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v >= 0 && v <= 20;
}

// Runs as the last step of the TFlowsheetArea constructor, because it uses btnEdit straight away
// and the handlers need the label and the grid. The page's layout must be a QVBoxLayout, as the
// cast below does not check it.
TFlowsheetEditArea::TFlowsheetEditArea(IShell& shell, TFlowsheetArea& flowsheet)
    : QObject(shell.Window()), FMain(shell), FFlow(flowsheet) {
    setObjectName(QStringLiteral("FlowsheetEditArea"));
    QWidget* page = shell.Page(TPage::Flowsheet);

    FFlow.btnEdit->setToolTip(QStringLiteral("Edit Flowsheet Entry"));
    FFlow.btnEdit->setFixedWidth(75);

    gbxEdit = new QGroupBox(QStringLiteral("Edit Mode"), page);
    gbxEdit->setObjectName(QStringLiteral("gbxEdit"));
    auto* form = new QFormLayout;

    dtpEdit = new QDateEdit(gbxEdit);
    dtpEdit->setObjectName(QStringLiteral("dtpEdit"));
    dtpEdit->setToolTip(QStringLiteral("Enter activity date"));
    dtpEdit->setCalendarPopup(true);
    // The same format the grid is filled with, so the date looks alike in both places.
    dtpEdit->setDisplayFormat(TWorkstationFormats::Instance().ShortDateFormat());
    form->addRow(QStringLiteral("Date:"), dtpEdit);

    edtEditINR = new QLineEdit(gbxEdit);
    edtEditINR->setObjectName(QStringLiteral("edtEditINR"));
    edtEditINR->setToolTip(QStringLiteral("Enter INR value"));
    form->addRow(QStringLiteral("INR:"), edtEditINR);

    edtPN = new QLineEdit(gbxEdit);
    edtPN->setObjectName(QStringLiteral("edtPN"));
    edtPN->setToolTip(QStringLiteral("Indicate notification mode."));
    form->addRow(QStringLiteral("Pt Notified:"), edtPN);

    edtTWD = new QLineEdit(gbxEdit);
    edtTWD->setObjectName(QStringLiteral("edtTWD"));
    // Read-only for the user, yet its text is still sent with the entry and written back to the
    // grid by FileEdit.
    edtTWD->setReadOnly(true);
    edtTWD->setToolTip(
        QStringLiteral("Total Weekly Dosage. Cannot edit this field as it relates to the daily dosing."));
    form->addRow(QStringLiteral("TWD:"), edtTWD);

    memEDIT = new QPlainTextEdit(gbxEdit);
    memEDIT->setObjectName(QStringLiteral("memEDIT"));
    memEDIT->setToolTip(QStringLiteral("Enter comments."));
    // A few lines are enough to edit; the rest of the page is the grid's.
    memEDIT->setMaximumHeight(memEDIT->fontMetrics().lineSpacing() * 6 + 10);
    form->addRow(QStringLiteral("Comments:"), memEDIT);

    lblEditDuz = new QLabel(gbxEdit);
    lblEditDuz->setObjectName(QStringLiteral("lblEditDuz"));

    ckbEditDel = new QCheckBox(QStringLiteral("&Delete Entire Entry"), gbxEdit);
    ckbEditDel->setObjectName(QStringLiteral("ckbEditDel"));
    ckbEditDel->setToolTip(QStringLiteral("Check to delete entire flowsheet entry upon commitment."));
    ckbEditCompR = new QCheckBox(QStringLiteral("&Remove Complication(s)"), gbxEdit);
    ckbEditCompR->setObjectName(QStringLiteral("ckbEditCompR"));
    ckbEditCompR->setToolTip(QStringLiteral("Check to remove complications from flowsheet entry."));
    // Stays hidden until LoadEntry meets an entry that has complications.
    ckbEditCompR->hide();

    btnEditOK = new QPushButton(QStringLiteral("&OK"), gbxEdit);
    btnEditOK->setObjectName(QStringLiteral("btnEditOK"));
    btnEditOK->setToolTip(QStringLiteral("Click to accept changes to flowsheet entry."));
    btnEditCan = new QPushButton(QStringLiteral("&Cancel"), gbxEdit);
    btnEditCan->setObjectName(QStringLiteral("btnEditCan"));
    btnEditCan->setToolTip(QStringLiteral("Click to cancel changes to flowsheet entry."));

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(ckbEditDel);
    boxes->addWidget(ckbEditCompR);
    boxes->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnEditOK);
    buttons->addWidget(btnEditCan);
    auto* column = new QVBoxLayout(gbxEdit);
    column->addLayout(form);
    column->addWidget(lblEditDuz);
    column->addLayout(boxes);
    column->addLayout(buttons);
    // Hidden until a row is loaded, so the grid has the page to itself outside an edit.
    gbxEdit->hide();
    static_cast<QVBoxLayout*>(page->layout())->addWidget(gbxEdit);

    connect(FFlow.btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnEditOK, &QPushButton::clicked, this, [this] { btnEditOKClick(); });
    connect(btnEditCan, &QPushButton::clicked, this, [this] { btnEditCanClick(); });
    // Program changes of the boxes run the handler as a click does.
    connect(ckbEditDel, &QCheckBox::toggled, this, [this] { ckbEditDelClick(); });
    // Shares the handler of the delete box, which returns at once while that box is clear. Ticking
    // this one therefore does nothing until OK, when FileEdit reads it.
    connect(ckbEditCompR, &QCheckBox::toggled, this, [this] { ckbEditDelClick(); });
}

// The label is the one place where the mode is kept; there is no separate flag that could disagree
// with it.
bool TFlowsheetEditArea::InEditMode() const {
    return FFlow.lblACAct->text() == kEditMode;
}

// The button's caption tells which way the click goes: "&Edit" enters the mode, anything else
// leaves it. The comparison includes the ampersand, so the caption here, in LeaveEditMode and in
// the TFlowsheetArea constructor must stay identical.
void TFlowsheetEditArea::btnEditClick() {
    QPushButton* btn = FFlow.btnEdit;
    if (btn->text() == QLatin1String("&Edit")) {
        btn->setText(QStringLiteral("Edit &Complete"));
        btn->setToolTip(QStringLiteral("Edit Complete"));
        btn->setFixedWidth(95);
        FFlow.lblACAct->setText(kEditMode);
        FFlow.lblACAct->setStyleSheet(QStringLiteral("color: yellow; background-color: black;"));
        FFlow.stgAC->setStyleSheet(QStringLiteral("QTableWidget { background-color: yellow; }"));
        // The edit group below takes room from the grid: keep three rows in sight, so the
        // user still sees which entry is being changed and its neighbours.
        const int row = FFlow.stgAC->rowCount() > 0 ? FFlow.stgAC->rowHeight(0)
                                                    : FFlow.stgAC->verticalHeader()->defaultSectionSize();
        FFlow.stgAC->setMinimumHeight(FFlow.stgAC->horizontalHeader()->sizeHint().height() + 3 * row +
                                      2 * FFlow.stgAC->frameWidth());
        ShowMessageBox(QStringLiteral("Select row to edit any or all contents (including COMMENTS)."),
                       QStringLiteral("Select Row"), mb::OK | mb::IconWarning);
        // No entry is loaded yet; that happens when the user selects a grid row.
        return;
    }
    LeaveEditMode();
}

// Undoes what btnEditClick changed on the label, grid and button. The edit group and its fields
// are left to CloseEditGroup.
void TFlowsheetEditArea::LeaveEditMode() {
    FFlow.lblACAct->setText(kActivity);
    FFlow.lblACAct->setStyleSheet(
        QStringLiteral("color: palette(window-text); background-color: palette(button);"));
    FFlow.stgAC->setStyleSheet(QString());
    FFlow.stgAC->setMinimumHeight(0);
    QPushButton* btn = FFlow.btnEdit;
    btn->setText(QStringLiteral("&Edit"));
    btn->setToolTip(QStringLiteral("Edit Flowsheet Entry"));
    btn->setFixedWidth(75);
}

// Called by stgACSelectCell with a grid row from 1; the program-wide lists are indexed from 0, so
// row 3 is entry 2. A row without a flowsheet line or comments is ignored before anything changes,
// while users and complications may be shorter lists and are checked where they are read.
void TFlowsheetEditArea::LoadEntry(int row) {
    TProgramState& s = FMain.State();
    const int entry = row - 1;
    if (entry < 0 || entry >= s.FlowsheetLines.size() || entry >= s.EntryComments.size())
        return;
    const QString line = s.FlowsheetLines.at(entry);
    EditRow = row;
    EditEntryNumber = Piece(line, 2);
    // The entry's own date in the server's form, kept apart from the date field so that a deletion
    // can return to it whatever the user has picked there.
    EditEntryDate = Piece(Piece(line, 1), QLatin1Char('|'), 2);

    // One entry at a time: its comments are about to lose their trailer, and a single saved copy
    // exists to restore them. CloseEditGroup enables the grid again.
    FFlow.stgAC->setEnabled(false);
    const QString dateCell = CellText(FFlow.stgAC, row, 0);
    gbxEdit->setTitle(QStringLiteral("EDIT MODE - ") + dateCell);
    // The grid shows the date as the workstation writes dates.
    QDate date = TWorkstationFormats::Instance().ParseShortDate(dateCell);
    // A row already corrected holds the server's form, since FileEdit writes that into the cell,
    // so this second reading is tried. If both fail, the date field starts at today.
    if (!date.isValid())
        date = ExternalDate(dateCell);
    dtpEdit->setDate(date.isValid() ? date : TClock::Today());
    edtEditINR->setText(CellText(FFlow.stgAC, row, 1));
    edtPN->setText(CellText(FFlow.stgAC, row, 2));
    edtTWD->setText(CellText(FFlow.stgAC, row, 3));
    {
        // toggled also fires for changes made by the program; blocked, the reset cannot start
        // ckbEditDelClick.
        const QSignalBlocker a(ckbEditDel), b(ckbEditCompR);
        ckbEditDel->setChecked(false);
        ckbEditCompR->setChecked(false);
    }
    gbxEdit->show();
    dtpEdit->setFocus();
    ckbEditCompR->setVisible(entry < s.EntryComplications.size() &&
                             !s.EntryComplications.at(entry).isEmpty());

    // A trailer left from another entry must not be filed with this one.
    EditTrailer.clear();
    FLoadedEntry = entry;
    // Saved whole before the split list replaces it below, so that Cancel can put back the
    // comments including the trailer.
    FLoadedComments = s.EntryComments.at(entry);
    const TTrailerSplit split = SplitTrailer(FLoadedComments);
    if (split.Found)
        EditTrailer = split.Trailer;
    // From here until filing or Cancel the program-wide comments lack the trailer, in step with
    // what the editor shows.
    s.EntryComments[entry] = split.Lines;
    memEDIT->setPlainText(split.Lines.join(QLatin1Char('\n')));

    const QString user = entry < s.EntryUsers.size() ? s.EntryUsers.at(entry) : QString();
    lblEditDuz->setText(user.isEmpty() ? QString() : QStringLiteral("Entered by: ") + user);
}

// Blank lines between comments survive, trailing ones go. An empty editor splits into one empty
// string, which the loop removes, so the result is an empty list and the line count sent to the
// server is right.
QStringList TFlowsheetEditArea::EditorLines() const {
    const QString text = memEDIT->toPlainText();
    QStringList lines = text.split(QLatin1Char('\n'));
    // A closing line break is not a comment line of its own.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

void TFlowsheetEditArea::btnEditOKClick() {
    FileEdit();
}

// Shared by the OK button and the delete box. Until the remote call succeeds, program state and
// grid are not touched, so each false return leaves the edit group open. The messages here are
// modal and run in order: validation, confirmation, then the error of the call.
bool TFlowsheetEditArea::FileEdit() {
    TProgramState& s = FMain.State();
    // A deletion skips the checks, as its fields were emptied beforehand. ckbEditDelClick calls in
    // while the box is still ticked, which makes this true.
    const bool deleting = ckbEditDel->isChecked();
    if (!deleting) {
        if (!IsEditInrText(wire::FromTyped(edtEditINR->text()))) {
            ShowMessageBox(
                QStringLiteral("The INR must be a number from 0 to 20 (a leading \">\" or \"<\" is "
                               "allowed), or left empty."),
                QStringLiteral("Invalid INR"), mb::OK | mb::IconWarning);
            edtEditINR->setFocus();
            return false;
        }
        // Today itself is accepted; the first refused date is tomorrow.
        if (dtpEdit->date() > TClock::Today()) {
            ShowMessageBox(QStringLiteral("The date of a flowsheet entry cannot lie in the future."),
                           QStringLiteral("Invalid Date"), mb::OK | mb::IconWarning);
            dtpEdit->setFocus();
            return false;
        }
    }
    if (ShowMessageBox(QStringLiteral("This will change the file NOW.  OK?"), QStringLiteral("Apply Changes"),
                       mb::YesNo | mb::IconQuestion) != mb::IDYES)
        return false;

    // The audit lines join the comments only once the server has them, so a
    // failed filing can be tried again without doubling them.
    QStringList lines = EditorLines();
    // Second parameter of the call: stays empty unless the complications are to be struck.
    QString removal;
    const QString today = ShortDate(TClock::Today());
    if (ckbEditCompR->isChecked()) {
        lines << QStringLiteral("Complication entry deleted by: ") + s.UserInitials + QStringLiteral(" on ") +
                     today;
        removal = QStringLiteral("0");
    }
    if (deleting) {
        lines << QStringLiteral("Entry deleted by: ") + s.UserInitials + QStringLiteral(" on ") + today;
    } else {
        // Read once, so the date and time in the audit line belong to the same moment even around
        // midnight. The C locale keeps the AM/PM text the same on each workstation.
        const QDateTime now = TClock::Now();
        lines << QStringLiteral("Edited by: ") + s.UserInitials + QStringLiteral(" - ") +
                     ShortDate(now.date()) + QLatin1Char(' ') +
                     QLocale::c().toString(now.time(), QStringLiteral("h:mm:ss AP"));
        // An entry without a next-draw line has no trailer to put back.
        if (!EditTrailer.isEmpty())
            lines << EditTrailer;
    }

    const QString date = ShortDate(dtpEdit->date());
    // Subscripts 0 to 7 are fixed fields and 7 holds the number of comment lines, which follow
    // from 8. Two comments, the audit line and a trailer make 4 lines: subscript 7 is "4" and the
    // text fills 8 to 11.
    QVector<QPair<QString, QString>> list{
        {QStringLiteral("0"), s.PatientId},   {QStringLiteral("1"), EditEntryNumber},
        {QStringLiteral("2"), date},          {QStringLiteral("3"), wire::FromTyped(edtEditINR->text())},
        {QStringLiteral("4"), edtPN->text()}, {QStringLiteral("5"), edtTWD->text()},
        {QStringLiteral("6"), s.UserId},      {QStringLiteral("7"), QString::number(lines.size())}};
    for (int i = 0; i < lines.size(); ++i)
        list.append({QString::number(8 + i), TextForServer(lines.at(i), 8)});
    try {
        // The lambda captures its own copy of the list, so it does not depend on the local
        // variable.
        CallRemote(QString::fromLatin1(rpc::Log), {TRpcValue::Fill([list](TParamRecord& p) {
                                                       p.PType = TParamType::list;
                                                       for (const auto& [sub, value] : list)
                                                           p.Mult.Set(sub, value);
                                                   }),
                                                   TRpcValue(removal)});
    } catch (const EBrokerError& e) {
        // Nothing was filed: the grid stays as it was and the edit stays open to be tried again.
        ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
        return false;
    }

    // A deleted entry keeps its row, since grid rows and list indices must go on matching; it is
    // left with its date, empty values and the deletion line as comment.
    SetCell(FFlow.stgAC, EditRow, 0, date);
    SetCell(FFlow.stgAC, EditRow, 1, wire::FromTyped(edtEditINR->text()));
    SetCell(FFlow.stgAC, EditRow, 2, edtPN->text());
    SetCell(FFlow.stgAC, EditRow, 3, edtTWD->text());
    const int entry = EditRow - 1;
    if (entry >= 0 && entry < s.EntryComments.size())
        s.EntryComments[entry] = lines;
    // The stored comments are now the filed ones, so a later Cancel must not bring the old ones
    // back.
    FLoadedEntry = -1;
    FFlow.memComm->setPlainText(lines.join(QLatin1Char('\n')));
    FFlow.lblFS->setText(QStringLiteral("Comments:"));

    // The mode ends before the grid is enabled again, so a selection from then on no longer
    // reaches LoadEntry.
    LeaveEditMode();
    CloseEditGroup();
    return true;
}

// Empties the text fields and the boxes for the next entry. EditRow, EditEntryNumber and
// EditTrailer keep their values until LoadEntry overwrites them.
void TFlowsheetEditArea::CloseEditGroup() {
    FFlow.stgAC->setEnabled(true);
    gbxEdit->setTitle(kEditMode);
    edtEditINR->clear();
    edtPN->clear();
    edtTWD->clear();
    gbxEdit->hide();
    memEDIT->clear();
    // After a deletion this runs inside ckbEditDelClick, so unticking the box must not call that
    // handler again.
    const QSignalBlocker a(ckbEditDel), b(ckbEditCompR);
    ckbEditDel->setChecked(false);
    ckbEditCompR->setChecked(false);
}

// Ticking the box starts the deletion at once, without waiting for OK. Answering No unticks it,
// which calls this handler a second time and ends at the first test.
void TFlowsheetEditArea::ckbEditDelClick() {
    if (!ckbEditDel->isChecked())
        return;
    if (ShowMessageBox(QStringLiteral("This will delete the flow sheet entry associated with this specific "
                                      "date.  OK?"),
                       QStringLiteral("Delete Flowsheet Entry"), mb::YesNo | mb::IconQuestion) != mb::IDYES) {
        ckbEditDel->setChecked(false);
        return;
    }
    // Any date the user had picked is dropped in favour of the entry's own, so the deletion is
    // filed under the date it was stored with.
    const QDate first = ExternalDate(EditEntryDate);
    if (first.isValid())
        dtpEdit->setDate(first);
    edtEditINR->clear();
    edtPN->clear();
    edtTWD->clear();
    // Emptied before FileEdit collects the lines, so the deletion is filed with its audit text and
    // none of the old comments.
    memEDIT->clear();
    FileEdit();
    // Needed when FileEdit returned false and the group is still open; after a filed deletion
    // CloseEditGroup has already cleared the box.
    ckbEditDel->setChecked(false);
}

void TFlowsheetEditArea::btnEditCanClick() {
    // The entry's comments get back the trailer taken out for the edit.
    TProgramState& s = FMain.State();
    // The index is -1 when nothing is loaded, and the upper bound guards against a list that has
    // become shorter since the entry was loaded.
    if (FLoadedEntry >= 0 && FLoadedEntry < s.EntryComments.size())
        s.EntryComments[FLoadedEntry] = FLoadedComments;
    FLoadedEntry = -1;
    LeaveEditMode();
    CloseEditGroup();
}
