// A busy clinic against the real tolvad program: N sessions at once, each from
// a workstation address of its own, run the client's start-up sequence (sign-on
// to the flowsheet and goal statistics) and then five filings (reminder,
// complication, encounter, progress note, its signature). Reported: the
// start-up time per session (median and slowest), the filings, tolvad's peak
// memory (VmHWM) and, per routine, the time spent in it summed over all
// sessions, so that it shows where the time goes. 32 and 128 sessions.
#include "uBrokerTestClient.h"
#include "uDemo.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTolvadFixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace testmsg;

namespace {
// What one session measured.
struct TRun {
    // Stays false until the whole sequence, sign-off included, has finished, so an exception
    // anywhere leaves a run that counts as failed and carries its message in Error.
    bool Ok = false;
    QString Error;
    // Start-up runs from before the socket is opened to the last record call. Filing covers
    // Filings() alone, without the unlock and sign-off that follow it.
    qint64 StartupMs = 0, FilingMs = 0;
    std::map<QByteArray, qint64> MsByRoutine;
};

QByteArray L(const QString& s) {
    return Literal(s.toLatin1());
}

// Encodes name and value pairs as one list parameter: the type digit, then each pair followed by
// "t" if another comes and "f" after the last. Two items give 2, pair, t, pair, f. An empty vector
// would give the digit alone with no closing mark; the one caller passes 20 items.
QByteArray List(const QVector<QPair<QString, QString>>& items) {
    QByteArray p = "2";
    for (int i = 0; i < items.size(); ++i)
        p += LPack(items[i].first.toLatin1()) + LPack(items[i].second.toLatin1()) +
             (i + 1 < items.size() ? "t" : "f");
    return p;
}

// One session of a clinician on patient `patient`, from local address `from`.
class TSession {
public:
    TSession(quint16 port, QByteArray from, QString codes, QString esig, qint64 patient)
        : FPort(port), FFrom(std::move(from)), FCodes(std::move(codes)), FEsig(std::move(esig)),
          FPatient(QString::number(patient)) {}

    // Runs on a thread of its own, where an escaping exception would end the whole program. The
    // steps therefore throw to stop early, and the failure is turned into a result here. The times
    // gathered up to that point are returned as well.
    TRun Run() {
        QElapsedTimer all;
        all.start();
        try {
            StartUp();
            R.StartupMs = all.elapsed();
            QElapsedTimer filing;
            filing.start();
            Filings();
            R.FilingMs = filing.elapsed();
            // Not part of FilingMs, but Call still adds it to the routine table, so the table
            // covers more than the two reported phases.
            Call(rpc::Unlock, L(FPatient));
            // Sent past Call, so the goodbye is neither timed nor checked for an error.
            FClient.Call(Bye());
            R.Ok = true;
        } catch (const std::exception& e) {
            R.Error = QString::fromLatin1(e.what());
        }
        return R;
    }

private:
    // Sends one request, adds the wait to that routine's total and returns the reply split at line
    // feeds. No reply and an error reply both throw, so the callers can use the result without
    // checking. Calls that name no parameters send the default.
    QList<QByteArray> Call(const char* name, const QByteArray& params = "4f") {
        QElapsedTimer t;
        t.start();
        const TWireReply r = FClient.Call(Rpc(name, params), 300000);
        R.MsByRoutine[name] += t.elapsed();
        if (!r.Received)
            throw std::runtime_error(std::string("no reply to ") + name);
        if (r.IsError())
            throw std::runtime_error(std::string(name) + ": " + r.ErrorText().toStdString());
        return r.Data.split('\n');
    }
    // For routines whose answer is in the first line. Later lines are dropped, and trimming
    // removes a carriage return left by the split at line feeds.
    QString First(const char* name, const QByteArray& params = "4f") {
        return QString::fromLatin1(Call(name, params).value(0)).trimmed();
    }

    // The order matters: the sign-on yields FUser, which the lock needs, and the patient call
    // yields FClinicKey and FEncounter, which the clinic, indication and anticoagulation calls
    // send back. Filings() relies on these fields too.
    void StartUp() {
        if (!FClient.Connect(FPort, "127.0.0.1", FFrom.constData()))
            throw std::runtime_error("cannot connect");
        // Started after the socket is open, so opening it counts towards StartupMs but towards no
        // routine.
        QElapsedTimer t;
        t.start();
        if (FClient.Call(Connect(FFrom, "ws-" + FFrom), 300000).Data != "accept")
            throw std::runtime_error("connect refused");
        // The handshake does not go through Call, so its time is entered by hand under a name of
        // its own.
        R.MsByRoutine["TCPConnect"] += t.elapsed();
        Call(rpc::SignonSetup, L(ObscureText(QStringLiteral("S-1-5-21-1"))) + L(QStringLiteral("1")));
        Call(rpc::IntroMsg);
        const QString user = First(rpc::AvCode, L(ObscureText(FCodes)));
        // toLongLong gives 0 for text that is not a number, so an empty or worded answer is
        // refused here along with 0 and negative numbers.
        if (user.toLongLong() <= 0)
            throw std::runtime_error("sign-on refused");
        FUser = user;
        Call(rpc::DivisionGet);
        Call(rpc::GetUserInfo);
        Call(rpc::GetBrokerInfo);
        if (First(rpc::CreateContext, L(ObscureText(QString::fromLatin1(rpc::AppContext)))) !=
            QLatin1String("1"))
            throw std::runtime_error("no context");
        Call(rpc::Param, L(QString::fromLatin1(rpc::GuiVersionParam)));
        // Pieces count from zero, so these are the eighth and tenth pieces of the line. A short
        // reply gives empty strings, not an error, and the calls below would then send empty
        // parameters.
        const QStringList pt = First(rpc::Patient, L(FPatient)).split(QLatin1Char('^'));
        FClinicKey = pt.value(7);
        FEncounter = pt.value(9);
        Call(rpc::PtCheck, L(FPatient));
        Call(rpc::HasKey, L(QString::fromLatin1(rpc::KeyProgMode)));
        Call(rpc::Provider);
        Call(rpc::GetClinics);
        Call(rpc::GetClinicParams, L(FClinicKey) + L(FEncounter));
        Call(rpc::Indications, L(FEncounter));
        Call(rpc::Hct, L(FPatient));
        Call(rpc::Inr, L(FPatient));
        Call(rpc::PtAddress, L(FPatient));
        Call(rpc::PtPhone, L(FPatient));
        Call(rpc::AcData, L(FPatient) + L(FEncounter));
        // The lock takes patient and user in one parameter, such as 12^34 for patient 12 and user
        // 34; the unlock in Run() takes the patient alone.
        Call(rpc::Lock, L(FPatient + QLatin1Char('^') + FUser));
        Call(rpc::FlowTT, L(FPatient));
        Call(rpc::OutInr, L(QStringLiteral("^")));
        Call(rpc::PcGoal, L(FPatient));
        Call(rpc::ShowRate, L(FPatient));
    }

    void Filings() {
        const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
        Call(rpc::Remind, L(FPatient) + L(today) + L(QStringLiteral("Call about the next draw")));
        Call(rpc::CompEnt,
             L(FPatient) + L(FUser) + L(QStringLiteral("10")) +
                 L(QStringLiteral("Minor Bleed^         entered: ") + today + QStringLiteral(" -LC")) +
                 L(today));
        Call(rpc::QevSet,
             L(FPatient) +
                 L(FUser + QStringLiteral("|99|99212|Z79.01|^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~")) +
                 L(QStringLiteral("ANTICOAG CLINIC")) + L(FEncounter) + L(QStringLiteral("A")) +
                 L(QStringLiteral("Long-term anticoagulation")) + L(QStringLiteral("^")) +
                 L(QStringLiteral("^")));
        // Twenty note lines keyed "TEXT",1,0 to "TEXT",20,0. The quotation marks are part of the
        // key that is sent.
        QVector<QPair<QString, QString>> text;
        for (int n = 1; n <= 20; ++n)
            text.append({QStringLiteral("\"TEXT\",%1,0").arg(n),
                         QStringLiteral("Line %1 of the interim note.").arg(n)});
        // The empty strings hold the places of unused parameters, since parameters are told apart
        // by position. The reply's first line is the number of the new note, which the signing
        // below needs.
        const QString note = First(
            rpc::CreateRecord, L(FPatient) + L(FNoteTitle) + L(QString()) + L(QString()) + L(QString()) +
                                   List(text) + L(QStringLiteral("ANTICOAG CLINIC;") + FEncounter + ";A"));
        if (note.toLongLong() <= 0)
            throw std::runtime_error("no note");
        // Here "0" is the answer that means success, unlike the context call in StartUp(), which
        // expects "1".
        if (First(rpc::SignRecord, L(note) + L(ObscureText(FEsig))) != QLatin1String("0"))
            throw std::runtime_error("note not signed");
    }

public:
    // Not a constructor argument: the caller must set it before Run(), or the note is filed with
    // an empty title.
    QString FNoteTitle;

private:
    TBrokerTestClient FClient;
    quint16 FPort;
    QByteArray FFrom;
    QString FCodes, FEsig, FPatient, FUser, FClinicKey, FEncounter;
    TRun R;
};

// Peak resident memory of a running process in kB, or 0 if the status file cannot be opened or has
// no such line. "VmHWM:   51200 kB" loses its six-character label, is trimmed and gives 51200.
qint64 PeakKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Prepares the database and the sign-on data once for the whole program. The cases share this one
// file, so filings made in one case are still there in the next. Patients, Codes and Esigs run in
// parallel: one index picks a patient together with the codes of its clinician.
struct TDemo {
    QTemporaryDir Dir;
    QString Path;
    QList<qint64> Patients;   // enrolled, not locked
    QStringList Codes, Esigs; // the clinician of each patient
    QString NoteTitle;
    TDemo() {
        Path = Dir.filePath(QStringLiteral("load.db"));
        CreateDemoDatabase(Path, QDate::currentDate());
        TStore store(Path);
        for (const TPatientRow& p : ListPatients(store))
            if (const auto r = FindAcRecord(store, p.Id); r && !r->Discharged && r->LockUserId <= 0)
                Patients << p.Id;
        // One clinician per patient, so that no session finds its record locked by
        // another; a clinician has at most four sessions at once.
        for (int i = 0; i < Patients.size(); ++i) {
            const QString n = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            TUserRow row;
            // Two letters keep the names distinct: index 0 gives AA, 25 gives AZ and 27 gives BB.
            row.Name = QStringLiteral("LOAD,CLINICIAN ") + QChar('A' + i / 26) + QChar('A' + i % 26);
            const qint64 id = AddUser(store, row, QDateTime::currentDateTime());
            SetAccessCode(store, id, QStringLiteral("LOAD") + n);
            SetVerifyCode(store, id, QStringLiteral("VERIFY") + n + QLatin1Char('!'), QDate::currentDate());
            SetSignatureCode(store, id, QStringLiteral("ESIGN") + n);
            // StartUp() asks for this same context and gives up unless it is granted.
            GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
            GrantKey(store, id, QStringLiteral("PROVIDER"));
            GrantKey(store, id, QStringLiteral("QWES"));
            // Must match the codes set above. The single arg() fills both places, so 001 gives
            // LOAD001;VERIFY001!.
            Codes << QStringLiteral("LOAD%1;VERIFY%1!").arg(n);
            Esigs << QStringLiteral("ESIGN") + n;
        }
        TStmt s = store.Prepare("SELECT intake_note_title FROM clinics ORDER BY id LIMIT 1");
        NoteTitle = s.Step() ? s.Text(0) : QString();
    }
};

// Built on the first call, which BM_ClinicLoad makes ahead of its timed loop, so preparing the
// database is not in the measured time.
TDemo& Demo() {
    static TDemo d;
    return d;
}

void BM_ClinicLoad(benchmark::State& state) {
    const int sessions = int(state.range(0));
    const int hashes = int(state.range(1));
    TDemo& demo = Demo();
    // The time the benchmark library reports covers the server's start and stop and the printing
    // below as well. The figures for the sessions themselves are in the counters.
    for (auto _ : state) {
        TTolvadFixture proc;
        TTolvadOptions o;
        o.DbPath = demo.Path;
        o.MaxConnections = 2 * sessions;
        if (hashes > 0) // 0: the server's default (also a tolvad without the setting)
            o.ExtraArgs = QStringList{QStringLiteral("--max-hashes"), QString::number(hashes)};
        if (!proc.Start(o)) {
            state.SkipWithError(proc.Error().toStdString().c_str());
            return;
        }
        // Sized before the threads start and not resized while they run. Each thread writes just
        // its own element, so no lock is needed.
        std::vector<TRun> runs(static_cast<size_t>(sessions));
        std::vector<std::thread> threads;
        // A starting gate: each thread prepares its session, counts itself ready and waits for go,
        // so the sessions begin together and thread creation stays out of their times.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        for (int i = 0; i < sessions; ++i)
            threads.emplace_back([&, i] {
                const QByteArray from =
                    "127.0." + QByteArray::number(1 + i / 200) + "." + QByteArray::number(10 + i % 200);
                // With more sessions than patients the index wraps round, so some sessions share a
                // patient and its clinician. With 40 patients, sessions 0 and 40 would both take
                // the first.
                const int k = i % int(demo.Patients.size());
                TSession s(proc.Port(), from, demo.Codes.at(k), demo.Esigs.at(k), demo.Patients.at(k));
                s.FNoteTitle = demo.NoteTitle;
                ++ready;
                while (!go)
                    std::this_thread::yield();
                runs[size_t(i)] = s.Run();
            });
        while (ready < sessions)
            std::this_thread::yield();
        go = true;
        for (auto& t : threads)
            t.join();
        // Must come before Stop(), because the status file goes away with the process.
        const qint64 peakKb = PeakKb(proc.Pid());
        proc.Stop();
        // Used twice: here to print lines that tell of trouble, which happens even if the case is
        // then given up, and below for the server's own times.
        const QString log = proc.Log();
        for (const QString& line : log.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(" failed: ")) || line.contains(QLatin1String("refused ")) ||
                line.contains(QLatin1String("cannot")))
                std::fprintf(stderr, "%s\n", qPrintable(line));

        std::vector<qint64> startup, filing;
        std::map<QByteArray, qint64> byRoutine;
        int failed = 0;
        QString firstError;
        for (const TRun& r : runs) {
            if (!r.Ok) {
                ++failed;
                if (firstError.isEmpty())
                    firstError = r.Error;
                continue;
            }
            startup.push_back(r.StartupMs);
            filing.push_back(r.FilingMs);
            for (const auto& [name, ms] : r.MsByRoutine)
                byRoutine[name] += ms;
        }
        // One failed session voids the case, since a median without it would mislead. The message
        // shown is that of the lowest-numbered failed session, not necessarily the earliest
        // failure.
        if (failed > 0) {
            state.SkipWithError(
                QStringLiteral("%1 sessions failed: %2").arg(failed).arg(firstError).toStdString().c_str());
            return;
        }
        std::sort(startup.begin(), startup.end());
        std::sort(filing.begin(), filing.end());
        // With an even count this is the upper of the two middle values: for 32 sessions index 16,
        // the 17th smallest.
        state.counters["startup_median_s"] = double(startup[startup.size() / 2]) / 1000;
        state.counters["startup_max_s"] = double(startup.back()) / 1000;
        state.counters["filings_median_s"] = double(filing[filing.size() / 2]) / 1000;
        state.counters["peak_MB"] = double(peakKb) / 1024;

        // Summed over the whole table and not just the ten rows printed, so the printed shares can
        // add up to less than 100 %.
        qint64 total = 0;
        for (const auto& kv : byRoutine)
            total += kv.second;
        std::vector<std::pair<qint64, QByteArray>> top;
        for (const auto& [name, ms] : byRoutine)
            top.push_back({ms, name});
        // Sorting through reverse iterators leaves the largest time first. The time is the first
        // half of each pair and so decides the order; the name only breaks ties.
        std::sort(top.rbegin(), top.rend());
        // The server's own time per routine, from its log line of each call
        // ("NAME" N ms): what it spent, against what the client waited.
        std::map<QByteArray, qint64> serverMs;
        // A log line containing "PLOV1 FLOWTT" 12 ms, with a space after it, adds 12 to that
        // routine. Lines without this pattern are passed over.
        static const QRegularExpression call(QStringLiteral("\"([^\"]+)\" (\\d+) ms "));
        for (const QString& line : log.split(QLatin1Char('\n')))
            if (const auto m = call.match(line); m.hasMatch())
                serverMs[m.captured(1).toLatin1()] += m.captured(2).toLongLong();
        std::fprintf(stderr,
                     "%d sessions, %d hashes at once: where the session time goes (summed over sessions)\n",
                     sessions, hashes);
        std::fprintf(stderr, "  %-26s %10s %7s %12s\n", "routine", "client", "share", "in tolvad");
        // Looking up a name the log did not mention creates a zero entry, so such a routine shows
        // 0.0 s in the last column.
        for (size_t i = 0; i < top.size() && i < 10; ++i)
            std::fprintf(stderr, "  %-26s %8.1f s %6.1f %% %10.1f s\n", top[i].second.constData(),
                         double(top[i].first) / 1000,
                         total > 0 ? 100.0 * double(top[i].first) / double(total) : 0.0,
                         double(serverMs[top[i].second]) / 1000);
    }
}
} // namespace

// {sessions, code hashes at once}: the default of 4, and 8 for the memory it costs.
BENCHMARK(BM_ClinicLoad)
    ->Args({32, 4})
    ->Args({128, 4})
    ->Args({32, 8})
    ->Args({128, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A path already set in the environment wins over the one built in. This has to be settled
    // before the benchmarks run, as they start the server.
    if (qEnvironmentVariableIsEmpty("TOLVAD_BIN"))
        qputenv("TOLVAD_BIN", TOLVAD_BIN_PATH);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
