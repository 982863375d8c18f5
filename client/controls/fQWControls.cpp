/*
 * Shows caret-delimited lines in a drop-down and a list box, keeping the full line in the item's
 * data so that its other pieces can be read back. A line passes through TQWItemFormat::DisplayText
 * for its visible text and, in a sorted control, through SortedRow for its place. When the shown
 * pieces or tab stops change, Refresh rebuilds the texts from the kept lines and sorts again if
 * needed. Typed keys go through TQWTypeAhead to a prefix search, while an editable drop-down
 * completes inside its edit line. Creating the first drop-down also installs a screen-reader
 * interface for combo boxes.
 */
#include "fQWControls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include "uPieces.h"

#include <algorithm>

namespace {
// Holds the full line in list box items; the drop-down keeps its lines under Qt::UserRole, where
// insertItem puts its user data.
constexpr int kLineRole = Qt::UserRole + 1;

// Comma-separated positive numbers; false when any entry is not one.
bool ParseNumbers(const QString& text, QVector<int>* out) {
    out->clear();
    bool clean = true;
    // Empty entries are skipped without counting as errors: "2,,3" gives 2 and 3 and true, while
    // "2,x,0" gives 2 and false.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n >= 1)
            out->append(n);
        else
            clean = false;
    }
    return clean;
}

int FindPrefixIn(const QAbstractItemModel* model, int column, const QString& text) {
    // Every string starts with an empty one, so without this check an empty search would hit row
    // 0.
    if (!model || text.isEmpty())
        return -1;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QString shown = model->index(i, column).data(Qt::DisplayRole).toString();
        if (shown.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Row at which a text shown as display goes in a list sorted by displayed text.
int SortedRow(const QAbstractItemModel* model, int column, const QString& display) {
    // A binary search for the end of equal texts; the rows must already be in this order. With
    // Ant, bee, Cat and the new text BEE, row 1 compares equal, so lo becomes 2, Cat is greater,
    // and the result is 2, just after bee.
    int lo = 0, hi = model ? model->rowCount() : 0;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const QString shown = model->index(mid, column).data(Qt::DisplayRole).toString();
        if (shown.compare(display, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool IsTypedText(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A space counts as printable, so it extends a search like a letter does. Backspace and Escape
    // may carry text too, but control characters fail isPrint.
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}
} // namespace

// ---------------------------------------------------------------- TQWItemFormat

bool TQWItemFormat::SetPieces(const QString& pieces) {
    QVector<int> nums;
    const bool clean = ParseNumbers(pieces, &nums);
    // Text without one valid number falls back to piece 2. Empty text still returns true, whereas
    // "x" returns false.
    if (nums.isEmpty())
        nums = {2};
    FPieceNums = nums;
    // The text is rebuilt from the parsed numbers, so Pieces() gives back "2,3" after " 2, x, 3".
    QStringList parts;
    for (int n : nums)
        parts << QString::number(n);
    FPiecesText = parts.join(QLatin1Char(','));
    return clean;
}

bool TQWItemFormat::SetTabPositions(const QString& positions) {
    QVector<int> tabs;
    const bool clean = ParseNumbers(positions, &tabs);
    // DisplayText takes the first stop past the text, which is the nearest one only while the
    // stops ascend. TabPositions() therefore returns "5,45" for "45,5".
    std::sort(tabs.begin(), tabs.end());
    FTabs = tabs;
    QStringList parts;
    for (int n : tabs)
        parts << QString::number(n);
    FTabText = parts.join(QLatin1Char(','));
    return clean;
}

QString TQWItemFormat::DisplayText(const QString& line) const {
    QString out;
    for (int k = 0; k < FPieceNums.size(); ++k) {
        const QString piece = Piece(line, QLatin1Char('^'), FPieceNums[k]);
        if (k > 0) {
            // Tab positions are tab stops: the piece starts at the first stop past the
            // text so far (at least one space on), so a column lines up under its heading
            // however long the pieces before it are.
            int column = -1;
            // The stop must lie strictly past the text. With stops 5 and 45, a 3-character text
            // gets 2 spaces up to column 5, a 5-character text gets 40 up to column 45, and a
            // 50-character text finds no stop and gets one space.
            for (int t : FTabs)
                if (t > out.size()) {
                    column = t;
                    break;
                }
            if (column > out.size())
                out += QString(column - out.size(), QLatin1Char(' '));
            else
                out += QLatin1Char(' ');
        }
        out += piece;
    }
    return out;
}

// ---------------------------------------------------------------- TQWTypeAhead

QStringList TQWTypeAhead::Add(const QString& typed) {
    // A pause longer than the platform's typing interval starts a new search.
    if (!FSince.isValid() || FSince.elapsed() > QApplication::keyboardInputInterval())
        FText.clear();
    FSince.restart();
    FText += typed;
    // Typing "a" and then "s" quickly yields "as" first and "s" second. The first key of a run
    // yields one entry, since run and key are the same.
    QStringList tries{FText};
    if (FText != typed)
        tries << typed;
    return tries;
}

void TQWTypeAhead::Backspace() {
    // Restarting the clock keeps the shortened run alive for the next key. Chopping an empty text
    // does nothing.
    FSince.restart();
    FText.chop(1);
}

// ---------------------------------------------------------------- TQWComboBox

namespace {
// A drop-down as a screen reader should read it: named by what it is for (its
// accessible name, else the label naming it), its choice as its value. The
// platform's own reading names it by its current choice.
class TComboBoxAccessible : public QAccessibleWidget {
public:
    explicit TComboBoxAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Combo()->currentText();
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!Combo()->accessibleName().isEmpty())
            return Combo()->accessibleName();
        // The search covers only labels that share the drop-down's parent. The ampersand marking a
        // shortcut letter is dropped, so "&Ward" is read as "Ward".
        if (QWidget* parent = Combo()->parentWidget())
            for (QLabel* l : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (l->buddy() == Combo())
                    return l->text().remove(QLatin1Char('&'));
        return Combo()->currentText();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The state comes from the list's real visibility and not from a stored flag, so it also
        // holds for combo boxes of other classes.
        s.expanded = Combo()->view() && Combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        s.editable = Combo()->isEditable();
        return s;
    }
    // Child 0 is the list and child 1 the edit line, which exists only while the box is editable.
    // child() and childCount() must agree on this, as indexOfChild walks both.
    int childCount() const override { return Combo()->isEditable() && Combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (index == 1 && Combo()->isEditable())
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction())
            Combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// Returning null lets Qt go on to its other factories. The cast accepts any QComboBox, so plain
// ones in the application get this interface as well.
QAccessibleInterface* ComboBoxFactory(const QString&, QObject* object) {
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return new TComboBoxAccessible(combo);
    return nullptr;
}
} // namespace

TQWComboBox::TQWComboBox(QWidget* parent) : QComboBox(parent) {
    // A local static is initialised once, so the factory is installed with the first drop-down and
    // not again for later ones.
    static const bool factory = [] {
        QAccessible::installFactory(ComboBoxFactory);
        return true;
    }();
    Q_UNUSED(factory);
    // With Qt's default policy, pressing Enter in an editable box would add the typed text as a
    // new item.
    setInsertPolicy(QComboBox::NoInsert);
    setEditable(false);
}

void TQWComboBox::SetPieces(const QString& pieces) {
    FFormat.SetPieces(pieces);
    Refresh();
}

void TQWComboBox::SetTabPositions(const QString& positions) {
    FFormat.SetTabPositions(positions);
    Refresh();
}

QStringList TQWComboBox::Items() const {
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << ItemLine(i);
    return out;
}

void TQWComboBox::SetItems(const QStringList& lines) {
    // While FCompleting is set, EditTextEdited returns at once, so changes to the items cannot
    // start a completion.
    QScopedValueRollback<bool> guard(FCompleting, true);
    clear();
    for (const QString& line : lines) {
        const QString shown = FFormat.DisplayText(line);
        insertItem(FSorted ? SortedRow(model(), modelColumn(), shown) : count(), shown, line);
    }
    // A drop-down starts with no choice made, as the user has made none.
    setCurrentIndex(-1);
}

void TQWComboBox::AddItem(const QString& line) {
    QScopedValueRollback<bool> guard(FCompleting, true);
    // Both are read before the insertion, because Qt's automatic selection of a first item would
    // overwrite them. An existing selection needs no repair: its index moves along when a row is
    // inserted above it.
    const int before = currentIndex();
    const QString edit = currentText();
    const QString shown = FFormat.DisplayText(line);
    insertItem(FSorted ? SortedRow(model(), modelColumn(), shown) : count(), shown, line);
    // QComboBox selects the first item added to an empty box; nothing was chosen.
    if (before < 0 && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(edit);
    }
}

void TQWComboBox::ClearItems() {
    clear();
}

QString TQWComboBox::ItemLine(int index) const {
    if (index < 0 || index >= count())
        return QString();
    // An item added through QComboBox itself without user data has no stored line, so its visible
    // text stands in.
    const QVariant line = itemData(index, Qt::UserRole);
    return line.isValid() ? line.toString() : itemText(index);
}

void TQWComboBox::SetItemIndex(int index) {
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

QString TQWComboBox::ItemID() const {
    // Free text typed into an editable box leaves the index at -1 when nothing matches, and so has
    // no identifier.
    const int i = currentIndex();
    return i < 0 ? QString() : Piece(ItemLine(i), QLatin1Char('^'), 1);
}

bool TQWComboBox::SelectByID(const QString& id) {
    // The comparison respects case, unlike SetText, and the first of several equal identifiers
    // wins.
    for (int i = 0; i < count(); ++i)
        if (Piece(ItemLine(i), QLatin1Char('^'), 1) == id) {
            setCurrentIndex(i);
            return true;
        }
    setCurrentIndex(-1);
    return false;
}

void TQWComboBox::SetText(const QString& text) {
    int match = -1;
    for (int i = 0; i < count() && match < 0; ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            match = i;
    QScopedValueRollback<bool> guard(FCompleting, true);
    // Must come before setEditText, since selecting puts the item's own text in the edit line.
    // With an item "Aspirin", SetText("ASPIRIN") selects it but an editable box still reads
    // "ASPIRIN".
    setCurrentIndex(match);
    if (isEditable())
        setEditText(text);
}

void TQWComboBox::SetListItemsOnly(bool only) {
    if (only == !isEditable())
        return;
    const int index = currentIndex();
    // Each switch to editable creates a new line edit, so the completer, event filter, connection
    // and length limit have to be set again below.
    setEditable(!only);
    if (!only) {
        // Our own type-ahead completes; Qt's completer would fight it.
        setCompleter(nullptr);
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textEdited, this, &TQWComboBox::EditTextEdited);
        lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    }
    setCurrentIndex(index);
}

void TQWComboBox::SetMaxLength(int length) {
    // Zero or less means no limit, for which 32767, QLineEdit's own default, is applied. On a box
    // that is not editable the value is only stored, and SetListItemsOnly applies it later.
    FMaxLength = length > 0 ? length : 0;
    if (isEditable())
        lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TQWComboBox::SetSorted(bool sorted) {
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    // Switching sorting off leaves the present order; lines added afterwards go to the end.
    if (!sorted)
        return;
    // Reorders what is there; the same line stays selected and the edit text stays.
    const QString current = currentIndex() >= 0 ? ItemLine(currentIndex()) : QString();
    const bool hadCurrent = currentIndex() >= 0;
    // SetItems clears both the selection and the edit text, so they are saved here and put back
    // afterwards.
    const QString edit = currentText();
    QScopedValueRollback<bool> guard(FCompleting, true);
    // The rebuild passes through an empty box and no selection; listeners should not take those
    // steps for choices.
    const QSignalBlocker block(this);
    // Items() returns a copy, so the lines outlive the clear() in SetItems. FSorted is already
    // true here, which makes SetItems insert each line at its sorted place.
    SetItems(Items());
    if (hadCurrent)
        for (int i = 0; i < count(); ++i)
            if (ItemLine(i) == current) {
                setCurrentIndex(i);
                break;
            }
    if (isEditable())
        setEditText(edit);
}

void TQWComboBox::SetDroppedDown(bool down) {
    if (down)
        showPopup();
    else
        hidePopup();
}

int TQWComboBox::FindPrefix(const QString& text) const {
    return FindPrefixIn(model(), modelColumn(), text);
}

void TQWComboBox::showPopup() {
    FDropped = true;
    QComboBox::showPopup();
}

void TQWComboBox::hidePopup() {
    QComboBox::hidePopup();
    FDropped = false;
}

void TQWComboBox::keyPressEvent(QKeyEvent* event) {
    if (!isEditable()) {
        // Going from "as" to "a" searches for "a" again. Once the run is empty FindPrefix returns
        // -1 and the selection stays.
        if (event->key() == Qt::Key_Backspace) {
            FTypeAhead.Backspace();
            const int i = FindPrefix(FTypeAhead.Text());
            if (i >= 0)
                setCurrentIndex(i);
            event->accept();
            return;
        }
        if (IsTypedText(event)) {
            const QStringList tries = FTypeAhead.Add(event->text());
            // When the whole run finds nothing but the last key does, Restart makes that key the
            // new run. When both miss, the selection and the run stay as they are.
            for (const QString& t : tries) {
                const int i = FindPrefix(t);
                if (i >= 0) {
                    setCurrentIndex(i);
                    FTypeAhead.Restart(t);
                    break;
                }
            }
            // Accepted even on a miss, so that QComboBox does not run its own search or open the
            // list on a space.
            event->accept();
            return;
        }
        // Shift arrives as a key press of its own before a capital letter, so it must not end the
        // run; other keys, such as the arrows, do.
        if (event->key() != Qt::Key_Shift)
            FTypeAhead.Reset();
    }
    QComboBox::keyPressEvent(event);
}

bool TQWComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the key before the line edit does, so FDeleting is set by the time
    // textEdited arrives. The key itself is passed on.
    if (isEditable() && watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Deleting must not complete the text again, or the user could never shorten it.
        FDeleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return QComboBox::eventFilter(watched, event);
}

void TQWComboBox::EditTextEdited(const QString& text) {
    if (FCompleting)
        return;
    QScopedValueRollback<bool> guard(FCompleting, true);
    QLineEdit* edit = lineEdit();
    const int match = FindPrefix(text);
    // Read before setCurrentIndex, which replaces the text and moves the cursor.
    const int cursor = edit->cursorPosition();
    setCurrentIndex(match); // also replaces the edit text
    // Completion happens only when typing at the end; an edit in the middle or a deletion still
    // updates the selected index.
    if (match >= 0 && !FDeleting && cursor == text.size()) {
        const QString full = itemText(match);
        // Keeps the user's own letters: "as" with the item "Aspirin" becomes "aspirin". The
        // selection then starts at 7 with length 2 - 7 = -5, which marks "pirin" and leaves the
        // cursor after "as".
        edit->setText(text + full.mid(text.size()));
        // The completed tail stays selected so the next key replaces it.
        edit->setSelection(int(full.size()), int(text.size() - full.size()));
    } else {
        // setCurrentIndex has overwritten the edit, so what the user typed is put back, also when
        // nothing matched.
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
    // An edit that comes without a key press, such as a paste from the menu, must not inherit the
    // mark of an earlier deletion.
    FDeleting = false;
}

void TQWComboBox::Refresh() {
    QScopedValueRollback<bool> guard(FCompleting, true);
    // Free text belongs to no item, so it is saved here and restored below when nothing is
    // selected.
    const QString edit = currentText();
    for (int i = 0; i < count(); ++i)
        setItemText(i, FFormat.DisplayText(ItemLine(i)));
    if (isEditable() && currentIndex() < 0)
        setEditText(edit);
    if (FSorted) { // other pieces shown may mean another order
        // SetSorted returns at once if the flag does not change, so it is lowered first to force a
        // new sort.
        FSorted = false;
        SetSorted(true);
    }
}

// ---------------------------------------------------------------- TQWListBox

TQWListBox::TQWListBox(QWidget* parent) : QListWidget(parent) {
    // ItemIndex and Text speak of the current row as the selection, which fits only a
    // single-selection list.
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TQWListBox::SetPieces(const QString& pieces) {
    FFormat.SetPieces(pieces);
    Refresh();
}

void TQWListBox::SetTabPositions(const QString& positions) {
    FFormat.SetTabPositions(positions);
    Refresh();
}

QStringList TQWListBox::Items() const {
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << ItemLine(i);
    return out;
}

void TQWListBox::SetItems(const QStringList& lines) {
    clear();
    for (const QString& line : lines)
        AddItem(line);
    SetItemIndex(-1);
}

void TQWListBox::AddItem(const QString& line) {
    auto* it = new QListWidgetItem(FFormat.DisplayText(line));
    // The line is stored before insertion, so listeners to the insertion already find it. The list
    // owns the item from insertItem on.
    it->setData(kLineRole, line);
    insertItem(FSorted ? SortedRow(model(), 0, it->text()) : count(), it);
}

void TQWListBox::SetSorted(bool sorted) {
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (!sorted)
        return;
    // ItemLine gives an empty string for row -1, so this flag tells "no selection" apart from a
    // selected empty line.
    const bool hadCurrent = currentRow() >= 0;
    const QString current = ItemLine(currentRow());
    const QSignalBlocker block(this);
    SetItems(Items());
    if (hadCurrent)
        for (int i = 0; i < count(); ++i)
            if (ItemLine(i) == current) {
                SetItemIndex(i);
                break;
            }
}

void TQWListBox::ClearItems() {
    clear();
}

QString TQWListBox::ItemLine(int index) const {
    const QListWidgetItem* it = item(index);
    if (!it)
        return QString();
    const QVariant line = it->data(kLineRole);
    return line.isValid() ? line.toString() : it->text();
}

void TQWListBox::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        // Qt keeps the current row and the selection separately, so both are cleared.
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

QString TQWListBox::ItemID() const {
    const int i = currentRow();
    return i < 0 ? QString() : Piece(ItemLine(i), QLatin1Char('^'), 1);
}

bool TQWListBox::SelectByID(const QString& id) {
    for (int i = 0; i < count(); ++i)
        if (Piece(ItemLine(i), QLatin1Char('^'), 1) == id) {
            SetItemIndex(i);
            return true;
        }
    SetItemIndex(-1);
    return false;
}

QString TQWListBox::Text() const {
    const QListWidgetItem* it = currentRow() >= 0 ? item(currentRow()) : nullptr;
    return it ? it->text() : QString();
}

int TQWListBox::FindPrefix(const QString& text) const {
    return FindPrefixIn(model(), 0, text);
}

// QListWidget's key handling passes typed text here; this replaces Qt's search, so that the
// displayed text and the shared run decide the match.
void TQWListBox::keyboardSearch(const QString& search) {
    for (const QString& t : FTypeAhead.Add(search)) {
        const int i = FindPrefix(t);
        if (i >= 0) {
            SetItemIndex(i);
            FTypeAhead.Restart(t);
            return;
        }
    }
}

void TQWListBox::keyPressEvent(QKeyEvent* event) {
    // With no run to shorten, Backspace goes to the base class. Unlike in the drop-down, arrow
    // keys do not end a run here; the pause measured in Add does.
    if (event->key() == Qt::Key_Backspace && !FTypeAhead.Text().isEmpty()) {
        FTypeAhead.Backspace();
        const int i = FindPrefix(FTypeAhead.Text());
        if (i >= 0)
            SetItemIndex(i);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TQWListBox::Refresh() {
    // Only the visible text changes; the stored line stays, so pieces hidden now can be shown
    // later.
    for (int i = 0; i < count(); ++i)
        item(i)->setText(FFormat.DisplayText(ItemLine(i)));
    if (FSorted) { // other pieces shown may mean another order
        FSorted = false;
        SetSorted(true);
    }
}
