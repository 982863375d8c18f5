// The call log viewer: paging, the retained count, the timing button.
#include "fBrokerCalls.h"
#include "uCallList.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

// Opens the log viewer on a prepared call log and works it through its buttons and edit box. The
// log and its limit are shared with the rest of the program, so init fills them before each test
// and cleanup restores an empty log with a limit of 100. The tests read the result from the form's
// label and text, or from MaxCalls() once the form has closed.
class TestBrokerCalls : public QObject {
    Q_OBJECT
private slots:
    // Logs six records with room for five, so calls 2 to 6 remain.
    void init() {
        CallList().Clear();
        SetMaxCalls(5);
        for (int i = 1; i <= 6; ++i)
            CallList().Log(QStringList{QStringLiteral("ZZ CALL %1").arg(i), QStringLiteral("line")});
    }
    void cleanup() {
        CallList().Clear();
        SetMaxCalls(100);
    }

    // The label counts back from the newest record: 0 is call 6 and 4 is call 2. Both ends stop
    // the paging without wrapping.
    void pagesFromTheNewest() {
        TfrmBroker f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Broker Calls"));
        QVERIFY(f.memData->isReadOnly());
        QCOMPARE(f.udMax->value(), 5);
        QCOMPARE(f.udMax->minimum(), 1);
        QCOMPARE(f.lblCallID->text(), QStringLiteral("Last Call Minus: 0"));
        QVERIFY(f.memData->toPlainText().startsWith(QLatin1String("ZZ CALL 6\n")));
        // The text cursor is at the start, so a long record is shown from its first line.
        QCOMPARE(f.memData->textCursor().position(), 0);

        f.cmdNext->click(); // already the newest
        QCOMPARE(f.lblCallID->text(), QStringLiteral("Last Call Minus: 0"));
        for (int i = 0; i < 6; ++i)
            f.cmdPrev->click(); // one more than there are: stays on the oldest
        QCOMPARE(f.lblCallID->text(), QStringLiteral("Last Call Minus: 4"));
        QVERIFY(f.memData->toPlainText().startsWith(QLatin1String("ZZ CALL 2\n")));
        f.cmdNext->click();
        QCOMPARE(f.lblCallID->text(), QStringLiteral("Last Call Minus: 3"));
        QVERIFY(f.memData->toPlainText().startsWith(QLatin1String("ZZ CALL 3\n")));
    }

    // With no records, neither button may fail or produce text.
    void emptyLog() {
        CallList().Clear();
        TfrmBroker f;
        QCOMPARE(f.lblCallID->text(), QStringLiteral("Last Call Minus: 0"));
        QVERIFY(f.memData->toPlainText().isEmpty());
        f.cmdPrev->click();
        f.cmdNext->click();
        QVERIFY(f.memData->toPlainText().isEmpty());
    }

    // Text that is not a number gives 5, while zero or less keeps the limit already set.
    void closingSetsMaxCalls_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("a number") << "7" << 7;
        QTest::newRow("not a number") << "abc" << 5;
        QTest::newRow("empty") << "" << 5;
        QTest::newRow("zero leaves it") << "0" << 3;
        QTest::newRow("negative leaves it") << "-2" << 3;
    }
    void closingSetsMaxCalls() {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        // Differs from the 5 used for unreadable text, so the two outcomes can be told apart.
        SetMaxCalls(3);
        TfrmBroker f;
        QVERIFY(f.txtMaxCalls);
        QCOMPARE(f.txtMaxCalls->objectName(), QStringLiteral("txtMaxCalls"));
        f.show();
        f.txtMaxCalls->setText(typed);
        // Escape closes the form, and the typed limit takes effect on closing.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        QCOMPARE(MaxCalls(), expected);
    }

    void relativeTimeWithoutTheKey() {
        TfrmBroker f;
        TMessageBoxScript boxes;
        // The boxes are expected in this order. The measured time varies, so only the text before
        // it and the final period are checked.
        boxes.Expect(QStringLiteral("It's a Miracle!"), mb::IDOK,
                     QStringLiteral("How'd you get in here, anyway?!"));
        boxes.Expect(QStringLiteral("NOTE: Strictly relative indicator:"), mb::IDOK,
                     QStringLiteral("Lapsed time (milliseconds) = "));
        f.btnRLT->click();
        VERIFY_BOXES(boxes);
        QVERIFY(boxes.Shown().last().Text.endsWith(QLatin1Char('.')));
    }
};

TESSALINE_TEST(TestBrokerCalls)
#include "tst_calls_gui.moc"
