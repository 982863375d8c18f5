// The protocol's message builder and reply reader beside a plain copy of the same
// bytes: the reader should keep at least a fifth of memcpy's speed on a 1 MB reply.
#include "uNQBWinsock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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

BENCHMARK_MAIN();
