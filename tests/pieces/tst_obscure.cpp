/*
 * Checks a reversible text scrambler that works from a table of twenty rows of 94 characters. The
 * scrambled text begins and ends with a character that names a row, its code being the row number
 * plus 32. In between, each character is looked up in the first row and replaced by the one at the
 * same place in the second; characters not in the rows pass unchanged. The table is shared by all
 * calls, so the test that installs its own puts the default back at the end.
 */
#include "uObscure.h"
#include "uTestRegistry.h"

#include <QSet>
#include <QtTest>

namespace {
// The 94 characters a row is made of: 32..126 without the caret.
QString RowSet() {
    // Codes 32 to 126 are 95 characters; leaving out the caret makes 94.
    QString row;
    for (int c = 32; c <= 126; ++c)
        if (c != '^')
            row += QChar(c);
    return row;
}
} // namespace

class TestObscure : public QObject {
    Q_OBJECT
private slots:
    void defaultTable() {
        const QStringList rows = DefaultObscureTable();
        QCOMPARE(rows.size(), 20);
        QCOMPARE(DefaultObscureTable(), rows); // the same in every program
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), 20);
        // The default table must pass the same checks as a table supplied by a caller.
        QVERIFY(SetObscureTable(rows));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("access;verify") << "DOC1234;PASS!word9";
        QTest::newRow("every printable") << [] {
            QString s;
            for (int c = 32; c <= 126; ++c)
                s += QChar(c);
            return s;
        }();
        QTest::newRow("caret and semicolon") << "a^b;c";
        QTest::newRow("only carets") << "^^";
        QTest::newRow("outside 32..126") << QString("\t") + QChar(0xE9) + "x" + QChar(127) + QChar(0x263A);
    }
    void roundTrip() {
        QFETCH(QString, text);
        // ObscureText takes no row numbers, so the checks are repeated and must hold for whichever
        // pair of rows it picks.
        for (int i = 0; i < 200; ++i) {
            const QString o = ObscureText(text);
            QCOMPARE(o.size(), text.size() + 2);
            QVERIFY2(o.front() != o.back(), qPrintable(o));
            // Rows 0 to 19 plus 32 give codes 32 to 51.
            QVERIFY(o.front().unicode() >= 32 && o.front().unicode() <= 51);
            QVERIFY(o.back().unicode() >= 32 && o.back().unicode() <= 51);
            QCOMPARE(UnobscureText(o), text);
            // Carets only where the input had them: joined codes still split.
            QCOMPARE(o.count(QLatin1Char('^')), text.count(QLatin1Char('^')));
        }
    }

    void mapping() {
        const QStringList rows = ObscureTable();
        const QString text = QStringLiteral("AZ az 09~");
        const QString o = ObscureTextWithRows(text, 3, 17);
        QCOMPARE(o.front(), QChar(3 + 32));
        QCOMPARE(o.back(), QChar(17 + 32));
        // o[0] is the row character, so the character for text[i] sits at o[i + 1].
        for (int i = 0; i < text.size(); ++i)
            QCOMPARE(o[i + 1], rows[17][rows[3].indexOf(text[i])]);
        // Characters outside 32..126 travel unchanged.
        const QString odd = QString(QChar(9)) + QChar(0xE9) + QChar(127) + QChar('^');
        QCOMPARE(ObscureTextWithRows(odd, 0, 1).mid(1, 4), odd);
    }

    void refusedRows() {
        QVERIFY(ObscureTextWithRows("x", 4, 4).isNull());
        QVERIFY(ObscureTextWithRows("x", -1, 2).isNull());
        // Rows run from 0 to 19, so 20 is the first number past the end.
        QVERIFY(ObscureTextWithRows("x", 0, 20).isNull());
        QVERIFY(UnobscureText("").isNull());
        // One character cannot name both rows.
        QVERIFY(UnobscureText("!").isNull());
        QVERIFY(UnobscureText("!abc!").isNull()); // same row twice
        QVERIFY(UnobscureText("~abc!").isNull()); // row 94 does not exist
    }

    void ownTable() {
        QStringList mine;
        for (int r = 0; r < 20; ++r) {
            const QString set = RowSet();
            // Row 1 starts with '!' and ends with the space that was moved from the front.
            mine << set.mid(r) + set.left(r); // row r: rotated by r
        }
        QVERIFY(SetObscureTable(mine));
        // Row 0 -> row 1 maps each character to the one after it in the rotation.
        QCOMPARE(ObscureTextWithRows("B]_", 0, 1), QString(" C_`!"));
        // The leading space names row 0 and the '!' names row 1. Going back, C becomes B, _
        // becomes ] because the caret is not in the rows, and ` becomes _.
        QCOMPARE(UnobscureText(" C_`!"), QString("B]_"));
        QVERIFY(SetObscureTable(DefaultObscureTable()));
    }

    void badTables_data() {
        QTest::addColumn<QStringList>("rows");
        const QString row = RowSet();
        const QStringList good(20, row);
        QTest::newRow("no rows") << QStringList{};
        QTest::newRow("19 rows") << good.mid(1);
        QTest::newRow("21 rows") << (QStringList(good) << row);
        QStringList shortRow = good;
        shortRow[5].chop(1);
        QTest::newRow("short row") << shortRow;
        QStringList dup = good;
        // The row keeps its length of 94 but now holds one character twice and lacks another.
        dup[7][0] = dup[7][1];
        QTest::newRow("repeated character") << dup;
        QStringList outside = good;
        outside[0][93] = QChar(127);
        QTest::newRow("character 127") << outside;
        QStringList caret = good;
        caret[2][10] = QChar('^');
        QTest::newRow("caret in row") << caret;
        QStringList wide = good;
        // No character repeats here, but the row is 95 long and contains the caret.
        wide[3].append(QChar('^'));
        QTest::newRow("all 95 characters") << wide;
        QStringList tab = good;
        tab[19][0] = QChar(9);
        QTest::newRow("tab in row") << tab;
    }
    void badTables() {
        QFETCH(QStringList, rows);
        const QStringList before = ObscureTable();
        QVERIFY(!SetObscureTable(rows));
        // A refused table must leave the one in use untouched.
        QCOMPARE(ObscureTable(), before);
    }
};
TESSALINE_TEST(TestObscure)
#include "tst_obscure.moc"
