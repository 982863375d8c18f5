/*
 * Signs the user on by trying up to three routes in turn: a silent check with inputs already in
 * LogIn, a token from the token service, then the dialog hook. RunSignOn drives them with
 * KernelLogIn as its switch: false lets SilentSignOn run, true sends control on to the next route.
 * Server requests go through one TSignonBroker, so a call overwrites the Param and Results of the
 * one before, and SignonCall hands back a copy of the reply. SignOn wraps the run: it saves the
 * broker's state, restores it on every exit and closes the socket when the sign-on fails.
 */
#include "uSignon.h"

#include "uBroker.h"
#include "uExceptions.h"
#include "uMessageBox.h"
#include "uObscure.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uSecurityId.h"
#include "uSignonSettings.h"
#include "uTokenService.h"

#include <optional>

namespace {
// Built on first use, so hooks can be installed during static initialisation without depending on
// the order of the source files.
TSignonHooks& Hooks() {
    static TSignonHooks h;
    return h;
}

QString R(const char* name) {
    return QString::fromLatin1(name);
}

// The broker's call state and the sign-on inputs, put back when the sign-on
// ends so that no code or token outlives it in the broker.
class TSavedBrokerState {
public:
    explicit TSavedBrokerState(TSignonBroker& b)
        : FBroker(b), FParam(b.Param()), FRemoteProcedure(b.RemoteProcedure()), FRpcVersion(b.RpcVersion()),
          FResults(b.Results()), FClearParameters(b.ClearParameters()), FClearResults(b.ClearResults()),
          FKernelLogIn(b.KernelLogIn()), FLogIn(b.LogIn()) {}
    // Runs on success and while an exception unwinds, so a failed sign-on gives back the caller's
    // parameters, results and flags too.
    ~TSavedBrokerState() {
        FBroker.Param() = FParam;
        FBroker.SetRemoteProcedure(FRemoteProcedure);
        FBroker.SetRpcVersion(FRpcVersion);
        FBroker.Results() = FResults;
        FBroker.SetClearParameters(FClearParameters);
        FBroker.SetClearResults(FClearResults);
        FBroker.SetKernelLogIn(FKernelLogIn);
        // The outcome (DUZ, ErrorText, divisions, account kind) stays; the inputs return.
        TTolvaLogin& l = FBroker.LogIn();
        l.LogInHandle = FLogIn.LogInHandle;
        l.NTToken = FLogIn.NTToken;
        l.AccessCode = FLogIn.AccessCode;
        l.VerifyCode = FLogIn.VerifyCode;
        l.Division = FLogIn.Division;
        l.Mode = FLogIn.Mode;
    }

private:
    // A reference, so the broker must outlive this object.
    TSignonBroker& FBroker;
    TParams FParam;
    QString FRemoteProcedure;
    QString FRpcVersion;
    QStringList FResults;
    bool FClearParameters;
    bool FClearResults;
    bool FKernelLogIn;
    // A full copy, of which the destructor puts back six fields; assigning it whole would wipe the
    // DUZ and ErrorText just obtained.
    TTolvaLogin FLogIn;
};

// Line 0 of a code check: neither "0" nor below "0".
bool UserNumberOk(const QString& line0) {
    // This is a text comparison by character code, not a numeric one: "57" passes, while "-1"
    // fails because '-' sorts before '0', and an empty or absent line fails because it sorts
    // before everything.
    return line0 != QLatin1String("0") && line0 > QLatin1String("0");
}

// Needs at least eight lines, since index 7 is read. A shorter reply leaves both fields as they
// were, which is why SilentSignOn resets them before its setup call.
void ApplyAccountLines(TTolvaLogin& login, const QStringList& lines) {
    if (lines.size() > 7) {
        login.DomainName = lines[6];
        login.IsProductionAccount = lines[7] == QLatin1String("1");
    }
}

bool AlreadySignedOn(const QStringList& lines) {
    return lines.size() >= 6 && lines[5] == QLatin1String("1");
}

// The user signed on: who it is, the broker information, then a division.
bool CompleteSignOn(TSignonBroker& b) {
    // The result is passed on so that DivisionStep knows whether User().Division is already
    // filled. Reading the user after the division step would lose that shortcut.
    const bool userInfoRead = ReadUserInfo(b);
    b.ReadBrokerInfo();
    if (!DivisionStep(b, userInfoRead)) {
        b.LogIn().ErrorText = QStringLiteral("Failed to select Division");
        return false;
    }
    return true;
}

// Sends two literals, or three when the token carries a Upn; an empty Upn is left out rather than
// sent as a blank parameter.
void BindIdentity(TSignonBroker& b, const TSsoToken& token) {
    QStringList literals{token.SecurityId, IamApplicationValue()};
    if (!token.Upn.isEmpty())
        literals << token.Upn;
    try {
        SignonCall(b, R(rpc::IamBindUser), literals);
    } catch (...) {
        // The binding only spares a later dialog; the sign-on stands without it.
    }
}

// Returns normally once signed on and otherwise throws. A cancelled division after an accepted
// token ends the attempt, while a refused token still leads to the dialog.
void RunSignOn(TSignonBroker& b) {
    TTolvaLogin& login = b.LogIn();
    bool signedOn = false;
    std::optional<TSsoToken> token;

    const QString av = b.AccessVerifyCodes();
    if (!av.isEmpty()) {
        // The split is at the first semicolon, so "abc;x;y" gives access code "abc" and verify
        // code "x;y". Without a semicolon the whole text is the access code and the verify code is
        // empty.
        const int semi = av.indexOf(QLatin1Char(';'));
        login.AccessCode = semi < 0 ? av : av.left(semi);
        login.VerifyCode = semi < 0 ? QString() : av.mid(semi + 1);
        login.Mode = TLoginMode::lmAVCodes;
        // Preset codes override the caller's KernelLogIn choice, so they are tried silently before
        // any window opens.
        b.SetKernelLogIn(false);
    }

    if (!b.KernelLogIn()) {
        if (SilentSignOn(b)) {
            signedOn = true;
            ReadUserInfo(b);
            b.ReadBrokerInfo();
        } else {
            // A failed silent attempt is not final: setting this back to true opens both the token
            // stage and the dialog stage below.
            b.SetKernelLogIn(true);
            login.Mode = TLoginMode::lmZantor;
        }
    }

    // A security phrase skips the token stage, because SignonSetupCall sends the phrase itself in
    // the dialog stage.
    if (!signedOn && b.KernelLogIn() && b.SecurityPhrase().isEmpty()) {
        if (auto service = CurrentTokenService())
            token = service->RequestToken(b.ShowCertDialog());
        if (token) {
            login.LogInHandle = token->Token;
            login.Mode = TLoginMode::lmZantor;
            // This is what lets the check below pass. With no service or no token KernelLogIn
            // stays true, the silent call is skipped and the dialog stage follows.
            b.SetKernelLogIn(false);
            // ShowCertDialog is not among the values TSavedBrokerState restores, so it stays off
            // on this broker after the sign-on.
            b.SetShowCertDialog(false);
        }
        if (login.Mode == TLoginMode::lmZantor && !b.KernelLogIn()) {
            if (SilentSignOn(b)) {
                const bool userInfoRead = ReadUserInfo(b);
                b.ReadBrokerInfo();
                // Called after the user and broker information are read, so the message window can
                // use them, and before the division window opens.
                if (Hooks().SignonMessage)
                    Hooks().SignonMessage(b, token ? token->LogonName : QString());
                // On failure KernelLogIn is still false, so the dialog stage is skipped and the
                // throw at the end is reached.
                signedOn = DivisionStep(b, userInfoRead);
                if (!signedOn)
                    login.ErrorText = QStringLiteral("Failed to select Division");
            } else {
                // The token was refused: the dialog takes over, and the mode changes because codes
                // will be typed there.
                b.SetKernelLogIn(true);
                login.Mode = TLoginMode::lmAVCodes;
            }
        }
    }

    if (!signedOn && b.KernelLogIn()) {
        // This call may itself report the user as already signed on, which makes the dialog
        // unnecessary. If it fails, AlreadySignedOn is false and the dialog still opens, with
        // CallFailed set and no server labels.
        const TSignonSetup setup = SignonSetupCall(b);
        if (setup.AlreadySignedOn)
            signedOn = true;
        else if (Hooks().SignonDialog)
            signedOn = Hooks().SignonDialog(b, setup);
        if (signedOn)
            signedOn = CompleteSignOn(b);
        // Reaching this point with a token means the token alone did not sign the user on but the
        // dialog did, so its identity can now be tied to that user.
        if (signedOn && token && !login.IsProductionAccount)
            BindIdentity(b, *token);
    }

    if (!signedOn)
        throw EBrokerError::WithMessage(QStringLiteral("Sign-on was not completed."),
                                        QStringLiteral("Signon"), 20004,
                                        QStringLiteral("Sign-on was not completed."));
}
} // namespace

// The returned set lets a caller put the earlier hooks back later, as a test would after
// installing its own.
TSignonHooks SetSignonHooks(TSignonHooks hooks) {
    TSignonHooks previous = std::move(Hooks());
    Hooks() = std::move(hooks);
    return previous;
}

const TSignonHooks& SignonHooks() {
    return Hooks();
}

// Parameters are cleared first so that none of a longer earlier call remain: after a call with
// three literals, one with a single literal must not send the other two. An exception from Call
// passes through to the caller.
QStringList SignonCall(TSignonBroker& Broker, const QString& Name, const QStringList& Literals) {
    Broker.Param().Clear();
    for (int i = 0; i < Literals.size(); ++i) {
        TParamRecord& p = Broker.Param()[i];
        p.PType = TParamType::literal;
        p.Value = Literals[i];
    }
    Broker.SetRemoteProcedure(Name);
    Broker.Call();
    return Broker.Results();
}

// The machine setting takes precedence over the built-in text. Both are expected in scrambled
// form, so a plain value written to the settings would not come out as itself.
QString IamApplicationValue() {
    // The default is the scrambled form of the application's binding name.
    const QString stored =
        BrokerMachineSetting(QStringLiteral("IamApplication"), QStringLiteral("%e1==-,G~1,"));
    const QString plain = UnobscureText(stored);
    return plain.isNull() ? QString() : plain;
}

// The number shown is piece 3, the same piece that is sent to the server when a division is
// chosen.
QString DivisionCaption(const QString& DivisionLine) {
    return QLatin1Char('(') + Piece(DivisionLine, QLatin1Char('^'), 3) + QStringLiteral(") ") +
           Piece(DivisionLine, QLatin1Char('^'), 2);
}

TSignonSetup SignonSetupCall(TSignonBroker& Broker) {
    TSignonSetup setup;
    const QString phrase = Broker.SecurityPhrase();
    // The "-35^" prefix stays outside the scrambling; just the phrase after it is obscured.
    // Without a phrase the user's security identifier is sent, with no prefix.
    const QString who = phrase.isEmpty() ? ObscureText(CurrentUserSecurityId())
                                         : QStringLiteral("-35^") + ObscureText(phrase);
    // Cleared first so that the check after the call sees an error of this call and not one left
    // by an earlier call.
    Broker.SetRPCBError(QString());
    const QStringList lines = SignonCall(Broker, R(rpc::SignonSetup), {who, QStringLiteral("1")});
    if (!Broker.RPCBError().isEmpty()) {
        setup.CallFailed = true;
        return setup;
    }
    // value() yields an empty string for a missing line, so a short reply gives blank labels
    // instead of an out-of-range access.
    setup.Server = lines.value(0);
    setup.Volume = lines.value(1);
    setup.UCI = lines.value(2);
    setup.AlreadySignedOn = AlreadySignedOn(lines);
    ApplyAccountLines(Broker.LogIn(), lines);
    return setup;
}

// Runs the setup call, then the check that belongs to login.Mode, then the division rules. The
// caller must have filled the matching input beforehand: LogInHandle for lmZantor and lmAppHandle,
// AccessCode and VerifyCode for lmAVCodes.
bool SilentSignOn(TSignonBroker& Broker) {
    TTolvaLogin& login = Broker.LogIn();
    try {
        login.IsProductionAccount = false;
        login.DomainName.clear();
        const QStringList setup = SignonCall(Broker, R(rpc::SignonSetup), {QString(), QStringLiteral("1")});
        ApplyAccountLines(login, setup);
        // The server already knows the user, so neither the code check nor the division rules run.
        if (AlreadySignedOn(setup)) {
            ReadUserInfo(Broker);
            return true;
        }

        QStringList reply;
        bool ok = false;
        switch (login.Mode) {
        case TLoginMode::lmZantor: {
            // The token travels in pieces of 200 characters under "0", "1", ...
            Broker.Param().Clear();
            // Built by hand because SignonCall makes literals, while the token is one parameter of
            // type global with subscripted entries.
            TParamRecord& p = Broker.Param()[0];
            p.PType = TParamType::global;
            // A token of 450 characters gives "0" and "1" with 200 characters each and "2" with
            // the last 50; mid() stops at the end by itself. An empty token adds no entries.
            for (int i = 0, n = 0; i < login.LogInHandle.size(); i += 200, ++n)
                p.Mult.Set(QString::number(n), login.LogInHandle.mid(i, 200));
            Broker.SetRemoteProcedure(R(rpc::EssoValidate));
            Broker.Call();
            reply = Broker.Results();
            ok = UserNumberOk(reply.value(0));
            login.PromptDivision = true;
            break;
        }
        case TLoginMode::lmAVCodes:
            // Both codes travel as one obscured literal joined by a semicolon. The lmAppHandle
            // case uses the same call but sends its handle unchanged.
            reply = SignonCall(Broker, R(rpc::AvCode),
                               {ObscureText(login.AccessCode + QLatin1Char(';') + login.VerifyCode)});
            ok = UserNumberOk(reply.value(0));
            login.PromptDivision = true;
            break;
        case TLoginMode::lmAppHandle: {
            reply = SignonCall(Broker, R(rpc::AvCode), {login.LogInHandle});
            const QString line0 = reply.value(0);
            // The emptiness test must come first, as line0[0] needs a character. "57" passes; "0"
            // and "-1" do not.
            ok = !line0.isEmpty() && line0[0] >= QLatin1Char('1') && line0[0] <= QLatin1Char('9');
            // A handle sign-on opens no division window: the division must already be in
            // login.Division.
            login.PromptDivision = false;
            break;
        }
        }
        if (!ok) {
            if (reply.value(2) == QLatin1String("1"))
                login.ErrorText = QStringLiteral("Expired Verify Code");
            else if (!reply.isEmpty() && reply[0] != QLatin1String("0") && !reply.value(3).isEmpty())
                login.ErrorText = reply[3];
            else if (login.Mode == TLoginMode::lmZantor)
                login.ErrorText = QStringLiteral("Invalid 2-Factor Authentication");
            else
                login.ErrorText = QStringLiteral("Invalid Access/Verify Codes");
            return false;
        }
        login.DUZ = reply.value(0);
        // Divisions are not handled here for a token; RunSignOn's token stage calls DivisionStep
        // once the user information is read.
        if (login.Mode == TLoginMode::lmZantor)
            return true;

        const QStringList divisions = SignonCall(Broker, R(rpc::DivisionGet));
        const int count = divisions.value(0).trimmed().toInt();
        if (count < 1) {
            login.MultiDivision = false;
            return true;
        }
        login.DivList = divisions;
        login.MultiDivision = true;
        if (login.PromptDivision) {
            const int chosen = Hooks().SelectDivision ? Hooks().SelectDivision(divisions.mid(1, count)) : -1;
            if (chosen < 0 || chosen >= count) {
                login.ErrorText = QStringLiteral("Invalid Division");
                return false;
            }
            const QString line = divisions.value(chosen + 1);
            if (SignonCall(Broker, R(rpc::DivisionSet), {Piece(line, QLatin1Char('^'), 3)}).value(0) ==
                QLatin1String("1"))
                Broker.User().Division = line;
            else
                login.ErrorText = QStringLiteral("Invalid Division");
            return true;
        }
        // With no window to ask, the caller's division is sent as it stands, and the server must
        // answer "1" for the sign-on to succeed.
        if (!login.Division.isEmpty()) {
            if (SignonCall(Broker, R(rpc::DivisionSet), {login.Division}).value(0) == QLatin1String("1"))
                return true;
            login.ErrorText = QStringLiteral("Invalid Division");
            return false;
        }
        login.ErrorText = QStringLiteral("No Division Selected");
        return false;
    } catch (...) {
        // An exception in any call above becomes a plain refusal, so RunSignOn can go on to its
        // next stage. ErrorText keeps whatever it held.
        return false;
    }
}

// Needs a user who is already accepted. A count of 0 means nothing to choose; a higher count opens
// the division window, and cancelling it returns false.
bool DivisionStep(TSignonBroker& Broker, bool UserInfoRead) {
    const QStringList lines = SignonCall(Broker, R(rpc::DivisionGet));
    bool isNumber = false;
    const int count = lines.value(0).trimmed().toInt(&isNumber);
    if (!isNumber || count < 0)
        return false;
    if (count == 0) {
        // The user's division is line 3 of the user information, which was just read:
        // the same question again would cost a round trip for the same answer.
        if (UserInfoRead)
            return true;
        // Reached when the earlier read failed. A second broker error is shown to the user but
        // does not undo the sign-on; other exceptions go up to the caller.
        try {
            Broker.User().Division = SignonCall(Broker, R(rpc::GetUserInfo)).value(3);
        } catch (const EBrokerError&) {
            ShowMessageBox(QStringLiteral("Unable to set division"), QStringLiteral("Error"),
                           mb::OK | mb::IconError);
        }
        return true;
    }
    const QStringList divisions = lines.mid(1, count);
    const int chosen = Hooks().SelectDivision ? Hooks().SelectDivision(divisions) : -1;
    // Checked against the list actually received, since mid() returns fewer entries when the reply
    // is shorter than its count.
    if (chosen < 0 || chosen >= divisions.size())
        return false;
    const QString line = divisions[chosen];
    if (SignonCall(Broker, R(rpc::DivisionSet), {Piece(line, QLatin1Char('^'), 3)}).value(0) ==
        QLatin1String("1"))
        Broker.User().Division = line;
    else
        Broker.LogIn().ErrorText = QStringLiteral("Invalid Division");
    return true;
}

// The meaning of a line is its position, so the indexes must match the server's order. If the call
// raises, nothing has been assigned yet and User() keeps its previous content; missing lines
// become empty strings.
bool ReadUserInfo(TSignonBroker& Broker) {
    try {
        const QStringList l = SignonCall(Broker, R(rpc::GetUserInfo));
        TTolvaUser& u = Broker.User();
        u.DUZ = l.value(0);
        u.Name = l.value(1);
        u.StandardName = l.value(2);
        u.Division = l.value(3);
        u.Title = l.value(4);
        u.ServiceSection = l.value(5);
        u.Language = l.value(6);
        u.DTime = l.value(7);
        u.Vpid = l.size() > 8 ? l[8] : QString();
        return true;
    } catch (...) {
        return false;
    }
}

bool ChangeVerifyCode(TSignonBroker& Broker, const QString& OldCode) {
    return Hooks().ChangeVerifyCode ? Hooks().ChangeVerifyCode(Broker, OldCode) : false;
}

void SignOn(TSignonBroker& Broker) {
    try {
        // Declared inside the try block so that its destructor runs before either handler: the
        // state is already restored when the socket is closed.
        TSavedBrokerState saved(Broker);
        Broker.SetClearParameters(true);
        Broker.SetClearResults(true);
        Broker.LogIn().ErrorText.clear();
        RunSignOn(Broker);
    } catch (const EBrokerError&) {
        Broker.DisconnectSocket();
        throw;
    } catch (...) {
        Broker.DisconnectSocket();
        throw EBrokerError::WithMessage(QStringLiteral("Sign-on was not completed."),
                                        QStringLiteral("Signon"), 20004,
                                        QStringLiteral("Sign-on was not completed."));
    }
}

namespace {
// The broker seen through what the sign-on needs.
class TBrokerAdapter : public TSignonBroker {
public:
    // Stores a reference and no state of its own, so changes made through the adapter take effect
    // on the real broker at once.
    explicit TBrokerAdapter(TRPCBroker& b) : B(b) {}
    TParams& Param() override { return B.Param(); }
    QString RemoteProcedure() const override { return B.RemoteProcedure(); }
    void SetRemoteProcedure(const QString& name) override { B.SetRemoteProcedure(name); }
    QString RpcVersion() const override { return B.RpcVersion(); }
    void SetRpcVersion(const QString& version) override { B.SetRpcVersion(version); }
    QStringList& Results() override { return B.Results(); }
    bool ClearParameters() const override { return B.ClearParameters(); }
    void SetClearParameters(bool on) override { B.SetClearParameters(on); }
    bool ClearResults() const override { return B.ClearResults(); }
    void SetClearResults(bool on) override { B.SetClearResults(on); }
    bool KernelLogIn() const override { return B.KernelLogIn(); }
    void SetKernelLogIn(bool on) override { B.SetKernelLogIn(on); }
    TTolvaLogin& LogIn() override { return B.LogIn(); }
    TTolvaUser& User() override { return B.User(); }
    void Call() override { B.Call(); }
    QString AccessVerifyCodes() const override { return B.AccessVerifyCodes(); }
    QString SecurityPhrase() const override { return B.SecurityPhrase(); }
    bool ShowCertDialog() const override { return B.ShowCertDialog(); }
    void SetShowCertDialog(bool on) override { B.SetShowCertDialog(on); }
    int ListenerPort() const override { return B.ListenerPort(); }
    QString BrokerVersion() const override { return B.BrokerVersion(); }
    TShowErrorMsgs ShowErrorMsgs() const override { return B.ShowErrorMsgs(); }
    QString RPCBError() const override { return B.RPCBError(); }
    void SetRPCBError(const QString& text) override { B.SetRPCBError(text); }
    int IPprotocol() const override { return B.IPprotocol(); }
    TConnectionSecurity ConnectionSecurity() const override { return B.ConnectionSecurity(); }
    void ReadBrokerInfo() override { B.ReadBrokerInfo(); }
    void DisconnectSocket() override { B.DisconnectSocket(); }

private:
    TRPCBroker& B;
};
} // namespace

void SignOn(TRPCBroker& Broker) {
    // Lives just for this call. Hooks receive a reference to it and must not keep that reference
    // after they return.
    TBrokerAdapter adapter(Broker);
    SignOn(static_cast<TSignonBroker&>(adapter));
}
