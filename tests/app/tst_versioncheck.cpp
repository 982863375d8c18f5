/*
 * Checks how a version text is split into four numbers and how a server's version then admits or
 * refuses a client's. Each test function takes its rows from the function of the same name ending
 * in _data, which Qt Test runs first. The columns are fetched by name and type, so a change to one
 * must be made in both functions.
 */
#include "uTestRegistry.h"
#include "uVersionCheck.h"

#include <QtTest>

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("dots") << "1.0.0.30" << QList<int>{1, 0, 0, 30};
        QTest::newRow("commas") << "1,0,0,30" << QList<int>{1, 0, 0, 30};
        // With a dot present the comma is no separator: the fields are "1", "2,3" and "4". The
        // second is not a number and gives 0, and the absent fourth gives 0 too.
        QTest::newRow("dot wins over comma") << "1.2,3.4" << QList<int>{1, 0, 4, 0};
        QTest::newRow("missing fields") << "2.5" << QList<int>{2, 5, 0, 0};
        QTest::newRow("non-numeric field") << "1.x.3.4" << QList<int>{1, 0, 3, 4};
        QTest::newRow("empty") << "" << QList<int>{0, 0, 0, 0};
        QTest::newRow("fifth field ignored") << "1.2.3.4.5" << QList<int>{1, 2, 3, 4};
    }
    void fields() {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        const auto f = VersionFields(text);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{f[0], f[1], f[2], f[3]}), expected);
    }

    void allowed_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("older client") << "1.0.0.30"
                                      << "1.0.0.29" << true;
        QTest::newRow("equal") << "1.0.0.30"
                               << "1.0.0.30" << true;
        QTest::newRow("newer client") << "1.0.0.30"
                                      << "1.0.0.31" << false;
        QTest::newRow("commas on the server") << "1,0,0,30"
                                              << "1.0.0.30" << true;
        QTest::newRow("commas refuse newer") << "1,0,0,30"
                                             << "1.0.0.31" << false;
        QTest::newRow("earlier field decides") << "1.1.0.0"
                                               << "1.0.0.30" << true;
        // The second field settles it, 0 against 1, so the server's larger 9 and 99 further on do
        // not count.
        QTest::newRow("earlier field refuses") << "1.0.9.99"
                                               << "1.1.0.0" << false;
        QTest::newRow("server missing fields") << "1.0"
                                               << "1.0.0.1" << false;
        QTest::newRow("server missing, client zero") << "1.0"
                                                     << "1.0.0.0" << true;
        QTest::newRow("no server answer") << ""
                                          << "1.0.0.30" << false;
        QTest::newRow("non-numeric server field") << "1.0.0.abc"
                                                  << "1.0.0.1" << false;
    }
    void allowed() {
        QFETCH(QString, server);
        QFETCH(QString, client);
        QFETCH(bool, allowed);
        QCOMPARE(ClientVersionAllowed(server, client), allowed);
    }
};

TESSALINE_TEST(TestVersionCheck)
#include "tst_versioncheck.moc"
