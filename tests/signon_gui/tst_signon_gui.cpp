// The sign-on windows driven headless over a scripted broker.
#include "../signon/uFakeSignonBroker.h"
#include "fDialogDriver.h"
#include "fSelDiv.h"
#include "fSignon.h"
#include "fSignonMsg.h"
#include "fVCEdit.h"
#include "uMessageBoxScript.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSignonSettings.h"
#include "uTestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
// Runs action on the modal window named name once it is the active one.
void OnModal(const QString& name, std::function<void(QWidget*)> action, int triesLeft = 250) {
    // The modal window blocks its opener in an event loop of its own, and the timer fires inside
    // that loop. So OnModal has to be called before the code that opens the window. It looks every
    // 20 ms, one first look and 250 more, which gives up after about 5 seconds with a warning and
    // closes nothing. The lambda copies its values because OnModal has long returned when it runs.
    QTimer::singleShot(20, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->objectName() == name)
            action(w);
        else if (triesLeft > 0)
            OnModal(name, action, triesLeft - 1);
        else
            qWarning("modal window %s never appeared", qPrintable(name));
    });
}

// Returns null when the window has no such field; the callers below use the result directly, so
// the name must match the object name in the form.
QLineEdit* Edit(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// access "ANNA123", verify "VERIFY123"; "OLD12345" has expired; "LOCKED1" is refused.
void ScriptServer(TFakeSignonBroker& b) {
    // The sixth line is "0", which the server tests expect while nobody is signed on in the
    // session; the seventh is the domain name.
    b.Answer(rpc::SignonSetup, {"TOLVA1", "VOL", "UCI", "dev", "5", "0", "TOLVA.LOCAL", "0"});
    b.Answer(rpc::IntroMsg, {QStringLiteral("Welcome to Tolva: https://tolva.invalid."),
                             QStringLiteral("Press <Enter> to continue.")});
    // The reply is four lines: user number or "0", refused flag, flag that the verify code must
    // change, and message. "ANNA123;OLD12345" gives "0", "0", "1" and the reason, so nobody is
    // signed on yet. The comparison is exact, so it relies on the window having turned the typed
    // codes into capitals.
    b.Answer(rpc::AvCode, [](const TParams& p) -> QStringList {
        const QString plain = UnobscureText(p.At(0)->Value);
        if (plain == QLatin1String("ANNA123;VERIFY123"))
            return {"42", "0", "0", ""};
        if (plain == QLatin1String("ANNA123;OLD12345"))
            return {"0", "0", "1", "VERIFY CODE must be changed before continued use."};
        if (plain.startsWith(QLatin1String("LOCKED1;")))
            return {"0", "1", "0", "This account is locked."};
        return {"0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."};
    });
    b.Answer(rpc::GetUserInfo, {"42", "CLINICIAN,ANNA", "Anna", "7^NORTH^501", "NURSE", "", "", "300"});
    // A count of "0" means there is nothing to choose, so sign-on goes through without the
    // division window unless a test scripts this routine again.
    b.Answer(rpc::DivisionGet, {QStringLiteral("0")});
}

// Previous is initialised before the constructor body installs the dialogs, so it holds the old
// hooks. The destructor puts them back even when a failed QVERIFY returns early from a test.
struct TInstalled {
    TInstalled() : Previous(SignonHooks()) { InstallSignonDialogs(); }
    ~TInstalled() { SetSignonHooks(Previous); }
    TSignonHooks Previous;
};

// Turns the outcome of SignOn into a bool: true when it returns, false for broker error 20004,
// which is how the cancelled and refused sign-ons below end. Another error code is thrown on, so
// that an unscripted routine, raised with code 0, fails the test instead of passing for a refusal.
bool TrySignOn(TFakeSignonBroker& b) {
    try {
        SignOn(static_cast<TSignonBroker&>(b));
        return true;
    } catch (const EBrokerError& e) {
        return e.Code != 20004 ? throw : false;
    }
}
} // namespace

class TestSignonGui : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;

private slots:
    // Qt Test runs this once before the tests. The paths must be set before a QSettings object is
    // created, since setPath does not affect existing ones.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
    }

    void codesTypedIntoAccessFieldAlone() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        // A failed check inside the lambda returns from the lambda only. The flag is set after the
        // checks, so testing it at the end shows that they were all reached and passed.
        bool checked = false;
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Tolva Sign-on"));
            QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // The server's lines as text, the address a link.
            const auto* intro = w->findChild<QTextEdit*>("introText");
            QCOMPARE(intro->toPlainText(),
                     QStringLiteral("Welcome to Tolva: https://tolva.invalid.\nPress <Enter> to continue."));
            QVERIFY(intro->toHtml().contains(QLatin1String("href=\"https://tolva.invalid\"")));
            QCOMPARE(Edit(w, "accessCode")->echoMode(), QLineEdit::Password);
            TDialogDriver::SetText(w, "accessCode", "anna123;verify123");
            QCOMPARE(Edit(w, "accessCode")->text(), QStringLiteral("ANNA123;VERIFY123")); // capitals
            checked = true;
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(TrySignOn(b));
        QVERIFY(checked);
        // The call must carry both codes joined by a semicolon even though the verify field was
        // left empty.
        QCOMPARE(UnobscureText(b.LastCall(rpc::AvCode)->Literal(0)), QStringLiteral("ANNA123;VERIFY123"));
        QCOMPARE(b.User().Name, QStringLiteral("CLINICIAN,ANNA"));
    }

    void wrongCodesKeepWindowOpen() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        // The script answers message boxes in place of a user. It is filled before sign-on starts,
        // because the boxes appear while SignOn is still running.
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Error"), mb::IDOK,
                     QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair."));
        bool stayedOpen = false;
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            TDialogDriver::SetText(w, "accessCode", "ANNA123");
            TDialogDriver::SetText(w, "verifyCode", "WRONG999");
            TDialogDriver::Click(w, "btnOk");
            // Read between the two attempts: after the wrong pair the window must still be up with
            // both fields emptied. The right codes are then typed into the same window, so one
            // sign-on covers both attempts.
            stayedOpen = w->isVisible() && Edit(w, "accessCode")->text().isEmpty() &&
                         Edit(w, "verifyCode")->text().isEmpty();
            TDialogDriver::SetText(w, "accessCode", "ANNA123");
            TDialogDriver::SetText(w, "verifyCode", "VERIFY123");
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(TrySignOn(b));
        QVERIFY(stayedOpen);
        VERIFY_BOXES(boxes);
    }

    // The "LOCKED1;" answer differs from a wrong pair in its second line, "1" instead of "0". That
    // ends the sign-on at once instead of offering another try, and the connection is dropped
    // exactly once.
    void refusedClosesWindow() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Error"), mb::IDOK, QStringLiteral("This account is locked."));
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            TDialogDriver::SetText(w, "accessCode", "LOCKED1;ANY12345");
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(!TrySignOn(b));
        QCOMPARE(b.Disconnects, 1);
        VERIFY_BOXES(boxes);
    }

    // Cancelling is reported twice over: SignOn throws, and the login record keeps the text that
    // says why.
    void cancelEndsSignOn() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) { TDialogDriver::Click(w, "btnCancel"); });
        QVERIFY(!TrySignOn(b));
        QCOMPARE(b.LogIn().ErrorText, QStringLiteral("User Cancelled Login Process"));
    }

    void cancellingForcedChangeLeavesUserSignedOff() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Tolva Sign-on"), mb::IDOK,
                     QStringLiteral("You must change your VERIFY CODE at this time."));
        boxes.Expect(TVCEdit::Caption(), mb::IDOK, QStringLiteral("You chose to cancel the change."));
        bool oldPrefilled = false;
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            // The inner wait is posted before OK is clicked, because that click does not return
            // until the change window has closed.
            OnModal(QStringLiteral("frmVCEdit"), [&](QWidget* vc) {
                // "OLD12345" has eight characters, enough to be carried over from the sign-on
                // window and locked against editing.
                oldPrefilled = Edit(vc, "edtOldVC")->text() == QLatin1String("OLD12345") &&
                               !Edit(vc, "edtOldVC")->isEnabled();
                TDialogDriver::Click(vc, "btnCancel");
            });
            TDialogDriver::SetText(w, "accessCode", "ANNA123");
            TDialogDriver::SetText(w, "verifyCode", "OLD12345");
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(!TrySignOn(b));
        QVERIFY(oldPrefilled);
        // The expired code was correct, but the server answered "0" as user number, so giving up
        // the change must leave no user behind and send no change to the server.
        QVERIFY(b.User().DUZ.isEmpty());
        QCOMPARE(b.CountOf(rpc::ChangeVerify), 0);
        VERIFY_BOXES(boxes);
    }

    void forcedChangeAcceptedSignsOn() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        // "0" as first line means that the server accepted the change.
        b.Answer(rpc::ChangeVerify, {QStringLiteral("0")});
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Tolva Sign-on"));
        boxes.Expect(TVCEdit::Caption(), mb::IDOK, QStringLiteral("Your VERIFY CODE has been changed"));
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            OnModal(QStringLiteral("frmVCEdit"), [&](QWidget* vc) {
                TDialogDriver::SetText(vc, "edtNewVC", "NEWCODE99");
                TDialogDriver::SetText(vc, "edtConfirmVC", "NEWCODE99");
                TDialogDriver::Click(vc, "btnOK");
            });
            TDialogDriver::SetText(w, "accessCode", "ANNA123;OLD12345");
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(TrySignOn(b));
        // The parameter is three pieces joined by carets, each scrambled on its own: old code, new
        // code, confirmation. The size check guards the indexing and shows that the scrambled
        // pieces hold no caret themselves.
        const QStringList parts = b.LastCall(rpc::ChangeVerify)->Literal(0).split(QLatin1Char('^'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(UnobscureText(parts[0]), QStringLiteral("OLD12345"));
        QCOMPARE(UnobscureText(parts[2]), QStringLiteral("NEWCODE99"));
        VERIFY_BOXES(boxes);
    }

    // Drives the change window directly, without SignOn. The first three mismatches clear the
    // confirmation only; from the fourth on the new code is cleared as well.
    void fiveConfirmationMismatches() {
        TFakeSignonBroker b;
        TfrmVCEdit form(b, QStringLiteral("VERIFY123"));
        TMessageBoxScript boxes;
        boxes.Allow(TVCEdit::Caption());
        form.show();
        for (int i = 1; i <= 5; ++i) {
            // Refills the new code only when the form has emptied it. That happens after the
            // fourth mismatch, so the field is typed at i = 1 and again at i = 5.
            if (form.edtNewVC->text().isEmpty())
                form.edtNewVC->setText(QStringLiteral("NEWCODE99"));
            form.edtConfirmVC->setText(QStringLiteral("NEWCODE98"));
            // OK is the default button only while all the fields are filled. The old code, nine
            // characters long, was filled in by the constructor.
            QVERIFY(form.btnOK->isDefault());
            form.btnOK->click();
            QVERIFY(form.edtConfirmVC->text().isEmpty());
            QCOMPARE(form.edtNewVC->text().isEmpty(), i >= 4);
        }
        QCOMPARE(boxes.Shown().size(), 5);
        // Shown counts from 0: entry 2 is the third mismatch, which still invites another try, and
        // entry 3 is the fourth, which no longer does.
        QVERIFY(boxes.Shown()[2].Text.contains(QLatin1String("Try again")));
        QVERIFY(!boxes.Shown()[3].Text.contains(QLatin1String("Try again")));
        QVERIFY(!form.btnOK->isDefault()); // fields no longer all filled
        // The mismatch is found in the window, so no code leaves it.
        QCOMPARE(b.CountOf(rpc::ChangeVerify), 0);
        form.hide();
    }

    // The old code is taken over from eight characters up. A shorter one leaves the field empty
    // and open, so that the user can type it.
    void oldCodePrefill_data() {
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<bool>("prefilled");
        QTest::newRow("seven characters") << "SEVEN12" << false;
        QTest::newRow("eight characters") << "EIGHT123" << true;
        QTest::newRow("none") << "" << false;
    }
    void oldCodePrefill() {
        QFETCH(QString, oldCode);
        QFETCH(bool, prefilled);
        TFakeSignonBroker b;
        TfrmVCEdit form(b, oldCode);
        QCOMPARE(form.edtOldVC->text(), prefilled ? oldCode : QString());
        QCOMPARE(form.edtOldVC->isEnabled(), !prefilled);
        QCOMPARE(form.windowTitle(), QStringLiteral("Change Tolva Verify Code"));
    }

    void divisionDialog() {
        // Each entry holds number, name, station number and default flag. "7^NORTH^501^0" is
        // listed as "(501) NORTH", and the 1 that ends the second entry makes row 1 the
        // preselected one.
        const QStringList divisions{QStringLiteral("7^NORTH^501^0"), QStringLiteral("8^SOUTH^502^1")};
        TSelDivForm form(divisions);
        QCOMPARE(form.windowTitle(), QStringLiteral("Select Division"));
        QCOMPARE(form.DivListBox->count(), 2);
        QCOMPARE(form.DivListBox->item(0)->text(), QStringLiteral("(501) NORTH"));
        QCOMPARE(form.DivListBox->currentRow(), 1);
        QVERIFY(form.DivListBox->item(1)->isSelected());

        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Select Division"), mb::IDOK,
                     QStringLiteral("A Division was not selected!"));
        boxes.Expect(QStringLiteral("Help"), mb::IDOK, QStringLiteral("signon will NOT be completed."));
        form.show();
        // The default division is already selected, so the selection has to be cleared first to
        // reach the message about a missing choice. OK then keeps the window open and Chosen stays
        // at -1.
        form.DivListBox->clearSelection();
        form.btnOK->click();
        QVERIFY(form.isVisible());
        QCOMPARE(form.Chosen(), -1);
        form.btnHelp->click();
        form.DivListBox->item(0)->setSelected(true);
        form.btnOK->click();
        QVERIFY(!form.isVisible());
        // Chosen is the position in the list, 0 for NORTH, and not its division number 7.
        QCOMPARE(form.Chosen(), 0);
        VERIFY_BOXES(boxes);
    }

    void divisionCancelFailsSignOn() {
        TInstalled dialogs;
        TFakeSignonBroker b;
        ScriptServer(b);
        // Replaces the "0" scripted by ScriptServer, so that the division window opens after the
        // codes are accepted. Cancelling it fails the whole sign-on although the server had
        // already answered with user 42.
        b.Answer(rpc::DivisionGet, {"2", "7^NORTH^501^0", "8^SOUTH^502^1"});
        OnModal(QStringLiteral("frmSignon"), [&](QWidget* w) {
            OnModal(QStringLiteral("SelDivForm"), [](QWidget* d) { TDialogDriver::Click(d, "btnCancel"); });
            TDialogDriver::SetText(w, "accessCode", "ANNA123;VERIFY123");
            TDialogDriver::Click(w, "btnOk");
        });
        QVERIFY(!TrySignOn(b));
        QCOMPARE(b.LogIn().ErrorText, QStringLiteral("Failed to select Division"));
    }

    void aboutAndProperties() {
        TFakeSignonBroker b;
        ScriptServer(b);
        TfrmSignon form(b, TSignonSetup{});
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("About RPCBroker"), mb::IDOK,
                     QStringLiteral("RPCBroker Version is NQB*1.1*74"));
        form.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
        VERIFY_BOXES(boxes);
        QWidget* seen = nullptr;
        // The hook refers to the local variable seen, so the previous hook must be back before the
        // test returns. It is restored ahead of the comparison, since a failing QCOMPARE returns
        // at once.
        const auto previous = SetSignonPropertiesHook([&](QWidget* w) { seen = w; });
        form.findChild<QAction*>(QStringLiteral("mnuProperties"))->trigger();
        SetSignonPropertiesHook(previous);
        QCOMPARE(seen, &form);
        QCOMPARE(form.findChild<QAction*>(QStringLiteral("mnuProperties"))->text(),
                 QStringLiteral("&Properties..."));
        QCOMPARE(form.findChild<QAction*>(QStringLiteral("mnuAbout"))->text(),
                 QStringLiteral("&About RPCBroker"));
    }

    void geometryRemembered() {
        // The second and third pieces are width and height. The constructor already applies them,
        // so the size is checked before the window is shown.
        SetSignonUserSetting(QStringLiteral("SignonSiz"), QStringLiteral("2^500^330"));
        SetSignonUserSetting(QStringLiteral("SignonPos"), QStringLiteral("0"));
        TFakeSignonBroker b;
        ScriptServer(b);
        {
            TfrmSignon form(b, TSignonSetup{});
            QCOMPARE(form.size(), QSize(500, 330));
            form.show();
            form.resize(520, 340);
            // Closing through Cancel is enough to store the new size: 520 by 340 becomes
            // "2^520^340", with the first piece unchanged.
            form.btnCancel->click();
        }
        QCOMPARE(SignonUserSetting(QStringLiteral("SignonSiz")), QStringLiteral("2^520^340"));
        QCOMPARE(SignonUserSetting(QStringLiteral("SignonPos")), QStringLiteral("0")); // "0": not remembered
    }

    // The size does not grow evenly with the width: from 1024 to 1100 it gains one, from 1899 to
    // 1920 it jumps from 19 to 28.
    void introFontSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("size");
        QTest::newRow("640") << 640 << 9;
        QTest::newRow("700") << 700 << 10;
        QTest::newRow("799") << 799 << 11;
        QTest::newRow("1024") << 1024 << 15;
        QTest::newRow("1100") << 1100 << 16;
        QTest::newRow("1899") << 1899 << 19;
        QTest::newRow("1920") << 1920 << 28;
    }
    void introFontSize() {
        QFETCH(int, width);
        QFETCH(int, size);
        QCOMPARE(IntroFontSizeForWidth(width), size);
    }

    void connectionLabel_data() {
        // The security level travels as an int and is cast back in the test, so the enum needs no
        // registration as a Qt metatype.
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("ip");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << int(TConnectionSecurity::Plain) << 4
                               << "anna has a connection to TOLVA.LOCAL using IPv4.";
        QTest::newRow("encrypted") << int(TConnectionSecurity::Encrypted) << 6
                                   << "anna has an encrypted connection to TOLVA.LOCAL using IPv6.";
        QTest::newRow("secure") << int(TConnectionSecurity::Secure) << 4
                                << "anna has a secure connection to TOLVA.LOCAL using IPv4.";
    }
    void connectionLabel() {
        QFETCH(int, security);
        QFETCH(int, ip);
        QFETCH(QString, text);
        QCOMPARE(TfrmSignonMsg::ConnectionText(QStringLiteral("anna"), TConnectionSecurity(security),
                                               QStringLiteral("TOLVA.LOCAL"), ip),
                 text);
    }

    void signonMessageWindow() {
        TFakeSignonBroker b;
        ScriptServer(b);
        // Set by hand, because no SignOn runs here to fill in the login record. The rest of the
        // label comes from the broker, which reports a plain connection and IP version 4.
        b.LogIn().DomainName = QStringLiteral("TOLVA.LOCAL");
        TfrmSignonMsg form(b, QStringLiteral("anna"));
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("System Use Notification"));
        QVERIFY(form.mmoMsg->toPlainText().contains(QLatin1String("Welcome")));
        QCOMPARE(form.lblConnection->text(),
                 QStringLiteral("anna has a connection to TOLVA.LOCAL using IPv4."));
        form.btnOK->click();
        QVERIFY(!form.isVisible());
    }
};

TESSALINE_TEST(TestSignonGui)
#include "tst_signon_gui.moc"
