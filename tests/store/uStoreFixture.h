#pragma once
// A fresh database in a temporary folder, with the cheap code hash for speed,
// and a way to run the built tolvad against it.
#include "uStoreClinical.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

struct TStoreFixture {
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("store.db")); }

    // Opens (creating on first use) the database with the "min" code hash level.
    std::unique_ptr<TStore> Open() {
        auto s = std::make_unique<TStore>(Path());
        SetServerParam(*s, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
        return s;
    }
};

inline QString TolvadBin() {
    const QByteArray b = qgetenv("TOLVAD_BIN");
    return b.isEmpty() ? QStringLiteral("tolvad") : QString::fromLocal8Bit(b);
}

struct TRunResult {
    int Code = -1;
    QString Out, Err;
};

inline TRunResult RunTolvad(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(TolvadBin(), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

inline qint64 Count(TStore& store, const char* sql) {
    TStmt s = store.Prepare(sql);
    TStmtScope scope{s};
    return s.Step() ? s.Int(0) : -1;
}
