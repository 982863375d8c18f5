// Round trips per second on loopback: tolvad's listener (in-process, with its
// call log on as tolvad runs by default) beside a bare server that only frames
// the same bytes — it reads up to the end byte and answers a canned reply of the
// size tolvad answers — so that the difference is what reading, dispatching,
// logging and writing a call costs. 1 and 32 clients at once.
//
// Then the two heaviest reads of the record load for the demo's ten-year
// patient, "PLOV INR" and "PLOV1 ACDATA": their handlers as the listener runs
// them, the same SQL read straight from SQLite beside them, and the calls over
// the wire, each from 1 session up to the machine's cores and beyond.
//
// The call log goes to a file in a temporary folder (as a server's stderr goes to
// a file or a journal), so that the benchmark's own report stays readable.
// NOLOG=1 runs tolvad without its call log, to see what the log costs.
#include "rRoutines.h"
#include "rSession.h"
#include "uBrokerTestClient.h"
#include "uDemo.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uStore.h"
#include "uTolvadInProcess.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kLargeBytes = 1024;
const char* const kCodes = "CLIN1234;CLIN1234!"; // the demo's clinician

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

// The call log's file: fd 2 from here on, as tolvad's stderr would be.
void LogToFile(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0)
        std::abort();
    ::close(fd);
}

qint64 TenYearPatient(const QString& db) {
    TStore store(db);
    TStmt s = store.Prepare("SELECT patient_id FROM lab_results WHERE test = 'INR' AND source = 'LOCAL' "
                            "GROUP BY patient_id ORDER BY count(*) DESC LIMIT 1");
    return s.Step() ? s.Int(0) : 0;
}

struct TServers {
    TServers() {
        std::signal(SIGPIPE, SIG_IGN);
        std::printf("call log: %s\n", qPrintable(LogDir.filePath(QStringLiteral("tolvad.log"))));
        std::fflush(stdout);
        LogToFile(LogDir.filePath(QStringLiteral("tolvad.log")));
        TServerOptions o; // the call log on, as tolvad runs by default
        o.LogCalls = qEnvironmentVariableIsEmpty("NOLOG");
        o.MaxConnections = 256;
        o.IdleTimeoutSeconds = 600;
        o.DbPath = LogDir.filePath(QStringLiteral("demo.db"));
        CreateDemoDatabase(o.DbPath, QDate::currentDate());
        Patient = TenYearPatient(o.DbPath);
        Tolvad = std::make_unique<TTolvadInProcess>(o);
        Tolvad->Start();
    }
    QTemporaryDir LogDir;
    qint64 Patient = 0;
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

// ---- the record reads ----

enum TRead { ReadInr, ReadAcData };

const char* RoutineOf(TRead r) {
    return r == ReadInr ? rpc::Inr : rpc::AcData;
}

QStringList LiteralsOf(TRead r, qint64 patient) {
    const QString id = QString::number(patient);
    return r == ReadInr ? QStringList{id} : QStringList{id, QString()};
}

QByteArray RequestOf(TRead r, qint64 patient) {
    QByteArray params;
    for (const QString& l : LiteralsOf(r, patient))
        params += testmsg::Literal(l.toLatin1());
    return testmsg::Rpc(RoutineOf(r), params);
}

// A connection signed on as the demo's clinician, in the program's context.
bool SignOn(TBrokerTestClient& c, quint16 port) {
    if (!c.Connect(port) || !c.Call(testmsg::Connect()).Received)
        return false;
    const TWireReply av = c.Call(
        testmsg::Rpc(rpc::AvCode, testmsg::Literal(ObscureText(QString::fromLatin1(kCodes)).toLatin1())));
    if (!av.Received || av.IsError() || av.Data.startsWith('0'))
        return false;
    const TWireReply ctx = c.Call(testmsg::Rpc(
        rpc::CreateContext, testmsg::Literal(ObscureText(QString::fromLatin1(rpc::AppContext)).toLatin1())));
    return ctx.Received && ctx.Data == "1";
}

// The call over the wire from each of state.threads() sessions.
void WireRead(benchmark::State& state, TRead read) {
    TServers& s = Servers();
    TBrokerTestClient client;
    if (!SignOn(client, s.Tolvad->Port())) {
        state.SkipWithError("cannot sign on");
        return;
    }
    const QByteArray request = RequestOf(read, s.Patient);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const TWireReply r = client.Call(request);
        if (!r.Received || r.IsError() || r.Data.isEmpty()) {
            state.SkipWithError("wrong or no reply");
            break;
        }
        bytes = r.Data.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reply_bytes"] = double(bytes);
}

// The handler as the listener runs it for a signed-on session (the reply joined
// as the listener joins it), on a store connection of this thread's own.
void HandlerRead(benchmark::State& state, TRead read) {
    TServers& s = Servers();
    TStore store(s.Tolvad->DbPath());
    TSession session;
    session.Store = &store;
    {
        TStmt u = store.Prepare("SELECT id FROM users WHERE access_hash IS NOT NULL ORDER BY id LIMIT 1");
        session.UserId = u.Step() ? u.Int(0) : 1;
    }
    session.Context = QString::fromLatin1(rpc::AppContext);
    TRpcRequest request;
    request.Name = QString::fromLatin1(RoutineOf(read));
    for (const QString& l : LiteralsOf(read, s.Patient)) {
        TRpcParam p;
        p.Value = l;
        request.Params << p;
    }
    const TRoutineDef* def = TRoutineTable::Instance().Find(request.Name);
    qsizetype lines = 0;
    for (auto _ : state) {
        TCallContext ctx{session, store, request};
        const QStringList out = def->Handler(ctx);
        const QString reply = out.join(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(reply.constData());
        lines = out.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reply_lines"] = double(lines);
}

// The statements the handler runs, each row's columns read as text, on a connection
// opened as the store opens its own.
class TRawSql {
public:
    explicit TRawSql(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(FDb, 10000);
    }
    ~TRawSql() {
        for (sqlite3_stmt* s : FStmts)
            sqlite3_finalize(s);
        sqlite3_close(FDb);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &s, nullptr) != SQLITE_OK)
            std::abort();
        FStmts.push_back(s);
        return s;
    }
    // Runs s to the end; returns the rows.
    static int Rows(sqlite3_stmt* s) {
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            ++rows;
        }
        sqlite3_reset(s);
        return rows;
    }

private:
    sqlite3* FDb = nullptr;
    std::vector<sqlite3_stmt*> FStmts;
};

void SqlRead(benchmark::State& state, TRead read) {
    TServers& s = Servers();
    TRawSql db(s.Tolvad->DbPath());
    sqlite3_stmt* patient = db.Prepare(
        "SELECT id, name, sex, ssn, dob, street1, street2, street3, city, state, zip, temp_street1, "
        "temp_street2, temp_street3, temp_city, temp_state, temp_zip, temp_start, temp_end, bad_address, "
        "home_phone, work_phone FROM patients WHERE id = ?");
    sqlite3_stmt* labs = db.Prepare(
        "SELECT id, patient_id, test, test_name, collected, value_text, source, location, phone, fax, "
        "entered_by FROM lab_results WHERE patient_id = ? AND test = 'INR' ORDER BY collected DESC, id DESC");
    sqlite3_stmt* record = db.Prepare(
        "SELECT patient_id, clinic_id, inr_goal, indication_text, indication_code, next_draw, start_date, "
        "stop_date, stop_indefinite, expected_duration, signed_agreement, orientation_date, complexity, "
        "message_permission, takes_am_meds, save_mode, fee_basis, fee_basis_expires, filed_by, "
        "standing_lab_expires, reminder_date, lock_user_id, lock_at, next_day_callback, no_draw_days, "
        "bridging_eligible, discharged, enrolled_at, discharged_at FROM ac_records WHERE patient_id = ?");
    sqlite3_stmt* memo =
        db.Prepare("SELECT text FROM ac_memo_lines WHERE patient_id = ? AND kind = ? ORDER BY seq");
    static const char* const kinds[] = {"INSTRUCTIONS", "RISKS", "PERSONS", "REMINDER", "BRIDGING"};
    for (sqlite3_stmt* st : {patient, labs, record, memo})
        sqlite3_bind_int64(st, 1, s.Patient);
    int rows = 0;
    for (auto _ : state) {
        rows = TRawSql::Rows(patient);
        if (read == ReadInr) {
            rows += TRawSql::Rows(labs);
        } else {
            rows += TRawSql::Rows(record);
            for (const char* k : kinds) {
                sqlite3_bind_text(memo, 2, k, -1, SQLITE_STATIC);
                rows += TRawSql::Rows(memo);
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = rows;
}

void BM_InrWire(benchmark::State& st) {
    WireRead(st, ReadInr);
}
void BM_InrHandler(benchmark::State& st) {
    HandlerRead(st, ReadInr);
}
void BM_InrSql(benchmark::State& st) {
    SqlRead(st, ReadInr);
}
void BM_AcDataWire(benchmark::State& st) {
    WireRead(st, ReadAcData);
}
void BM_AcDataHandler(benchmark::State& st) {
    HandlerRead(st, ReadAcData);
}
void BM_AcDataSql(benchmark::State& st) {
    SqlRead(st, ReadAcData);
}

// 1 session, a few, the machine's cores, and more sessions than cores.
void Sessions(benchmark::internal::Benchmark* b) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts{1, 2, 4, 8, cores, 32};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (int n : counts)
        b->Threads(n);
    b->UseRealTime();
}
} // namespace

BENCHMARK(BM_TolvadSmall)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_FramingSmall)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_TolvadLarge)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_FramingLarge)->Threads(1)->Threads(32)->UseRealTime();

BENCHMARK(BM_InrSql)->Apply(Sessions);
BENCHMARK(BM_InrHandler)->Apply(Sessions);
BENCHMARK(BM_InrWire)->Apply(Sessions);
BENCHMARK(BM_AcDataSql)->Apply(Sessions);
BENCHMARK(BM_AcDataHandler)->Apply(Sessions);
BENCHMARK(BM_AcDataWire)->Apply(Sessions);

BENCHMARK_MAIN();
