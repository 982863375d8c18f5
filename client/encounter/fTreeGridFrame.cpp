/*
 * Shows lexicon nodes as a tree with a detail panel below it. Search lines go through BuildLexTree
 * into SetNodes, which makes one row per node; each row keeps its own copy of the node without
 * children. A selection change runs UpdateDetails, which copies the selected node into the memos
 * and ends in LayoutRows, where the rows get their sizes. Refilling blocks the tree's signals, so
 * SetNodes refreshes the details itself. The owner fetches sub-entries on Expanding and hands them
 * to ReplaceChildren.
 */
#include "fTreeGridFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The sub-entries become child rows, so the copied node drops its own list and the two cannot
// drift apart. A "+" node gets the open mark even when it has no child row.
TLexTreeItem::TLexTreeItem(const TLexTreeNode& node) : Node(node) {
    Node.Children.clear();
    setText(0, node.Text);
    if (node.Expandable())
        setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

namespace {
// Recurses through the source nodes, because the copy held by the new row has no children left.
// The parent row or the tree takes ownership of each row.
void AddItems(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TLexTreeNode>& nodes) {
    for (const TLexTreeNode& n : nodes) {
        auto* item = new TLexTreeItem(n);
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
        AddItems(item, tree, n.Children);
    }
}

// Depth-first over the live tree, a parent before its children, with depth 0 at the top level.
// Child counts are read during the walk, so the callback must not add or remove rows.
void EachItem(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*, int depth)>& f) {
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* i, int depth) {
        f(i, depth);
        for (int c = 0; c < i->childCount(); ++c)
            walk(i->child(c), depth + 1);
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
        walk(tree->topLevelItem(t), 0);
}

// A memo without scroll bars shows only what fits, so it relies on LayoutRows to give its row
// enough height. The zero document margin keeps that height a plain multiple of the line height.
QPlainTextEdit* Memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->document()->setDocumentMargin(0);
    m->setBackgroundVisible(false);
    m->viewport()->setAutoFillBackground(false);
    return m;
}
} // namespace

TTreeGridFrame::TTreeGridFrame(QWidget* parent) : QFrame(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(2, 2, 2, 2);
    stTitle = new QLabel(pnlTop);
    stTitle->setObjectName(QStringLiteral("stTitle"));
    top->addWidget(stTitle);
    box->addWidget(pnlTop);

    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setColumnCount(1);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setSelectionMode(QAbstractItemView::SingleSelection);
    tv->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->setAllColumnsShowFocus(true);
    tv->setMouseTracking(true); // rows light up under the mouse
    tv->setIndentation(19);
    // The selection stays visible when the tree does not have the focus.
    QPalette pal = tv->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    tv->setPalette(pal);
    // Two filters are needed: tooltip events arrive at the viewport, focus events at the tree
    // itself.
    tv->viewport()->installEventFilter(this);
    tv->installEventFilter(this);
    box->addWidget(tv, 1);

    pnlSpace = new QFrame(this);
    pnlSpace->setObjectName(QStringLiteral("pnlSpace"));
    pnlSpace->setFrameShape(QFrame::HLine);
    box->addWidget(pnlSpace);

    pnlHint = new QWidget(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    auto* hint = new QVBoxLayout(pnlHint);
    hint->setContentsMargins(2, 2, 2, 2);
    hint->setSpacing(2);
    // Title and memo are taken by reference so that the frame's own fields are filled; the
    // returned row widget is what LayoutRows resizes.
    auto row = [&](QLabel*& title, const char* titleName, const QString& text, QPlainTextEdit*& memo,
                   const char* memoName) {
        auto* w = new QWidget(pnlHint);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        title = new QLabel(text, w);
        title->setObjectName(QLatin1String(titleName));
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        memo = Memo(w, memoName);
        h->addWidget(title);
        h->addWidget(memo, 1);
        hint->addWidget(w);
        return w;
    };
    FDescRow = row(pnlDescText, "pnlDescText", QStringLiteral("Description:  "), mmoDesc, "mmoDesc");
    FCodeRow = row(pnlCodeSys, "pnlCodeSys", QStringLiteral("SNOMED CT:  "), mmoCode, "mmoCode");
    FTargetRow = row(pnlTargetCodeSys, "pnlTargetCodeSys", QString(), mmoTargetCode, "mmoTargetCode");
    box->addWidget(pnlHint);

    // The current row and the selected row can change separately, so both signals are followed.
    // One click can raise both, so listeners must accept SelectionChanged twice for the same
    // entry.
    connect(tv, &QTreeWidget::currentItemChanged, this, [this] {
        UpdateDetails();
        emit SelectionChanged();
    });
    connect(tv, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateDetails();
        emit SelectionChanged();
    });
    // The casts to TLexTreeItem hold because AddItems creates its rows as that type; a plain
    // QTreeWidgetItem in tv would break them.
    connect(tv, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* i) { emit Expanding(static_cast<TLexTreeItem*>(i)); });
    connect(tv, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i) { emit EntryDoubleClicked(static_cast<TLexTreeItem*>(i)); });
    LayoutRows();
}

TLexTreeItem* TTreeGridFrame::SelectedItem() const {
    const QList<QTreeWidgetItem*> sel = tv->selectedItems();
    return sel.isEmpty() ? nullptr : static_cast<TLexTreeItem*>(sel.front());
}

// The pointer leads into the row itself and is valid only as long as the row: ClearData, SetNodes
// or replacing the row's siblings ends it.
TLexTreeNode* TTreeGridFrame::SelectedNode() const {
    TLexTreeItem* i = SelectedItem();
    return i ? &i->Node : nullptr;
}

void TTreeGridFrame::SetShowDescription(bool show) {
    fShowDesc = show;
    LayoutRows();
}
void TTreeGridFrame::SetShowCode(bool show) {
    fShowCode = show;
    LayoutRows();
}
void TTreeGridFrame::SetShowTargetCode(bool show) {
    fShowTargetCode = show;
    LayoutRows();
}
QString TTreeGridFrame::Title() const {
    return stTitle->text();
}
void TTreeGridFrame::SetTitle(const QString& title) {
    stTitle->setText(title);
}
void TTreeGridFrame::SetHorizPanelSpace(int space) {
    fHorizPanelSpace = space;
    LayoutRows();
}
void TTreeGridFrame::SetVertPanelSpace(int space) {
    fVertPanelSpace = space;
    LayoutRows();
}
QString TTreeGridFrame::DescTitle() const {
    return pnlDescText->text();
}
void TTreeGridFrame::SetDescTitle(const QString& title) {
    pnlDescText->setText(title);
    LayoutRows();
}
QString TTreeGridFrame::CodeTitle() const {
    return pnlCodeSys->text();
}
void TTreeGridFrame::SetCodeTitle(const QString& title) {
    pnlCodeSys->setText(title);
    LayoutRows();
}
QString TTreeGridFrame::TargetTitle() const {
    return pnlTargetCodeSys->text();
}
void TTreeGridFrame::SetTargetTitle(const QString& title) {
    pnlTargetCodeSys->setText(title);
    LayoutRows();
}
int TTreeGridFrame::SeparatorSpace() const {
    return pnlSpace->height();
}
void TTreeGridFrame::SetSeparatorSpace(int space) {
    pnlSpace->setFixedHeight(std::max(0, space));
}

// The walk does not stop at a hit, but only the first match in depth-first order is kept. Just the
// rows present are compared, so sub-entries not yet fetched cannot be found.
bool TTreeGridFrame::FindNode(const QString& AValue) {
    QTreeWidgetItem* found = nullptr;
    EachItem(tv, [&](QTreeWidgetItem* i, int) {
        if (!found && i->text(0).compare(AValue, Qt::CaseInsensitive) == 0)
            found = i;
    });
    if (!found)
        return false;
    tv->setCurrentItem(found);
    found->setSelected(true);
    // Scrolling to a row opens its collapsed parents, so Expanding can be emitted from here.
    tv->scrollToItem(found);
    return true;
}

void TTreeGridFrame::ClearData() {
    tv->clear();
    UpdateDetails();
}

void TTreeGridFrame::SetColumnTreeModel(const QStringList& ResultSet) {
    SetNodes(BuildLexTree(ResultSet));
}

// Leaves nothing highlighted and emits no SelectionChanged, so a caller that depends on the
// selection must refresh itself. Row pointers taken earlier are invalid afterwards.
void TTreeGridFrame::SetNodes(const std::vector<TLexTreeNode>& nodes) {
    const QSignalBlocker quiet(tv);
    tv->clear();
    AddItems(nullptr, tv, nodes);
    tv->setCurrentItem(nullptr);
    tv->clearSelection();
    UpdateDetails();
}

void TTreeGridFrame::ReplaceChildren(TLexTreeItem* item, const std::vector<TLexTreeNode>& children) {
    const QSignalBlocker quiet(tv);
    // Has to be worked out before the children are taken away, because the selected row may be one
    // of those deleted next.
    const bool wasSelected = SelectedItem() && SelectedItem() != item && SelectedItem()->parent() == item;
    // takeChildren hands ownership to the caller, so the old rows must be deleted here.
    qDeleteAll(item->takeChildren());
    AddItems(item, tv, children);
    if (wasSelected)
        tv->clearSelection();
}

void TTreeGridFrame::SortAll() {
    tv->sortItems(0, Qt::AscendingOrder);
}

int TTreeGridFrame::EntryCount() const {
    int n = 0;
    EachItem(tv, [&](QTreeWidgetItem*, int) { ++n; });
    return n;
}

// Collapsed rows count too. With an indentation of 19, a 100-pixel text one level down needs 100 +
// 2 * 19 = 138 pixels.
int TTreeGridFrame::WidestEntry() const {
    int widest = 0;
    const QFontMetrics fm(tv->font());
    EachItem(tv, [&](QTreeWidgetItem* i, int depth) {
        widest = std::max(widest, fm.horizontalAdvance(i->text(0)) + (depth + 1) * tv->indentation());
    });
    return widest;
}

// Without a selection only the memos are emptied; the titles keep their last text. A selected node
// always replaces the code title, but the target title only when it names a target code system, so
// a title from SetTargetTitle can remain.
void TTreeGridFrame::UpdateDetails() {
    const TLexTreeNode* n = SelectedNode();
    if (!n) {
        mmoDesc->clear();
        mmoCode->clear();
        mmoTargetCode->clear();
    } else {
        mmoDesc->setPlainText(n->CodeDescription);
        pnlCodeSys->setText(n->CodeSys + QStringLiteral(":  "));
        mmoCode->setPlainText(n->Code);
        if (!n->TargetCodeSys.isEmpty())
            pnlTargetCodeSys->setText(n->TargetCodeSys + QStringLiteral(":  "));
        mmoTargetCode->setPlainText(n->TargetCode);
    }
    LayoutRows();
}

// Each shown row as high as its wrapped text, hidden rows one pixel high, the
// titles as wide as the widest shown one plus the horizontal space.
void TTreeGridFrame::LayoutRows() {
    // Setters and resizing end up here, and there is nothing to size until the rows are built.
    if (!FDescRow)
        return;
    struct TRow {
        QWidget* Row;
        QLabel* Title;
        QPlainTextEdit* Memo;
        bool Shown;
    } rows[] = {{FDescRow, pnlDescText, mmoDesc, fShowDesc},
                {FCodeRow, pnlCodeSys, mmoCode, fShowCode},
                {FTargetRow, pnlTargetCodeSys, mmoTargetCode, fShowTargetCode}};
    // Hidden rows do not widen the title column. If the widest shown title is 80 pixels and the
    // horizontal space 5, all three titles become 85 wide.
    int titleWidth = 0;
    for (const TRow& r : rows)
        if (r.Shown)
            titleWidth = std::max(titleWidth, r.Title->fontMetrics().horizontalAdvance(r.Title->text()));
    titleWidth += fHorizPanelSpace;
    for (const TRow& r : rows) {
        r.Title->setFixedWidth(titleWidth);
        if (!r.Shown) {
            r.Row->setFixedHeight(1);
            r.Title->setVisible(false);
            r.Memo->setVisible(false);
            continue;
        }
        r.Title->setVisible(true);
        r.Memo->setVisible(true);
        const QFontMetrics fm(r.Memo->font());
        // A panel of 300 with titles of 85 leaves 300 - 85 - 8 = 207 pixels for wrapping. The
        // floor of 20 keeps the width positive when the panel is narrower than the titles.
        const int width = std::max(20, pnlHint->width() - titleWidth - 8);
        const QString text = r.Memo->toPlainText().isEmpty() ? QStringLiteral(" ") : r.Memo->toPlainText();
        const int lineHeight = fm.height();
        const int textHeight =
            fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text).height();
        // Rounds up to whole lines: a text height of 30 at a line height of 14 gives 43 / 14 = 3
        // lines. With a vertical space of 2 the row becomes 3 * 14 + 2 * 2 = 46 high.
        const int lines = std::max(1, (textHeight + lineHeight - 1) / lineHeight);
        r.Row->setFixedHeight(lines * lineHeight + fVertPanelSpace * (lines - 1));
    }
}

// The wrapping width follows the panel's width, so the row heights must be worked out again.
void TTreeGridFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutRows();
}

bool TTreeGridFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tv->viewport() && event->type() == QEvent::ToolTip) {
        // The full text only of an entry that is wider than the tree.
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = tv->itemAt(help->pos());
        const QRect rect = item ? tv->visualItemRect(item) : QRect();
        if (item &&
            rect.left() + tv->fontMetrics().horizontalAdvance(item->text(0)) > tv->viewport()->width())
            QToolTip::showText(help->globalPos(), item->text(0), tv->viewport());
        else
            QToolTip::hideText();
        // The event counts as handled even without a tip, so the tree's own tooltip handling does
        // not run.
        return true;
    }
    // Focus events are only reported and then passed on, because the tree still needs them.
    if (watched == tv && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        emit TreeFocusChanged();
    return QFrame::eventFilter(watched, event);
}
