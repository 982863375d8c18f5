#pragma once
// What the session tests share: the two configuration roots in a temporary folder,
// the command line and sign-on replaced, and helpers to read what a server received.
#include "uBroker.h"
#include "uScriptedServer.h"
#include "uServerList.h"

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

class TSessionEnvironment {
public:
    TSessionEnvironment() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        SetBrokerArguments({});
        // The real sign-on needs a user; these tests sign on by reading the broker
        // information only, as a completed sign-on does.
        FPreviousSignOn = TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
        ResetApplicationTerminating();
        ClearProgramContext();
    }
    ~TSessionEnvironment() {
        delete SharedBroker();
        ResetBrokerArguments();
        TRPCBroker::SetSignOnFunction(FPreviousSignOn);
        SetTerminateFunction(nullptr);
        SetChooseServerHandler(nullptr);
        ResetApplicationTerminating();
        ClearProgramContext();
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    TRPCBroker::TSignOnFunction FPreviousSignOn;
};

// The routine names of the messages received, in order.
inline QList<QByteArray> ReceivedNames(const TScriptedServer& server) {
    QList<QByteArray> names;
    for (const QByteArray& m : server.Messages()) {
        QByteArray name;
        ScriptedMessageLength(m, &name);
        names << name;
    }
    return names;
}
