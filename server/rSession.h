#pragma once
// One client connection: who signed on, in which division and context.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

class TStore;

// A patient's record opened by the call in progress; the listener files it in
// the access log before the reply goes out (see rAccessLog.h).
struct TRecordOpening {
    qint64 PatientId = 0;
    QString Routine;
};

struct TSession {
    int Id = 0;
    QString PeerAddress;   // the connection's remote address, as the socket reports it
    QString ClientAddress; // as sent in the connect message
    QString ClientName;
    qint64 UserId = 0;     // 0 until a sign-on succeeds
    qint64 DivisionId = 0; // 0 until chosen (or the user's only/default one)
    QString Context;       // the application context created, empty until then
    QDateTime SignedOnAt;
    // Seconds without a message before the listener closes the connection;
    // reported to the client by "NQB GET BROKER INFO".
    int IdleTimeoutSeconds = 3600;
    // Per-session working values a routine group keeps between calls
    // (e.g. a pending verify-code change); never holds codes in the clear.
    QHash<QString, QString> Vars;
    TStore* Store = nullptr; // the session's own connection, owned by the listener
    QVector<TRecordOpening> PendingOpenings;
};
