#pragma once
// Signing the user on over a freshly connected broker.
#include "uSignonBroker.h"

#include <QString>
#include <QStringList>
#include <functional>

class TRPCBroker;

// Runs the sign-on order (silent, token, dialog); on success the broker's User
// and LogIn describe the user. Raises EBrokerError 20004 when not signed on.
void SignOn(TRPCBroker& Broker);
// The same order over any broker that offers what the sign-on needs.
void SignOn(TSignonBroker& Broker);

// What "ZES SIGNON SETUP" told the sign-on window.
struct TSignonSetup {
    bool CallFailed = false; // the call ended with a recorded (quiet) error: no server labels
    QString Server, Volume, UCI;
    bool AlreadySignedOn = false; // line 5 = "1": no dialog needed
};

// The windows of the sign-on live in the GUI library; the core sign-on reaches
// them through these hooks. An unset hook behaves like a cancelled window.
struct TSignonHooks {
    // The sign-on window, modal; true when the user signed on.
    std::function<bool(TSignonBroker&, const TSignonSetup&)> SignonDialog;
    // The verify-code change window; true when the server accepted a new code.
    std::function<bool(TSignonBroker&, const QString& OldCode)> ChangeVerifyCode;
    // The division window over lines 1..N of "ZES DIVISION GET"; the chosen index
    // into Divisions, or -1 when none was chosen.
    std::function<int(const QStringList& Divisions)> SelectDivision;
    // "System Use Notification" after a token sign-on.
    std::function<void(TSignonBroker&, const QString& LogonName)> SignonMessage;
};
// Installs hooks and returns the previous ones.
TSignonHooks SetSignonHooks(TSignonHooks hooks);
const TSignonHooks& SignonHooks();

// The pieces of the sign-on order, for the windows and for tests.
// "ZES SIGNON SETUP" for the dialog (security identifier or security phrase).
TSignonSetup SignonSetupCall(TSignonBroker& Broker);
// "ZES SIGNON SETUP" with empty literals, then the mode's code check and the
// division rules; true when signed on. Never raises.
bool SilentSignOn(TSignonBroker& Broker);
// The division window and "ZES DIVISION SET" after a dialog or token sign-on.
// With UserInfoRead, the user information was read in this sign-on just before: a single
// division is then taken from it instead of being asked for again.
bool DivisionStep(TSignonBroker& Broker, bool UserInfoRead = false);
// "ZES GET USER INFO" into Broker.User(); errors are ignored.
// True when the server answered (failures are ignored, as the sign-on goes on without it).
bool ReadUserInfo(TSignonBroker& Broker);
// The verify-code change window through its hook; false without one.
bool ChangeVerifyCode(TSignonBroker& Broker, const QString& OldCode);

// "(" + number + ") " + name of one "ZES DIVISION GET" line.
QString DivisionCaption(const QString& DivisionLine);
// Runs one call with literal parameters; the reply lines.
QStringList SignonCall(TSignonBroker& Broker, const QString& Name, const QStringList& Literals = {});

// The fixed value of the identity binding call, kept scrambled in the machine
// settings ("Software\Tolva\Broker", value "IamApplication").
QString IamApplicationValue();
