/*
 * Builds the splash and about windows directly and compares their widgets with the values
 * TVersionInfo reports, so a changed version resource needs no edit here. The splash half feeds in
 * different screen-reader states and reads the disclaimer memo back as plain text. The about half
 * also checks the two helpers behind its labels, the file CRC and the compile date, before
 * checking the labels themselves. Data functions supply the rows for the test of the same name.
 * Real windows are shown for the focus, cursor and modal checks, so these need a platform that
 * exposes and activates windows.
 */
#include "fAbout.h"
#include "fDialogDriver.h"
#include "fSplash.h"
#include "uFileCrc.h"
#include "uTestRegistry.h"
#include "uVersion.h"

#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void window() {
        TfrmSplashQRN s(TScreenReaderStatus{});
        QCOMPARE(s.windowTitle(), QStringLiteral("Tessaline Splash Screen"));
        QCOMPARE(s.size(), QSize(371, 520));
        QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(s.lblSplash->text(), QStringLiteral("Tessaline Flow Sheet"));
        QCOMPARE(s.lblVersion->text(), QStringLiteral("version ") + TVersionInfo::FileVersion());
        QCOMPARE(s.lblSplash->accessibleName(),
                 QStringLiteral("Tessaline Flow Sheet version ") + TVersionInfo::FileVersion());
        QCOMPARE(s.lblCompanyName->text(), TVersionInfo::CompanyName());
        QVERIFY(s.memDisclaimer->isReadOnly());
        QVERIFY(!s.imgSplash->pixmap().isNull());
        const QString statement = s.memDisclaimer->toPlainText();
        QVERIFY(statement.contains(TVersionInfo::CompanyName()));
        QVERIFY(statement.contains(TVersionInfo::ContactAddress()));
    }

    void screenReaderLines_data() {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("top");
        const QString title = QStringLiteral("Tessaline Flow Sheet");
        const QString version = QStringLiteral("version ") + TVersionInfo::FileVersion();
        const QString limited = QStringLiteral("Running with limited 508 compliance.");
        QTest::newRow("none") << false << false << false << QStringList{};
        QTest::newRow("requested, not running")
            << true << false << false
            << QStringList{QStringLiteral("JAWS screen reader not detected."), limited};
        QTest::newRow("running and ready") << true << true << true << QStringList{title, version};
        QTest::newRow("running, not ready")
            << true << true << false
            << QStringList{QStringLiteral("JAWS screen reader not initalized."), limited, title, version};
    }
    // A splash with an all-false status supplies the bare statement, so the test holds whatever
    // the statement's wording. With requested alone set, the memo must read the "not detected"
    // line, the "limited" line and then that statement, joined by line feeds.
    void screenReaderLines() {
        QFETCH(bool, requested);
        QFETCH(bool, running);
        QFETCH(bool, ready);
        QFETCH(QStringList, top);
        TfrmSplashQRN plain(TScreenReaderStatus{});
        const QString statement = plain.memDisclaimer->toPlainText();
        TfrmSplashQRN s(TScreenReaderStatus{requested, running, ready});
        QStringList expected = top;
        expected << statement;
        QCOMPARE(s.memDisclaimer->toPlainText(), expected.join(QLatin1Char('\n')));
        // The mask drops the vertical alignment bits, which would otherwise make the comparison
        // fail.
        QCOMPARE(s.memDisclaimer->document()->firstBlock().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
    }

    void titleTakesFocusWhenShown() {
        TfrmSplashQRN s(TScreenReaderStatus{});
        s.show();
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // Focus arrives through the event loop after activation, so the comparison is retried
        // until it holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.lblSplash));
    }
};

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void crc32_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("crc");
        // With no data the start value 0xFFFFFFFF is inverted straight back, which gives 0.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("00000000");
        QTest::newRow("check value") << QByteArray("123456789") << QStringLiteral("CBF43926");
        // Longer than one 16 383-byte block: the blocks must chain.
        QByteArray big;
        // 40000 bytes make two full blocks of 16383 and a last one of 7234, so both chaining and a
        // short final block are covered.
        for (int i = 0; i < 40000; ++i)
            big.append(char(i * 31 + 7));
        // Crc32Update works on the raw register: the caller supplies the all-ones start value and
        // does the final inversion. One call over the whole buffer gives the reference for the
        // blockwise file read.
        const quint32 whole = Crc32Update(0xFFFFFFFFu, big.constData(), big.size()) ^ 0xFFFFFFFFu;
        QTest::newRow("three blocks")
            << big << QStringLiteral("%1").arg(whole, 8, 16, QLatin1Char('0')).toUpper();
    }
    void crc32() {
        QFETCH(QByteArray, data);
        QFETCH(QString, crc);
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(data);
        f.close();
        // A file that can't be read gives no value, which becomes an empty string here and fails
        // against every row's eight digits.
        QCOMPARE(FileCrcText(f.fileName()).value_or(QString()), crc);
    }

    void compiledDate_data() {
        QTest::addColumn<qint64>("linkTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << qint64(0) << QStringLiteral("Compiled 01/01/1970");
        // 1700000000 is 22:13:20 UTC on 14 November 2023. A day above 12 shows that the month
        // comes first.
        QTest::newRow("two-digit day and month")
            << qint64(1700000000) << QStringLiteral("Compiled 11/14/2023");
    }
    void compiledDate() {
        QFETCH(qint64, linkTime);
        QFETCH(QString, text);
        QCOMPARE(CompiledText(linkTime), text);
    }

    void values() {
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write("123456789");
        f.close();
        // The second argument names the file to be summed, so a file with known content gives a
        // fixed CRC instead of that of the test program.
        TfrmAboutQRN a(nullptr, f.fileName());
        QCOMPARE(a.windowTitle(), QStringLiteral("About Tessaline"));
        QCOMPARE(a.lblCompanyName->text(), QStringLiteral("Developed by the ") + TVersionInfo::CompanyName());
        QCOMPARE(a.lblFileVersion->text(), TVersionInfo::FileVersion());
        QCOMPARE(a.lblProductName->text(), QStringLiteral("Tessaline"));
        QCOMPARE(a.lblInternalName->text(), TVersionInfo::InternalName());
        QCOMPARE(a.lblOriginalFileName->text(), TVersionInfo::OriginalFilename());
        QCOMPARE(a.lblLegalCopyright->toPlainText(), TVersionInfo::LegalCopyright());
        QCOMPARE(a.lblComments->text(), TVersionInfo::Comments());
        QCOMPARE(a.lblFileDescription->text(), CompiledText(TVersionInfo::LinkTime()));
        QCOMPARE(a.lblCRC->text(), QStringLiteral("CRC: CBF43926"));
        QVERIFY(a.lblLegalCopyright->isReadOnly());
        QVERIFY(a.lbl508Notice->isReadOnly());
        QVERIFY(!a.lbl508Notice->toPlainText().isEmpty());

        // A path that doesn't exist must still give a usable window, with a text in place of the
        // sum.
        TfrmAboutQRN missing(nullptr, f.fileName() + QStringLiteral(".gone"));
        QCOMPARE(missing.lblCRC->text(), QStringLiteral("CRC: not available"));
    }

    void memosStartAtTheirBeginning() {
        TfrmAboutQRN a;
        // Selecting everything before the window is shown moves the cursor off the start, so the
        // checks below pass only if showing resets it.
        a.lbl508Notice->selectAll();
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        for (QPlainTextEdit* m : {a.lbl508Notice, a.lblLegalCopyright}) {
            QCOMPARE(m->textCursor().position(), 0);
            QVERIFY(!m->textCursor().hasSelection());
        }
    }

    void showAboutIsModalAndClosesWithOk() {
        TDialogDriver::ResetMissed();
        QString title;
        // The handler has to be in place before ShowAbout, which doesn't return until the dialog
        // is closed.
        TDialogDriver::OnNextModal([&title](QWidget* d) {
            title = d->windowTitle();
            TDialogDriver::Click(d, QStringLiteral("cmdOK"));
        });
        ShowAbout();
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(title, QStringLiteral("About Tessaline"));
    }
};

TESSALINE_TEST(TestSplash)
TESSALINE_TEST(TestAbout)
#include "tst_splash_about.moc"
