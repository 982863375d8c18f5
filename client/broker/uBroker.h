#pragma once
// The broker: one signed-on session with the server. It connects (optionally
// through an SSH tunnel), has the user signed on, creates the application context,
// carries out each call, keeps the idle connection alive and closes the session.
#include "uExceptions.h"
#include "uLoginTypes.h"
#include "uNQBWinsock.h"
#include "uParams.h"
#include "uSignonBroker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TTunnel;
class TRPCBroker;

namespace broker {
inline const QString BrokerKey = QStringLiteral("Software\\Tolva\\Broker");
inline const QString DefaultServer = QStringLiteral("BROKERSERVER");
constexpr int DefaultPort = 9200;
constexpr int MinTimeLimit = 30;
constexpr int DefaultPulseMs = 81000;
inline const QString SecureSuffix = QStringLiteral(" (SSH Secure connection)");
} // namespace broker

using TBrokerEvent = std::function<void(TRPCBroker& Broker)>;
using TPulseErrorEvent = std::function<void(TRPCBroker& Broker, const QString& ErrorText)>;

class TRPCBroker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Server READ Server WRITE SetServer)
    Q_PROPERTY(int ListenerPort READ ListenerPort WRITE SetListenerPort)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool ClearParameters READ ClearParameters WRITE SetClearParameters)
    Q_PROPERTY(bool ClearResults READ ClearResults WRITE SetClearResults)
    Q_PROPERTY(QString RemoteProcedure READ RemoteProcedure WRITE SetRemoteProcedure)
    Q_PROPERTY(QString RpcVersion READ RpcVersion WRITE SetRpcVersion)
    Q_PROPERTY(int RPCTimeLimit READ RPCTimeLimit WRITE SetRPCTimeLimit)
    Q_PROPERTY(bool KernelLogIn READ KernelLogIn WRITE SetKernelLogIn)
    Q_PROPERTY(QString RPCBError READ RPCBError WRITE SetRPCBError)
    Q_PROPERTY(QString CurrentContext READ CurrentContext)
    Q_PROPERTY(bool DebugMode READ DebugMode WRITE SetDebugMode)
    Q_PROPERTY(QString BrokerVersion READ BrokerVersion)
    Q_PROPERTY(bool ShowCertDialog READ ShowCertDialog WRITE SetShowCertDialog)
    Q_PROPERTY(QString SecurityPhrase READ SecurityPhrase WRITE SetSecurityPhrase)
    Q_PROPERTY(QString SSHport READ SSHport WRITE SetSSHport)
    Q_PROPERTY(QString SSHUser READ SSHUser WRITE SetSSHUser)
    Q_PROPERTY(bool SSHHide READ SSHHide WRITE SetSSHHide)
    Q_PROPERTY(int IPprotocol READ IPprotocol)

public:
    // Reads the defaults from "Software\Tolva\Broker" (writing the missing ones).
    explicit TRPCBroker(QObject* Owner = nullptr);
    // Disconnects (the socket stays open while another broker still shares it).
    ~TRPCBroker() override;

    QString Server() const { return FServer; }
    // A different server while connected disconnects first.
    virtual void SetServer(const QString& Value);
    int ListenerPort() const { return FListenerPort; }
    void SetListenerPort(int Value);
    bool Connected() const { return FConnected; }
    // true: connect and sign on (nothing when connected or connecting); false: disconnect.
    virtual void SetConnected(bool Value);
    bool ClearParameters() const { return FClearParameters; }
    virtual void SetClearParameters(bool Value);
    bool ClearResults() const { return FClearResults; }
    virtual void SetClearResults(bool Value);
    QString RemoteProcedure() const { return FRemoteProcedure; }
    void SetRemoteProcedure(const QString& Value) { FRemoteProcedure = Value; }
    QString RpcVersion() const { return FRpcVersion; }
    void SetRpcVersion(const QString& Value) { FRpcVersion = Value; }
    TParams& Param() { return FParam; }
    QStringList& Results() { return FResults; }
    virtual void SetResults(const QStringList& Value) { FResults = Value; }
    int RPCTimeLimit() const { return FRPCTimeLimit; }
    // Never below 30 seconds.
    virtual void SetRPCTimeLimit(int Value);
    bool KernelLogIn() const { return FKernelLogIn; }
    virtual void SetKernelLogIn(bool Value) { FKernelLogIn = Value; }
    TTolvaLogin& LogIn() { return FLogIn; }
    TTolvaUser& User() { return FUser; }
    virtual void SetUser(const TTolvaUser& Value) { FUser = Value; }
    TShowErrorMsgs ShowErrorMsgs() const { return FShowErrorMsgs; }
    void SetShowErrorMsgs(TShowErrorMsgs Value) { FShowErrorMsgs = Value; }
    QString RPCBError() const { return FRPCBError; }
    void SetRPCBError(const QString& Value) { FRPCBError = Value; }
    // When set, called in place of raising a broker error.
    TBrokerEvent OnRPCBFailure;
    // When set, called with the error text when the keep-alive fails.
    TPulseErrorEvent OnPulseError;
    // When set, called after every call with its result in OnCallResultStr.
    TBrokerEvent OnRPCCall;
    QString OnCallResultStr;
    QString CurrentContext() const { return FCurrentContext; }
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool Value) { FDebugMode = Value; }
    // 0 when there is no connection.
    TSocketHandle Socket() const { return FSocket; }
    // A broker given another broker's socket shares that connection.
    void SetSocket(TSocketHandle Value) { FSocket = Value; }
    QString BrokerVersion() const { return QStringLiteral("NQB*1.1*74"); }
    bool ShowCertDialog() const { return FShowCertDialog; }
    void SetShowCertDialog(bool Value) { FShowCertDialog = Value; }
    QString AccessVerifyCodes() const { return FAccessVerifyCodes; }
    void SetAccessVerifyCodes(const QString& Value) { FAccessVerifyCodes = Value; }
    QString SecurityPhrase() const { return FSecurityPhrase; }
    void SetSecurityPhrase(const QString& Value) { FSecurityPhrase = Value; }
    TSecure UseSecureConnection() const { return FUseSecureConnection; }
    void SetUseSecureConnection(TSecure Value) { FUseSecureConnection = Value; }
    QString SSHport() const { return FSSHport; }
    void SetSSHport(const QString& Value) { FSSHport = Value; }
    QString SSHUser() const { return FSSHUser; }
    void SetSSHUser(const QString& Value) { FSSHUser = Value; }
    QString SSHpw() const { return FSSHpw; }
    void SetSSHpw(const QString& Value) { FSSHpw = Value; }
    bool SSHHide() const { return FSSHHide; }
    void SetSSHHide(bool Value) { FSSHHide = Value; }
    int IPprotocol() const { return FIPprotocol; }

    // Token sign-on values (kept for the identity binding after a dialog sign-on);
    // forgotten when the server changes.
    struct TTokenValues {
        QString Token, Sid, Upn, LogonName;
    };
    TTokenValues& TokenValues() { return FToken; }

    // Calls: each runs RemoteProcedure with Param.
    // The data of the last reply as it came, while the last call succeeded (for the call log).
    bool LastCallSucceeded() const { return !FLastError; }
    QByteArray LastReplyBytes() const { return FWSock.LastReplyBytes(); }
    virtual QString pchCall();
    // The reply text.
    virtual QString strCall();
    // The reply split into lines (CR LF) into Output.
    virtual void lstCall(QStringList& Output);
    // The reply lines appended to Results (cleared first when ClearResults).
    virtual void Call();
    // "NQB CREATE CONTEXT" on a temporary broker sharing this socket: true when
    // granted; false when the server says so or the user has no access to the option.
    virtual bool CreateContext(const QString& Name);
    // The keep-alive, run by the Pulse timer while the connection is idle.
    virtual void SendKeepAlive();

    // "NQB GET BROKER INFO" after a sign-on: sets the keep-alive interval.
    void ReadBrokerInfo();
    // Closes the socket of a sign-on that did not complete.
    void DisconnectSocket();
    // A tunnel is running for this connection.
    bool TunnelRunning() const;
    TConnectionSecurity ConnectionSecurity() const;
    QTimer& Pulse() { return FPulse; }
    TNQBWinsock& WSock() { return FWSock; }

    // The sign-on run by Connected := true; SignOn() unless a test replaces it.
    using TSignOnFunction = std::function<void(TRPCBroker&)>;
    static TSignOnFunction SetSignOnFunction(TSignOnFunction F);
    // Prompts of the tunnel ("Enter SSH username", "Enter Plink Password"): true with the
    // answer, false when cancelled. Installed by the GUI.
    using TPromptFunction = std::function<bool(const QString& Caption, QString& Value)>;
    static TPromptFunction SetSSHUserPrompt(TPromptFunction F);
    static TPromptFunction SetPasswordPrompt(TPromptFunction F);

    // Brokers recorded on a connection (by "server/port" and by socket).
    static int BrokersOnServer(const QString& ServerPort);
    static int BrokersOnSocket(TSocketHandle Socket);

private:
    // pchCall's work; with Lines, the reply goes into them and no text is returned.
    QString CallServer(QStringList* Lines);
    void Connect();
    void Disconnect();
    void StartTunnel(QString& ConnectHost, int& ConnectPort);
    void StopTunnel();
    void AddToConnections();
    void RemoveFromConnections();
    void SetOwnerCaptionSuffix(bool On);
    QString ErrorTextWithSignon(const EBrokerError& E) const;

    QString FServer;
    int FListenerPort = broker::DefaultPort;
    bool FConnected = false;
    bool FConnecting = false;
    bool FClearParameters = true;
    bool FClearResults = true;
    QString FRemoteProcedure;
    QString FRpcVersion = QStringLiteral("0");
    TParams FParam;
    QStringList FResults;
    int FRPCTimeLimit = broker::MinTimeLimit;
    bool FKernelLogIn = true;
    TTolvaLogin FLogIn;
    TTolvaUser FUser;
    TShowErrorMsgs FShowErrorMsgs = TShowErrorMsgs::semRaise;
    QString FRPCBError;
    QString FCurrentContext;
    bool FDebugMode = false;
    TSocketHandle FSocket = 0;
    bool FShowCertDialog = false;
    QString FAccessVerifyCodes;
    QString FSecurityPhrase;
    TSecure FUseSecureConnection = TSecure::secureNone;
    QString FSSHport, FSSHUser, FSSHpw;
    bool FSSHHide = false;
    int FIPprotocol = 4;
    QString FLastServer;
    int FLastPort = 0;
    bool FRecorded = false;
    QString FRecordedServerKey;
    TSocketHandle FRecordedSocket = 0;
    TTokenValues FToken;
    std::optional<EBrokerError> FLastError; // of the last call, for a context call's caller
    QTimer FPulse;
    TNQBWinsock FWSock;
    std::unique_ptr<TTunnel> FTunnel;
};

// Retries a failed keep-alive at most four times in a row, then tells the user and
// ends the program: an idle session whose server is gone cannot be saved.
class TPulseObject {
public:
    void OnPulseError(TRPCBroker& Broker, const QString& ErrorText);
    bool FInPulseError = false;
    int FInPulseErrorCount = 0;
};

// Ends the program after a lost connection; QCoreApplication::exit(1) unless replaced.
using TTerminateFunction = std::function<void()>;
TTerminateFunction SetTerminateFunction(TTerminateFunction F);
// The lost-connection notice and the end of the program (once).
void ShutdownForLostConnection();
// Whether the program is ending (after a shutdown, or the application closing down).
bool ApplicationTerminating();
void ResetApplicationTerminating(); // tests

// The program's one broker, owned by the application object; null before
// CreateSharedBroker and after its destruction.
TRPCBroker* SharedBroker();
void CreateSharedBroker();
// Called once whenever CreateSharedBroker makes a new broker (the call layer uses it).
TBrokerEvent SetSharedBrokerCreatedHook(TBrokerEvent F);

// Creates the context; the first one created successfully is the program's context.
bool AuthorizeOption(const QString& OptionName);
QString ProgramContext();
void ClearProgramContext(); // tests

// Switches of the command line that the call layer reads.
struct TSessionSwitches {
    bool RpcRetryTest = false;
    bool RpcRetryFail = false;
    bool ShowRpcs = false;
    bool Debug = false;
    bool ShowCerts = false;
};
const TSessionSwitches& SessionSwitches();
// The program's arguments without the program name; tests may replace them.
QStringList BrokerArguments();
void SetBrokerArguments(const QStringList& Arguments);
void ResetBrokerArguments();

// Connects, signs on and creates the context OptionName. False (after one message
// box, none for a sign-on that did not complete) when the session could not start.
// An error saying the user "does not hold the key" is raised to the caller.
bool OpenServerSession(const QString& OptionName);
