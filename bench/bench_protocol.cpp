// The protocol's message builder and reply reader beside a plain copy of the same
// bytes: the reader should keep at least a fifth of memcpy's speed on a 1 MB reply.
// Then the whole way a reply takes in the program: a 1 MB reply of text lines
// from a scripted server through the call layer into the result lines, beside
// the same bytes read from the socket alone.
#include "uBroker.h"
#include "uBrokerTestClient.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uNQBWinsock.h"
#include "uRoutines.h"
#include "uScriptedServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int KB = 1024;

// A list parameter of 1 KB values, the shape of the big filings.
TParams Payload(int bytes) {
    TParams p;
    p.Param(0).PType = TParamType::list;
    const int values = std::max(1, bytes / KB);
    for (int i = 0; i < values; ++i)
        p.Param(0).Mult.Set(QString::number(i), QString(KB, QChar('a' + i % 26)));
    return p;
}

QByteArray ReplyBytes(int bytes) {
    QByteArray r(2, '\0');
    r.reserve(bytes + 3);
    for (int i = 0; i < bytes; ++i)
        r.append(char(i % 64 == 63 ? '\n' : 'A' + i % 26));
    r.append('\x04');
    return r;
}

void BM_BuildMessage(benchmark::State& state) {
    TParams params = Payload(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray m = BuildRpcMessage("0", "PLOV1 COMPTEST", params);
        size = m.size();
        benchmark::DoNotOptimize(m.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_ReadReply(benchmark::State& state) {
    const QByteArray wire = ReplyBytes(int(state.range(0)));
    for (auto _ : state) {
        TReply reply;
        benchmark::DoNotOptimize(ParseReply(wire.constData(), size_t(wire.size()), reply));
        benchmark::DoNotOptimize(reply.Data.constData());
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}

// The reader fed as the socket loop feeds it: the length bytes and segments on
// their own, then reads of at most 32767 bytes.
void BM_ReadReplyInReads(benchmark::State& state) {
    const QByteArray wire = ReplyBytes(int(state.range(0)));
    TReplyReader reader;
    for (auto _ : state) {
        reader.Reset();
        size_t pos = 0;
        while (reader.State() != TReplyReader::Done) {
            const size_t n = std::min(reader.Wanted(), size_t(wire.size()) - pos);
            reader.Feed(wire.constData() + pos, n);
            pos += n;
        }
        benchmark::DoNotOptimize(reader.Data().constData());
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}

const char* const kBigRoutine = "ZZBENCH LINES";

// Lines of 62 characters and CR LF, the width of a flowsheet line, up to the size asked.
QByteArray LinesReply(int bytes) {
    QByteArray r;
    r.reserve(bytes);
    for (int i = 0; r.size() + 64 <= bytes; ++i) {
        if (!r.isEmpty())
            r.append("\r\n", 2);
        QByteArray line = QByteArray::number(i) + '^';
        while (line.size() < 62)
            line.append(char('A' + (line.size() + i) % 26));
        r.append(line);
    }
    return r;
}

// The shared broker signed on to a scripted server; settings in a temporary folder.
class TCallEnvironment {
public:
    TCallEnvironment() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        SetBrokerArguments({});
        TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
        ResetApplicationTerminating();
        ClearProgramContext();
        SetMaxCalls(50); // as the program's start-up sets the call log
        Server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        CreateSharedBroker();
        TRPCBroker& b = *SharedBroker();
        b.SetServer(QStringLiteral("127.0.0.1"));
        b.SetListenerPort(Server.Port());
        b.SetConnected(true);
        if (!b.Connected() || !AuthorizeOption(QString::fromLatin1(rpc::AppContext))) {
            std::fprintf(stderr, "the scripted server did not accept the session\n");
            std::abort();
        }
    }
    void UseReply(int bytes) {
        if (bytes == FBytes)
            return;
        Reply = LinesReply(bytes);
        Lines = int(Reply.count('\n')) + 1;
        Server.SetReply(kBigRoutine, TScriptedReply::Text(Reply));
        BareServer.SetReply(kBigRoutine, TScriptedReply::Text(Reply));
        FBytes = bytes;
    }
    TScriptedServer Server;
    TScriptedServer BareServer; // serves one connection at a time: one for the bare socket
    QByteArray Reply;
    int Lines = 0;

private:
    QTemporaryDir FDir;
    int FBytes = -1;
};

TCallEnvironment& Env() {
    static TCallEnvironment e;
    return e;
}

// CallRemote: the call layer's lock and log, the broker, the protocol, the lines in Results.
void BM_CallLayerLines(benchmark::State& state) {
    TCallEnvironment& e = Env();
    e.UseReply(int(state.range(0)));
    for (auto _ : state) {
        CallRemote(QString::fromLatin1(kBigRoutine), {QStringLiteral("1")});
        if (SharedBroker()->Results().size() != e.Lines) {
            state.SkipWithError("the reply was not read into its lines");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * e.Reply.size());
    state.counters["lines"] = e.Lines;
}

// The same request and reply on a bare socket, read whole: what the transport alone costs.
void BM_SocketOnly(benchmark::State& state) {
    TCallEnvironment& e = Env();
    e.UseReply(int(state.range(0)));
    TBrokerTestClient client;
    if (!client.Connect(e.BareServer.Port()) || !client.Call(testmsg::Connect()).Received) {
        state.SkipWithError("cannot connect");
        return;
    }
    const QByteArray request = testmsg::Rpc(kBigRoutine, testmsg::Literal("1"));
    for (auto _ : state) {
        const TWireReply r = client.Call(request);
        if (r.Data.size() != e.Reply.size()) {
            state.SkipWithError("wrong reply");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * e.Reply.size());
}

void BM_Memcpy(benchmark::State& state) {
    const QByteArray wire = ReplyBytes(int(state.range(0)));
    std::vector<char> target(size_t(wire.size()));
    for (auto _ : state) {
        std::memcpy(target.data(), wire.constData(), size_t(wire.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
} // namespace

BENCHMARK(BM_BuildMessage)->Arg(KB)->Arg(KB* KB);
BENCHMARK(BM_ReadReply)->Arg(KB)->Arg(KB* KB);
BENCHMARK(BM_ReadReplyInReads)->Arg(KB)->Arg(KB* KB);
BENCHMARK(BM_Memcpy)->Arg(KB)->Arg(KB* KB);
BENCHMARK(BM_CallLayerLines)->Arg(KB* KB)->UseRealTime();
BENCHMARK(BM_SocketOnly)->Arg(KB* KB)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (TRPCBroker* b = SharedBroker()) {
        b->SetConnected(false);
        delete b;
    }
    return 0;
}
