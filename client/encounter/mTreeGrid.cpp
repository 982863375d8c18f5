/*
 * Turns lexicon result lines into sorted nodes. LexNodeFromLine reads one line; BuildLexTree nests
 * a whole result by its parent lines, while LexChildren makes a flat list for one opened node.
 * LexNoMatch has to be asked separately, since the builders would turn a "-1" line into an
 * ordinary node.
 */
#include "mTreeGrid.h"

#include "uPieces.h"

#include <algorithm>

TLexTreeNode TLexTreeNode::Placeholder(const QString& parentIndex) {
    TLexTreeNode n;
    n.Text = QStringLiteral("Searching...");
    n.CodeSys = QStringLiteral("ICD-10-CM");
    n.ParentIndex = parentIndex;
    return n;
}

TLexTreeNode LexNodeFromLine(const QString& line) {
    TLexTreeNode n;
    n.ResultLine = line;
    n.VUID = Piece(line, 1);
    n.Text = Piece(line, 2);
    n.CodeDescription = n.Text;
    n.CodeSys = Piece(line, 3);
    n.Code = Piece(line, 4);
    n.TargetCodeSys = Piece(line, 5);
    n.TargetCode = Piece(line, 6);
    bool ok = false;
    // Parent lines count from 1 and ParentIndex from 0, so "3" becomes "2"; a piece that is not a
    // number leaves it empty.
    const int parent = Piece(line, 8).toInt(&ok);
    if (ok)
        n.ParentIndex = QString::number(parent - 1);
    // A concept's code is its own internal number.
    n.CodeIEN = n.CodeSys == QLatin1String("SNOMED CT") ? n.Code : Piece(line, 9);
    if (n.Expandable())
        n.Children.push_back(TLexTreeNode::Placeholder(n.ParentIndex));
    return n;
}

namespace {
// The node at this place of the depth-first order, or null.
TLexTreeNode* NodeAt(std::vector<TLexTreeNode>& nodes, int& place) {
    // The count is shared through the reference. For A with child A1, then B, place 2 drops to 1
    // at A and 0 at A1, so B is returned.
    for (TLexTreeNode& n : nodes) {
        if (place == 0)
            return &n;
        --place;
        if (TLexTreeNode* found = NodeAt(n.Children, place))
            return found;
    }
    return nullptr;
}
} // namespace

std::vector<TLexTreeNode> BuildLexTree(const QStringList& lines) {
    std::vector<TLexTreeNode> roots;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        TLexTreeNode n = LexNodeFromLine(line);
        bool ok = false;
        const int parent = Piece(line, 8).toInt(&ok);
        TLexTreeNode* under = nullptr;
        if (ok && parent >= 1) {
            int place = parent - 1;
            under = NodeAt(roots, place);
        }
        if (under) {
            under->Children.push_back(std::move(n));
        } else {
            roots.push_back(std::move(n));
        }
    }
    // Sorting must wait until the last line is placed, because parent lines refer to the unsorted
    // order.
    SortLexTree(roots);
    return roots;
}

std::vector<TLexTreeNode> LexChildren(const QStringList& lines) {
    std::vector<TLexTreeNode> children;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        TLexTreeNode n = LexNodeFromLine(line);
        n.ParentIndex.clear();
        children.push_back(std::move(n));
    }
    SortLexTree(children);
    return children;
}

void SortLexTree(std::vector<TLexTreeNode>& nodes) {
    // Entries with equal text keep the order in which they arrived.
    std::stable_sort(nodes.begin(), nodes.end(), [](const TLexTreeNode& a, const TLexTreeNode& b) {
        return QString::localeAwareCompare(a.Text, b.Text) < 0;
    });
    for (TLexTreeNode& n : nodes)
        SortLexTree(n.Children);
}

bool LexNoMatch(const QStringList& lines) {
    // A single blank line also counts as no match. The emptiness test must come first, as front()
    // needs a line.
    return lines.isEmpty() || (lines.size() == 1 && lines.front().trimmed().isEmpty()) ||
           Piece(lines.front(), 1).trimmed() == QLatin1String("-1");
}
