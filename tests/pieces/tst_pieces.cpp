#include "uHelpers.h"
#include "uTestRegistry.h"

#include <QtTest>

class TestPieces : public QObject {
    Q_OBJECT
private slots:
    void piece_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("expected");
        QTest::newRow("second") << "A^B^C" << 2 << "B";
        QTest::newRow("third") << "A^B^C" << 3 << "C";
        QTest::newRow("past end") << "A^B^C" << 4 << "";
        QTest::newRow("zero is first") << "A^B^C" << 0 << "A";
        QTest::newRow("empty middle") << "A^^C" << 2 << "";
        QTest::newRow("empty text") << "" << 1 << "";
        QTest::newRow("stops at nul") << QString("A^B") + QChar(0) + "^C" << 3 << "";
    }
    void piece() {
        QFETCH(QString, text);
        QFETCH(int, num);
        QFETCH(QString, expected);
        QCOMPARE(Piece(text, '^', num), expected);
    }
};
TESSALINE_TEST(TestPieces)
#include "tst_pieces.moc"
