#pragma once
// A bare broker client for server tests and benchmarks: builds client messages
// byte by byte and reads replies from a blocking POSIX socket, so that it can run
// in any thread and send deliberately broken messages.
#include <QByteArray>
#include <QString>

struct TWireReply {
    bool Received = false; // a whole reply arrived
    QByteArray Security, Application, Data;
    bool IsError() const { return Data.startsWith('\x18'); }
    QString ErrorText() const { return QString::fromLatin1(Data.mid(1)); }
};

namespace testmsg {
QByteArray LPack(const QByteArray& s, int width = 5);
QByteArray SPack(const QByteArray& s);
// params: the parameter section after its opening "5" (and without the end byte).
QByteArray Rpc(const QByteArray& name, const QByteArray& params = "4f", const QByteArray& version = "0",
               int width = 5);
QByteArray Literal(const QByteArray& value, int width = 5);
QByteArray Connect(const QByteArray& address = "127.0.0.1", const QByteArray& name = "testhost");
QByteArray Bye();
} // namespace testmsg

class TBrokerTestClient {
public:
    TBrokerTestClient() = default;
    ~TBrokerTestClient();
    TBrokerTestClient(const TBrokerTestClient&) = delete;
    TBrokerTestClient& operator=(const TBrokerTestClient&) = delete;

    // from: the local address to connect from (any 127.x.y.z on loopback), to act as another machine.
    bool Connect(quint16 port, const char* host = "127.0.0.1", const char* from = nullptr);
    bool Send(const QByteArray& bytes);
    // Reads one whole reply within timeoutMs; Received stays false otherwise.
    TWireReply ReadReply(int timeoutMs = 10000);
    TWireReply Call(const QByteArray& message, int timeoutMs = 10000);
    // True when the server closes the connection within timeoutMs (after any bytes it still sends).
    bool WaitClosed(int timeoutMs);
    void Close();
    bool IsOpen() const { return FFd >= 0; }

private:
    int FFd = -1;
    QByteArray FPending;
};
