#pragma once
// The lexicon tree as data: one node per result line of a lexicon search, built
// in the order the lines come and sorted by text. The frame that shows it is
// TTreeGridFrame (fTreeGridFrame).
#include <QString>
#include <QStringList>

#include <vector>

class TLexTreeNode {
public:
    QString VUID; // "+": has sub-entries, fetched when the node is opened
    QString Text;
    QString Code, CodeSys, CodeIEN, CodeDescription;
    QString TargetCodeSys, TargetCode, TargetCodeIEN, TargetCodeDescription;
    QString ParentIndex, ResultLine;
    std::vector<TLexTreeNode> Children;

    bool Expandable() const { return VUID == QLatin1String("+"); }
    // The "Searching..." child that stands for the sub-entries not yet fetched.
    static TLexTreeNode Placeholder(const QString& parentIndex);
};

// One node from a result line (VUID, text, code system, code, target code system,
// target code, -, parent line, internal number); a "+" node gets its placeholder.
TLexTreeNode LexNodeFromLine(const QString& line);

// What the search lines make: a child under the node at (parent line - 1) of the
// depth-first order at the moment it is added, else a top-level node; a parent
// line that names no node puts the entry at the top. Every level is sorted by text.
std::vector<TLexTreeNode> BuildLexTree(const QStringList& lines);
// The sub-entries of an opened node: one child per line, parent lines not used.
std::vector<TLexTreeNode> LexChildren(const QStringList& lines);
// Sorts every level alphabetically by text.
void SortLexTree(std::vector<TLexTreeNode>& nodes);
// Whether the search found nothing: no lines, or a first line whose piece 1 is -1.
bool LexNoMatch(const QStringList& lines);
