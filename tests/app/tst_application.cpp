/*
 * Checks that DeliverShowingErrors turns an exception leaving the delivered function into one
 * message box and a false result, and that without an error the function's own result comes back
 * and no box appears.
 */
#include "fApplication.h"
#include "uExceptions.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QtTest>
#include <stdexcept>

class TestApplicationErrors : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsShowOneBox_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("server error")
            << 0 << "Error encountered.\r\nFunction was: ZZ CALL\r\nError was: M  ERROR=x";
        QTest::newRow("other error") << 1 << "disk full";
    }
    void uncaughtErrorsShowOneBox() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TMessageBoxScript script;
        script.Expect(QCoreApplication::applicationName());
        const bool delivered = DeliverShowingErrors([&]() -> bool {
            // The two kinds differ in their text: a broker error is spelled out with routine and
            // message, while its number 20002 does not appear; another exception shows what() as
            // it stands.
            if (kind == 0)
                throw EBrokerError(QStringLiteral("ZZ CALL"), 20002, QStringLiteral("M  ERROR=x"));
            throw std::runtime_error("disk full");
        });
        VERIFY_BOXES(script);
        QVERIFY(!delivered);
        QCOMPARE(script.Shown().at(0).Text, text);
        QCOMPARE(script.Shown().at(0).Flags, 16);
    }
    void deliveryWithoutErrorShowsNothing() {
        TMessageBoxScript script;
        QVERIFY(DeliverShowingErrors([] { return true; }));
        VERIFY_BOXES(script);
    }
};

TESSALINE_TEST(TestApplicationErrors)
#include "tst_application.moc"
