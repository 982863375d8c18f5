// Round trips per second on loopback: tolvad's listener (in-process) beside a
// bare server that only frames the same bytes — it reads up to the end byte and
// answers a canned reply of the size tolvad answers — so that the difference is
// what reading, dispatching and writing a call costs. 1 and 32 clients at once.
#include "rRoutines.h"
#include "uBrokerTestClient.h"
#include "uTolvadInProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kLargeBytes = 1024;

const TRoutineRegistrar s_benchRoutine{
    {QStringLiteral("ZZBENCH ECHO"), [](TCallContext& c) { return QStringList{c.Literal(0)}; }, false,
     QString(), false},
};

QByteArray SmallRequest() {
    return testmsg::Rpc("NQB IM HERE", "4f", "1.106");
}
QByteArray LargeRequest() {
    return testmsg::Rpc("ZZBENCH ECHO", testmsg::Literal(QByteArray(kLargeBytes, 'x')));
}
QByteArray ReplyFor(const QByteArray& data) {
    return QByteArray(2, '\0') + data + '\x04';
}

// Reads until a read ends with the end byte, answers the canned reply; one thread per connection.
class TFramingServer {
public:
    explicit TFramingServer(QByteArray reply) : FReply(std::move(reply)) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(FFd, 64) != 0)
            std::abort();
        socklen_t len = sizeof sa;
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&sa), &len);
        FPort = ntohs(sa.sin_port);
        std::thread([this] {
            for (;;) {
                const int c = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    return;
                const int on = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                std::thread([this, c] { Serve(c); }).detach();
            }
        }).detach();
    }
    quint16 Port() const { return FPort; }

private:
    void Serve(int fd) {
        std::vector<char> buf(65536);
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            if (buf[size_t(n - 1)] != '\x04')
                continue;
            if (::send(fd, FReply.constData(), size_t(FReply.size()), MSG_NOSIGNAL) != FReply.size())
                break;
        }
        ::close(fd);
    }
    QByteArray FReply;
    int FFd = -1;
    quint16 FPort = 0;
};

struct TServers {
    TServers() {
        std::signal(SIGPIPE, SIG_IGN);
        TServerOptions o;
        o.LogCalls = false; // the log line goes to stderr; measured separately it is I/O, not protocol
        o.MaxConnections = 256;
        o.IdleTimeoutSeconds = 600;
        Tolvad = std::make_unique<TTolvadInProcess>(o);
        Tolvad->Start();
    }
    std::unique_ptr<TTolvadInProcess> Tolvad;
    TFramingServer SmallFraming{ReplyFor("1")};
    TFramingServer LargeFraming{ReplyFor(QByteArray(kLargeBytes, 'x'))};
};

TServers& Servers() {
    static TServers s;
    return s;
}

enum TTarget { Tolvad, Framing };
enum TSize { Small, Large };

void RoundTrip(benchmark::State& state, TTarget target, TSize size) {
    TServers& s = Servers();
    const quint16 port =
        target == Tolvad ? s.Tolvad->Port() : (size == Small ? s.SmallFraming.Port() : s.LargeFraming.Port());
    const QByteArray request = size == Small ? SmallRequest() : LargeRequest();
    const QByteArray expected = size == Small ? QByteArray("1") : QByteArray(kLargeBytes, 'x');
    TBrokerTestClient client;
    if (!client.Connect(port)) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        const TWireReply r = client.Call(request);
        if (!r.Received || r.Data != expected) {
            state.SkipWithError("wrong or no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (request.size() + expected.size() + 3));
}

void BM_TolvadSmall(benchmark::State& st) {
    RoundTrip(st, Tolvad, Small);
}
void BM_FramingSmall(benchmark::State& st) {
    RoundTrip(st, Framing, Small);
}
void BM_TolvadLarge(benchmark::State& st) {
    RoundTrip(st, Tolvad, Large);
}
void BM_FramingLarge(benchmark::State& st) {
    RoundTrip(st, Framing, Large);
}
} // namespace

BENCHMARK(BM_TolvadSmall)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_FramingSmall)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_TolvadLarge)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_FramingLarge)->Threads(1)->Threads(32)->UseRealTime();

BENCHMARK_MAIN();
