// Loading a long-treated patient: the flowsheet reply into the history grid and
// the INR results into the chart, for ten years of weekly visits (520 entries,
// 1000 INRs) and for twice that, so that the growth with the history shows.
// The replies come from a scripted server over the real call layer; each
// iteration loads into a freshly built main window, as start-up does.
#include "fFlowsheet.h"
#include "fInrChart.h"
#include "fMain.h"
#include "fRecordLoad.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uFormats.h"
#include "uRoutines.h"
#include "uScriptedServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QRandomGenerator>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {
const QDateTime kNow(QDate(2024, 6, 10), QTime(9, 0));

// Internal date: years since 1700, month, day.
QString InternalDate(const QDate& d) {
    return QStringLiteral("%1%2%3")
        .arg(d.year() - 1700)
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString ExternalText(const QDate& d) {
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

QString InrText(QRandomGenerator& rng) {
    const double v = 1.4 + rng.bounded(28) / 10.0;
    if (rng.bounded(60) == 0)
        return QStringLiteral(">8.0");
    return QString::number(v, 'f', 1);
}

// Weekly visits ending last week, oldest first as the server sends them. Most
// have one or two comments; about one in fifteen has a complication; some are
// drawn at an outside laboratory; a few visits have no draw.
QStringList FlowsheetReply(int years) {
    QRandomGenerator rng(20240610u + uint(years));
    const int entries = years * 52;
    const QDate last = kNow.date().addDays(-7);
    QStringList lines;
    for (int i = 0; i < entries; ++i) {
        const QDate d = last.addDays(-7 * (entries - 1 - i));
        const int c = int(rng.bounded(3));
        const int k = rng.bounded(15) == 0 ? 1 : 0;
        const QString inr = rng.bounded(25) == 0 ? QString() : InrText(rng);
        const QString location = rng.bounded(8) == 0 ? QStringLiteral("QUEST LABS|555-201-3000|555-201-3001")
                                                     : QStringLiteral("KXMC||");
        const int mg = 3 + int(rng.bounded(5));
        QStringList days;
        for (int w = 0; w < 7; ++w)
            days << QString::number(w == 3 ? mg + 2 : mg);
        const int weekly = mg * 7 + 2;
        lines << QStringLiteral("%1,%2|%3^%4^%5^%6^%7^%8^%9^%10^^%11^^^%12")
                     .arg(c)
                     .arg(k)
                     .arg(ExternalText(d))
                     .arg(i + 1)
                     .arg(inr, location, QStringLiteral("5"), QString::number(weekly),
                          days.join(QLatin1Char('|')),
                          rng.bounded(3) == 0 ? QStringLiteral("LETTER") : QStringLiteral("PHONE"),
                          QStringLiteral("1%1").arg(rng.bounded(100), 2, 10, QLatin1Char('0')))
                     .arg(rng.bounded(10) == 0 ? QStringLiteral("3") : QString());
        for (int j = 0; j < c; ++j)
            lines << QStringLiteral("Spoke with patient; no missed doses, no bleeding, diet unchanged (%1).")
                         .arg(j + 1);
        for (int j = 0; j < k; ++j)
            lines << QStringLiteral("MINOR BLEEDING - gums after dental cleaning");
    }
    return lines;
}

// One hundred INR results a year, newest first: value, test, date text, chart date.
QStringList InrReply(int years) {
    QRandomGenerator rng(61020240u + uint(years));
    const int results = years * 100;
    QStringList lines;
    QDate d = kNow.date().addDays(-3);
    for (int i = 0; i < results; ++i) {
        const int hhmm = (8 + int(rng.bounded(9))) * 100 + int(rng.bounded(60));
        lines << QStringLiteral("%1^INR^%2^%3.%4")
                     .arg(InrText(rng), ExternalText(d), InternalDate(d))
                     .arg(hhmm, 4, 10, QLatin1Char('0'));
        // Every 3.65 days on average.
        d = d.addDays(i % 20 < 13 ? -4 : -3);
    }
    return lines;
}

QByteArray ReplyText(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

// The shared broker signed on to a scripted server; settings in a temporary folder.
class TBenchEnvironment {
public:
    TBenchEnvironment() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir.filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("user"));
        SetBrokerArguments({});
        TRPCBroker::SetSignOnFunction([](TRPCBroker& b) { b.ReadBrokerInfo(); });
        ResetApplicationTerminating();
        ClearProgramContext();
        TClock::SetFixed(kNow);
        Server.SetReply(rpc::CreateContext, TScriptedReply::Text("1"));
        Server.SetReply(rpc::Hct, TScriptedReply::Text("41^05/20/2024^HCT"));
        Server.SetReply(rpc::PtAddress, TScriptedReply::Text("1 Main St^^^SPRINGFIELD^IL^62701"));
        Server.SetReply(rpc::PtPhone, TScriptedReply::Text("555-1234^555-9876"));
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

    // The history of the given length, answered to every later call.
    void UseHistory(int years) {
        if (years == FYears)
            return;
        FFlowsheet = FlowsheetReply(years);
        FInrs = InrReply(years);
        Server.SetReply(rpc::FlowTT, TScriptedReply::Text(ReplyText(FFlowsheet)));
        Server.SetReply(rpc::Inr, TScriptedReply::Text(ReplyText(FInrs)));
        FYears = years;
    }
    int Entries() const { return FYears * 52; }
    int FlowsheetLineCount() const { return int(FFlowsheet.size()); }
    int InrCount() const { return int(FInrs.size()); }

    TScriptedServer Server;

private:
    QTemporaryDir FDir;
    QStringList FFlowsheet;
    QStringList FInrs;
    int FYears = -1;
};

TBenchEnvironment& Env() {
    static TBenchEnvironment e;
    return e;
}

class TBenchMain : public TfrmVoviradudiror {
public:
    TBenchMain() : TfrmVoviradudiror(TStartup::Skip) {
        State().PatientId = QStringLiteral("123");
        State().PatientName = QStringLiteral("DOE,JOHN");
        State().UserId = QStringLiteral("45");
        resize(1000, 900);
    }
    using TfrmVoviradudiror::LoadRecordFirstHalf;
};

// Leaves no deferred work (deleted windows, pending chart refreshes) to a later iteration.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Counters(benchmark::State& state) {
    const TBenchEnvironment& e = Env();
    state.counters["entries"] = e.Entries();
    state.counters["reply_lines"] = e.FlowsheetLineCount();
    state.counters["inrs"] = e.InrCount();
}

// "PLOV1 FLOWTT" through the call layer, the parse into the program-wide lists
// and the history grid filled.
void BM_FlowsheetLoad(benchmark::State& state) {
    TBenchEnvironment& e = Env();
    e.UseHistory(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TBenchMain>();
        Settle();
        state.ResumeTiming();
        w->FlowsheetArea->LoadFlowsheet();
        state.PauseTiming();
        if (w->State().FlowsheetLines.size() != e.Entries() ||
            (e.Entries() > 0 && !w->FlowsheetArea->stgAC->item(e.Entries() - 1, 0))) {
            state.SkipWithError("the grid was not filled");
            break;
        }
        w.reset();
        Settle();
        state.ResumeTiming();
    }
    Counters(state);
}

// The record's first half ("PLOV HCT", "PLOV INR", address and phones; the
// three small calls are a constant part) and the chart laid out with every point.
void BM_InrChartLoad(benchmark::State& state) {
    TBenchEnvironment& e = Env();
    e.UseHistory(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TBenchMain>();
        Settle();
        state.ResumeTiming();
        w->LoadRecordFirstHalf();
        // The chart redraws once control returns to the event loop; do it now.
        w->RecordArea->chrtINR->Refresh();
        state.PauseTiming();
        if (w->RecordArea->chrtINR->serINR->count() != e.InrCount()) {
            state.SkipWithError("the chart was not filled");
            break;
        }
        w.reset();
        Settle();
        state.ResumeTiming();
    }
    Counters(state);
}

// Both loads, then the window shown and the chart and the grid painted once, as
// the clinician first sees them.
void BM_RecordLoadShown(benchmark::State& state) {
    TBenchEnvironment& e = Env();
    e.UseHistory(int(state.range(0)));
    qint64 loadNs = 0, showNs = 0, chartPaintNs = 0, gridPaintNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TBenchMain>();
        Settle();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        w->LoadRecordFirstHalf();
        w->FlowsheetArea->LoadFlowsheet();
        const qint64 loaded = t.nsecsElapsed();
        w->show();
        QCoreApplication::processEvents();
        const qint64 shown = t.nsecsElapsed();
        const QPixmap chart = w->RecordArea->chrtINR->grab();
        const qint64 chartPainted = t.nsecsElapsed();
        const QPixmap grid = w->FlowsheetArea->stgAC->grab();
        const qint64 gridPainted = t.nsecsElapsed();
        benchmark::DoNotOptimize(chart.cacheKey() + grid.cacheKey());
        state.PauseTiming();
        loadNs += loaded;
        showNs += shown - loaded;
        chartPaintNs += chartPainted - shown;
        gridPaintNs += gridPainted - chartPainted;
        if (w->RecordArea->chrtINR->serINR->count() != e.InrCount() ||
            w->State().FlowsheetLines.size() != e.Entries()) {
            state.SkipWithError("the record was not loaded");
            break;
        }
        w.reset();
        Settle();
        state.ResumeTiming();
    }
    Counters(state);
    // Where the time goes, in milliseconds per load.
    const double n = double(state.iterations()) * 1e6;
    state.counters["load_ms"] = double(loadNs) / n;
    state.counters["show_ms"] = double(showNs) / n;
    state.counters["chart_paint_ms"] = double(chartPaintNs) / n;
    state.counters["grid_paint_ms"] = double(gridPaintNs) / n;
}

// The transport alone: the flowsheet and INR replies through the call layer,
// so that what the loads add on top of it shows.
void BM_RepliesOnly(benchmark::State& state) {
    TBenchEnvironment& e = Env();
    e.UseHistory(int(state.range(0)));
    for (auto _ : state) {
        CallRemote(QString::fromLatin1(rpc::FlowTT), {QStringLiteral("123")});
        benchmark::DoNotOptimize(CallResults().size());
        CallRemote(QString::fromLatin1(rpc::Inr), {QStringLiteral("123")});
        benchmark::DoNotOptimize(CallResults().size());
    }
    Counters(state);
}
} // namespace

// No history (the constant part of each load), ten years and twenty.
BENCHMARK(BM_FlowsheetLoad)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InrChartLoad)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordLoadShown)
    ->Arg(0)
    ->Arg(10)
    ->Arg(20)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RepliesOnly)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    // Dates and numbers as a US workstation reads them, as the server writes them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete SharedBroker();
    return 0;
}
