// tolvad against hostile and heavy peers: connections that trickle, stay silent
// or only hash codes cannot keep a clinician out or drive memory up; parallel
// guesses cannot beat the lockout; every opening of a record is in the access
// log, and the server's own texts stay in its log.
#include "rRoutines.h"
#include "uBrokerTestClient.h"
#include "uCodes.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uStoreAccess.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadFixture.h"
#include "uTolvadInProcess.h"
#include "uWire.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testmsg;

namespace {
const QByteArray kImHere = Rpc("NQB IM HERE", "4f", "1.106");
const QString kSsnA = QStringLiteral("666120001");

struct TSeed {
    qint64 Anna = 0, Ben = 0, PatientA = 0, PatientB = 0;
};

qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, QDateTime::currentDateTime());
    SetAccessCode(store, id, access);
    SetVerifyCode(store, id, verify, QDate::currentDate());
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    return id;
}

// Two users and two patients; fastHashes for tests that do not measure the hash work.
TSeed Seed(const QString& path, bool fastHashes) {
    TStore store(path);
    if (fastHashes)
        SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TSeed s;
    s.Anna = NewUser(store, QStringLiteral("CLINICIAN,ANNA"), QStringLiteral("ANNA123"),
                     QStringLiteral("VERIFY123"));
    s.Ben =
        NewUser(store, QStringLiteral("NURSE,BEN"), QStringLiteral("BEN123"), QStringLiteral("VERIFY456"));
    TPatientRow p;
    p.Name = QStringLiteral("PATIENT,ALPHA");
    p.Sex = QStringLiteral("F");
    p.Ssn = kSsnA;
    p.Dob = QDate(1950, 5, 1);
    s.PatientA = AddPatient(store, p, QDateTime::currentDateTime());
    p.Name = QStringLiteral("PATIENT,BETA");
    p.Ssn = QStringLiteral("666120002");
    s.PatientB = AddPatient(store, p, QDateTime::currentDateTime());
    return s;
}

QByteArray AvCode(const QString& codes) {
    return Rpc(rpc::AvCode, Literal(ObscureText(codes).toLatin1()));
}

// The user number of a sign-on reply; 0 when refused.
qint64 SignedOnUser(const TWireReply& r) {
    return r.Received ? r.Data.split('\r').value(0).toLongLong() : -1;
}

qint64 SignOn(TBrokerTestClient& c, const QString& codes) {
    if (c.Call(Connect()).Data != "accept")
        return -1;
    return SignedOnUser(c.Call(AvCode(codes), 60000));
}

bool Answers(TBrokerTestClient& c) {
    const TWireReply r = c.Call(kImHere, 3000);
    return r.Received && r.Data == "1";
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

TServerOptions Quiet() {
    TServerOptions o;
    o.LogCalls = false;
    o.IdleTimeoutSeconds = 30;
    return o;
}
} // namespace

class TestHostilePeers : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
    }

    // The read time runs from a message's first byte: a byte now and then buys no time.
    void trickledMessageGetsNoMoreTime() {
        TServerOptions o = Quiet();
        o.ReadTimeoutMs = 600;
        TTolvadInProcess server(o);
        server.Start();
        TBrokerTestClient c;
        QVERIFY(c.Connect(server.Port()));
        const QByteArray message = Rpc("NQB IM HERE", Literal(QByteArray(200, 'x')));
        std::atomic<bool> stop{false};
        std::thread trickle([&] {
            for (int i = 0; i + 1 < message.size() && !stop; ++i) {
                c.Send(message.mid(i, 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const TWireReply r = c.ReadReply(3000);
        stop = true;
        trickle.join();
        QVERIFY(r.Received);
        QCOMPARE(r.Application, QByteArray(wire::IncompleteRead));
    }

    // A connection has its sign-on time from connecting, whatever it sends meanwhile.
    void signOnTimeIsBounded() {
        TServerOptions o = Quiet();
        o.SignOnTimeoutSeconds = 1;
        TTolvadInProcess server(o);
        Seed(server.DbPath(), true);
        server.Start();
        TBrokerTestClient busy, silent;
        QVERIFY(busy.Connect(server.Port()) && silent.Connect(server.Port()));
        TClient clinician(server, QStringLiteral("ANNA123;VERIFY123"));

        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && Answers(busy))
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        QVERIFY2(t.elapsed() < 5000, "a busy connection that never signs on stays open");
        QVERIFY(silent.WaitClosed(3000));
        // Signed on in time: the session stays.
        QCOMPARE(clinician.Call(rpc::ImHere), QStringList{QStringLiteral("1")});
    }

    // Connections not signed on: a few per address, and never the reserved slots.
    void slotsPerAddressAndReserved() {
        TServerOptions o = Quiet();
        o.MaxConnections = 6;
        o.ReservedSlots = 2;
        o.MaxPerAddress = 2;
        TTolvadInProcess server(o);
        Seed(server.DbPath(), true);
        server.Start();
        const quint16 port = server.Port();
        auto admitted = [&](TBrokerTestClient& c, const char* from) {
            return c.Connect(port, "127.0.0.1", from) && Answers(c);
        };
        TBrokerTestClient a1, a2, a3, b1, b2, c1, c2, c3;
        QVERIFY(admitted(a1, "127.0.0.2") && admitted(a2, "127.0.0.2"));
        QVERIFY(!admitted(a3, "127.0.0.2"));
        QVERIFY(admitted(b1, "127.0.0.3") && admitted(b2, "127.0.0.3"));
        QCOMPARE(server.Server().ConnectionsNotSignedOn(), 4);
        QVERIFY(!admitted(c1, "127.0.0.4")); // the other two slots are reserved
        // A session that signs on leaves the count of those not signed on.
        QCOMPARE(SignOn(b1, QStringLiteral("ANNA123;VERIFY123")), 1);
        QVERIFY(WaitFor([&] { return server.Server().ConnectionsNotSignedOn() == 3; }, 3000));
        QVERIFY(admitted(c2, "127.0.0.4"));
        QVERIFY(!admitted(c3, "127.0.0.4"));
        QCOMPARE(server.Server().ActiveConnections(), 5);
    }

    // Slow, silent and hash-heavy connections from one address: a clinician still
    // signs on, and no more code hashes (64 MiB each) run at once than allowed.
    void attackLeavesSignOnPossible() {
        TServerOptions o = Quiet();
        TTolvadInProcess server(o);
        Seed(server.DbPath(), false); // the work factor of a real server
        server.Start();
        const quint16 port = server.Port();
        ResetPeakConcurrentHashes();

        std::atomic<bool> stop{false};
        std::vector<std::thread> attackers;
        std::vector<std::unique_ptr<TBrokerTestClient>> idle;
        for (int i = 0; i < 3; ++i) { // silent
            idle.push_back(std::make_unique<TBrokerTestClient>());
            idle.back()->Connect(port, "127.0.0.1", "127.0.0.2");
        }
        for (int i = 0; i < 2; ++i) // trickling
            attackers.emplace_back([&] {
                TBrokerTestClient c;
                c.Connect(port, "127.0.0.1", "127.0.0.2");
                const QByteArray m = Rpc("NQB IM HERE", Literal(QByteArray(5000, 'x')));
                for (int b = 0; !stop && b < m.size(); ++b) {
                    c.Send(m.mid(b, 1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        std::atomic<int> guesses{0};
        for (int i = 0; i < 12; ++i) // hashing: unknown codes, as fast as answered
            attackers.emplace_back([&, i] {
                TBrokerTestClient c;
                if (!c.Connect(port, "127.0.0.1", "127.0.0.2") || c.Call(Connect()).Data != "accept")
                    return; // refused: more than the address may have
                for (int n = 0; !stop; ++n) {
                    if (!c.Call(AvCode(QStringLiteral("GUESS%1X;CODE%2XY").arg(i).arg(n)), 30000).Received)
                        return;
                    ++guesses;
                }
            });
        QVERIFY(WaitFor([&] { return guesses > 10; }, 20000));

        QElapsedTimer t;
        t.start();
        bool signedOn = false;
        try {
            TClient clinician(server, QStringLiteral("ANNA123;VERIFY123"));
            signedOn = clinician.Call(rpc::ImHere) == QStringList{QStringLiteral("1")};
        } catch (const std::exception&) {
        }
        const qint64 ms = t.elapsed();
        stop = true;
        for (auto& a : attackers)
            a.join();
        qInfo("sign-on during the attack took %lld ms after %d guesses", ms, guesses.load());
        QVERIFY(signedOn);
        QVERIFY2(PeakConcurrentHashes() <= DefaultConcurrentHashes,
                 qPrintable(QString::number(PeakConcurrentHashes())));
    }

    // A burst of wrong guesses with the right code last: no more codes are tested
    // than the lockout allows, so the right one is refused and the account locked.
    void parallelGuessesCannotBeatTheLockout() {
        TServerOptions o = Quiet();
        o.MaxPerAddress = 64;
        o.ReservedSlots = 0;
        TTolvadInProcess server(o);
        const TSeed seed = Seed(server.DbPath(), false);
        server.Start();
        constexpr int kGuesses = 30;
        std::vector<std::unique_ptr<TBrokerTestClient>> clients;
        for (int i = 0; i <= kGuesses; ++i) {
            clients.push_back(std::make_unique<TBrokerTestClient>());
            QVERIFY(clients.back()->Connect(server.Port()));
            QCOMPARE(clients.back()->Call(Connect()).Data, QByteArray("accept"));
        }
        for (int i = 0; i < kGuesses; ++i)
            QVERIFY(clients[size_t(i)]->Send(
                AvCode(QStringLiteral("ANNA123;WRONG%1XX").arg(i, 3, 10, QChar('0')))));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(clients.back()->Send(AvCode(QStringLiteral("ANNA123;VERIFY123"))));
        for (int i = 0; i < kGuesses; ++i)
            QCOMPARE(SignedOnUser(clients[size_t(i)]->ReadReply(120000)), 0);
        QCOMPARE(SignedOnUser(clients.back()->ReadReply(120000)), 0);
        TStore store(server.DbPath());
        QVERIFY(IsLockedOut(*FindUser(store, seed.Anna), QDateTime::currentDateTime()));
    }

    // A name the client sent is echoed only in printable characters.
    void unknownNameEchoedPrintable() {
        TTolvadInProcess server(Quiet());
        server.Start();
        TBrokerTestClient c;
        QVERIFY(c.Connect(server.Port()));
        const TWireReply r = c.Call(Rpc(QByteArray("ZZ\x01\x1b[2JNAME\x7f", 12)));
        QVERIFY(r.IsError());
        const QString text = r.ErrorText();
        QVERIFY2(text.contains(QLatin1String("\"ZZ??[2JNAME?\"")), qPrintable(text));
        for (const QChar ch : text)
            QVERIFY(ch.unicode() >= 0x20 && ch.unicode() != 0x7f);
    }

    // One entry per opening of a record, with who, when and from where; unlocking opens nothing.
    void accessLogListsEachOpening() {
        TTolvadInProcess server(Quiet());
        const TSeed seed = Seed(server.DbPath(), true);
        server.Start();
        const QString a = QString::number(seed.PatientA), b = QString::number(seed.PatientB);
        {
            TClient anna(server, QStringLiteral("ANNA123;VERIFY123"));
            QVERIFY(anna.Call(rpc::Patient, {a}).value(0).startsWith(a + QLatin1Char('^')));
            anna.Call(rpc::PtCheck, {a});
            anna.Call(rpc::Hct, {a});
            anna.Call(rpc::Unlock, {b});
            anna.Call(rpc::Hct, {b});
            anna.Call(rpc::Hct, {a});
        }
        TStore store(server.DbPath());
        const QList<TRecordAccess> ofA = RecordAccessOfPatient(store, seed.PatientA);
        QCOMPARE(ofA.size(), 2);
        QCOMPARE(ofA.at(0).Routine, QString::fromLatin1(rpc::Patient));
        QCOMPARE(ofA.at(0).UserId, seed.Anna);
        QCOMPARE(ofA.at(0).Address, QStringLiteral("127.0.0.1"));
        QVERIFY(qAbs(ofA.at(0).OpenedAt.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(ofA.at(1).Routine, QString::fromLatin1(rpc::Hct));
        const QList<TRecordAccess> ofAnna = RecordAccessOfUser(store, seed.Anna);
        QCOMPARE(ofAnna.size(), 3);
        QCOMPARE(ofAnna.at(1).PatientId, seed.PatientB);
        QCOMPARE(ofAnna.at(1).Routine, QString::fromLatin1(rpc::Hct));
        QVERIFY(RecordAccessOfUser(store, seed.Ben).isEmpty());
        // The log is kept as written.
        QVERIFY_THROWS_EXCEPTION(EStoreError, store.Exec("DELETE FROM record_access"));
    }

    // A reply goes out only once its opening is on file; a refused filing keeps its entry.
    void accessLogCannotBeSkipped() {
        TTolvadInProcess server(Quiet());
        const TSeed seed = Seed(server.DbPath(), true);
        {
            TStore store(server.DbPath());
            TClinicRow clinic;
            clinic.Name = QStringLiteral("ANTICOAG");
            TAcRecord r;
            r.PatientId = seed.PatientB;
            r.ClinicId = AddClinic(store, clinic);
            SaveAcRecord(store, r, QDateTime::currentDateTime());
            QVERIFY(TakeRecordLock(store, seed.PatientB, seed.Ben, QDateTime::currentDateTime()));
            store.Exec("CREATE TRIGGER no_access BEFORE INSERT ON record_access "
                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        }
        server.Start();
        TClient anna(server, QStringLiteral("ANNA123;VERIFY123"));
        const QString a = QString::number(seed.PatientA);
        const QString refused = anna.Error(rpc::Patient, {a});
        QVERIFY2(refused.contains(QLatin1String("cannot be opened")), qPrintable(refused));
        QVERIFY(!refused.contains(kSsnA) && !refused.contains(QLatin1String("disk is full")));
        {
            TStore store(server.DbPath());
            store.Exec("DROP TRIGGER no_access");
        }
        QVERIFY(anna.Call(rpc::Patient, {a}).value(0).contains(kSsnA));
        // A filing refused and rolled back: the opening stays in the log.
        const QString locked =
            anna.Error(rpc::Remind, {QString::number(seed.PatientB), QString(), QString()});
        QVERIFY2(locked.contains(QLatin1String("in use by NURSE,BEN")), qPrintable(locked));
        TStore store(server.DbPath());
        QCOMPARE(RecordAccessOfPatient(store, seed.PatientA).size(), 1);
        QCOMPARE(RecordAccessOfPatient(store, seed.PatientB).size(), 1);
    }

    // Over the real program: the store's texts and the identification number stay
    // out of the replies, the store's texts go to the log, the number never does.
    void serverLogKeepsStoreTextsButNoIdentificationNumber() {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("log.db"));
        const TSeed seed = Seed(db, true);
        {
            TStore store(db);
            store.Exec("CREATE TRIGGER read_only BEFORE UPDATE OF last_signon ON users WHEN NEW.id = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END");
        }
        TTolvadFixture proc;
        TTolvadOptions o;
        o.DbPath = db;
        QVERIFY2(proc.Start(o), qPrintable(proc.Error()));
        TBrokerTestClient ben;
        QVERIFY(ben.Connect(proc.Port()));
        QCOMPARE(ben.Call(Connect()).Data, QByteArray("accept"));
        const TWireReply failed = ben.Call(AvCode(QStringLiteral("BEN123;VERIFY456")));
        QVERIFY(failed.IsError());
        QVERIFY2(failed.ErrorText().contains(QLatin1String("could not complete")),
                 qPrintable(failed.ErrorText()));
        QVERIFY(!failed.ErrorText().contains(QLatin1String("readonly")));

        TBrokerTestClient anna;
        QVERIFY(anna.Connect(proc.Port()));
        QCOMPARE(SignOn(anna, QStringLiteral("ANNA123;VERIFY123")), seed.Anna);
        QCOMPARE(anna.Call(Rpc(rpc::CreateContext,
                               Literal(ObscureText(QString::fromLatin1(rpc::AppContext)).toLatin1())))
                     .Data,
                 QByteArray("1"));
        const TWireReply patient = anna.Call(Rpc(rpc::Patient, Literal(QByteArray::number(seed.PatientA))));
        QVERIFY(patient.Data.contains(kSsnA.toLatin1()));
        QVERIFY(anna.Call(Rpc(rpc::Hct, Literal(kSsnA.toLatin1()))).IsError()); // a number the client mistook
        QVERIFY(WaitFor([&] { return proc.Log().contains(QLatin1String("\"PLOV HCT\"")); }, 3000));
        const QString log = proc.Log();
        QVERIFY2(log.contains(QLatin1String("attempt to write a readonly database")), qPrintable(log));
        QVERIFY2(!log.contains(kSsnA), qPrintable(log));
        QCOMPARE(proc.Stop(), 0);
    }
};
TESSALINE_TEST(TestHostilePeers)
#include "tst_hostile.moc"
