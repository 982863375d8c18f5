// The program's start-up against tolvad on the demo database, through a proxy
// that delays every byte by half a round-trip time each way, as a clinic's
// network does: the sign-on (through the real sign-on window, its codes typed in
// at once), the main window's whole creation and the windows that live for the
// run. Counted: the broker messages the client sends (each waits for its reply,
// so each is one round trip), the floor they set (their number times the round
// trip time) and the start-up's time as a multiple of that floor.
#include "fEncounter.h"
#include "fMain.h"
#include "fPrefs.h"
#include "fSignon.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uDemo.h"
#include "uMessageBox.h"
#include "uSignon.h"
#include "uTolvadInProcess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using TSteady = std::chrono::steady_clock;
const QString kAccess = QStringLiteral("CLIN1234");
const QString kVerify = QStringLiteral("CLIN1234!");

// A TCP proxy on 127.0.0.1 to one upstream port. Every chunk read on one side is
// written to the other side half a round trip later; each direction keeps its
// order. It counts the end bytes the client sends: one per broker message.
class TLatencyProxy {
public:
    explicit TLatencyProxy(quint16 upstream) : FUpstream(upstream) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(FListen, 16) != 0)
            std::abort();
        socklen_t len = sizeof sa;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&sa), &len);
        FPort = ntohs(sa.sin_port);
        std::thread([this] { Accept(); }).detach();
    }
    quint16 Port() const { return FPort; }
    void SetRoundTrip(std::chrono::microseconds rtt) { FHalf = rtt.count() / 2; }
    int Messages() const { return FMessages.load(); }
    void ResetMessages() { FMessages = 0; }

private:
    struct TChunk {
        TSteady::time_point Due;
        std::vector<char> Bytes;
    };
    // One direction: a reader that stamps each chunk, a writer that sends it when due.
    struct TPipe {
        std::mutex Mutex;
        std::condition_variable Ready;
        std::deque<TChunk> Queue;
        bool Closed = false;
    };

    void Accept() {
        for (;;) {
            const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(FUpstream);
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(server, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            const int on = 1;
            for (int fd : {client, server})
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            auto up = std::make_shared<TPipe>();
            auto down = std::make_shared<TPipe>();
            std::thread([this, client, server, up] { Read(client, *up, true); }).detach();
            std::thread([server, up] { Write(server, *up); }).detach();
            std::thread([this, client, server, down] { Read(server, *down, false); }).detach();
            std::thread([client, down] { Write(client, *down); }).detach();
        }
    }

    void Read(int fd, TPipe& pipe, bool fromClient) {
        std::vector<char> buf(256 * 1024);
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            if (fromClient)
                FMessages += int(std::count(buf.data(), buf.data() + n, '\x04'));
            TChunk c{TSteady::now() + std::chrono::microseconds(FHalf.load()),
                     std::vector<char>(buf.data(), buf.data() + n)};
            std::lock_guard<std::mutex> g(pipe.Mutex);
            pipe.Queue.push_back(std::move(c));
            pipe.Ready.notify_one();
        }
        std::lock_guard<std::mutex> g(pipe.Mutex);
        pipe.Closed = true;
        pipe.Ready.notify_one();
    }

    static void Write(int fd, TPipe& pipe) {
        for (;;) {
            TChunk c;
            {
                std::unique_lock<std::mutex> g(pipe.Mutex);
                pipe.Ready.wait(g, [&] { return !pipe.Queue.empty() || pipe.Closed; });
                if (pipe.Queue.empty())
                    break;
                c = std::move(pipe.Queue.front());
                pipe.Queue.pop_front();
            }
            std::this_thread::sleep_until(c.Due);
            size_t done = 0;
            while (done < c.Bytes.size()) {
                const ssize_t n = ::send(fd, c.Bytes.data() + done, c.Bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
                done += size_t(n);
            }
        }
        ::shutdown(fd, SHUT_WR);
    }

    quint16 FUpstream;
    quint16 FPort = 0;
    int FListen = -1;
    std::atomic<long long> FHalf{0};
    std::atomic<int> FMessages{0};
};

class TStartupEnvironment {
public:
    TStartupEnvironment() {
        std::signal(SIGPIPE, SIG_IGN);
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        TServerOptions o;
        // The server's own speed is bench_server's; here only the round trips count. BENCH_LOG=1
        // shows the calls on stderr.
        o.LogCalls = qEnvironmentVariableIsSet("BENCH_LOG");
        o.DbPath = FDir.filePath(QStringLiteral("demo.db"));
        CreateDemoDatabase(o.DbPath, QDate::currentDate());
        Tolvad = std::make_unique<TTolvadInProcess>(o);
        Tolvad->Start();
        Proxy = std::make_unique<TLatencyProxy>(Tolvad->Port());

        // A box would wait for a person: it is counted and answered as its default.
        SetMessageBoxHandler([this](const QString& text, const QString& caption, int) {
            Boxes << caption + QStringLiteral(": ") + text;
            return mb::IDOK;
        });
        // The real sign-on window, with the codes typed and OK pressed as soon as it shows.
        InstallSignonDialogs();
        TSignonHooks hooks = SignonHooks();
        const auto dialog = hooks.SignonDialog;
        hooks.SignonDialog = [dialog](TSignonBroker& broker, const TSignonSetup& setup) {
            QTimer::singleShot(0, [] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w)
                    return;
                w->findChild<QLineEdit*>(QStringLiteral("accessCode"))->setText(kAccess);
                w->findChild<QLineEdit*>(QStringLiteral("verifyCode"))->setText(kVerify);
                w->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            });
            return dialog(broker, setup);
        };
        SetSignonHooks(hooks);
    }
    std::unique_ptr<TTolvadInProcess> Tolvad;
    std::unique_ptr<TLatencyProxy> Proxy;
    QStringList Boxes;

private:
    QTemporaryDir FDir;
};

TStartupEnvironment& Env() {
    static TStartupEnvironment e;
    return e;
}

void BM_Startup(benchmark::State& state) {
    TStartupEnvironment& e = Env();
    const auto rtt = std::chrono::milliseconds(state.range(0));
    e.Proxy->SetRoundTrip(rtt);
    int trips = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        delete SharedBroker();
        ClearProgramContext();
        ResetApplicationTerminating();
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(e.Proxy->Port())});
        e.Boxes.clear();
        e.Proxy->ResetMessages();
        state.ResumeTiming();
        const auto started = TSteady::now();
        auto w = std::make_unique<TfrmVoviradudiror>();
        if (!w->ProgramEnded()) {
            w->Prefs->CreateBridgeCommentDlg();
            w->Encounter->CreateQEVDlg();
        }
        seconds += std::chrono::duration<double>(TSteady::now() - started).count();
        state.PauseTiming();
        trips = e.Proxy->Messages();
        const bool ended = w->ProgramEnded();
        w->close(); // releases the record for the next run
        w.reset();
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        QCoreApplication::processEvents();
        if (ended || !e.Boxes.isEmpty()) {
            state.SkipWithError(
                qPrintable(QStringLiteral("start-up did not complete: ") + e.Boxes.join(" | ")));
            break;
        }
        state.ResumeTiming();
    }
    const double floor = trips * std::chrono::duration<double>(rtt).count();
    state.counters["round_trips"] = trips;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["startup_ms"] = seconds / double(state.iterations()) * 1e3;
    if (floor > 0)
        state.counters["ratio_to_floor"] = seconds / double(state.iterations()) / floor;
}
} // namespace

// No delay (the local part alone), then 20 and 80 ms round trips.
BENCHMARK(BM_Startup)->Arg(0)->Arg(20)->Arg(80)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete SharedBroker();
    return 0;
}
