/*
 * Lets the user search a clinical lexicon, browse the matches as a tree and pick one, which is
 * returned as a caret-separated string. LexiconLookup sets the options, prepares the window and
 * runs it. Each search goes through DoSearch, which checks the number of matches, fetches them and
 * fills the tree; opening a category fetches its children on demand. The selection controls the OK
 * button, and OK builds the result. FExtend is shared by the search methods: it chooses between
 * the plain and the extended search and also affects labels and columns.
 */
#include "fQEVLex.h"

#include "fTreeGridFrame.h"
#include "rLex.h"
#include "uExceptions.h"
#include "uMessageBox.h"
#include "uPieces.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const int kMinWidth = 640;
const int kMinHeight = 480;
// A search matching exactly 5000 records is still shown; 5001 is refused before the list is
// fetched.
const int kMostEntries = 5000;

// The hourglass while a search runs.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so searches may nest as long as each push has its pop.
    // The destructor guarantees that on early returns and exceptions too.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

void ShowCallError(const EBrokerError& e) {
    ShowMessageBox(e.Message(), QStringLiteral("Tessaline"), mb::OK | mb::IconError);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Buttons in a dialog are auto-default in Qt, so a focused one would take over the Enter key.
    // Turning that off leaves the choice to SetDefault.
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Tries the user's locale first, then the C locale, so "250.00" counts as a number even where the
// decimal sign is a comma. "E11.9" fails in both, and blank text is not a number.
bool isNumeric(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    QLocale().toDouble(t, &ok);
    if (!ok)
        QLocale::c().toDouble(t, &ok);
    return ok;
}

TfrmQEVLex::TfrmQEVLex(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmQEVLex"));
    setWindowTitle(QStringLiteral("Lookup Other Diagnosis"));
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* box = new QVBoxLayout(this);
    lblSearch = new QLabel(QStringLiteral("Search for Diagnosis:"), this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->setWordWrap(true);
    box->addWidget(lblSearch);
    auto* searchRow = new QHBoxLayout;
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    lblSearch->setBuddy(txtSearch);
    cmdSearch =
        Button(this, "cmdSearch", QStringLiteral("&Search"), QStringLiteral("Click to execute the search."));
    searchRow->addWidget(txtSearch, 1);
    searchRow->addWidget(cmdSearch);
    box->addLayout(searchRow);

    lblSelect = new QLabel(QStringLiteral("Select from one of the following items:"), this);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    lblSelect->setVisible(false);
    box->addWidget(lblSelect);
    tgfLex = new TTreeGridFrame(this);
    tgfLex->setObjectName(QStringLiteral("tgfLex"));
    tgfLex->SetTitle(QStringLiteral("Term"));
    box->addWidget(tgfLex, 1);

    auto* buttons = new QHBoxLayout;
    cmdExtendedSearch = Button(this, "cmdExtendedSearch", QStringLiteral("&Extend Search"), QString());
    cmdExtendedSearch->setVisible(false);
    cmdExtendedSearch->setEnabled(false);
    cmdOK = Button(this, "cmdOK", QStringLiteral("&OK"), QStringLiteral("Click to accept selected term."));
    cmdOK->setEnabled(false);
    cmdCancel =
        Button(this, "cmdCancel", QStringLiteral("&Cancel"), QStringLiteral("Click to cancel the search."));
    buttons->addWidget(cmdExtendedSearch);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    box->addLayout(buttons);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    box->addWidget(lblStatus);

    // Both calls touch widgets made above, so they cannot move further up. LexiconLookup later
    // replaces the 12 with its caller's value.
    SetDefault(cmdSearch);
    SetLexApp(12);

    // Connected after the set-up, so none of these handlers runs while the window is being built.
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearchChange(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearchClick(); });
    connect(cmdExtendedSearch, &QPushButton::clicked, this, [this] { cmdExtendedSearchClick(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tgfLex, &TTreeGridFrame::SelectionChanged, this, [this] { tgfLextvChange(); });
    connect(tgfLex, &TTreeGridFrame::Expanding, this, [this](TLexTreeItem* i) { tgfLextvExpanding(i); });
    connect(tgfLex, &TTreeGridFrame::EntryDoubleClicked, this,
            [this](TLexTreeItem* i) { tgfLextvDblClick(i); });
    connect(tgfLex, &TTreeGridFrame::TreeFocusChanged, this, [this] { tgfLextvEnterExit(); });
}

void TfrmQEVLex::SetLexApp(int LexApp) {
    FLexApp = LexApp;
    if (LexApp == 12) {
        setWindowTitle(QStringLiteral("Lookup Diagnosis"));
        lblSearch->setText(QStringLiteral("Search for Diagnosis:"));
    }
}

// For "10D^ICD-10-CM" this gives "ICD-10-CM".
QString TfrmQEVLex::DisplayName() const {
    return Piece(FICDVersion, 2);
}

// The result depends on FExtend for 12, so it has to be asked for after the kind of search is
// settled.
QString TfrmQEVLex::SearchLabel() const {
    if (FLexApp == 12)
        return FExtend ? DisplayName() + QStringLiteral(" Diagnoses") : QStringLiteral("SNOMED CT Concepts");
    if (FLexApp == 13)
        return QStringLiteral("Current Procedural Terminology (CPT)");
    return QStringLiteral("Clinical Lexicon");
}

void TfrmQEVLex::SetDefault(QPushButton* button) {
    for (QPushButton* b : {cmdSearch, cmdOK, cmdCancel, cmdExtendedSearch})
        b->setDefault(b == button);
}

// The top-level window of the parent, or null without a parent; FitWidth then measures against the
// screen.
QWidget* TfrmQEVLex::Owner() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

// Called directly by LexiconLookup after the public fields are set, since the titles and columns
// depend on them. It is meant to run once per dialog: a second call would put the message in front
// of the label again.
void TfrmQEVLex::FormShow() {
    cmdExtendedSearch->setToolTip(QStringLiteral("Search ") + DisplayName() +
                                  QStringLiteral(" Diagnoses..."));
    tgfLex->SetShowDescription(true);
    tgfLex->SetShowCode(true);
    tgfLex->SetShowTargetCode(!FI10Active);
    tgfLex->SetHorizPanelSpace(8);
    tgfLex->SetVertPanelSpace(4);
    tgfLex->SetTargetTitle(DisplayName() + QStringLiteral(":  "));
    if (!FMessage.isEmpty()) {
        // The label's height is measured before and after the message is added, and the window
        // grows by the difference, so the tree keeps its room.
        const int before = lblSearch->sizeHint().height();
        lblSearch->setText(FMessage + QStringLiteral("\n\n") + lblSearch->text());
        resize(width(), height() + lblSearch->sizeHint().height() - before);
    }
    FitWidth();
    if (FExtend && !txtSearch->text().isEmpty())
        cmdExtendedSearchClick();
}

// Changed text makes the shown matches stale, so they are cleared, OK is disabled and Enter
// searches again. The window also returns to its minimum width, but only if there were entries to
// clear.
void TfrmQEVLex::txtSearchChange() {
    SetDefault(cmdSearch);
    cmdExtendedSearch->setVisible(false);
    cmdExtendedSearch->setEnabled(false);
    // Without ICD-10 a new term starts over with the plain search. With ICD-10 active, FExtend
    // keeps the value LexiconLookup gave it.
    if (!FI10Active)
        FExtend = false;
    if (tgfLex->tv->topLevelItemCount() > 0) {
        tgfLex->ClearData();
        cmdOK->setEnabled(false);
        resize(minimumWidth(), height());
    }
}

void TfrmQEVLex::cmdSearchClick() {
    FCodeSys.clear();
    // Set before the search because FillTree can only lower this flag.
    FSingleCodeSys = true;
    if (!FI10Active)
        FExtend = false;
    // DoSearch hides the target code again at its end if the search was an extended one.
    tgfLex->SetShowTargetCode(true);
    DoSearch();
}

// Raises FExtend for this one search and, without ICD-10, drops it afterwards so that the next
// plain search is not extended. DoSearch also calls this when a plain search finds nothing.
void TfrmQEVLex::cmdExtendedSearchClick() {
    FExtend = true;
    FCodeSys.clear();
    DoSearch();
    cmdExtendedSearch->setVisible(false);
    cmdExtendedSearch->setEnabled(false);
    if (!FI10Active)
        FExtend = false;
}

void TfrmQEVLex::DoSearch() {
    if (txtSearch->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Enter a term to search for, then click \"SEARCH\""),
                       QStringLiteral("Information"), mb::OK | mb::IconInformation);
        return;
    }
    const QString label = SearchLabel();
    {
        TWaitCursor wait;
        lblStatus->setText(QStringLiteral("Searching ") + label + QStringLiteral("..."));
        // The upper-case form is used for the count, the search and the lookup in the tree.
        const QString term = txtSearch->text().toUpper();
        QStringList lines;
        try {
            // Counting first means that a term that is too broad costs one small call instead of a
            // huge list.
            const int count = LexiconMatchCount(term);
            if (count > kMostEntries) {
                lblStatus->clear();
                ShowMessageBox(
                    QStringLiteral("Your search '") + term + QStringLiteral("'") +
                        QStringLiteral(" matched ") + QString::number(count) +
                        QStringLiteral(" records, too many to display.\r\n\r\nSuggestions:\r\n    *  "
                                       " Refine your search by adding more words\r\n    *   Try "
                                       "different keywords"),
                    QStringLiteral("Refine Search"), mb::OK | mb::IconInformation);
                return;
            }
            SearchLexicon(lines, term, FLexApp, FI10Active, FExtend, FDate);
        } catch (const EBrokerError& e) {
            lblStatus->clear();
            ShowCallError(e);
            return;
        }
        // Built from the current FExtend. An extended ICD-9 search without matches reads "0
        // matches found by ICD-9-CM Diagnoses Search.", while a plain one ends after "found".
        const QString by =
            FExtend ? QStringLiteral(" by ") + label + QStringLiteral(" Search.") : QStringLiteral(".");
        if (LexNoMatch(lines)) {
            if (FLexApp == 12 && !FExtend) {
                // Falls back to the extended search, which enters DoSearch again. It cannot go
                // deeper, because FExtend is then true and a second miss takes the other branch.
                // The inner call sets the status text and columns itself.
                cmdExtendedSearchClick();
            } else {
                lblStatus->setText(QStringLiteral("0 matches found") + by);
                lblSelect->setVisible(false);
                txtSearch->setFocus();
                txtSearch->selectAll();
                cmdOK->setEnabled(false);
                tgfLex->ClearData();
                tgfLex->tv->setEnabled(false);
                SetDefault(cmdSearch);
            }
        } else {
            lblStatus->setText(QString::number(lines.size()) + QStringLiteral(" matches found") + by);
            // The tree must be filled before FitWidth, which measures its widest entry.
            FillTree(lines);
            FitWidth();
            lblSelect->setVisible(true);
            tgfLex->tv->setEnabled(true);
            tgfLex->tv->setFocus();
            if (tgfLex->FindNode(term)) {
                cmdOK->setEnabled(true);
                tgfLex->tv->setFocus();
            }
            // The wider search is offered for words only: after a plain search for "250.00" the
            // button stays hidden.
            if (FLexApp == 12 && !FExtend && !isNumeric(term)) {
                cmdExtendedSearch->setVisible(true);
                cmdExtendedSearch->setEnabled(true);
            }
            // Enter should no longer repeat the search once the matches are shown; selecting an
            // entry that can be accepted makes OK the default.
            cmdSearch->setDefault(false);
        }
    }
    if (FExtend)
        tgfLex->SetShowTargetCode(false);
}

// Notes the code systems of the lines, then loads the tree. Lines from systems A, A, B clear
// FSingleCodeSys at the third line and leave B in FCodeSys. Empty lines are skipped in this
// comparison.
void TfrmQEVLex::FillTree(const QStringList& lines) {
    QString previous;
    bool first = true;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QString sys = Piece(line, 3);
        // The first line has no predecessor; comparing it with the empty start value would wrongly
        // report mixed systems.
        if (!first && sys != previous)
            FSingleCodeSys = false;
        previous = sys;
        first = false;
        FCodeSys = sys;
    }
    tgfLex->SetColumnTreeModel(lines);
    tgfLextvChange();
}

// Fetches the children of a category when it is opened, using the category's own code as the
// search term. The extended search is requested here whatever FExtend says.
void TfrmQEVLex::tgfLextvExpanding(TLexTreeItem* item) {
    if (!item || !item->Node.Expandable())
        return;
    QStringList lines;
    try {
        // Declared inside the try block, so the normal cursor is back before the error message
        // appears.
        TWaitCursor wait;
        SearchLexicon(lines, item->Node.Code, FLexApp, FI10Active, true, FDate);
    } catch (const EBrokerError& e) {
        ShowCallError(e);
        return;
    }
    // No match replaces the children with an empty list, whereas a failed call returned above and
    // left them as they were.
    tgfLex->ReplaceChildren(item, LexNoMatch(lines) ? std::vector<TLexTreeNode>{} : LexChildren(lines));
    tgfLex->SortAll();
    tgfLex->tv->viewport()->update();
    tgfLex->UpdateDetails();
    // Replacing the children can affect the selection, so the OK button is worked out again.
    tgfLextvChange();
}

// Only an entry that cannot be expanded may be accepted. Selecting one also makes OK the default,
// so Enter accepts it; on a category or no selection the default button is left alone.
void TfrmQEVLex::tgfLextvChange() {
    const TLexTreeNode* n = tgfLex->SelectedNode();
    if (n && !n->Expandable()) {
        cmdOK->setEnabled(true);
        SetDefault(cmdOK);
    } else {
        cmdOK->setEnabled(false);
    }
}

// Refreshes OK when the tree gains or loses focus, without moving the default button.
void TfrmQEVLex::tgfLextvEnterExit() {
    cmdOK->setEnabled(tgfLex->SelectedNode() != nullptr && !tgfLex->SelectedNode()->Expandable());
}

void TfrmQEVLex::tgfLextvDblClick(TLexTreeItem* item) {
    // cmdOKClick works on the selection and not on the clicked item, so the two must be the same
    // entry.
    if (item && !item->Node.Expandable() && item == tgfLex->SelectedItem())
        cmdOKClick();
}

// Builds FCode according to the entry's code system and then closes. The early returns leave the
// dialog open for another choice.
void TfrmQEVLex::cmdOKClick() {
    const TLexTreeItem* item = tgfLex->SelectedItem();
    // A "+" entry is a category to open; it never stands for a code.
    if (!item || item->Node.Expandable())
        return;
    const TLexTreeNode& n = item->Node;
    // An entry without a code is resolved by a server call on its VUID. A blank reply or "-1"
    // counts as no code; otherwise the result has just two pieces, code and text.
    if (n.Code.isEmpty()) {
        QString code;
        try {
            code = LexiconCodeForEntry(n.VUID, FLexApp, FDate);
        } catch (const EBrokerError& e) {
            ShowCallError(e);
            return;
        }
        if (code.trimmed().isEmpty() || code.trimmed() == QLatin1String("-1")) {
            ShowMessageBox(QStringLiteral("No code was found for \"") + n.Text +
                               QStringLiteral("\". Please choose another entry."),
                           windowTitle(), mb::OK | mb::IconWarning);
            return;
        }
        FCode = code + QLatin1Char('^') + n.Text;
    } else if (n.CodeSys.startsWith(QLatin1String("ICD"))) {
        FCode =
            n.Code + QLatin1Char('^') + n.Text + QLatin1Char('^') + n.CodeIEN + QLatin1Char('^') + n.CodeSys;
    } else if (n.CodeSys.startsWith(QLatin1String("SNO"))) {
        // The target code takes the first place and the SNOMED code moves into the text. Target
        // 250.00, text Diabetes and code 73211009 begin the result as "250.00^Diabetes (SNOMED CT
        // 73211009)", followed by the entry's CodeIEN and code system.
        FCode = n.TargetCode + QLatin1Char('^') + n.Text + QStringLiteral(" (SNOMED CT ") + n.Code +
                QLatin1Char(')') + QLatin1Char('^') + n.CodeIEN + QLatin1Char('^') + n.CodeSys;
    } else {
        FCode = QLatin1Char('^') + n.CodeIEN + QLatin1Char('^') + n.CodeSys;
    }
    accept();
}

// Widens the window to the widest entry within the owner's width, or the screen's if there is no
// usable owner. With a widest entry of 900 the wish is 930; an owner 800 wide cuts it to 800, and
// the layout margins are added on top.
void TfrmQEVLex::FitWidth() {
    const int wanted = std::max(kMinWidth, tgfLex->WidestEntry() + 30);
    QWidget* owner = Owner();
    int limit = owner ? owner->width() : 0;
    if (limit <= 0 && screen())
        limit = screen()->availableGeometry().width();
    const int treeWidth = limit > 0 ? std::min(wanted, limit) : wanted;
    const QMargins m = layout()->contentsMargins();
    resize(std::max(minimumWidth(), treeWidth + m.left() + m.right()), height());
    if (owner) {
        const QRect g = owner->frameGeometry();
        // Centred on the owner. Once the window is visible its vertical position is kept, so it
        // does not jump after each search.
        move(g.x() + (g.width() - frameGeometry().width()) / 2,
             isVisible() ? y() : g.y() + (g.height() - frameGeometry().height()) / 2);
    }
}

// Runs one lookup and returns when the dialog closes. Code is overwritten either way: a cancelled
// lookup leaves it empty, not at its former value.
void LexiconLookup(QString& Code, int LexApp, bool DefaultExtend, bool I10Active, const QString& AMessage,
                   double ADate, QWidget* owner) {
    auto dlg = std::make_unique<TfrmQEVLex>(owner);
    dlg->SetLexApp(LexApp);
    dlg->FDate = ADate;
    dlg->FI10Active = I10Active;
    dlg->FICDVersion = I10Active ? QStringLiteral("10D^ICD-10-CM") : QStringLiteral("ICD^ICD-9-CM");
    dlg->FMessage = AMessage;
    // For 12 the caller's DefaultExtend is ignored. Without ICD-10 the flag falls back to false as
    // soon as the user types or searches, so the plain search still comes first.
    dlg->FExtend = LexApp == 12 ? true : DefaultExtend;
    // Must follow the assignments above, which it reads, and come before exec so the window opens
    // with its final labels and size.
    dlg->FormShow();
    dlg->exec();
    Code = dlg->result() == QDialog::Accepted ? dlg->FCode : QString();
}
