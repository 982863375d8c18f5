/*
 * Makes remote procedure calls to a server over a socket that several brokers may share. Connect
 * opens or joins a socket, signs on when it opened one, and starts the keep-alive timer. Calls run
 * through CallServer, which connects first if needed and turns a failure into an event, an
 * exception or stored text. Two lists record which brokers use a connection, so that the last one
 * closes it. OpenServerSession prepares one shared broker for the application from arguments or a
 * server choice; its failed keep-alives are retried before the program is shut down.
 */
#include "uBroker.h"

#include "uMessageBox.h"
#include "uObscure.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uServerList.h"
#include "uSettings.h"
#include "uSignon.h"
#include "uTunnel.h"

#include <QCoreApplication>

#include <climits>
#include <map>
#include <new>
#include <optional>

namespace {

const QString ProgramCaption = QStringLiteral("Tessaline");

// A function-local static is built on first use, so it can be called during static initialisation
// of other files too.
TRPCBroker::TSignOnFunction& SignOnFunction() {
    static TRPCBroker::TSignOnFunction f = [](TRPCBroker& b) { SignOn(b); };
    return f;
}
TRPCBroker::TPromptFunction& SSHUserPrompt() {
    static TRPCBroker::TPromptFunction f;
    return f;
}
TRPCBroker::TPromptFunction& PasswordPrompt() {
    static TRPCBroker::TPromptFunction f;
    return f;
}

// The BrokerConnections lists: which brokers use which connection. Created on first
// use and freed when they become empty.
using TConnectionList = std::multimap<QString, TRPCBroker*>;
std::unique_ptr<TConnectionList>& ByServer() {
    static std::unique_ptr<TConnectionList> list;
    return list;
}
std::unique_ptr<TConnectionList>& BySocket() {
    static std::unique_ptr<TConnectionList> list;
    return list;
}

// Several brokers can stand under one key, so the entry is found by pointer as well. erase
// invalidates the iterator, hence the immediate break.
void RemoveEntry(std::unique_ptr<TConnectionList>& list, const QString& key, TRPCBroker* broker) {
    if (!list)
        return;
    auto range = list->equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == broker) {
            list->erase(it);
            break;
        }
    }
    if (list->empty())
        list.reset();
}

int CountEntries(const std::unique_ptr<TConnectionList>& list, const QString& key) {
    return list ? int(list->count(key)) : 0;
}

QString SocketKey(TSocketHandle s) {
    return QString::number(qint64(s));
}

// The range includes both ends: 10050 and 10058 count as lost, 10060 does not. An error with
// another code still counts when its action reads "connection lost".
bool IsLostConnection(const EBrokerError& e) {
    return (e.Code >= 10050 && e.Code <= 10058) || e.Action == QLatin1String("connection lost");
}

// OpenServerSession recognises 20004 and returns false without a message box, so the number must
// stay the same in both places.
EBrokerError SignOnCancelled() {
    return EBrokerError(QStringLiteral("SSH tunnel"), 20004, TNQBWinsock::ErrorMnemonic(20004));
}

const QString DebugMessage = QStringLiteral(
    "Control of debugging has been moved from the client to the server. To start a Debug session, do the "
    "following:\r\n\r\n"
    "1. On the server, set initial breakpoints where desired.\r\n"
    "2. DO DEBUG^NQBTCPM.\r\n"
    "3. Enter a unique Listener port number (i.e., a port number not in general use).\r\n"
    "4. Connect the client application using the port number entered in Step #3.");

// Reads a value of "Software\Tolva\Broker", writing the default when it is missing.
QString BrokerDefault(const QString& name, const QString& fallback) {
    bool found = false;
    const QString value = TSettings::ReadString(TSettingsRoot::Machine, broker::BrokerKey, name, &found);
    if (found)
        return value;
    TSettings::WriteString(TSettingsRoot::Machine, broker::BrokerKey, name, fallback); // may fail: ignored
    return fallback;
}

// The optional tells "not overridden" from "overridden with an empty list"; the latter means that
// there are no arguments at all.
std::optional<QStringList>& ArgumentsOverride() {
    static std::optional<QStringList> args;
    return args;
}

} // namespace

// ---------------------------------------------------------------- TRPCBroker

TRPCBroker::TRPCBroker(QObject* Owner) : QObject(Owner) {
    // Just the exact text "1" switches the option on; "true" or "01" would leave it off.
    FClearParameters =
        BrokerDefault(QStringLiteral("ClearParameters"), QStringLiteral("1")) == QLatin1String("1");
    FClearResults = BrokerDefault(QStringLiteral("ClearResults"), QStringLiteral("1")) == QLatin1String("1");
    FServer = BrokerDefault(QStringLiteral("Server"), broker::DefaultServer);
    bool ok = false;
    const int port =
        BrokerDefault(QStringLiteral("ListenerPort"), QString::number(broker::DefaultPort)).toInt(&ok);
    // Port text that is no number, or is zero or negative, falls back to the default: "abc" and
    // "-5" both end there.
    FListenerPort = ok && port > 0 ? port : broker::DefaultPort;

    // The first call passes on the present name; the connection below keeps the parameters in step
    // with later renames.
    FParam.SetOwnerName(objectName());
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { FParam.SetOwnerName(name); });

    FPulse.setInterval(broker::DefaultPulseMs);
    FPulse.setSingleShot(false);
    connect(&FPulse, &QTimer::timeout, this, [this] {
        // Nothing may escape into the event loop; a broker without a pulse-error
        // handler reports the failure like any other unhandled error.
        try {
            SendKeepAlive();
        } catch (const ETessalineError& e) {
            ShowMessageBox(e.Message(), QStringLiteral("Error"), mb::IconError);
        }
    });
}

TRPCBroker::~TRPCBroker() {
    try {
        // Disconnecting also takes this broker out of the connection lists, which hold plain
        // pointers and would otherwise keep a dangling one.
        SetConnected(false);
    } catch (...) {
        // a destructor cannot report; the socket layer already cleaned up
    }
    StopTunnel();
}

// A live session ends when the name really changes. "ALPHA" to "alpha" differs in case alone and
// keeps it.
void TRPCBroker::SetServer(const QString& Value) {
    if (FConnected && Value.compare(FServer, Qt::CaseInsensitive) != 0)
        SetConnected(false);
    FServer = Value;
}

void TRPCBroker::SetListenerPort(int Value) {
    FListenerPort = Value;
}

// Switching the option on empties the parameters at once, not just after the next call.
void TRPCBroker::SetClearParameters(bool Value) {
    if (Value)
        FParam.Clear();
    FClearParameters = Value;
}

void TRPCBroker::SetClearResults(bool Value) {
    if (Value)
        FResults.clear();
    FClearResults = Value;
}

// Values below the minimum are raised to it, not refused.
void TRPCBroker::SetRPCTimeLimit(int Value) {
    FRPCTimeLimit = qMax(Value, broker::MinTimeLimit);
}

void TRPCBroker::SetConnected(bool Value) {
    if (Value)
        Connect();
    else
        Disconnect();
}

// An empty F puts the standard sign-on back, so Connect can call the stored function without
// testing it. The returned one lets a caller restore what was there.
TRPCBroker::TSignOnFunction TRPCBroker::SetSignOnFunction(TSignOnFunction F) {
    TSignOnFunction previous = std::move(SignOnFunction());
    SignOnFunction() = F ? std::move(F) : [](TRPCBroker& b) { SignOn(b); };
    return previous;
}

// Unlike the sign-on function, an empty prompt stays empty; StartTunnel then goes on without
// asking.
TRPCBroker::TPromptFunction TRPCBroker::SetSSHUserPrompt(TPromptFunction F) {
    TPromptFunction previous = std::move(SSHUserPrompt());
    SSHUserPrompt() = std::move(F);
    return previous;
}

TRPCBroker::TPromptFunction TRPCBroker::SetPasswordPrompt(TPromptFunction F) {
    TPromptFunction previous = std::move(PasswordPrompt());
    PasswordPrompt() = std::move(F);
    return previous;
}

QString TRPCBroker::ErrorTextWithSignon(const EBrokerError& E) const {
    return FLogIn.ErrorText.isEmpty() ? E.Message() : E.Message() + QLatin1Char('\n') + FLogIn.ErrorText;
}

// FRecorded keeps a broker to one entry per list, however often this is called; a duplicate would
// make the socket look shared.
void TRPCBroker::AddToConnections() {
    if (FRecorded)
        return;
    try {
        if (!ByServer())
            ByServer() = std::make_unique<TConnectionList>();
        if (!BySocket())
            BySocket() = std::make_unique<TConnectionList>();
        // The keys are copied because server, port and socket may change before removal, which
        // must still find these entries. Server "alpha" with port 9200 is filed as "alpha/9200".
        FRecordedServerKey = FServer + QLatin1Char('/') + QString::number(FListenerPort);
        FRecordedSocket = FSocket;
        ByServer()->emplace(FRecordedServerKey, this);
        BySocket()->emplace(SocketKey(FRecordedSocket), this);
    } catch (const std::bad_alloc&) {
        throw EBrokerError(QStringLiteral("store connection"), 20005, TNQBWinsock::ErrorMnemonic(20005));
    }
    FRecorded = true;
}

void TRPCBroker::RemoveFromConnections() {
    if (!FRecorded)
        return;
    RemoveEntry(ByServer(), FRecordedServerKey, this);
    RemoveEntry(BySocket(), SocketKey(FRecordedSocket), this);
    FRecorded = false;
}

int TRPCBroker::BrokersOnServer(const QString& ServerPort) {
    return CountEntries(ByServer(), ServerPort);
}

int TRPCBroker::BrokersOnSocket(TSocketHandle Socket) {
    return CountEntries(BySocket(), SocketKey(Socket));
}

// Marks the owner window's title while a tunnel runs. Adding looks for the trimmed suffix anywhere
// in the title, so it is not put on twice; removing needs the exact suffix at the end and leaves
// other titles alone.
void TRPCBroker::SetOwnerCaptionSuffix(bool On) {
    QObject* owner = parent();
    if (!owner || !owner->isWidgetType())
        return;
    const QString caption = owner->property("windowTitle").toString();
    if (On) {
        if (!caption.contains(broker::SecureSuffix.trimmed()))
            owner->setProperty("windowTitle", caption + broker::SecureSuffix);
    } else if (caption.endsWith(broker::SecureSuffix)) {
        owner->setProperty("windowTitle", caption.chopped(broker::SecureSuffix.size()));
    }
}

bool TRPCBroker::TunnelRunning() const {
    return FTunnel && FTunnel->Running();
}

// Secure is not produced here: a running tunnel counts as Encrypted, and its absence as Plain.
TConnectionSecurity TRPCBroker::ConnectionSecurity() const {
    return TunnelRunning() ? TConnectionSecurity::Encrypted : TConnectionSecurity::Plain;
}

// Starts the tunnel and redirects the caller's host and port to its local end. A dismissed prompt
// throws before Start is reached, so the two references keep their values.
void TRPCBroker::StartTunnel(QString& ConnectHost, int& ConnectPort) {
    TTunnelOptions o;
    o.Kind = FUseSecureConnection;
    o.Server = FServer;
    o.ServerPort = FListenerPort;
    o.Hide = FSSHHide;
    // A blank setting reuses the server's port number locally: with listener port 9200 the local
    // end is 9200 too, while "9300" moves it to 9300.
    if (FSSHport.trimmed().isEmpty()) {
        o.LocalPort = FListenerPort;
    } else {
        bool ok = false;
        o.LocalPort = FSSHport.trimmed().toInt(&ok);
        if (!ok)
            o.LocalPort = 0; // refused by the tunnel with a clear message
    }
    o.User = FSSHUser;
    if (o.User.isEmpty() && SSHUserPrompt()) {
        QString user;
        if (!SSHUserPrompt()(QStringLiteral("Enter SSH username"), user) || user.trimmed().isEmpty())
            throw SignOnCancelled();
        o.User = user.trimmed();
    }
    // The password is asked for with Plink alone. An empty answer that was confirmed is passed on,
    // whereas a blank user name above counts as cancelling.
    if (FUseSecureConnection == TSecure::securePlink) {
        o.Password = FSSHpw;
        if (o.Password.isEmpty() && PasswordPrompt()) {
            QString pw;
            if (!PasswordPrompt()(QStringLiteral("Enter Plink Password"), pw))
                throw SignOnCancelled();
            o.Password = pw;
        }
    }
    if (!FTunnel)
        FTunnel = std::make_unique<TTunnel>();
    FTunnel->Start(o);
    // The forward listens on this machine only; connecting to the server's own address
    // at that port would bypass the tunnel.
    ConnectHost = QStringLiteral("127.0.0.1");
    ConnectPort = o.LocalPort;
}

void TRPCBroker::StopTunnel() {
    if (FTunnel)
        FTunnel->Stop();
}

// FConnecting stops re-entry: calls made by the sign-on function come back here through CallServer
// while FConnected is still false, and must neither open a second socket nor sign on again.
void TRPCBroker::Connect() {
    if (FConnected || FConnecting)
        return;
    FRPCBError.clear();
    FLogIn.ErrorText.clear();
    // Token and IP protocol belong to one server and port, so a different target drops them; a
    // repeated attempt at the same target keeps them.
    if (FServer != FLastServer || FListenerPort != FLastPort) {
        FToken = TTokenValues();
        FIPprotocol = 4;
    }
    FLastServer = FServer;
    FLastPort = FListenerPort;

    FConnecting = true;
    bool opened = false;
    try {
        // A socket that is already set is joined without signing on. CreateContext relies on this
        // for its temporary broker.
        if (FSocket != 0) {
            AddToConnections();
            FWSock.IsConnected = true; // so that the last broker on the socket can close it
            FPulse.start();
        } else {
            if (FDebugMode)
                ShowMessageBox(DebugMessage, ProgramCaption, mb::OK);
            // SSH and PLINK count only while no kind of tunnel is chosen, so the first one wins
            // and a kind set beforehand stays. Values are cut from the argument as typed, not from
            // its upper-case copy: "sshuser=Abc" skips the 8 characters of the keyword and gives
            // "Abc".
            for (const QString& arg : BrokerArguments()) {
                const QString up = arg.trimmed().toUpper();
                if (up == QLatin1String("SSH") && FUseSecureConnection == TSecure::secureNone)
                    FUseSecureConnection = TSecure::secureAttachmate;
                else if (up == QLatin1String("PLINK") && FUseSecureConnection == TSecure::secureNone)
                    FUseSecureConnection = TSecure::securePlink;
                else if (up.startsWith(QLatin1String("SSHPORT=")))
                    FSSHport = arg.trimmed().mid(8);
                else if (up.startsWith(QLatin1String("SSHUSER=")))
                    FSSHUser = arg.trimmed().mid(8);
                else if (up.startsWith(QLatin1String("SSHPW=")))
                    FSSHpw = arg.trimmed().mid(6);
                else if (up == QLatin1String("SSHHIDE"))
                    FSSHHide = true;
            }
            QString host = FServer;
            int port = FListenerPort;
            if (FUseSecureConnection != TSecure::secureNone)
                StartTunnel(host, port);
            FSocket = FWSock.NetworkConnect(true, host, FRPCTimeLimit, port);
            // From here on a failure has to close the socket, because this attempt opened it; a
            // joined socket is left to the other brokers.
            opened = true;
            FIPprotocol = FWSock.IPprotocol;
            // CallServer stores the outcome of its calls in FLastError. Emptying it first keeps an
            // error from an earlier session from failing this sign-on.
            FLastError.reset();
            SignOnFunction()(*this);
            // A connection lost during the sign-on (its broker information reports errors
            // only in a box) leaves no session to go on with.
            if (FLastError && IsLostConnection(*FLastError))
                throw *FLastError;
            AddToConnections();
            FToken.Token.clear();
            FPulse.start();
            // A new session has no context yet. Asking the server to create one with an
            // empty name could only answer that, at the cost of a round trip.
            FCurrentContext.clear();
        }
        FConnected = true;
        FConnecting = false;
        if (TunnelRunning())
            SetOwnerCaptionSuffix(true);
    } catch (const ETessalineError& e) {
        FPulse.stop();
        // This broker's own entry has to go before the count below, so that 0 means that no other
        // broker uses the socket.
        RemoveFromConnections();
        // A socket this attempt opened is closed whatever failed: nothing half-open stays.
        if (opened && FSocket != 0 && BrokersOnSocket(FSocket) == 0) {
            try {
                FWSock.NetworkDisconnect(FSocket);
            } catch (const EBrokerError&) {
            }
        }
        FSocket = 0;
        FConnected = false;
        FConnecting = false;
        StopTunnel();
        // Errors of other kinds pass through unchanged. For an EBrokerError the handler comes
        // before raising; with neither, the caller sees the failure in Connected() and RPCBError()
        // alone.
        const auto* be = dynamic_cast<const EBrokerError*>(&e);
        if (!be)
            throw;
        FRPCBError = ErrorTextWithSignon(*be);
        if (OnRPCBFailure)
            OnRPCBFailure(*this);
        else if (FShowErrorMsgs == TShowErrorMsgs::semRaise)
            throw;
    }
}

void TRPCBroker::Disconnect() {
    if (!FConnected)
        return;
    // Cleared before the work starts, so that a nested call returns at once. The list entry must
    // also go before the count, or the socket would look used by this broker itself.
    FConnected = false;
    FPulse.stop();
    RemoveFromConnections();
    if (BrokersOnSocket(FSocket) == 0) {
        try {
            FWSock.NetworkDisconnect(FSocket);
        } catch (const EBrokerError&) {
        }
        FSocket = 0;
        StopTunnel();
        SetOwnerCaptionSuffix(false);
    } else {
        // FSocket keeps its value in this branch, so a later Connect joins that socket again and
        // does not sign on.
        FWSock.IsConnected = false; // another broker still uses the socket and closes it
    }
}

void TRPCBroker::DisconnectSocket() {
    if (FSocket == 0)
        return;
    // The expected count is 1 when this broker is recorded and 0 when it is not; more means that
    // others use the socket, which then stays open. Two recorded brokers give 2, so this one just
    // lets go.
    if (BrokersOnSocket(FSocket) == (FRecorded ? 1 : 0)) {
        try {
            FWSock.NetworkDisconnect(FSocket);
        } catch (const EBrokerError&) {
        }
    }
    RemoveFromConnections();
    FSocket = 0;
}

QString TRPCBroker::pchCall() {
    return CallServer(nullptr);
}

// With Lines the reply is delivered there and the returned text is empty; with null the reply is
// the return value. While FConnecting is set the call goes ahead on the open socket, which lets
// the sign-on make calls before FConnected is true.
QString TRPCBroker::CallServer(QStringList* Lines) {
    FRPCBError.clear();
    SetConnected(true);
    if (!FConnected && !FConnecting)
        return QString(); // the failed connect was already reported

    // The keep-alive rests during the call, so its timer cannot start a second call in the middle
    // of this one. Starting it again afterwards counts a full interval from the end of the call.
    const bool pulseWasOn = FPulse.isActive();
    FPulse.stop();
    QString result;
    std::optional<EBrokerError> error;
    bool lost = false;
    try {
        QString app, sec;
        if (Lines)
            FWSock.tCallLines(FSocket, FRemoteProcedure, FRPCTimeLimit, app, sec, FParam, FRpcVersion,
                              *Lines);
        else
            result = FWSock.tCall(FSocket, FRemoteProcedure, FRPCTimeLimit, app, sec, FParam, FRpcVersion);
        // Text in sec makes an error of a call that otherwise came back normally, so it takes the
        // same path as a transport failure.
        if (!sec.isEmpty())
            throw EBrokerError::WithMessage(sec, QStringLiteral("Error Returned"), 0,
                                            TNQBWinsock::ErrorMnemonic(0));
    } catch (const EBrokerError& e) {
        error = e;
        result.clear();
        if (Lines)
            Lines->clear();
        // Disconnecting before the failure is reported lets handlers see Connected() as false.
        // During a sign-on this does nothing, as FConnected is not yet set; Connect finds the loss
        // in FLastError instead.
        if (IsLostConnection(e)) {
            lost = true;
            SetConnected(false);
        }
    } catch (...) {
        // a message that could not even be built: nothing was sent
        if (FClearParameters)
            FParam.Clear();
        if (pulseWasOn && FConnected)
            FPulse.start();
        throw;
    }

    // The event fires after a failed call too, with an empty result, and before the parameters are
    // cleared, so a handler can still read what was sent.
    if (OnRPCCall) {
        OnCallResultStr = Lines && !error ? FWSock.LastReplyData() : result;
        OnRPCCall(*this);
    }
    if (FClearParameters)
        FParam.Clear();
    if (pulseWasOn && !lost && FConnected)
        FPulse.start();

    // A successful call stores an empty value here and so wipes the previous error. Connect and
    // CreateContext depend on that.
    FLastError = error;
    if (error) {
        FRPCBError = ErrorTextWithSignon(*error);
        // A handler replaces the exception, whatever FShowErrorMsgs says. If the connection still
        // stands, the current context is then requested again. This cannot loop, because the
        // temporary broker used for it has neither a handler nor a context.
        if (OnRPCBFailure) {
            OnRPCBFailure(*this);
            if (!FCurrentContext.isEmpty() && FConnected)
                CreateContext(FCurrentContext);
            if (Lines)
                Lines->clear();
            return QString();
        }
        if (Lines)
            Lines->clear();
        if (FShowErrorMsgs == TShowErrorMsgs::semRaise)
            throw *error;
        return QString();
    }
    return result;
}

QString TRPCBroker::strCall() {
    return pchCall();
}

void TRPCBroker::lstCall(QStringList& Output) {
    // The reply's lines are made straight from the bytes read: a large reply has
    // thousands of lines, and its whole text would only be split again.
    Output.clear();
    CallServer(&Output);
}

void TRPCBroker::Call() {
    if (FClearResults)
        FResults.clear();
    QStringList lines;
    lstCall(lines);
    // With FClearResults off, lines pile up over calls: 2 held and 3 received make 5. The swap
    // spares a copy when nothing is held.
    if (FResults.isEmpty())
        FResults.swap(lines);
    else
        FResults += lines;
}

// Asks for the context through a temporary broker on the same socket, so this broker's procedure,
// parameters and results are not disturbed. When the temporary one is destroyed, the socket stays
// open as long as this broker is recorded on it.
bool TRPCBroker::CreateContext(const QString& Name) {
    SetConnected(true);
    if (!FConnected && !FConnecting)
        return false;

    TRPCBroker temp;
    temp.setObjectName(objectName());
    temp.FSocket = FSocket;
    temp.FShowErrorMsgs = FShowErrorMsgs;
    temp.FServer = FServer;
    temp.FListenerPort = FListenerPort;
    temp.FDebugMode = FDebugMode;
    temp.FWSock.CountWidth = FWSock.CountWidth;
    temp.FRemoteProcedure = QString::fromLatin1(rpc::CreateContext);
    temp.FParam[0].Value = ObscureText(Name);
    temp.FParam[0].PType = TParamType::literal;

    // The temporary broker sees a lost connection first; this one must not go on
    // believing it is connected (nor finish connecting) on a dead socket.
    auto takeLoss = [&] {
        if (temp.Connected() || !temp.FLastError)
            return;
        // While connecting, FConnected is still false and SetConnected(false) would do nothing, so
        // the error is thrown for Connect to clean up.
        if (FConnecting)
            throw *temp.FLastError;
        SetConnected(false);
    };
    bool granted = false;
    try {
        // Just the reply "1" grants the context. Another reply, or an error, leaves this broker
        // with no current context, even if it had one before.
        granted = temp.strCall() == QLatin1String("1");
        FCurrentContext = granted ? Name : QString();
    } catch (const EBrokerError& e) {
        FCurrentContext.clear();
        if (!temp.RPCBError().isEmpty())
            FRPCBError = temp.RPCBError();
        if (!temp.Connected() && FConnected)
            SetConnected(false);
        // This wording is a refusal by the server and becomes a plain false; other errors go on to
        // the caller.
        if (!e.Message().contains(QLatin1String("does not have access to option")))
            throw;
        return false;
    }
    if (!temp.RPCBError().isEmpty())
        FRPCBError = temp.RPCBError();
    takeLoss();
    return granted;
}

// The timer can fire after a caller has set a procedure and parameters but before the call is
// made, so the fields used here are saved and put back on success and failure alike.
void TRPCBroker::SendKeepAlive() {
    const QString savedProcedure = FRemoteProcedure;
    const QString savedVersion = FRpcVersion;
    const bool savedClear = FClearParameters;
    const TParams savedParam = FParam;
    auto restore = [&] {
        FRemoteProcedure = savedProcedure;
        FRpcVersion = savedVersion;
        FClearParameters = savedClear;
        FParam = savedParam;
    };
    FRemoteProcedure = QString::fromLatin1(rpc::ImHere);
    FRpcVersion = QStringLiteral("1.106");
    FClearParameters = true;
    FParam.Clear();
    try {
        strCall();
    } catch (const EBrokerError& e) {
        // Restored before the handler runs, since it may send another keep-alive, which would
        // otherwise save and keep the keep-alive's own values.
        restore();
        if (!OnPulseError)
            throw;
        OnPulseError(*this, e.Message());
        return;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TRPCBroker::ReadBrokerInfo() {
    const QString savedProcedure = FRemoteProcedure;
    const TParams savedParam = FParam;
    FRemoteProcedure = QString::fromLatin1(rpc::GetBrokerInfo);
    FParam.Clear();
    try {
        QStringList lines;
        lstCall(lines);
        if (!lines.isEmpty()) {
            bool ok = false;
            // Piece 1 of the first line is read as seconds: 180 gives 180 * 10 * 45 = 81000 ms, 45
            // % of 180000. Text that is no number, or 14 and less, keeps the present interval, and
            // huge values stop at INT_MAX because setInterval takes an int.
            const qint64 seconds = Piece(lines.first(), QLatin1Char('^'), 1).trimmed().toLongLong(&ok);
            // 45 % of the server's time-out, so the keep-alive always comes first.
            if (ok && seconds > 14)
                FPulse.setInterval(int(qMin<qint64>(seconds * 10 * 45, INT_MAX)));
        }
    } catch (const EBrokerError& e) {
        // The error ends in this box, so the sign-on goes on and the saved procedure and
        // parameters are still put back below. A lost connection is caught by Connect afterwards.
        ShowMessageBox(QStringLiteral("A problem was encountered getting Broker information.  ") +
                           e.Message(),
                       ProgramCaption, mb::OK);
    }
    FRemoteProcedure = savedProcedure;
    FParam = savedParam;
}

// ---------------------------------------------------------------- lost connection

namespace {
bool& TerminatingFlag() {
    static bool flag = false;
    return flag;
}
TTerminateFunction& TerminateFunction() {
    static TTerminateFunction f;
    return f;
}
} // namespace

// The installed function replaces the standard exit in ShutdownForLostConnection; an empty F
// brings that exit back.
TTerminateFunction SetTerminateFunction(TTerminateFunction F) {
    TTerminateFunction previous = std::move(TerminateFunction());
    TerminateFunction() = std::move(F);
    return previous;
}

bool ApplicationTerminating() {
    return TerminatingFlag() || QCoreApplication::closingDown();
}

void ResetApplicationTerminating() {
    TerminatingFlag() = false;
}

void ShutdownForLostConnection() {
    if (TerminatingFlag())
        return;
    // Set before the message box, whose event loop lets timers fire: a keep-alive failing
    // meanwhile must not open a second box.
    TerminatingFlag() = true;
    // Nothing can be filed without the server: the user learns that unfiled entries go.
    ShowMessageBox(QStringLiteral("Application must shutdown due to lost Tolva Connection.\r\n"
                                  "Entries not yet filed are lost."),
                   QStringLiteral("Server Error"), mb::OK);
    if (TerminateFunction()) {
        TerminateFunction()();
    } else if (QCoreApplication::instance()) {
        // exit only asks the main event loop to end with code 1.
        QCoreApplication::exit(1);
        QCoreApplication::processEvents();
    }
}

// Retries by recursion: a retry that fails comes back here through the broker's OnPulseError. The
// first failure sets the count to 1 and sends again; further ones raise it to 2 and 3, sending
// each time; at 4 the broker is disconnected and the program shut down. That makes three retries
// after the original keep-alive. It needs the broker's event wired to this same object, as
// CreateSharedBroker does.
void TPulseObject::OnPulseError(TRPCBroker& Broker, const QString& ErrorText) {
    (void)ErrorText;
    if (ApplicationTerminating())
        return;
    // CallServer has already disconnected after a lost connection, so a retry would be pointless;
    // it would even start a new connect.
    if (!Broker.Connected()) {
        ShutdownForLostConnection();
        return;
    }
    if (!FInPulseError) {
        FInPulseError = true;
        FInPulseErrorCount = 1;
        try {
            Broker.SendKeepAlive();
        } catch (...) {
            // Reset when an exception gets out too, or the next failed keep-alive would continue
            // this count instead of starting at 1.
            FInPulseError = false;
            throw;
        }
        FInPulseError = false;
        return;
    }
    ++FInPulseErrorCount;
    if (FInPulseErrorCount < 4) {
        Broker.SendKeepAlive();
    } else {
        Broker.SetConnected(false);
        ShutdownForLostConnection();
    }
}

// ---------------------------------------------------------------- the shared broker

namespace {
// Cleared by Qt when the broker is destroyed, whoever destroys it.
QPointer<TRPCBroker>& Shared() {
    static QPointer<TRPCBroker> broker;
    return broker;
}
TBrokerEvent& CreatedHook() {
    static TBrokerEvent hook;
    return hook;
}
TPulseObject& Pulse() {
    static TPulseObject pulse;
    return pulse;
}
QString& ProgramContextName() {
    static QString name;
    return name;
}
TSessionSwitches& Switches() {
    static TSessionSwitches s;
    return s;
}
} // namespace

TRPCBroker* SharedBroker() {
    return Shared().data();
}

TBrokerEvent SetSharedBrokerCreatedHook(TBrokerEvent F) {
    TBrokerEvent previous = std::move(CreatedHook());
    CreatedHook() = std::move(F);
    return previous;
}

void CreateSharedBroker() {
    if (Shared())
        return;
    // The application object becomes the parent and deletes the broker with itself. Nothing is
    // connected here; that waits for SetConnected or the first call.
    auto* b = new TRPCBroker(QCoreApplication::instance());
    b->setObjectName(QStringLiteral("SharedBroker"));
    b->SetKernelLogIn(true);
    b->LogIn().Mode = TLoginMode::lmAppHandle;
    b->SetClearParameters(true);
    b->SetClearResults(true);
    b->SetDebugMode(false);
    b->OnPulseError = [](TRPCBroker& broker, const QString& text) { Pulse().OnPulseError(broker, text); };
    // Stored before the hook runs, so the hook can already reach the broker through
    // SharedBroker().
    Shared() = b;
    if (CreatedHook())
        CreatedHook()(*b);
}

bool AuthorizeOption(const QString& OptionName) {
    CreateSharedBroker();
    const bool ok = SharedBroker()->CreateContext(OptionName);
    // The first option granted names the program and later grants leave it alone: after "MENU A"
    // and then "MENU B" it is still "MENU A", until ClearProgramContext.
    if (ok && ProgramContextName().isEmpty())
        ProgramContextName() = OptionName;
    return ok;
}

QString ProgramContext() {
    return ProgramContextName();
}

void ClearProgramContext() {
    ProgramContextName().clear();
}

const TSessionSwitches& SessionSwitches() {
    return Switches();
}

QStringList BrokerArguments() {
    if (ArgumentsOverride())
        return *ArgumentsOverride();
    // mid(1) drops the program's own path. Without an application object there are no arguments to
    // read, so the list is empty.
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

void SetBrokerArguments(const QStringList& Arguments) {
    ArgumentsOverride() = Arguments;
}

void ResetBrokerArguments() {
    ArgumentsOverride().reset();
}

// Returns true when the broker is connected and the option was granted. The switches start afresh,
// so nothing carries over from an earlier session.
bool OpenServerSession(const QString& OptionName) {
    TSessionSwitches& sw = Switches();
    sw = TSessionSwitches();
    QString server, port;
    for (const QString& raw : BrokerArguments()) {
        const QString arg = raw.trimmed();
        const QString up = arg.toUpper();
        if (up == QLatin1String("RPCRETRYTEST"))
            sw.RpcRetryTest = true;
        else if (up == QLatin1String("RPCRETRYFAIL"))
            sw.RpcRetryFail = true;
        else if (up == QLatin1String("DEBUG"))
            sw.Debug = true;
        else if (up == QLatin1String("SHOWRPCS"))
            sw.ShowRpcs = true;
        else if (up == QLatin1String("SHOWCERTS"))
            sw.ShowCerts = true;
        // "s=Host1" has its sign at 1, so the key is "S" and the server "Host1", its case kept.
        // "=Host1" has no key and is skipped.
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            const QString key = up.left(eq).trimmed();
            if (key == QLatin1String("S") || key == QLatin1String("SERVER"))
                server = arg.mid(eq + 1).trimmed();
            else if (key == QLatin1String("P") || key == QLatin1String("PORT"))
                port = arg.mid(eq + 1).trimmed();
        }
    }
    QString sshUser;
    // One missing value is enough to ask. An answer of 2 ends the attempt before the shared broker
    // is created or changed.
    if (server.isEmpty() || port.isEmpty()) {
        if (ChooseServer(server, port, sshUser) == 2)
            return false;
    }

    try {
        CreateSharedBroker();
        TRPCBroker* b = SharedBroker();
        b->SetShowCertDialog(sw.ShowCerts);
        bool ok = false;
        // Text that is no number takes the default port, whereas "0" or a negative number leaves
        // the broker's present port in place.
        int number = port.toInt(&ok);
        if (!ok)
            number = broker::DefaultPort;
        b->SetServer(server);
        if (number > 0)
            b->SetListenerPort(number);
        if (!sshUser.isEmpty())
            b->SetSSHUser(sshUser);
        b->SetDebugMode(sw.Debug);
        // Server, port and user must be set by now, as the connect reads them. Connected() is
        // tested again after AuthorizeOption because the context call itself may discover a lost
        // connection.
        b->SetConnected(true);
        // A failure reported through OnRPCBFailure leaves the broker unconnected: no second attempt.
        const bool result = b->Connected() && AuthorizeOption(OptionName) && b->Connected();
        // Set after the sign-on and the context request, which therefore still run with the
        // earlier limit.
        b->SetRPCTimeLimit(300);
        return result;
    } catch (const EBrokerError& e) {
        // A missing key is left for the caller to handle. Other broker errors end here as false,
        // with a box unless the user cancelled.
        if (e.Message().contains(QLatin1String("does not hold the key")))
            throw;
        if (e.Code != 20004)
            ShowMessageBox(e.Message(), QStringLiteral("Error"), mb::IconError);
        return false;
    }
}
