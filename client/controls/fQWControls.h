#pragma once
// Drop-down and list controls whose items are caret-delimited lines: piece 1 is
// the item's identifier, the pieces named by Pieces are what the user sees.
// Typing selects the first item whose displayed text starts with what was typed.

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVector>

// What both controls share: which pieces are displayed and where their columns start.
class TQWItemFormat {
public:
    // "2" or "2,3": the 1-based pieces shown, in order. Empty (or nothing valid)
    // means piece 2; returns false when the text held something that is not a piece number.
    bool SetPieces(const QString& pieces);
    QString Pieces() const { return FPiecesText; }
    // "5,45": tab stops (in characters): each further shown piece starts at the first
    // stop past the text before it; past the last stop it is set off by one space.
    bool SetTabPositions(const QString& positions);
    QString TabPositions() const { return FTabText; }

    // The text shown for one full item line.
    QString DisplayText(const QString& line) const;

private:
    QString FPiecesText = QStringLiteral("2");
    QVector<int> FPieceNums{2};
    QString FTabText;
    QVector<int> FTabs;
};

// Collects the keys typed in quick succession into one search text.
class TQWTypeAhead {
public:
    // The texts to try in order for the key just typed: the whole run typed so far,
    // then (when that finds nothing) the key alone.
    QStringList Add(const QString& typed);
    void Backspace();
    void Reset() { FText.clear(); }
    QString Text() const { return FText; }
    // After a miss, the run restarts from the key alone.
    void Restart(const QString& text) { FText = text; }

private:
    QString FText;
    QElapsedTimer FSince;
};

class TQWComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TQWComboBox(QWidget* parent = nullptr);

    void SetPieces(const QString& pieces);
    QString Pieces() const { return FFormat.Pieces(); }
    void SetTabPositions(const QString& positions);
    QString TabPositions() const { return FFormat.TabPositions(); }

    // The full item lines, in order.
    QStringList Items() const;
    // Replaces the items; nothing is selected afterwards.
    void SetItems(const QStringList& lines);
    void AddItem(const QString& line);
    void ClearItems();
    QString ItemLine(int index) const;

    // -1 when nothing is selected.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    // Piece 1 of the selected line; empty when nothing is selected.
    QString ItemID() const;
    // Selects the first item whose piece 1 equals id; returns false (and clears
    // the selection) when there is none.
    bool SelectByID(const QString& id);

    // The edit text when editable, otherwise the displayed text of the selection.
    QString Text() const { return currentText(); }
    // Selects the item whose displayed text equals text (ignoring case), or clears
    // the selection; an editable box shows text either way.
    void SetText(const QString& text);

    // True (the default): only listed items can be chosen, no free typing.
    void SetListItemsOnly(bool only);
    bool ListItemsOnly() const { return !isEditable(); }
    void SetDroppedDown(bool down);
    bool DroppedDown() const { return FDropped; }

    // Index of the first item whose displayed text starts with text (ignoring case), -1 when none.
    int FindPrefix(const QString& text) const;

    // Keeps the items in order of their displayed text (ignoring case); lines added
    // later go to their place.
    void SetSorted(bool sorted);
    bool Sorted() const { return FSorted; }
    // The longest text the user may type into an editable box; 0 for no limit.
    void SetMaxLength(int length);
    int MaxLength() const { return FMaxLength; }

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void EditTextEdited(const QString& text);

    TQWItemFormat FFormat;
    TQWTypeAhead FTypeAhead;
    bool FDropped = false;
    bool FDeleting = false;
    bool FCompleting = false;
    bool FSorted = false;
    int FMaxLength = 0;
};

class TQWListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TQWListBox(QWidget* parent = nullptr);

    void SetPieces(const QString& pieces);
    QString Pieces() const { return FFormat.Pieces(); }
    void SetTabPositions(const QString& positions);
    QString TabPositions() const { return FFormat.TabPositions(); }

    QStringList Items() const;
    void SetItems(const QStringList& lines);
    void AddItem(const QString& line);
    void ClearItems();
    QString ItemLine(int index) const;

    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index);
    QString ItemID() const;
    bool SelectByID(const QString& id);
    // Displayed text of the selection, empty when nothing is selected.
    QString Text() const;

    int FindPrefix(const QString& text) const;

    // Keeps the items in order of their displayed text (ignoring case).
    void SetSorted(bool sorted);
    bool Sorted() const { return FSorted; }

protected:
    void keyboardSearch(const QString& search) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();

    TQWItemFormat FFormat;
    TQWTypeAhead FTypeAhead;
    bool FSorted = false;
};
