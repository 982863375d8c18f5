/*
 * Checks the combo box and list box that hold caret-delimited lines, show chosen pieces of them
 * and identify a line by its first piece. The display text is tested on TQWItemFormat alone and
 * then on both controls, which must agree with it. The remaining slots fill a control with
 * kClinics and drive it by id, index, text and keystrokes, comparing ItemIndex, ItemID and Text
 * after each step. The keyboard slots first show the widget and wait until it is exposed, then
 * send the keys.
 */
#include "fQWControls.h"
#include "uTestRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Each line is id, name and place. Two names start with "anticoag" in different case, and "31"
// contains the "3" used as a missing id; the expected indexes and matches below depend on this
// order.
const QStringList kClinics{"12^Anticoag Clinic^Main", "7^Bleeding Review^Annex", "31^anticoag Phone^Main",
                           "4^Cardiology^Tower"};
} // namespace

class TestQWControls : public QObject {
    Q_OBJECT
private slots:
    // The row data are the pieces to show, the column positions, one line, the text expected and
    // the piece list as it reads back after parsing.
    void displayText_data() {
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("piecesRead");
        QTest::newRow("default piece 2") << ""
                                         << ""
                                         << "1^Name^X"
                                         << "Name"
                                         << "2";
        QTest::newRow("piece 3") << "3"
                                 << ""
                                 << "1^Name^X"
                                 << "X"
                                 << "3";
        QTest::newRow("two pieces, no columns") << "2,3"
                                                << ""
                                                << "1^Name^X"
                                                << "Name X"
                                                << "2,3";
        // "Name" has 4 characters, so 6 spaces bring the next piece to column 10.
        QTest::newRow("two pieces in columns") << "2,3"
                                               << "10"
                                               << "1^Name^X"
                                               << "Name      X"
                                               << "2,3";
        // Column 3 lies inside "Name", so a single space separates the pieces instead.
        QTest::newRow("column already passed") << "2,3"
                                               << "3"
                                               << "1^Name^X"
                                               << "Name X"
                                               << "2,3";
        // "Xy" is padded to column 5. No position is given for the third piece, so one space comes
        // before it.
        QTest::newRow("three pieces, one column") << "3,2,1"
                                                  << "5"
                                                  << "1^Nm^Xy"
                                                  << "Xy   Nm 1"
                                                  << "3,2,1";
        // The padding to column 8 stays even though piece 5 does not exist, hence the four
        // trailing spaces.
        QTest::newRow("missing piece is empty") << "2,5"
                                                << "8"
                                                << "1^Name"
                                                << "Name    "
                                                << "2,5";
        QTest::newRow("spaces in the list") << " 2 , 3 "
                                            << ""
                                            << "a^b^c"
                                            << "b c"
                                            << "2,3";
        // Neither a word, nor 0, nor a negative number is a piece, and with nothing left the
        // default is used. Pieces() reports that default, not the text that was set.
        QTest::newRow("garbage falls back to 2") << "x,0,-1"
                                                 << ""
                                                 << "a^b^c"
                                                 << "b"
                                                 << "2";
        QTest::newRow("id only") << "1"
                                 << ""
                                 << "a^b"
                                 << "a"
                                 << "1";
    }
    void displayText() {
        QFETCH(QString, pieces);
        QFETCH(QString, tabs);
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QFETCH(QString, piecesRead);
        TQWItemFormat f;
        f.SetPieces(pieces);
        f.SetTabPositions(tabs);
        QCOMPARE(f.DisplayText(line), shown);
        QCOMPARE(f.Pieces(), piecesRead);

        // Both controls show the same.
        TQWComboBox cbo;
        cbo.SetPieces(pieces);
        cbo.SetTabPositions(tabs);
        cbo.SetItems({line});
        QCOMPARE(cbo.itemText(0), shown);
        TQWListBox lst;
        lst.SetPieces(pieces);
        lst.SetTabPositions(tabs);
        lst.SetItems({line});
        QCOMPARE(lst.item(0)->text(), shown);
    }

    void comboSelection() {
        TQWComboBox cbo;
        cbo.SetItems(kClinics);
        QVERIFY(cbo.ListItemsOnly());
        QCOMPARE(cbo.Items(), kClinics);
        QCOMPARE(cbo.ItemIndex(), -1); // filling chooses nothing
        QCOMPARE(cbo.ItemID(), QString());
        QCOMPARE(cbo.Text(), QString());

        // Created after the filling, so it counts just the change made by SelectByID.
        QSignalSpy changed(&cbo, &QComboBox::currentIndexChanged);
        QVERIFY(cbo.SelectByID("31"));
        QCOMPARE(cbo.ItemIndex(), 2);
        QCOMPARE(cbo.ItemID(), QString("31"));
        QCOMPARE(cbo.Text(), QString("anticoag Phone"));
        QCOMPARE(changed.count(), 1);

        // A failed search clears the selection made before it; it does not leave "31" chosen.
        QVERIFY(!cbo.SelectByID("3")); // "3" is not "31": ids compare whole
        QCOMPARE(cbo.ItemIndex(), -1);
        QCOMPARE(cbo.ItemID(), QString());

        cbo.SetItemIndex(3);
        QCOMPARE(cbo.ItemID(), QString("4"));
        QCOMPARE(cbo.ItemLine(3), kClinics[3]);
        // An index past the end deselects, and ItemLine answers an empty string for it.
        cbo.SetItemIndex(99);
        QCOMPARE(cbo.ItemIndex(), -1);
        QCOMPARE(cbo.ItemLine(99), QString());

        // Matches the whole name regardless of case. With ListItemsOnly on, a text that is not in
        // the list deselects, as "Nowhere" shows.
        cbo.SetText("bleeding review");
        QCOMPARE(cbo.ItemID(), QString("7"));
        cbo.SetText("Nowhere");
        QCOMPARE(cbo.ItemIndex(), -1);

        // The first item added to an empty box is not chosen for the user.
        TQWComboBox one;
        // A plain QComboBox makes the first item inserted into an empty box current, so the
        // control has to undo or prevent that.
        one.AddItem("1^Only");
        QCOMPARE(one.ItemIndex(), -1);
        one.AddItem("2^Second");
        QCOMPARE(one.Items(), (QStringList{"1^Only", "2^Second"}));

        // Changing the pieces shown keeps the lines and the selection.
        cbo.SelectByID("12");
        cbo.SetPieces("3");
        // The text now comes from piece 3, while the id is still read from piece 1 of the stored
        // line.
        QCOMPARE(cbo.Text(), QString("Main"));
        QCOMPARE(cbo.ItemID(), QString("12"));
        QCOMPARE(cbo.Items(), kClinics);

        cbo.ClearItems();
        QCOMPARE(cbo.Items(), QStringList());
        QCOMPARE(cbo.ItemID(), QString());
    }

    void comboTypeAhead_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        // Both "Anticoag Clinic" and "anticoag Phone" fit, and the earlier line wins.
        QTest::newRow("first of two matches") << "anti"
                                              << "12";
        // The space counts as part of the search, and the P after it tells the two apart.
        QTest::newRow("case ignored") << "ANTICOAG P"
                                      << "31";
        // Compares the start of the name: "Anticoag Clinic" also has a word with C but is not
        // chosen.
        QTest::newRow("single letter") << "c"
                                       << "4";
        // Neither "z" nor "zb" starts a name, so the last key is tried alone and "b" finds
        // Bleeding Review.
        QTest::newRow("run without match falls back to the key") << "zb"
                                                                 << "7";
        QTest::newRow("nothing matches: nothing chosen") << "q"
                                                         << "";
    }
    void comboTypeAhead() {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        TQWComboBox cbo;
        cbo.SetItems(kClinics);
        cbo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cbo));
        QTest::keyClicks(&cbo, typed);
        QCOMPARE(cbo.ItemID(), id);
    }

    void comboTypeAheadPauseAndBackspace() {
        TQWComboBox cbo;
        cbo.SetItems(kClinics);
        cbo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cbo));
        QTest::keyClicks(&cbo, "anticoag p");
        QCOMPARE(cbo.ItemID(), QString("31"));
        QTest::keyClick(&cbo, Qt::Key_Backspace);
        // Two steps back remove the "p" and the space. The shorter text fits both anticoag lines
        // again, so the choice returns to the first.
        QTest::keyClick(&cbo, Qt::Key_Backspace);
        QCOMPARE(cbo.ItemID(), QString("12")); // "anticoag" again
        // After a pause the next key starts a new search.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(&cbo, "b");
        QCOMPARE(cbo.ItemID(), QString("7"));
    }

    void editableCombo() {
        TQWComboBox cbo;
        cbo.SetListItemsOnly(false);
        QVERIFY(!cbo.ListItemsOnly());
        QVERIFY(cbo.lineEdit());
        cbo.SetItems(kClinics);
        cbo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cbo));
        cbo.lineEdit()->setFocus();

        // After "card" the rest of "Cardiology" is filled in and selected, so the next key typed
        // would replace it. The typed letters keep their lower case.
        QTest::keyClicks(cbo.lineEdit(), "card");
        QCOMPARE(cbo.ItemID(), QString("4"));
        QCOMPARE(cbo.Text(), QString("cardiology")); // completed, typed part as typed
        QCOMPARE(cbo.lineEdit()->selectedText(), QString("iology"));

        // Deleting the completed tail does not complete it again.
        QTest::keyClick(cbo.lineEdit(), Qt::Key_Backspace);
        // Backspace removed the selected "iology" only. The item stays chosen, since "card" still
        // fits it.
        QCOMPARE(cbo.Text(), QString("card"));
        QCOMPARE(cbo.ItemID(), QString("4"));

        // Free text that matches nothing is kept, with nothing selected.
        QTest::keyClicks(cbo.lineEdit(), "x");
        QCOMPARE(cbo.Text(), QString("cardx"));
        QCOMPARE(cbo.ItemIndex(), -1);
        // An editable QComboBox by default inserts the typed text as a new item on Return, which
        // would put a line without an id in the list.
        QTest::keyClick(cbo.lineEdit(), Qt::Key_Return);
        QCOMPARE(cbo.count(), kClinics.size()); // Enter never adds an item

        // Here an unknown text stays in the edit field, unlike in the list-only box, where it
        // merely deselects. A text equal to a name apart from case still selects its line.
        cbo.SetText("Free text");
        QCOMPARE(cbo.Text(), QString("Free text"));
        QCOMPARE(cbo.ItemIndex(), -1);
        cbo.SetText("CARDIOLOGY");
        QCOMPARE(cbo.ItemID(), QString("4"));
    }

    void droppedDown() {
        TQWComboBox cbo;
        cbo.SetItems(kClinics);
        cbo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cbo));
        QVERIFY(!cbo.DroppedDown());
        cbo.SetDroppedDown(true);
        QVERIFY(cbo.DroppedDown());
        // Looks at the popup itself, so DroppedDown() cannot pass on a stored flag alone.
        QVERIFY(cbo.view()->isVisible());
        cbo.SetDroppedDown(false);
        QVERIFY(!cbo.DroppedDown());
    }

    void listBox() {
        TQWListBox lst;
        lst.SetPieces("2,3");
        lst.SetTabPositions("20");
        lst.SetItems(kClinics);
        QCOMPARE(lst.Items(), kClinics);
        QCOMPARE(lst.ItemIndex(), -1);
        QCOMPARE(lst.Text(), QString());
        QVERIFY(lst.SelectByID("7"));
        QCOMPARE(lst.ItemIndex(), 1);
        // "Bleeding Review" has 15 characters, so 5 spaces lead up to column 20.
        QCOMPARE(lst.Text(), QString("Bleeding Review     Annex"));
        // A QListWidget keeps the current row and the selected rows separately, so both are
        // checked after choosing and after the failed search.
        QCOMPARE(lst.selectedItems().size(), 1);
        QVERIFY(!lst.SelectByID("99"));
        QCOMPARE(lst.ItemID(), QString());
        QVERIFY(lst.selectedItems().isEmpty());
        lst.SetItemIndex(0);
        QCOMPARE(lst.ItemID(), QString("12"));
        lst.AddItem("55^Zeta^Z");
        // The four clinics take indexes 0 to 3, so the added line is number 4. Adding it leaves
        // the selection on "12".
        QCOMPARE(lst.ItemLine(4), QString("55^Zeta^Z"));
        QCOMPARE(lst.ItemID(), QString("12"));

        lst.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lst));
        lst.setFocus();
        QTest::keyClicks(&lst, "anticoag p");
        QCOMPARE(lst.ItemID(), QString("31"));
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(&lst, "Z");
        QCOMPARE(lst.ItemID(), QString("55"));
    }
};
// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included here, after
// the class.
TESSALINE_TEST(TestQWControls)
#include "tst_controls.moc"
