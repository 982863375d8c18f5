#pragma once
// The shared broker signed on to a scripted server with the application context,
// on a fixed day, settings in a temporary folder; everything put back afterwards.
// For tests of the screen areas that call the server through the call layer.
#include "uBroker.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uClock.h"
#include "uRoutines.h"
#include "uScriptedServer.h"

#include <QDateTime>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

class TScriptedSession {
public:
    explicit TScriptedSession(const QDateTime& now) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        SetBrokerArguments({});
        // No user to sign on here: reading the broker information is what a completed sign-on leaves.
        FPreviousSignOn = TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
        ResetApplicationTerminating();
        ClearProgramContext();
        CallList().Clear();
        TClock::SetFixed(now);
        Server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        CreateSharedBroker();
        TRPCBroker& b = *SharedBroker();
        b.SetServer(QStringLiteral("127.0.0.1"));
        b.SetListenerPort(Server.Port());
        b.SetConnected(true);
        if (!b.Connected() || !AuthorizeOption(QString::fromLatin1(rpc::AppContext)))
            qFatal("the scripted server did not accept the session");
        FFirstMessage = Server.Messages().size();
    }
    ~TScriptedSession() {
        delete SharedBroker();
        ResetBrokerArguments();
        TRPCBroker::SetSignOnFunction(FPreviousSignOn);
        TClock::SetFixed(QDateTime());
        ResetApplicationTerminating();
        ClearProgramContext();
        CallList().Clear();
    }
    TScriptedSession(const TScriptedSession&) = delete;
    TScriptedSession& operator=(const TScriptedSession&) = delete;

    void Reply(const char* rpcName, const QStringList& lines) {
        Server.SetReply(rpcName, TScriptedReply::Text(lines.join(QStringLiteral("\r\n")).toLatin1()));
    }
    void Fail(const char* rpcName, const QByteArray& error = "M  ERROR=lab system down") {
        Server.SetReply(rpcName, TScriptedReply::Error(error));
    }
    // The raw messages of one routine, in the order they were sent.
    QList<QByteArray> Calls(const char* rpcName) const {
        QList<QByteArray> found;
        for (const QByteArray& m : Server.Messages()) {
            QByteArray name;
            ScriptedMessageLength(m, &name);
            if (name == rpcName)
                found << m;
        }
        return found;
    }
    // Every message since the session was opened, and their routine names.
    QList<QByteArray> Messages() const { return Server.Messages().mid(FFirstMessage); }
    QList<QByteArray> MessageNames() const {
        QList<QByteArray> names;
        for (const QByteArray& m : Messages()) {
            QByteArray name;
            ScriptedMessageLength(m, &name);
            names << name;
        }
        return names;
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }

    TScriptedServer Server;

private:
    QTemporaryDir FDir;
    TRPCBroker::TSignOnFunction FPreviousSignOn;
    int FFirstMessage = 0;
};
