/*
 * Checks how a single integer of message box flags is split into a button list, a default button
 * and an icon. Two data-driven tests pass their rows to mb::LayoutForFlags and compare different
 * fields of the result: layout looks at Buttons and DefaultButton, icon at BoxIcon. The expected
 * values are written out by hand, so the tables also record what happens when a flag asks for a
 * button or an icon that does not exist.
 */
#include "uMessageBox.h"
#include "uTestRegistry.h"

#include <QtTest>

// Test data columns hold their cells as metatypes, so the enum is declared as one at global scope,
// before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(mb::Icon)

class TestBoxLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data() {
        using namespace mb;
        QTest::addColumn<int>("flags");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("defaultButton");
        const QList<int> ok{IDOK}, okc{IDOK, IDCANCEL}, ari{IDABORT, IDRETRY, IDIGNORE},
            ync{IDYES, IDNO, IDCANCEL}, yn{IDYES, IDNO}, rc{IDRETRY, IDCANCEL}, none;
        QTest::newRow("0 OK") << 0 << ok << int(IDOK);
        QTest::newRow("0 OK, second ignored") << 256 << ok << int(IDOK);
        QTest::newRow("1 OK/Cancel") << 1 << okc << int(IDOK);
        QTest::newRow("1 second") << 1 + 256 << okc << int(IDCANCEL);
        // 512 asks for the third button, but this set has two, so the default falls back to the
        // first one and not to the last.
        QTest::newRow("1 third") << 1 + 512 << okc << int(IDOK);
        QTest::newRow("2 Abort/Retry/Ignore") << 2 << ari << int(IDABORT);
        QTest::newRow("2 second") << 2 + 256 << ari << int(IDRETRY);
        QTest::newRow("2 third") << 2 + 512 << ari << int(IDIGNORE);
        // 768 is 256 + 512. The 256 bit wins, which gives index 1, Retry.
        QTest::newRow("2 both bits: second wins") << 2 + 768 << ari << int(IDRETRY);
        QTest::newRow("3 Yes/No/Cancel") << 3 << ync << int(IDYES);
        QTest::newRow("3 second") << 3 + 256 << ync << int(IDNO);
        QTest::newRow("3 third") << 3 + 512 << ync << int(IDCANCEL);
        QTest::newRow("4 Yes/No") << 4 << yn << int(IDYES);
        QTest::newRow("4 second") << 4 + 256 << yn << int(IDNO);
        QTest::newRow("4 third") << 4 + 512 << yn << int(IDYES);
        QTest::newRow("5 Retry/Cancel") << 5 << rc << int(IDRETRY);
        QTest::newRow("5 second") << 5 + 256 << rc << int(IDCANCEL);
        // An empty button list goes with default 0, which layout() takes to mean that there is no
        // default to look up.
        QTest::newRow("6 none") << 6 << none << 0;
        QTest::newRow("7 none") << 7 << none << 0;
        QTest::newRow("7 second: still none") << 7 + 256 << none << 0;
        // The button set is the flags modulo 8, so 8 gives set 0.
        QTest::newRow("8 wraps to OK") << 8 << ok << int(IDOK);
        // 36 is 32 + 4: the icon part must not disturb button set 4.
        QTest::newRow("question Yes/No") << 36 << yn << int(IDYES);
        QTest::newRow("information OK/Cancel") << 65 << okc << int(IDOK);
        QTest::newRow("warning Yes/No/Cancel third") << 48 + 3 + 512 << ync << int(IDCANCEL);
    }
    void layout() {
        QFETCH(int, flags);
        QFETCH(QList<int>, buttons);
        QFETCH(int, defaultButton);
        const mb::TBoxLayout l = mb::LayoutForFlags(flags);
        QCOMPARE(l.Buttons, buttons);
        QCOMPARE(l.DefaultButton, defaultButton);
        if (l.DefaultButton)
            QVERIFY(l.Buttons.contains(l.DefaultButton));
    }

    void icon_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<mb::Icon>("icon");
        QTest::newRow("none") << 0 << mb::Icon::None;
        QTest::newRow("error 16") << 16 << mb::Icon::Error;
        QTest::newRow("question 32") << 32 << mb::Icon::Question;
        QTest::newRow("warning 48") << 48 << mb::Icon::Warning;
        QTest::newRow("information 64") << 64 << mb::Icon::Information;
        QTest::newRow("question with Yes/No") << 36 << mb::Icon::Question;
        QTest::newRow("information with OK/Cancel") << 65 << mb::Icon::Information;
        QTest::newRow("5 is none") << 80 << mb::Icon::None;
        QTest::newRow("15 is none") << 240 << mb::Icon::None;
        // 304 div 16 is 19, and 19 mod 16 is 3, the warning icon.
        QTest::newRow("256 bit is not an icon") << 256 + 48 << mb::Icon::Warning;
        QTest::newRow("wraps at 16") << 256 + 16 << mb::Icon::Error; // (272 div 16) mod 16 = 1
    }
    void icon() {
        QFETCH(int, flags);
        QFETCH(mb::Icon, icon);
        QCOMPARE(mb::LayoutForFlags(flags).BoxIcon, icon);
    }
};
TESSALINE_TEST(TestBoxLayout)
#include "tst_boxlayout.moc"
