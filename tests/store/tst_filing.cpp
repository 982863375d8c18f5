/*
 * Tests that a filing, meaning an entry with its comments and a lab result, is stored whole or not
 * at all. One slot files from many threads at once, one lets several users race for a record lock,
 * and one kills a filing process again and again. Each slot has its own database file, and the
 * threads work through separate connections to it. The results are read back through a new
 * connection once the writers are gone, with the two queries below finding filings that came
 * apart.
 */
#include "uStoreFixture.h"
#include "uTestRegistry.h"

#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

namespace {
// Every entry carries as many comments as its weekly_dose says and one lab
// result naming it: a torn or mixed-up filing breaks one of these counts.
const char* const kTornEntries =
    "SELECT count(*) FROM flowsheet_entries e WHERE CAST(e.weekly_dose AS INTEGER) <> "
    "(SELECT count(*) FROM flowsheet_comments c WHERE c.entry_id = e.id) "
    "OR (SELECT count(*) FROM lab_results r WHERE r.value_text = CAST(e.id AS TEXT) "
    "    AND r.patient_id = e.patient_id) <> 1";
// The opposite direction to kTornEntries: lab results whose value_text names no stored entry, as
// when a result survives without the entry it was filed with.
const char* const kOrphanResults =
    "SELECT count(*) FROM lab_results r WHERE NOT EXISTS "
    "(SELECT 1 FROM flowsheet_entries e WHERE CAST(e.id AS TEXT) = r.value_text)";
} // namespace

class TestStoreFiling : public QObject {
    Q_OBJECT
private slots:
    void concurrentSessionsLoseNothing() {
        TStoreFixture f;
        constexpr int kThreads = 32, kFilings = 15;
        QList<qint64> patients;
        {
            auto s = f.Open();
            for (int i = 0; i < kThreads; ++i) {
                TPatientRow p;
                // Names repeat after 26 patients, since i = 26 gives "A" again; the number below
                // is what tells the patients apart.
                p.Name = QStringLiteral("THREAD,PATIENT %1").arg(QChar(QLatin1Char('A' + i % 26)));
                p.Sex = QStringLiteral("M");
                // Four fixed digits and i padded to five make the nine digits that AddPatient
                // demands: i = 7 gives 666100007.
                p.Ssn = QStringLiteral("6661%1").arg(i, 5, 10, QLatin1Char('0'));
                patients << AddPatient(*s, p, QDateTime::currentDateTime());
            }
        }
        std::atomic<int> failures{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // An exception that leaves a std::thread function ends the whole process, so it is
                // caught here and counted for the main thread to check.
                try {
                    TStore store(f.Path()); // one connection per session
                    ++ready;
                    // Holds each thread until all 32 have opened their store, so that the filings
                    // really overlap.
                    while (ready < kThreads)
                        std::this_thread::yield();
                    for (int n = 0; n < kFilings; ++n)
                        store.InTransaction([&] {
                            TFlowsheetEntry e;
                            e.PatientId = patients[t];
                            e.EntryDate = QDate(2024, 1, 1).addDays(n);
                            // Marks the entry with its origin rather than a lifelike value: thread
                            // 3, filing 4 gives "3.4".
                            e.InrValue = QStringLiteral("%1.%2").arg(t).arg(n);
                            // Varies from 1 to 5 so that mixed-up filings show: t = 3, n = 4 gives
                            // 1 + 7 % 5 = 3 comments. The dose repeats that number for
                            // kTornEntries to compare.
                            const int comments = 1 + (t + n) % 5;
                            e.WeeklyDose = QString::number(comments);
                            for (int c = 0; c < comments; ++c)
                                e.Comments << QStringLiteral("thread %1 filing %2").arg(t).arg(n);
                            AddFlowsheetEntry(store, e, QDateTime::currentDateTime());
                            TLabResult r;
                            r.PatientId = patients[t];
                            r.Test = QStringLiteral("INR");
                            r.TestName = QStringLiteral("INR");
                            r.Collected = QDateTime(e.EntryDate, QTime(8, 0));
                            // The entry has to be added first, because its Id is what ties this
                            // result to it in both queries.
                            r.ValueText = QString::number(e.Id);
                            AddLabResult(store, r, QDateTime::currentDateTime());
                        });
                } catch (const std::exception& e) {
                    qWarning("filing thread %d: %s", t, e.what());
                    ++failures;
                }
            });
        // Joining comes before any check: a failed QCOMPARE returns, and destroying a vector of
        // threads that are still joinable would end the process.
        for (auto& th : threads)
            th.join();
        QCOMPARE(failures.load(), 0);

        TStore s(f.Path());
        QCOMPARE(Count(s, "SELECT count(*) FROM flowsheet_entries"), qint64(kThreads * kFilings));
        QCOMPARE(Count(s, kTornEntries), qint64(0));
        for (int t = 0; t < kThreads; ++t) {
            const auto entries = FlowsheetEntries(s, patients[t]);
            QCOMPARE(entries.size(), kFilings);
            // Entry numbers start at 1 and the list at 0, so filing 4 of thread 3 must be at index
            // 4 with number 5 and value "3.4".
            for (int n = 0; n < kFilings; ++n) {
                // numbered 1..n per patient, each with its own thread's values and comments
                QCOMPARE(entries[n].EntryNumber, n + 1);
                QCOMPARE(entries[n].InrValue, QStringLiteral("%1.%2").arg(t).arg(n));
                for (const QString& c : entries[n].Comments)
                    QCOMPARE(c, QStringLiteral("thread %1 filing %2").arg(t).arg(n));
            }
        }
    }

    void recordLockHasOneHolder() {
        TStoreFixture f;
        qint64 patient = 0, clinic = 0;
        QList<qint64> users;
        {
            auto s = f.Open();
            TPatientRow p;
            p.Name = QStringLiteral("LOCK,TEST");
            p.Sex = QStringLiteral("F");
            p.Ssn = QStringLiteral("666200001");
            patient = AddPatient(*s, p, QDateTime::currentDateTime());
            TClinicRow c;
            c.Name = QStringLiteral("CLINIC");
            clinic = AddClinic(*s, c);
            TAcRecord r;
            r.PatientId = patient;
            r.ClinicId = clinic;
            SaveAcRecord(*s, r, QDateTime::currentDateTime());
            for (int i = 0; i < 8; ++i) {
                TUserRow u;
                u.Name = QStringLiteral("USER,NUMBER %1").arg(QChar(QLatin1Char('A' + i)));
                users << AddUser(*s, u, QDateTime::currentDateTime());
            }
        }
        std::atomic<int> winners{0};
        std::vector<std::thread> threads;
        for (qint64 u : users)
            threads.emplace_back([&, u] {
                TStore store(f.Path());
                // Eight users ask for the same record over separate connections; only a call that
                // returns true counts as a winner.
                if (TakeRecordLock(store, patient, u, QDateTime::currentDateTime()))
                    ++winners;
            });
        for (auto& th : threads)
            th.join();
        QCOMPARE(winners.load(), 1);
        TStore s(f.Path());
        const qint64 holder = FindAcRecord(s, patient)->LockUserId;
        QVERIFY(users.contains(holder));
        QVERIFY(TakeRecordLock(s, patient, holder, QDateTime::currentDateTime())); // the holder may retake it
        ReleaseRecordLock(s, patient);
        // Which user won the race varies, but after the release the first user must get the lock
        // either way.
        QVERIFY(TakeRecordLock(s, patient, users.first(), QDateTime::currentDateTime()));
    }

    void killedMidFilingLeavesWholeFilings() {
        TStoreFixture f;
        // Creates the database before the first child starts, so the kills hit filings and not the
        // creation of the schema.
        f.Open();
        for (int round = 0; round < 3; ++round) {
            QProcess p;
            p.start(TolvadBin(), {QStringLiteral("test-filing-loop"), f.Path()});
            QVERIFY(p.waitForStarted(10000));
            QVERIFY(p.waitForReadyRead(20000)); // the first filing is in
            // Waits 150, 247 and 344 ms, so each round cuts the loop off at a different point.
            // SIGKILL cannot be caught, so the child gets no chance to tidy up.
            QThread::msleep(150 + 97 * round);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            // Shows that the child was still running when killed; a loop that had ended by itself
            // would report NormalExit.
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }
        TStore s(f.Path());
        TStmt check = s.Prepare("PRAGMA integrity_check");
        QVERIFY(check.Step());
        QCOMPARE(check.Text(0), QStringLiteral("ok"));
        check.Reset();
        // The rounds share one file. One filing each would make 3, so more than 3 shows that at
        // least one loop got further before its kill.
        QVERIFY(Count(s, "SELECT count(*) FROM flowsheet_entries") > 3);
        QCOMPARE(Count(s, kTornEntries), qint64(0));
        QCOMPARE(Count(s, kOrphanResults), qint64(0));
        // entry numbers have no gaps: no filing was half-counted
        QCOMPARE(Count(s, "SELECT max(entry_number) - count(*) FROM flowsheet_entries"), qint64(0));
    }
};
TESSALINE_TEST(TestStoreFiling)
#include "tst_filing.moc"
