#pragma once
// tolvad's listener running inside the test process, on a temporary database
// and a free port; for tests that link the server (AREA_KIND server) and want to
// register routines of their own or stop the server at a chosen moment.
#include "uListener.h"

#include <QTemporaryDir>

#include <memory>

class TTolvadInProcess {
public:
    // Options other than DbPath (empty: a temporary file) and Port (always free) are kept.
    explicit TTolvadInProcess(TServerOptions options = TServerOptions()) : FOptions(std::move(options)) {
        FOptions.Port = 0;
        if (FOptions.DbPath.isEmpty())
            FOptions.DbPath = FDir.filePath(QStringLiteral("tolvad.db"));
    }
    ~TTolvadInProcess() { Stop(); }

    // Throws EServerError / EStoreError when the server cannot start.
    void Start() {
        FServer = std::make_unique<TServer>(FOptions);
        FServer->Start();
    }
    // Stops accepting, lets calls in progress finish, closes every connection.
    void Stop() {
        if (FServer) {
            FServer->Stop();
            FServer->Wait();
        }
    }
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return FServer ? FServer->Port() : 0; }
    QString DbPath() const { return FOptions.DbPath; }
    TServer& Server() { return *FServer; }

private:
    QTemporaryDir FDir;
    TServerOptions FOptions;
    std::unique_ptr<TServer> FServer;
};
