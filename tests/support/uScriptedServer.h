#pragma once
// A scripted broker server for byte-level protocol tests: listens on 127.0.0.1
// (a free port), serves one connection at a time on its own thread, records the
// raw bytes of every message it receives and answers from a script.
#include <QByteArray>
#include <QHash>
#include <QList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct TScriptedReply {
    QByteArray Security;       // security segment (at most 255 bytes)
    QByteArray Application;    // application segment (at most 255 bytes)
    QByteArray Data;           // reply data, without the final #4
    int DelayMs = 0;           // answer this much later
    bool DropMidReply = false; // send the segments and half the data, then close

    static TScriptedReply Text(const QByteArray& data) {
        TScriptedReply r;
        r.Data = data;
        return r;
    }
    // The server's own error: #24 and the text.
    static TScriptedReply Error(const QByteArray& text) { return Text(QByteArray(1, '\x18') + text); }
    // The bytes on the wire.
    QByteArray Wire() const;
};

class TScriptedServer {
public:
    TScriptedServer();
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    quint16 Port() const { return FPort; }

    // The answer to the "TCPConnect" command ("accept" unless set).
    void SetConnectReply(const TScriptedReply& reply);
    // The next count procedure calls are answered with the application segment "U411".
    void SetIncompleteReads(int count);
    // Procedure calls take their answers from this queue first, in order ...
    void Enqueue(const TScriptedReply& reply);
    // ... then from the table by routine name; anything else gets empty data.
    void SetReply(const QByteArray& rpcName, const TScriptedReply& reply);
    // The routine's calls are answered by these in turn; the last one then stays.
    void SetReplies(const QByteArray& rpcName, const QList<TScriptedReply>& replies);

    QList<QByteArray> Messages() const;
    bool WaitForMessages(int count, int timeoutMs = 5000) const;
    // The client's side of the current connection has gone; Reset tells whether it
    // was reset (closed with linger 0) rather than shut down in order.
    bool WaitForClientClose(int timeoutMs = 5000) const;
    bool ClosedByReset() const;
    int Connections() const;

private:
    void Run();
    void Serve(int fd);
    bool Sleep(int ms); // false when stopping
    TScriptedReply Answer(const QByteArray& message);

    int FListen = -1;
    int FWake[2] = {-1, -1};
    quint16 FPort = 0;
    std::thread FThread;

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    bool FStopping = false;
    TScriptedReply FConnectReply = TScriptedReply::Text("accept");
    int FIncompleteReads = 0;
    std::deque<TScriptedReply> FQueue;
    QHash<QByteArray, TScriptedReply> FTable;
    QHash<QByteArray, QList<TScriptedReply>> FTurns;
    QList<QByteArray> FMessages;
    int FConnections = 0;
    bool FClientClosed = false;
    bool FClosedByReset = false;
};

// The length of the client message at the start of buffer: 0 while incomplete,
// -1 when it is not a message of the protocol. Name receives the routine or command.
int ScriptedMessageLength(const QByteArray& buffer, QByteArray* name = nullptr);
