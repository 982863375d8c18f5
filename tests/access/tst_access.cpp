/*
 * Checks the accessibility helpers: contrast of disabled text, names derived from captions, spoken
 * text, the screen reader probe and tab stops on labels. Each slot is a case of its own. Where a
 * case replaces something the whole process shares, such as the application palette, the speech
 * handler or the probe, it puts the old one back before it checks the results, because a failing
 * check leaves the slot at once.
 */
#include "fAccess.h"
#include "uTestRegistry.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QtTest>

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    // Disabled texts reach 4.5:1 on every background they are drawn on, and stay
    // distinct from enabled text.
    void disabledTextIsReadable_data() {
        // Each row runs disabledTextIsReadable once, since a style brings its own standard
        // palette.
        QTest::addColumn<QString>("style");
        QTest::newRow("fusion") << "Fusion";
        QTest::newRow("windows") << "Windows";
    }
    void disabledTextIsReadable() {
        QFETCH(QString, style);
        QStyle* s = QStyleFactory::create(style);
        // The factory returns null for a style it does not know, which would otherwise crash on
        // the next line.
        QVERIFY(s);
        const QPalette before = s->standardPalette();
        const QPalette p = WithReadableDisabledText(before);
        const QPalette::ColorGroup g = QPalette::Disabled;
        // Besides the palette's own two backgrounds, a light grey and yellow are tried, as text
        // may be drawn on cells coloured by hand.
        for (const QColor& back : {p.color(g, QPalette::Base), p.color(g, QPalette::Window),
                                   QColor(0xD3, 0xD3, 0xD3), QColor(Qt::yellow)})
            QVERIFY2(ContrastRatio(p.color(g, QPalette::Text), back) >= 4.5, qPrintable(back.name()));
        QVERIFY(ContrastRatio(p.color(g, QPalette::WindowText), p.color(g, QPalette::Window)) >= 4.5);
        QVERIFY(p.color(g, QPalette::Text) != p.color(QPalette::Active, QPalette::Text));
        // Enabled colours are left as they were.
        QCOMPARE(p.color(QPalette::Active, QPalette::Text), before.color(QPalette::Active, QPalette::Text));
        // The factory hands ownership of the style to its caller.
        delete s;
    }

    // What is drawn: a disabled edit's text, with the program's palette.
    void disabledEditIsDrawnReadable() {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(WithReadableDisabledText(QApplication::style()->standardPalette()));
        QLineEdit e(QStringLiteral("8888"));
        e.setEnabled(false);
        e.resize(80, 24);
        // grab renders the edit without showing it, and it has to run while the readable palette
        // is still set.
        const QImage img = e.grab().toImage();
        QApplication::setPalette(before);
        // The short text starts at the left, so a pixel near the right edge at half height gives
        // the background.
        const QColor back = img.pixelColor(img.width() - 4, img.height() / 2);
        // Anti-aliasing blends the edges of the digits with the background, so the strongest
        // contrast found in the left half stands for the text colour. The search starts at 1, the
        // lowest ratio there can be.
        double best = 1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 4; x < img.width() / 2; ++x)
                best = qMax(best, ContrastRatio(img.pixelColor(x, y), back));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }

    void contrastRatios() {
        // The ratio is (1 + 0.05) / (0 + 0.05) = 21 for white and black; rounding absorbs the
        // floating-point error.
        QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white)), 21);
        QCOMPARE(ContrastRatio(Qt::red, Qt::red), 1.0);
        // The grey on grey the dosing grid had: about 2:1.
        QVERIFY(qAbs(ContrastRatio(QColor(0xAB, 0xAB, 0xAB), QColor(0xEF, 0xEF, 0xEF)) - 2.0) < 0.1);
    }

    void namesFromCaptions() {
        QDialog dlg;
        auto* btn = new QPushButton("&OK", &dlg);
        btn->setObjectName("btnOK");
        // A doubled ampersand is a literal one and a single one marks the mnemonic, so the name
        // becomes "Save & Exit".
        auto* amp = new QPushButton("Save && &Exit", &dlg);
        amp->setObjectName("btnSExit");
        auto* lbl = new QLabel("&Name:", &dlg);
        lbl->setObjectName("lblName");
        auto* edt = new QLineEdit(&dlg);
        edt->setObjectName("edtName");
        lbl->setBuddy(edt);
        auto* bare = new QLineEdit(&dlg);
        bare->setObjectName("edtBare");
        auto* unnamed = new QPushButton("Help", &dlg);
        auto* kept = new QPushButton("Cancel", &dlg);
        kept->setObjectName("btnCancel");
        SetAccessibleName(kept, "Cancel the sign-on");
        auto* gbx = new QGroupBox("Visit Related To", &dlg);
        gbx->setObjectName("gbVisitRelatedTo");
        auto* tabs = new QTabWidget(&dlg);
        tabs->setObjectName("pcMain");
        auto* page = new QWidget;
        page->setObjectName("tsDem");
        // addTab makes the page a descendant of the dialog, and its name is taken from the tab's
        // caption.
        tabs->addTab(page, "&Demographics");

        // The five are btnOK, btnSExit, edtName, gbVisitRelatedTo and tsDem. Left out are edtBare
        // without a label, the Help button without an object name, btnCancel, which already has an
        // accessible name, and the label itself.
        QCOMPARE(NameChildControls(&dlg), 5);
        QCOMPARE(btn->accessibleName(), QString("OK"));
        QCOMPARE(amp->accessibleName(), QString("Save & Exit"));
        QCOMPARE(edt->accessibleName(), QString("Name:"));
        QCOMPARE(gbx->accessibleName(), QString("Visit Related To"));
        QCOMPARE(page->accessibleName(), QString("Demographics"));
        QCOMPARE(bare->accessibleName(), QString());
        QCOMPARE(unnamed->accessibleName(), QString());
        QCOMPARE(kept->accessibleName(), QString("Cancel the sign-on"));
        QCOMPARE(lbl->accessibleName(), QString());
        QCOMPARE(NameChildControls(&dlg), 0); // named once, left alone afterwards
        QCOMPARE(NameChildControls(nullptr), 0);
    }

    void speakText() {
        QStringList spoken;
        // The handler holds spoken by reference, so it must be replaced before this slot returns.
        const TSpeechHandler old = SetSpeechHandler([&](const QString& t) { spoken << t; });
        SpeakText("This chart plots INR as a function of time.");
        // An empty text must not reach the handler; the list checked below has two entries for
        // three calls.
        SpeakText("");
        SpeakText("The INR value was 2.5");
        SetSpeechHandler(old);
        QCOMPARE(spoken,
                 (QStringList{"This chart plots INR as a function of time.", "The INR value was 2.5"}));
        // Without a recorder the platform engine speaks, or nothing happens when
        // there is none: never an error.
        SpeakText("Enter the date of the Reminder.");
        SpeakText("Enter the date of the Reminder.");
    }

    void screenReaderActive() {
        QCOMPARE(ScreenReaderActive(), QAccessible::isActive()); // the platform's answer by default
        const TScreenReaderProbe old = SetScreenReaderProbe([] { return true; });
        const bool on = ScreenReaderActive();
        SetScreenReaderProbe([] { return false; });
        const bool off = ScreenReaderActive();
        SetScreenReaderProbe(old);
        QVERIFY(on);
        QVERIFY(!off);
        // With the old probe back, the platform answers again.
        QCOMPARE(ScreenReaderActive(), QAccessible::isActive());
    }

    void staticTextTabStop() {
        QLabel lbl("Smith,John");
        QCOMPARE(lbl.focusPolicy(), Qt::NoFocus);
        SetStaticTextTabStop(&lbl, true);
        QCOMPARE(lbl.focusPolicy(), Qt::StrongFocus);
        QVERIFY(lbl.textInteractionFlags() & Qt::TextSelectableByKeyboard);
        SetStaticTextTabStop(&lbl, false);
        QCOMPARE(lbl.focusPolicy(), Qt::NoFocus);
        // A null label is accepted and ignored.
        SetStaticTextTabStop(nullptr, true);
    }
};
// The .moc file is included below because a Q_OBJECT class defined in a .cpp needs its generated
// code in the same translation unit.
TESSALINE_TEST(TestAccess)
#include "tst_access.moc"
