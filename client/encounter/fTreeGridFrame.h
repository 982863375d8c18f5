#pragma once
// The lexicon tree frame: the tree of TLexTreeNode entries (data in mTreeGrid)
// under a title bar, and below it the description, code and target code of the
// highlighted entry.
#include "mTreeGrid.h"

#include <QFrame>
#include <QTreeWidgetItem>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

// A tree row and the entry it shows; its sub-entries are the row's children.
class TLexTreeItem : public QTreeWidgetItem {
public:
    explicit TLexTreeItem(const TLexTreeNode& node);
    TLexTreeNode Node; // without children
};

class TTreeGridFrame : public QFrame {
    Q_OBJECT
public:
    explicit TTreeGridFrame(QWidget* parent = nullptr);

    QTreeWidget* tv = nullptr;
    QWidget* pnlTop = nullptr;
    QLabel* stTitle = nullptr;
    QWidget* pnlHint = nullptr;
    QLabel *pnlDescText = nullptr, *pnlCodeSys = nullptr, *pnlTargetCodeSys = nullptr;
    QPlainTextEdit *mmoDesc = nullptr, *mmoCode = nullptr, *mmoTargetCode = nullptr;
    QFrame* pnlSpace = nullptr;

    // The highlighted entry, or null.
    TLexTreeNode* SelectedNode() const;
    TLexTreeItem* SelectedItem() const;
    bool ShowDescription() const { return fShowDesc; }
    void SetShowDescription(bool show);
    bool ShowCode() const { return fShowCode; }
    void SetShowCode(bool show);
    bool ShowTargetCode() const { return fShowTargetCode; }
    void SetShowTargetCode(bool show);
    QString Title() const;
    void SetTitle(const QString& title);
    int HorizPanelSpace() const { return fHorizPanelSpace; }
    void SetHorizPanelSpace(int space);
    int VertPanelSpace() const { return fVertPanelSpace; }
    void SetVertPanelSpace(int space);
    QString DescTitle() const;
    void SetDescTitle(const QString& title);
    QString CodeTitle() const;
    void SetCodeTitle(const QString& title);
    QString TargetTitle() const;
    void SetTargetTitle(const QString& title);
    int SeparatorSpace() const;
    void SetSeparatorSpace(int space);

    // Selects and shows the entry whose text equals AValue (letter case aside); false when none does.
    bool FindNode(const QString& AValue);
    void ClearData();
    // Fills the tree from lexicon search lines.
    void SetColumnTreeModel(const QStringList& ResultSet);
    // Fills the tree from built nodes.
    void SetNodes(const std::vector<TLexTreeNode>& nodes);
    // Puts these entries in place of the row's children.
    void ReplaceChildren(TLexTreeItem* item, const std::vector<TLexTreeNode>& children);
    void SortAll();
    int EntryCount() const; // every row, placeholders included
    // The widest entry text in pixels, its indentation included.
    int WidestEntry() const;
    // Shows the highlighted entry's details and lays the rows out.
    void UpdateDetails();

signals:
    void SelectionChanged();
    void Expanding(TLexTreeItem* item);
    void EntryDoubleClicked(TLexTreeItem* item);
    void TreeFocusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutRows();
    int fHorizPanelSpace = 0, fVertPanelSpace = 0;
    bool fShowDesc = true, fShowCode = true, fShowTargetCode = true;
    QWidget *FDescRow = nullptr, *FCodeRow = nullptr, *FTargetRow = nullptr;
};
