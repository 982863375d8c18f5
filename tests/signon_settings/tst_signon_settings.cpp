// The sign-on appearance settings: their stored form, the sign-on window that
// uses them, and the "Sign-on Properties" dialog driven headless.
#include "../signon/uFakeSignonBroker.h"
#include "fDialogDriver.h"
#include "fSignon.h"
#include "fSignonConfig.h"
#include "fSignonMsg.h"
#include "uMessageBoxScript.h"
#include "uSignonSettings.h"
#include "uSignonValuesGui.h"
#include "uTestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {
// Runs action on the modal window named name once it is the active one.
void OnModal(const QString& name, std::function<void(QWidget*)> action, int triesLeft = 250) {
    // Call this before the step that opens the window: a modal dialog blocks its caller, and the
    // timer then fires inside the dialog's own event loop. With the default of 250 retries the
    // window is looked for 251 times, 20 ms apart, so about five seconds. The lambda copies name
    // and action because OnModal has long returned by then; whatever action itself captures by
    // reference must still be alive.
    QTimer::singleShot(20, [=] {
        // Only the topmost modal window is seen, so a wait queued for a nested dialog keeps
        // polling while its parent is still the active one.
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->objectName() == name)
            action(w);
        else if (triesLeft > 0)
            OnModal(name, action, triesLeft - 1);
        else
            qWarning("modal window %s never appeared", qPrintable(name));
    });
}

// Tells a missing value from one stored as an empty string, which a plain read could not do.
QString Stored(const char* name) {
    return SignonUserSettingExists(QString::fromLatin1(name)) ? SignonUserSetting(QString::fromLatin1(name))
                                                              : QStringLiteral("<absent>");
}

QColor IntroBack(TfrmSignon& form) {
    return form.introText->palette().color(QPalette::Base);
}

// Opens the properties from the sign-on window's menu and runs action on the dialog.
void WithProperties(TfrmSignon& form, std::function<void(TfrmSignonConfig*)> action) {
    // Capturing ran and action by reference works because trigger() returns only after the modal
    // dialog has closed, while this frame is still alive.
    bool ran = false;
    OnModal(QStringLiteral("frmSignonConfig"), [&](QWidget* w) {
        ran = true;
        action(static_cast<TfrmSignonConfig*>(w));
        // An action that clicked OK or Cancel has already hidden the dialog. Otherwise it is
        // closed here, also when a failed QCOMPARE left the action early, since that returns from
        // the lambda only and trigger() would go on blocking.
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
    });
    form.findChild<QAction*>(QStringLiteral("mnuProperties"))->trigger();
    QVERIFY2(ran, "the properties dialog did not open");
}

// Queue this before the click that opens the colour dialog. The colour is captured by value
// because PickColor returns before the dialog appears.
void PickColor(const QString& dialogName, const QColor& color) {
    OnModal(dialogName, [color](QWidget* w) {
        auto* dlg = static_cast<QColorDialog*>(w);
        dlg->setCurrentColor(color);
        dlg->accept();
    });
}
} // namespace

// Each test stores values or drives the properties dialog, then compares the stored text with what
// the window shows. The settings are shared by the whole class, so the tests rely on init to clear
// what an earlier one left behind.
class TestSignonSettings : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    TFakeSignonBroker FBroker;

private slots:
    void initTestCase() {
        // QSettings applies a path only to objects created after the call, so the redirect has to
        // come before any test reads or stores a value.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
    }
    // Qt Test calls init before each test function and again before each data row, so rows do not
    // see each other's values.
    void init() { ResetSignonValues(); }

    // Both texts have the form mode^number^number, but the order differs: a position is top^left,
    // a size is width^height. A plain "0" carries no numbers and counts as not valid.
    void storedForms_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("positionValid");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("sizeValid");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("default") << "0" << false << 0 << 0 << "0" << false << 0 << 0;
        QTest::newRow("kept") << "1^40^60" << true << 40 << 60 << "1^500^330" << true << 500 << 330;
        // A negative top is accepted, as a window may start above the screen's origin.
        QTest::newRow("remembered") << "2^-5^7" << true << -5 << 7 << "2^640^480" << true << 640 << 480;
        // One unreadable part discards the pair: "1^x^60" leaves Left at 0 although 60 could be
        // read.
        QTest::newRow("not numbers") << "1^x^60" << false << 0 << 0 << "2^wide^330" << false << 0 << 0;
        // A missing second number and a width of zero are both refused.
        QTest::newRow("no size") << "2^40" << false << 0 << 0 << "2^0^330" << false << 0 << 0;
    }
    void storedForms() {
        QFETCH(QString, position);
        QFETCH(QString, size);
        TSignonValues v;
        v.SetPosition(position);
        v.SetSize(size);
        QTEST(v.PositionValid(), "positionValid");
        QTEST(v.SizeValid(), "sizeValid");
        QTEST(v.Top, "top");
        QTEST(v.Left, "left");
        QTEST(v.Width, "width");
        QTEST(v.Height, "height");
        // The text comes back unchanged in every row, including those whose numbers were refused,
        // so reading and writing a value does not alter it.
        QCOMPARE(v.Position(), position);
        QCOMPARE(v.Size(), size);
    }

    void fontAndColorForms() {
        TSignonValues v;
        v.Font = QFont(QStringLiteral("Serif"), 10);
        v.SetIntroFont(QStringLiteral("Courier^14"));
        QCOMPARE(v.Font.family(), QStringLiteral("Courier"));
        QCOMPARE(v.Font.pointSize(), 14);
        // The refused text leaves family and size as the previous call set them, which is why
        // IntroFont still gives "Courier^14".
        v.SetIntroFont(QStringLiteral("Courier^big")); // unreadable size: kept
        QCOMPARE(v.IntroFont(), QStringLiteral("Courier^14"));
        // Style letters are read in either case and any order, but written back in upper case in a
        // fixed order: "sub" becomes "BUS". Italic stays off because there is no I.
        v.SetIntroFontStyles(QStringLiteral("sub"));
        QVERIFY(v.Font.bold() && v.Font.underline() && v.Font.strikeOut() && !v.Font.italic());
        QCOMPARE(v.IntroFontStyles(), QStringLiteral("BUS"));
        // An empty text switches the styles off rather than keeping the old ones.
        v.SetIntroFontStyles(QString());
        QCOMPARE(v.IntroFontStyles(), QString());

        // 10 + 256 * 20 + 65536 * 30 = 10 + 5120 + 1966080 = 1971210.
        QCOMPARE(ColorNumberText(QColor(10, 20, 30)),
                 QStringLiteral("1971210")); // red + 256 green + 65536 blue
        QColor c;
        // 16711680 is 255 * 65536, so only the blue part is set. Reading it as the usual RRGGBB
        // order would give red.
        QVERIFY(ColorFromNumberText(QStringLiteral("16711680"), c));
        QCOMPARE(c, QColor(0, 0, 255));
        // 16777216 is 256 * 65536, one above the largest colour number. On each refusal the
        // caller's colour must stay as it was, so green is put in first and checked afterwards.
        for (const char* bad : {"", "blue", "-1", "16777216"}) {
            QColor kept(Qt::green);
            QVERIFY2(!ColorFromNumberText(QString::fromLatin1(bad), kept), bad);
            QCOMPARE(kept, QColor(Qt::green));
        }
    }

    void signonWindowOpensAsStored_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QPoint>("at"); // (-1,-1): centred
        QTest::addColumn<QSize>("expectedSize");
        QTest::newRow("defaults") << "0"
                                  << "0" << QPoint(-1, -1) << QSize(720, 420);
        // The text holds top before left while QPoint takes x before y, so "1^40^60" opens at
        // QPoint(60, 40).
        QTest::newRow("kept") << "1^40^60"
                              << "1^500^330" << QPoint(60, 40) << QSize(500, 330);
        QTest::newRow("remembered") << "2^10^20"
                                    << "2^400^300" << QPoint(20, 10) << QSize(400, 300);
        // A bad width also drops the readable height of 330, and the window falls back to its
        // design size of 720 by 420.
        QTest::newRow("non-numeric width") << "0"
                                           << "2^wide^330" << QPoint(-1, -1) << QSize(720, 420);
        // Position and size are judged separately: the unreadable position centres the window, yet
        // the stored size still applies.
        QTest::newRow("bad position") << "1^x^y"
                                      << "1^500^330" << QPoint(-1, -1) << QSize(500, 330);
        // This position is well formed, so it is refused for where it lies and not for how it is
        // written.
        QTest::newRow("off every screen") << "1^-9000^-9000"
                                          << "0" << QPoint(-1, -1) << QSize(720, 420);
    }
    void signonWindowOpensAsStored() {
        QFETCH(QString, position);
        QFETCH(QString, size);
        QFETCH(QPoint, at);
        QFETCH(QSize, expectedSize);
        // The values must be stored before the form is built, because the constructor applies
        // them; the form is checked without being shown.
        SetSignonUserSetting(signonvalue::Position, position);
        SetSignonUserSetting(signonvalue::Size, size);
        TfrmSignon form(FBroker, TSignonSetup{});
        QCOMPARE(form.size(), expectedSize);
        if (at == QPoint(-1, -1)) {
            // Centring is measured in the available area, which leaves out task bars, and its
            // origin need not be (0, 0). The halves are integer divisions, so an odd remainder
            // must be rounded the same way in the form.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(form.pos(), QPoint(screen.x() + (screen.width() - expectedSize.width()) / 2,
                                        screen.y() + (screen.height() - expectedSize.height()) / 2));
        } else {
            QCOMPARE(form.pos(), at);
        }
    }

    void signonWindowTakesStoredLook() {
        SetSignonUserSetting(signonvalue::BackColor, ColorNumberText(QColor(10, 20, 30)));
        // An unreadable colour falls back to the application's text colour and does not stop the
        // other settings from being applied.
        SetSignonUserSetting(signonvalue::TextColor, QStringLiteral("not a colour"));
        SetSignonUserSetting(signonvalue::Font, QStringLiteral("Courier^17"));
        SetSignonUserSetting(signonvalue::Style, QStringLiteral("IB"));
        TfrmSignon form(FBroker, TSignonSetup{});
        QCOMPARE(IntroBack(form), QColor(10, 20, 30));
        QCOMPARE(form.introText->palette().color(QPalette::Text),
                 QApplication::palette().color(QPalette::Text));
        QCOMPARE(form.introText->font().family(), QStringLiteral("Courier"));
        QCOMPARE(form.introText->font().pointSize(), 17);
        QVERIFY(form.introText->font().bold() && form.introText->font().italic());
    }

    void openingShowsStoredChoices() {
        SetSignonUserSetting(signonvalue::Position, QStringLiteral("2^10^20"));
        SetSignonUserSetting(signonvalue::Size, QStringLiteral("1^500^330"));
        TfrmSignon form(FBroker, TSignonSetup{});
        WithProperties(form, [](TfrmSignonConfig* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Sign-on Properties"));
            // The digit ending each radio button's name is the mode that leads the stored text: 0
            // is Center or Normal, 1 is Current and 2 is Remember. "2^10^20" therefore checks
            // rgrWindowPosition2.
            QVERIFY(dlg->findChild<QRadioButton*>("rgrWindowPosition2")->isChecked());
            QCOMPARE(dlg->findChild<QRadioButton*>("rgrWindowPosition2")->text(), QStringLiteral("Remember"));
            QVERIFY(dlg->findChild<QRadioButton*>("rgrWindowSize1")->isChecked());
            QCOMPARE(dlg->findChild<QRadioButton*>("rgrWindowSize0")->text(), QStringLiteral("Normal"));
            QVERIFY(dlg->rbBackClrCurrent->isChecked());
            QCOMPARE(dlg->rbBackClrSelectNew->text(), QStringLiteral("Select New"));
            TMessageBoxScript boxes;
            // The expected box is registered first because the click raises it at once.
            boxes.Expect(QStringLiteral("Sign-on Properties"), mb::IDOK, QStringLiteral("Window Position"));
            dlg->btnHelp->click();
            VERIFY_BOXES(boxes);
        });
    }

    // "Current" stores the place once; "Remember" stores the size now and again at every close.
    void okStoresPlaceAndSize() {
        {
            // The inner block destroys this window before a second one is built from the stored
            // values.
            TfrmSignon form(FBroker, TSignonSetup{});
            form.show();
            form.move(30, 20);
            form.resize(600, 380);
            WithProperties(form, [](TfrmSignonConfig* dlg) {
                TDialogDriver::Click(dlg, "rgrWindowPosition1");
                TDialogDriver::Click(dlg, "rgrWindowSize2");
                dlg->btnOK->click();
            });
            // The window was moved to x 30, y 20, and top is written first, so the text reads
            // "1^20^30".
            QCOMPARE(Stored(signonvalue::Position), QStringLiteral("1^20^30"));
            QCOMPARE(Stored(signonvalue::Size), QStringLiteral("2^600^380"));
            QCOMPARE(form.size(), QSize(600, 380)); // stays where the user put it
            QCOMPARE(form.pos(), QPoint(30, 20));
            // Moving and resizing after OK separates the two modes: closing must update the
            // remembered size but leave the position stored as Current alone.
            form.move(50, 60);
            form.resize(610, 390);
            // Cancel ends the sign-on, not the remembering: closing this way still stores the
            // size.
            form.btnCancel->click();
        }
        QCOMPARE(Stored(signonvalue::Size), QStringLiteral("2^610^390"));
        QCOMPARE(Stored(signonvalue::Position), QStringLiteral("1^20^30"));
        TfrmSignon again(FBroker, TSignonSetup{});
        QCOMPARE(again.size(), QSize(610, 390));
        QCOMPARE(again.pos(), QPoint(30, 20));
        // Back to "Center" and "Normal": the values go and the window takes its design.
        WithProperties(again, [](TfrmSignonConfig* dlg) {
            TDialogDriver::Click(dlg, "rgrWindowPosition0");
            TDialogDriver::Click(dlg, "rgrWindowSize0");
            dlg->btnOK->click();
        });
        // Mode 0 is stored by removing the value, not by writing "0".
        QCOMPARE(Stored(signonvalue::Position), QStringLiteral("<absent>"));
        QCOMPARE(Stored(signonvalue::Size), QStringLiteral("<absent>"));
        QCOMPARE(again.size(), QSize(720, 420));
    }

    void backgroundColor_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QColor>("picked"); // invalid: the colour dialog is cancelled
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("backToCurrent");
        // Yes to the question means the standard colour, so no colour dialog is awaited and no
        // value is stored.
        QTest::newRow("standard colour") << int(mb::IDYES) << QColor() << "<absent>" << false;
        QTest::newRow("chosen") << int(mb::IDNO) << QColor(10, 20, 30) << "1971210" << false;
        // Cancelling the colour dialog puts the choice back on Current, so the following OK has no
        // new colour to store.
        QTest::newRow("colour dialog cancelled") << int(mb::IDNO) << QColor() << "<absent>" << true;
    }
    void backgroundColor() {
        QFETCH(int, answer);
        QFETCH(QColor, picked);
        QFETCH(QString, stored);
        QFETCH(bool, backToCurrent);
        TfrmSignon form(FBroker, TSignonSetup{});
        const QColor before = IntroBack(form);
        WithProperties(form, [&](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Configuration Selection Question"), answer,
                         QStringLiteral("Do you want to use the standard Windows Window Background Color?"));
            // The reaction to the colour dialog has to be queued before the click below, which
            // does not return until that dialog is closed. After a Yes there is no such dialog to
            // wait for.
            if (answer == mb::IDNO) {
                if (picked.isValid())
                    PickColor(QStringLiteral("dlgBackColor"), picked);
                else
                    OnModal(QStringLiteral("dlgBackColor"),
                            [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            }
            dlg->rbBackClrSelectNew->click();
            VERIFY_BOXES(boxes);
            QCOMPARE(dlg->rbBackClrCurrent->isChecked(), backToCurrent);
            dlg->btnOK->click();
        });
        QCOMPARE(Stored(signonvalue::BackColor), stored);
        // The window started without a stored colour, so before is the standard background and is
        // also right for the row that answers Yes.
        QCOMPARE(IntroBack(form), picked.isValid() ? picked : before);
    }

    void fontChosenThenDefaultAgain() {
        TfrmSignon form(FBroker, TSignonSetup{});
        // Taken before any change, this font is both the base for the chosen one and the measure
        // for the return to the default.
        const QFont designed = form.introText->font();
        QString expectedFont;
        WithProperties(form, [&](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Configuration Selection Question"), mb::IDNO,
                         QStringLiteral("Do you want to use the Default Font face and size?"));
            OnModal(QStringLiteral("dlgFont"), [&](QWidget* w) {
                auto* fd = static_cast<QFontDialog*>(w);
                QCOMPARE(fd->currentFont().family(), designed.family()); // preset with the current font
                QFont f = designed;
                f.setPointSize(designed.pointSize() + 5);
                // Underline and strike-out are the dialog's own boxes, whatever styles the family has.
                f.setUnderline(true);
                f.setStrikeOut(true);
                fd->setCurrentFont(f);
                // Read back from the dialog instead of from f, because the font dialog may settle
                // on another family or size than the one asked for.
                expectedFont =
                    fd->currentFont().family() + "^" + QString::number(fd->currentFont().pointSize());
                // The text colour dialog follows the font dialog, so its answer is queued before
                // accept() lets the sequence go on.
                PickColor(QStringLiteral("dlgTextColor"), QColor(255, 0, 0));
                fd->accept();
            });
            dlg->btnChangeFont->click();
            VERIFY_BOXES(boxes);
            dlg->btnOK->click();
        });
        QCOMPARE(Stored(signonvalue::Font), expectedFont);
        // Underline and strike-out give U and S in the fixed writing order; the designed font adds
        // no B or I.
        QCOMPARE(Stored(signonvalue::Style), QStringLiteral("US"));
        // Pure red is 255 + 256 * 0 + 65536 * 0, hence "255".
        QCOMPARE(Stored(signonvalue::TextColor), QStringLiteral("255"));
        QCOMPARE(form.introText->font().pointSize(), designed.pointSize() + 5);
        QVERIFY(form.introText->font().underline());
        QCOMPARE(form.introText->palette().color(QPalette::Text), QColor(255, 0, 0));

        WithProperties(form, [&](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            // Yes takes the default font without opening the font or colour dialog, so nothing is
            // queued here. The OK that follows has to remove font, style and text colour together.
            boxes.Expect(QStringLiteral("Configuration Selection Question"), mb::IDYES);
            dlg->btnChangeFont->click();
            VERIFY_BOXES(boxes);
            dlg->btnOK->click();
        });
        QCOMPARE(Stored(signonvalue::Font), QStringLiteral("<absent>"));
        QCOMPARE(Stored(signonvalue::Style), QStringLiteral("<absent>"));
        QCOMPARE(Stored(signonvalue::TextColor), QStringLiteral("<absent>"));
        QCOMPARE(form.introText->font().pointSize(), designed.pointSize());
        QVERIFY(!form.introText->font().underline() && !form.introText->font().strikeOut());
    }

    // Changes a colour and a size mode in the dialog before cancelling, so there is something to
    // throw away. The stored size would otherwise go from mode 1 to mode 2.
    void cancelChangesNothing() {
        SetSignonUserSetting(signonvalue::Size, QStringLiteral("1^500^330"));
        TfrmSignon form(FBroker, TSignonSetup{});
        const QColor before = IntroBack(form);
        WithProperties(form, [](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Configuration Selection Question"), mb::IDNO);
            PickColor(QStringLiteral("dlgBackColor"), QColor(1, 2, 3));
            dlg->rbBackClrSelectNew->click();
            TDialogDriver::Click(dlg, "rgrWindowSize2");
            dlg->btnCancel->click();
            VERIFY_BOXES(boxes);
        });
        QCOMPARE(Stored(signonvalue::Size), QStringLiteral("1^500^330"));
        QCOMPARE(Stored(signonvalue::BackColor), QStringLiteral("<absent>"));
        QCOMPARE(IntroBack(form), before);
        QCOMPARE(form.size(), QSize(500, 330));
    }

    void defaultsResetEverything_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(mb::IDYES);
        QTest::newRow("no") << int(mb::IDNO);
    }
    void defaultsResetEverything() {
        QFETCH(int, answer);
        // The two lists are matched by index, so an entry added to one needs its partner at the
        // same place in the other.
        const QStringList names{"SignonPos",    "SignonSiz",     "IntroBackClr",
                                "IntroTextClr", "IntroTextFont", "IntroTextStyle"};
        const QStringList values{"1^10^20", "1^500^330", "1971210", "255", "Courier^17", "B"};
        for (int i = 0; i < names.size(); ++i)
            SetSignonUserSetting(names[i], values[i]);
        TfrmSignon form(FBroker, TSignonSetup{});
        QCOMPARE(form.size(), QSize(500, 330));
        WithProperties(form, [&](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Sign-on Properties"), answer,
                         QStringLiteral("Are you sure you want to reset all settings to their defaults?"));
            // The action ends without clicking OK, and WithProperties then rejects the dialog. The
            // checks after it therefore show that a confirmed reset takes effect at once and is
            // not undone by closing.
            dlg->btnDefaults->click();
            VERIFY_BOXES(boxes);
            const bool reset = answer == mb::IDYES;
            // Both values were stored in mode 1, so button 0 is checked only if the reset went
            // through.
            QCOMPARE(dlg->findChild<QRadioButton*>("rgrWindowPosition0")->isChecked(), reset);
            QCOMPARE(dlg->findChild<QRadioButton*>("rgrWindowSize0")->isChecked(), reset);
        });
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(SignonUserSetting(names[i], "<absent>"), answer == mb::IDYES ? "<absent>" : values[i]);
        if (answer == mb::IDYES) {
            QCOMPARE(form.size(), QSize(720, 420));
            QCOMPARE(IntroBack(form), SignonDefaults().BackColor);
            QVERIFY(!form.introText->font().bold());
        } else {
            // After No the window keeps the stored 1971210, which is red 10, green 20 and blue 30.
            QCOMPARE(IntroBack(form), QColor(10, 20, 30));
        }
    }

    // The notice window reads the same stored values as the sign-on window and, in Remember mode,
    // writes its size back to them on closing.
    void noticeWindowFollowsSettings() {
        SetSignonUserSetting(signonvalue::Position, QStringLiteral("2^15^25"));
        SetSignonUserSetting(signonvalue::Size, QStringLiteral("2^450^320"));
        SetSignonUserSetting(signonvalue::BackColor, ColorNumberText(QColor(10, 20, 30)));
        {
            TfrmSignonMsg form(FBroker, QString());
            QCOMPARE(form.size(), QSize(450, 320));
            QCOMPARE(form.pos(), QPoint(25, 15));
            QCOMPARE(form.mmoMsg->palette().color(QPalette::Base), QColor(10, 20, 30));
            bool opened = false;
            // WithProperties takes a TfrmSignon, so the dialog is awaited directly here. Rejecting
            // it is what lets trigger() return.
            OnModal(QStringLiteral("frmSignonConfig"), [&](QWidget* w) {
                opened = true;
                static_cast<QDialog*>(w)->reject();
            });
            form.findChild<QAction*>(QStringLiteral("mnuProperties"))->trigger();
            QVERIFY(opened);
            form.show();
            // The new size differs from the stored 450 by 320, so the final check can pass only if
            // closing with OK wrote it.
            form.resize(460, 330);
            form.btnOK->click();
        }
        QCOMPARE(Stored(signonvalue::Size), QStringLiteral("2^460^330"));
    }

    void stepsAsideOverMaximisedSignonWindow() {
        TfrmSignon form(FBroker, TSignonSetup{});
        form.showMaximized();
        // The states are noted while the dialogs are open and checked after both have closed, so a
        // failed check cannot leave a dialog waiting.
        bool minimisedMeanwhile = false;
        bool restoredAfter = false;
        WithProperties(form, [&](TfrmSignonConfig* dlg) {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Configuration Selection Question"), mb::IDNO);
            OnModal(QStringLiteral("dlgBackColor"), [&](QWidget* w) {
                // Runs while the colour dialog is open, the only time at which the properties
                // dialog should be minimised.
                minimisedMeanwhile = dlg->isMinimized();
                static_cast<QDialog*>(w)->reject();
            });
            dlg->rbBackClrSelectNew->click();
            // click() returns once the colour dialog is gone, and the properties dialog is still
            // open at this point, so its restored state can be read.
            restoredAfter = !dlg->isMinimized();
            VERIFY_BOXES(boxes);
        });
        QVERIFY(minimisedMeanwhile);
        QVERIFY(restoredAfter);
    }
};

TESSALINE_TEST(TestSignonSettings)
#include "tst_signon_settings.moc"
