#include "fAccess.h"
#include "uTestRegistry.h"

#include <QAccessible>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void namesFromCaptions() {
        QDialog dlg;
        auto* btn = new QPushButton("&OK", &dlg);
        btn->setObjectName("btnOK");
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
        tabs->addTab(page, "&Demographics");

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
        const TSpeechHandler old = SetSpeechHandler([&](const QString& t) { spoken << t; });
        SpeakText("This chart plots INR as a function of time.");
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
        SetStaticTextTabStop(nullptr, true);
    }
};
TESSALINE_TEST(TestAccess)
#include "tst_access.moc"
