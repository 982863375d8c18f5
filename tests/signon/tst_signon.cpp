// The sign-on order over a scripted broker: silent, token and dialog sign-on,
// the division rules, the user information and the verify-code change rules.
#include "uFakeSignonBroker.h"
#include "uIntroText.h"
#include "uMessageBoxScript.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSecurityId.h"
#include "uSettings.h"
#include "uSignon.h"
#include "uTestRegistry.h"
#include "uTokenService.h"
#include "uVCEdit.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kSetup = QString::fromLatin1(rpc::SignonSetup);

// Installs hooks for one test and puts the previous ones back.
struct THookScope {
    // SetSignonHooks returns the hooks it replaces, and the destructor hands them back. Hooks in
    // these tests often capture locals by reference, so declare the scope after those locals: it
    // is then destroyed first and no installed hook outlives what it refers to.
    explicit THookScope(TSignonHooks h) : Previous(SetSignonHooks(std::move(h))) {}
    ~THookScope() { SetSignonHooks(Previous); }
    TSignonHooks Previous;
};

// Installs a token service for one test. Unlike THookScope it doesn't bring back an earlier
// service but leaves none set, after which CurrentTokenService depends on the stored setting
// again.
struct TTokenScope {
    explicit TTokenScope(std::shared_ptr<TTokenService> s) { SetTokenService(std::move(s)); }
    ~TTokenScope() { SetTokenService(nullptr); }
};

// Gives the same prepared token to every request, without any network, and records how it was
// asked.
class TFixedTokenService : public TTokenService {
public:
    explicit TFixedTokenService(std::optional<TSsoToken> t) : FToken(std::move(t)) {}
    std::optional<TSsoToken> RequestToken(bool showCert) override {
        Asked = true;
        ShowCert = showCert;
        return FToken;
    }
    bool Asked = false;
    // The showCert argument of the latest request, by which tokenSignOn sees that the broker's
    // flag was passed on.
    bool ShowCert = false;

private:
    std::optional<TSsoToken> FToken;
};

QStringList SetupLines(bool alreadySignedOn = false, bool production = false) {
    return {QStringLiteral("TOLVA1"),      QStringLiteral("VOL"), QStringLiteral("UCI"),
            QStringLiteral("dev"),         QStringLiteral("5"),   alreadySignedOn ? "1" : "0",
            QStringLiteral("TOLVA.LOCAL"), production ? "1" : "0"};
}

QStringList UserInfo() {
    return {QStringLiteral("42"),
            QStringLiteral("CLINICIAN,ANNA"),
            QStringLiteral("Anna Clinician"),
            QStringLiteral("7^NORTH^501"),
            QStringLiteral("NURSE"),
            QStringLiteral("ANTICOAG"),
            QStringLiteral("EN"),
            QStringLiteral("300"),
            QStringLiteral("V-9")};
}

// A server with one user: access "ANNA123", verify "VERIFY123" (number 42).
void ScriptServer(TFakeSignonBroker& b) {
    // These are defaults. A test that needs another reply calls Answer for the same procedure
    // after ScriptServer, so the order of the two calls matters.
    b.Answer(rpc::SignonSetup, SetupLines());
    b.Answer(rpc::AvCode, [](const TParams& p) -> QStringList {
        // A call without a parameter is treated as an empty code and refused, rather than reading
        // through a null record.
        const QString plain = UnobscureText(p.At(0) ? p.At(0)->Value : QString());
        if (plain == QLatin1String("ANNA123;VERIFY123"))
            return {QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("0"), QString()};
        // A first line of "0" means no user. The third line is the expired flag and the fourth the
        // server's message.
        return {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair.")};
    });
    b.Answer(rpc::GetUserInfo, UserInfo());
    // A count of zero means there is nothing to choose, so sign-on goes on without a division
    // step.
    b.Answer(rpc::DivisionGet, {QStringLiteral("0")});
}

// The first line is the count and the rest are the divisions. The third piece is what DivisionSet
// is sent: choosing "8^SOUTH^502^1" sends "502".
const QStringList kTwoDivisions{QStringLiteral("2"), QStringLiteral("7^NORTH^501^0"),
                                QStringLiteral("8^SOUTH^502^1")};
} // namespace

// Runs sign-on against TFakeSignonBroker, which answers from a script and records each call.
// SignOn tries the silent ways first and then the SignonDialog hook; if neither signs on it
// disconnects and throws EBrokerError, with the particular reason left in LogIn().ErrorText. Most
// tests therefore script the server, install hooks, sign on, and then look at both the broker's
// state and the recorded calls.
class TestSignon : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;

private slots:
    void introNotice_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("html");
        QTest::newRow("angle brackets are text")
            << QStringList{"Press <Enter> to continue."} << "Press &lt;Enter&gt; to continue.";
        QTest::newRow("lines") << QStringList{"one", "two & three"} << "one<br>two &amp; three";
        // The closing full stop stays outside the link, while the ampersand inside the address is
        // escaped in both the href and the visible text.
        QTest::newRow("web address, sentence's full stop left out")
            << QStringList{"See https://tolva.invalid/help?a=1&b=2."}
            << "See <a "
               "href=\"https://tolva.invalid/help?a=1&amp;b=2\">https://tolva.invalid/help?a=1&amp;b=2</a>.";
        // The scheme is added to the href alone; the reader still sees the address as it was
        // written.
        QTest::newRow("www address") << QStringList{"www.tolva.invalid"}
                                     << "<a href=\"https://www.tolva.invalid\">www.tolva.invalid</a>";
        QTest::newRow("mail address") << QStringList{"Help: desk@tolva.invalid"}
                                      << "Help: <a href=\"mailto:desk@tolva.invalid\">desk@tolva.invalid</a>";
        QTest::newRow("markup is not obeyed") << QStringList{"<b>bold</b>"} << "&lt;b&gt;bold&lt;/b&gt;";
    }
    void introNotice() {
        QFETCH(QStringList, lines);
        QFETCH(QString, html);
        QCOMPARE(IntroNoticeHtml(lines), html);
    }

    // QtTest runs this before the first test. QSettings::setPath doesn't affect settings objects
    // that already exist, so the paths have to be moved before any are opened. Both formats and
    // both scopes go to the temporary directory, which is removed with the test object.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettings.path() + "/user");
    }

    void silentWithAccessVerifyCodes() {
        TFakeSignonBroker b;
        ScriptServer(b);
        b.AV = QStringLiteral("ANNA123;VERIFY123");
        // SignOn makes its own calls through the same parameters, results and flags. Giving each
        // of them a value it wouldn't have by chance lets the end of the test tell a real restore
        // from a reset to defaults.
        b.FClearParameters = false;
        b.FClearResults = false;
        b.Param()[0].Value = QStringLiteral("caller's parameter");
        b.SetRemoteProcedure(QStringLiteral("CALLER RPC"));
        b.Results() = QStringList{QStringLiteral("caller's result")};
        SignOn(static_cast<TSignonBroker&>(b));
        QCOMPARE(b.LogIn().DUZ, QStringLiteral("42"));
        QCOMPARE(b.User().Name, QStringLiteral("CLINICIAN,ANNA"));
        QCOMPARE(b.User().Vpid, QStringLiteral("V-9"));
        QCOMPARE(b.BrokerInfoReads, 1);
        QCOMPARE(b.Disconnects, 0);
        // The code went scrambled, never as typed.
        const TRecordedCall* av = b.LastCall(rpc::AvCode);
        QVERIFY(av && av->Literal(0) != QLatin1String("ANNA123;VERIFY123"));
        QCOMPARE(UnobscureText(av->Literal(0)), QStringLiteral("ANNA123;VERIFY123"));
        // The caller's state is back, and no code stays behind in LogIn.
        QCOMPARE(b.Param()[0].Value, QStringLiteral("caller's parameter"));
        QCOMPARE(b.RemoteProcedure(), QStringLiteral("CALLER RPC"));
        QCOMPARE(b.Results(), QStringList{QStringLiteral("caller's result")});
        QVERIFY(!b.ClearParameters() && !b.ClearResults());
        QVERIFY(b.KernelLogIn());
        QVERIFY(b.LogIn().AccessCode.isEmpty() && b.LogIn().VerifyCode.isEmpty());
    }

    void silentFailureTexts_data() {
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<QString>("errorText");
        // With both flags "0" the server's own text is dropped in favour of the fixed one.
        QTest::newRow("wrong codes") << QStringList{"0", "0", "0", "Not a valid pair."}
                                     << "Invalid Access/Verify Codes";
        // The "1" on the third line selects the expired text, although the first line refuses the
        // user just as in the row above.
        QTest::newRow("expired") << QStringList{"0", "0", "1", "must change"} << "Expired Verify Code";
        // Here the second line is "1", and the server's message is passed on unchanged.
        QTest::newRow("server's text") << QStringList{"-1", "1", "0", "Account locked."} << "Account locked.";
        // A reply with no lines must count as refused codes and not be indexed.
        QTest::newRow("empty reply") << QStringList{} << "Invalid Access/Verify Codes";
    }
    void silentFailureTexts() {
        QFETCH(QStringList, reply);
        QFETCH(QString, errorText);
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Answer(rpc::AvCode, reply);
        b.AV = QStringLiteral("ANNA123;WRONG");
        THookScope hooks{TSignonHooks{}}; // no window: the dialog sign-on cannot happen
        try {
            SignOn(static_cast<TSignonBroker&>(b));
            QFAIL("signed on with refused codes");
        } catch (const EBrokerError& e) {
            // The exception is the same for every row; only ErrorText tells the reasons apart. The
            // silent attempt sets that text, and the failed fall-back to the dialog must not
            // overwrite it.
            QCOMPARE(e.Code, 20004);
            QCOMPARE(e.Message(), QStringLiteral("Sign-on was not completed."));
        }
        QCOMPARE(b.LogIn().ErrorText, errorText);
        // A failed sign-on drops the connection exactly once.
        QCOMPARE(b.Disconnects, 1);
        QVERIFY(b.LogIn().DUZ.isEmpty());
    }

    void appHandleAndDivisionRules_data() {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("division");
        QTest::addColumn<QStringList>("setReply");
        QTest::addColumn<bool>("signsOn");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("one division") << "H1"
                                      << "" << QStringList{} << true << "";
        QTest::newRow("division given, accepted") << "H2"
                                                  << "502" << QStringList{"1"} << true << "";
        QTest::newRow("division given, refused") << "H2"
                                                 << "503" << QStringList{"0"} << false << "Invalid Division";
        QTest::newRow("no division given") << "H2"
                                           << "" << QStringList{} << false << "No Division Selected";
        QTest::newRow("handle refused") << "H0"
                                        << "" << QStringList{} << false << "Invalid Access/Verify Codes";
    }
    // Signs on with an application handle, where nobody can be asked for a division. A user with
    // several divisions must therefore bring one along in LogIn().Division, and the server must
    // accept it. Handle H1 stands for a user with no choice to make, H2 for one with two divisions
    // and H0 for a refused handle.
    void appHandleAndDivisionRules() {
        QFETCH(QString, handle);
        QFETCH(QString, division);
        QFETCH(QStringList, setReply);
        QFETCH(bool, signsOn);
        QFETCH(QString, errorText);
        TFakeSignonBroker b;
        ScriptServer(b);
        b.SetKernelLogIn(false);
        b.LogIn().Mode = TLoginMode::lmAppHandle;
        b.LogIn().LogInHandle = handle;
        b.LogIn().Division = division;
        b.Answer(rpc::AvCode, [](const TParams& p) -> QStringList {
            // The handle is sent as it stands.
            const QString h = p.At(0)->Value;
            return {h == QLatin1String("H0") ? "0" : "17", "0", "0", ""};
        });
        b.Answer(rpc::DivisionGet, handle == QLatin1String("H2") ? kTwoDivisions : QStringList{"0"});
        b.Answer(rpc::DivisionSet, setReply);
        THookScope hooks{TSignonHooks{}};
        // SilentSignOn is called directly, so a refusal comes back as false. Through SignOn it
        // would lead on to the dialog and the exception.
        QCOMPARE(SilentSignOn(b), signsOn);
        QCOMPARE(b.LogIn().ErrorText, errorText);
        QVERIFY(!b.LogIn().PromptDivision);
        if (!division.isEmpty())
            QCOMPARE(b.LastCall(rpc::DivisionSet)->Literal(0), division);
        // The flag reflects what DivisionGet offered, and so is set for H2 even when the division
        // was refused or absent.
        QCOMPARE(b.LogIn().MultiDivision, handle == QLatin1String("H2"));
    }

    // With access and verify codes the sign-on is silent but the user may still be asked for a
    // division, unlike with an application handle.
    void avCodesPromptForDivision() {
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Answer(rpc::DivisionGet, kTwoDivisions);
        b.Answer(rpc::DivisionSet, {QStringLiteral("1")});
        b.AV = QStringLiteral("ANNA123;VERIFY123");
        QStringList offered;
        TSignonHooks h;
        h.SelectDivision = [&](const QStringList& d) {
            offered = d;
            // The hook returns an index into the offered list. Index 1 is "8^SOUTH^502^1", hence
            // the "502" expected below.
            return 1;
        };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        // The count line must be taken off before the list is offered; left in, each index would
        // point one division too early.
        QCOMPARE(offered, kTwoDivisions.mid(1));
        QCOMPARE(b.LastCall(rpc::DivisionSet)->Literal(0), QStringLiteral("502"));
        QVERIFY(b.LogIn().PromptDivision);
    }

    void dialogSignOn() {
        TFakeSignonBroker b;
        ScriptServer(b);
        TSignonSetup seen;
        TSignonHooks h;
        // No codes, handle or token are given, so sign-on reaches this hook. Returning true
        // reports that the dialog signed the user on. The set-up is copied because it is examined
        // after SignOn has returned.
        h.SignonDialog = [&](TSignonBroker&, const TSignonSetup& s) {
            seen = s;
            return true;
        };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QCOMPARE(seen.Server, QStringLiteral("TOLVA1"));
        QCOMPARE(seen.UCI, QStringLiteral("UCI"));
        QCOMPARE(b.LogIn().DomainName, QStringLiteral("TOLVA.LOCAL"));
        QVERIFY(!b.LogIn().IsProductionAccount);
        // The set-up names the workstation user, scrambled.
        const TRecordedCall* setup = b.LastCall(rpc::SignonSetup);
        QCOMPARE(UnobscureText(setup->Literal(0)), CurrentUserSecurityId());
        QCOMPARE(setup->Literal(1), QStringLiteral("1"));
        QVERIFY(CurrentUserSecurityId().startsWith(QLatin1String("S-1-")));
        // Two calls must agree, since an id that changed between calls could not identify the user
        // to the server.
        QCOMPARE(CurrentUserSecurityId(), CurrentUserSecurityId());
        // No divisions: the user's own division, from the user information read once.
        QCOMPARE(b.User().Division, QStringLiteral("7^NORTH^501"));
        QCOMPARE(b.CountOf(rpc::GetUserInfo), 1);
        QCOMPARE(b.BrokerInfoReads, 1);
        // Binding needs a token, and none was obtained in this test.
        QCOMPARE(b.CountOf(rpc::IamBindUser), 0);
    }

    // When the user information could not be read, the division step asks for it itself.
    void divisionAskedAgainWhenUserInfoFailed() {
        TFakeSignonBroker b;
        ScriptServer(b);
        int asked = 0;
        b.Answer(rpc::GetUserInfo, [&](const TParams&) -> QStringList {
            // Only the first request fails. SignOn must survive that error, and the division step
            // then makes the second request, which gives the user's own division.
            if (++asked == 1)
                throw EBrokerError(QStringLiteral("recv"), 10060, QStringLiteral("timed out"));
            return UserInfo();
        });
        TSignonHooks h;
        h.SignonDialog = [](TSignonBroker&, const TSignonSetup&) { return true; };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QCOMPARE(b.CountOf(rpc::GetUserInfo), 2);
        QCOMPARE(b.User().Division, QStringLiteral("7^NORTH^501"));
    }

    void securityPhraseInSetup() {
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Phrase = QStringLiteral("OPEN SESAME");
        // The set-up reply says the user is already signed on, so the test gets by without a
        // dialog hook.
        b.Answer(rpc::SignonSetup, SetupLines(true));
        SignOn(static_cast<TSignonBroker&>(b));
        const QString lit = b.LastCall(rpc::SignonSetup)->Literal(0);
        // With a security phrase the first parameter is the plain prefix "-35^" followed by the
        // scrambled phrase. The prefix is four characters long, which is why mid(4) gives the part
        // to unscramble.
        QVERIFY(lit.startsWith(QLatin1String("-35^")));
        QCOMPARE(UnobscureText(lit.mid(4)), QStringLiteral("OPEN SESAME"));
        // Already signed on: no dialog, the user is read.
        QCOMPARE(b.LogIn().ErrorText, QString());
        QCOMPARE(b.User().DUZ, QStringLiteral("42"));
    }

    void dialogCancelledOrDivisionMissing_data() {
        QTest::addColumn<bool>("dialogSignsOn");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("cancelled") << false << "User Cancelled Login Process";
        QTest::newRow("no division chosen") << true << "Failed to select Division";
    }
    void dialogCancelledOrDivisionMissing() {
        QFETCH(bool, dialogSignsOn);
        QFETCH(QString, errorText);
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Answer(rpc::DivisionGet, kTwoDivisions);
        TSignonHooks h;
        h.SignonDialog = [&](TSignonBroker& broker, const TSignonSetup&) {
            // The dialog itself records why it failed. SignOn has to keep that text when it
            // throws.
            if (!dialogSignsOn)
                broker.LogIn().ErrorText = QStringLiteral("User Cancelled Login Process");
            return dialogSignsOn;
        };
        // An index of -1 means that nothing was chosen, whereas 0 is the first division. In the
        // cancelled row the dialog's refusal already ends the sign-on.
        h.SelectDivision = [](const QStringList&) { return -1; };
        THookScope hooks{h};
        QVERIFY_THROWS_EXCEPTION(EBrokerError, SignOn(static_cast<TSignonBroker&>(b)));
        QCOMPARE(b.LogIn().ErrorText, errorText);
        QCOMPARE(b.Disconnects, 1);
    }

    // After a dialog sign-on a division the server refuses is only noted in ErrorText: SignOn
    // returns normally. This differs from the application handle, where the same reply makes
    // SilentSignOn return false.
    void refusedDivisionStillSignsOn() {
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Answer(rpc::DivisionGet, kTwoDivisions);
        b.Answer(rpc::DivisionSet, {QStringLiteral("0")});
        TSignonHooks h;
        h.SignonDialog = [](TSignonBroker&, const TSignonSetup&) { return true; };
        h.SelectDivision = [](const QStringList&) { return 0; };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QCOMPARE(b.LogIn().ErrorText, QStringLiteral("Invalid Division"));
        QCOMPARE(b.LastCall(rpc::DivisionSet)->Literal(0), QStringLiteral("501"));
    }

    void quietSetupErrorShowsDialogWithoutLabels() {
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Quiet = true;
        b.Answer(rpc::SignonSetup, [&b](const TParams&) {
            // In quiet mode the error is recorded on the broker instead of thrown, so the empty
            // reply reaches the caller. The dialog must still open, with CallFailed set and the
            // server name blank.
            b.SetRPCBError(QStringLiteral("no set-up"));
            return QStringList{};
        });
        bool failed = false;
        TSignonHooks h;
        h.SignonDialog = [&](TSignonBroker&, const TSignonSetup& s) {
            failed = s.CallFailed && s.Server.isEmpty();
            return true;
        };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QVERIFY(failed);
    }

    void tokenSignOn() {
        TFakeSignonBroker b;
        ScriptServer(b);
        // The token is 453 characters long, so it has to travel in pieces of 200, 200 and 53.
        const QString token = QString(450, QLatin1Char('t')) + QStringLiteral("END");
        auto service = std::make_shared<TFixedTokenService>(
            TSsoToken{token, QStringLiteral("SVC-1"), QStringLiteral("anna@tolva"), QStringLiteral("anna")});
        TTokenScope ts(service);
        b.SetShowCertDialog(true);
        b.Answer(rpc::EssoValidate, [&](const TParams& p) -> QStringList {
            const TParamRecord* r = p.At(0);
            // The pieces are expected in a global parameter under the subscripts 0, 1 and 2.
            // Checking the count and the size of the first piece pins down the splitting, and
            // joining them in order must give back the token.
            if (!r || r->PType != TParamType::global || r->Mult.Count() != 3 ||
                r->Mult.Get("0").size() != 200)
                return {"0"};
            return {r->Mult.Get("0") + r->Mult.Get("1") + r->Mult.Get("2") == token ? "42" : "0"};
        });
        QString logon;
        TSignonHooks h;
        h.SignonMessage = [&](TSignonBroker&, const QString& l) { logon = l; };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QVERIFY(service->ShowCert);
        QCOMPARE(b.LogIn().DUZ, QStringLiteral("42"));
        QCOMPARE(logon, QStringLiteral("anna"));
        QVERIFY(b.LogIn().LogInHandle.isEmpty()); // the token does not outlive the sign-on
        // The request to show the certificate dialog holds for one sign-on: it is passed to the
        // token service and then cleared.
        QVERIFY(!b.ShowCertDialog());
        QCOMPARE(b.CountOf(rpc::AvCode), 0);
    }

    void tokenRefusedFallsBackAndBinds_data() {
        QTest::addColumn<bool>("production");
        QTest::newRow("test account") << false;
        QTest::newRow("production account") << true;
    }
    // The server doesn't know the token, so the user signs on through the dialog. On a test
    // account the token's identity is then bound to that user, so IamBindUser is called once; on a
    // production account it must not be called at all.
    void tokenRefusedFallsBackAndBinds() {
        QFETCH(bool, production);
        TFakeSignonBroker b;
        ScriptServer(b);
        b.Answer(rpc::SignonSetup, SetupLines(false, production));
        b.Answer(rpc::EssoValidate, {QStringLiteral("0")});
        b.Answer(rpc::IamBindUser, {QStringLiteral("1")});
        TTokenScope ts(std::make_shared<TFixedTokenService>(TSsoToken{
            QStringLiteral("TOKEN"), QStringLiteral("SVC-1"), QStringLiteral("anna@tolva"), QString()}));
        TSignonHooks h;
        h.SignonDialog = [](TSignonBroker&, const TSignonSetup&) { return true; };
        THookScope hooks{h};
        SignOn(static_cast<TSignonBroker&>(b));
        QCOMPARE(b.CountOf(rpc::IamBindUser), production ? 0 : 1);
        if (!production) {
            const TRecordedCall* bind = b.LastCall(rpc::IamBindUser);
            // The order of the parameters is the token's security id, the application's name and
            // the token's user principal name.
            QCOMPARE(bind->Literal(0), QStringLiteral("SVC-1"));
            QCOMPARE(bind->Literal(1), QStringLiteral("TESSALINE"));
            QCOMPARE(bind->Literal(2), QStringLiteral("anna@tolva"));
        }
    }

    void noTokenServiceWithoutSetting() {
        // The check that follows needs both sources empty: no service set in code and no
        // TokenService value stored.
        SetTokenService(nullptr);
        QVERIFY(!CurrentTokenService());
        const QString key = QStringLiteral("Software\\Tolva\\Broker");
        TSettings::WriteString(TSettingsRoot::Machine, key, QStringLiteral("TokenService"),
                               QStringLiteral("https://sso.example.invalid/token"));
        QVERIFY(CurrentTokenService());
        // The value is removed again because a service found through it would change the sign-on
        // order of the tests that run later.
        TSettings::DeleteValue(TSettingsRoot::Machine, key, QStringLiteral("TokenService"));
        // A plain-text address is never used.
        QVERIFY(!THttpsTokenService(QUrl(QStringLiteral("http://127.0.0.1:9/token"))).RequestToken(false));
    }

    void tokenReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete") << QByteArray(
                                         R"({"token":"T1","securityId":"S","upn":"u@x","logonName":"u"})")
                                  << true;
        // The token is the one field a reply must have; the others may be missing.
        QTest::newRow("token only") << QByteArray(R"({"token":"T1"})") << true;
        QTest::newRow("no token") << QByteArray(R"({"securityId":"S"})") << false;
        QTest::newRow("not json") << QByteArray("token=T1") << false;
    }
    void tokenReply() {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        const auto t = ParseTokenReply(body);
        QCOMPARE(bool(t), valid);
        if (t)
            QCOMPARE(t->Token, QStringLiteral("T1"));
        const QByteArray req = TokenRequestBody(QStringLiteral("anna"), QStringLiteral("S-1-22-1-5"), true);
        // The search is for exact text, so the body must be compact JSON with no space after the
        // colons.
        QVERIFY(req.contains("\"logon\":\"anna\"") && req.contains("\"interactive\":true"));
    }

    void changeVerifyConfirmMismatches() {
        TFakeSignonBroker b;
        TVCEdit e(b, QStringLiteral("VERIFY123"));
        QVERIFY(e.OldCodeKnown());
        TMessageBoxScript boxes;
        for (int i = 1; i <= 5; ++i)
            boxes.Expect(TVCEdit::Caption(), mb::IDOK,
                         i <= 3 ? QStringLiteral("does not match.  Try again.")
                                : QStringLiteral("does not match."));
        for (int i = 1; i <= 5; ++i) {
            const auto out = e.Submit(QString(), QStringLiteral("NEWCODE1"), QStringLiteral("NEWCODE2"));
            QVERIFY(!out.Success);
            QVERIFY(out.ClearConfirm);
            // Up to the third mismatch only the confirmation is cleared and gets the focus. From
            // the fourth on the new code is suspect too, so both are cleared and the focus goes
            // back to the new code.
            QCOMPARE(out.ClearNew, i > 3);
            QCOMPARE(out.Focus, i > 3 ? TVCEdit::TOutcome::NewCode : TVCEdit::TOutcome::ConfirmCode);
        }
        VERIFY_BOXES(boxes);
        QVERIFY(boxes.Shown()[0].Text.startsWith(QLatin1String("Your VERIFY code was not changed.\r")));
        QVERIFY(boxes.Shown()[0].Text.endsWith(QLatin1Char('\r')));
        QVERIFY(!boxes.Shown()[4].Text.contains(QLatin1String("Try again")));
        // The comparison ignores case, so "newcode1" is still the NEWCODE1 of the failed tries.
        // Only a different code sets the count back to 0.
        e.NewCodeLeft(QStringLiteral("newcode1")); // the same code typed again keeps the count
        QCOMPARE(e.ConfirmFailCnt, 5);
        e.NewCodeLeft(QStringLiteral("OTHER123"));
        QCOMPARE(e.ConfirmFailCnt, 0);
        // Mismatches are settled locally and don't reach the server.
        QCOMPARE(b.CountOf(rpc::ChangeVerify), 0);
    }

    void changeVerifySendsAndReports() {
        TFakeSignonBroker b;
        b.Answer(rpc::ChangeVerify, [](const TParams& p) -> QStringList {
            // The old code, new code and confirmation are scrambled one by one and joined with
            // "^". Codes are sent in upper case: "newcode99", typed below, must arrive as
            // "NEWCODE99".
            const QStringList parts = p.At(0)->Value.split(QLatin1Char('^'));
            if (parts.size() == 3 && UnobscureText(parts[0]) == QLatin1String("OLDCODE1") &&
                UnobscureText(parts[1]) == QLatin1String("NEWCODE99") &&
                UnobscureText(parts[2]) == "NEWCODE99")
                return {"0"};
            // A first line other than "0" is a refusal, and the second line is the text shown to
            // the user.
            return {"1", "The verify code must contain both letters and digits."};
        });
        TVCEdit e(b, QStringLiteral("OLDCODE1"));
        {
            TMessageBoxScript boxes;
            // The script would answer this try with the letters-and-digits text, so the expected
            // wording shows that the equality check comes before the call. It ignores case too, as
            // "oldcode1" counts as the current code.
            boxes.Expect(TVCEdit::Caption(), mb::IDOK, QStringLiteral("same as the current one"));
            const auto out = e.Submit(QString(), QStringLiteral("oldcode1"), QStringLiteral("OLDCODE1"));
            QVERIFY(out.ClearNew && out.ClearConfirm && !out.Success);
            VERIFY_BOXES(boxes);
        }
        {
            TMessageBoxScript boxes;
            boxes.Expect(TVCEdit::Caption(), mb::IDOK, QStringLiteral("letters and digits"));
            // The old code field is empty because the code given to the constructor is used.
            QVERIFY(!e.Submit(QString(), QStringLiteral("ABCDEFGHI"), QStringLiteral("ABCDEFGHI")).Success);
            VERIFY_BOXES(boxes);
        }
        {
            TMessageBoxScript boxes;
            boxes.Expect(TVCEdit::Caption(), mb::IDOK, QStringLiteral("Your VERIFY CODE has been changed"));
            QVERIFY(e.Submit(QString(), QStringLiteral("newcode99"), QStringLiteral("NEWCODE99")).Success);
            VERIFY_BOXES(boxes);
        }
        QVERIFY(b.User().VerifyCodeChngd);
    }

    void changeVerifyHelpAndErrors() {
        TFakeSignonBroker b;
        b.Answer(rpc::AvHelp, {QStringLiteral("Use 8 to 20 characters.")});
        TVCEdit unknown(b, QStringLiteral("SHORT12")); // 7 characters: typed by the user
        // Seven characters are too few for the code to be taken as known, so the help begins by
        // asking for the current one.
        QVERIFY(!unknown.OldCodeKnown());
        QCOMPARE(unknown.HelpText(),
                 QStringLiteral("Enter your current verify code first.\r\nEnter a new verify code "
                                "and then confirm it.\r\rUse 8 to 20 characters."));
        // The second request must be answered from the text already fetched, which leaves the
        // count of AvHelp calls at 1.
        unknown.HelpText();
        QCOMPARE(b.CountOf(rpc::AvHelp), 1);
        TVCEdit known(b, QStringLiteral("LONGER123"));
        QVERIFY(known.HelpText().startsWith(QLatin1String("Enter a new verify code")));
        // A broker error is recorded and raised again.
        TFakeSignonBroker down;
        TVCEdit e(down, QStringLiteral("OLDCODE1"));
        // This broker has no scripted answer for the change, so the call itself fails. The error
        // must reach the caller and also stay readable in RPCBError.
        QVERIFY_THROWS_EXCEPTION(EBrokerError, e.Submit(QString(), "NEWCODE99", "NEWCODE99"));
        QVERIFY(!down.RPCBError().isEmpty());
    }
};

TESSALINE_TEST(TestSignon)
#include "tst_signon.moc"
