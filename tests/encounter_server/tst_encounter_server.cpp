// The encounter routines against tolvad running in-process: the service-connection
// summary and questions, and the encounter filing, which lands whole under the
// signed-on user or not at all.
#include "rRoutines.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The fixed time of the run. The filings use the same moment in server form, 3240314.1000: year
// 324 counted from 1700 is 2024, then month 03, day 14 and the time 10:00.
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 0));
const QString kNoAnswers = QStringLiteral("^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~");

// The user row comes first because the codes and the option are stored under the id it returns.
// The option is the application context under which the encounter routines are registered. The
// user is added at kNow, while the verify code is dated with the machine's real date.
qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, kNow);
    SetAccessCode(store, id, access);
    SetVerifyCode(store, id, verify, QDate::currentDate());
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    return id;
}

qint64 NewPatient(TStore& store, const QString& name, const QString& ssn) {
    TPatientRow p;
    p.Name = name;
    p.Sex = QStringLiteral("M");
    p.Ssn = ssn;
    p.Dob = QDate(1948, 2, 1);
    return AddPatient(store, p, kNow);
}

QString Id(qint64 id) {
    return QString::number(id);
}
} // namespace

// All tests share one server and one database, and the encounters they file stay there. Each test
// therefore compares the count before and after its own call and never expects a fixed total.
class TestEncounterServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Held by pointer so that it can be created after the settings and clock are in place and
    // destroyed before the clock is reset.
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FAnna = 0, FBen = 0, FVeteran = 0, FPlain = 0;

    // Signs on a new client for each test with the access and verify codes that initTestCase gives
    // her, joined by a semicolon.
    std::unique_ptr<TClient> Anna() {
        return std::make_unique<TClient>(*FServer, QStringLiteral("ANNA123;VERIFY123"));
    }
    // Counts through a store of its own, so it sees what the server has really written and not
    // what the client was told. COUNT gives a row even for an empty table, so -1 can only mean
    // that the query failed.
    qint64 EncounterCount() {
        TStore store(FServer->DbPath());
        TStmt s = store.Prepare("SELECT COUNT(*) FROM encounters");
        TStmtScope scope{s};
        return s.Step() ? s.Int(0) : -1;
    }
    // A valid filing by Anna; tests change one parameter.
    QStringList Filing() {
        // The order of this list is what the param column of the refusal rows refers to: 0
        // patient, 1 the joined encounter text, 2 location, 3 date, 4 class, 5 indication, then
        // the primary and secondary code pairs. The provider is Anna because the server accepts
        // only the signed-on user there.
        return {Id(FVeteran),
                Id(FAnna) + "|99|9921A|Z79.01|^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~",
                "ANTICOAG CLINIC",
                "3240314.1000",
                "A",
                "Long-term anticoagulation",
                "Z79.01^Long term use of anticoagulants",
                "^"};
    }

private slots:
    void initTestCase() {
        // Both settings paths go to the temporary directory before the server is created, so the
        // run neither reads nor changes the settings of the machine.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        recdate::SetNowForTests(kNow);
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        {
            TStore store(FServer->DbPath());
            // Set before the users are added, so that it is in place when their access and verify
            // codes are stored.
            SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
            FAnna = NewUser(store, "CLINICIAN,ANNA", "ANNA123", "VERIFY123");
            FBen = NewUser(store, "NURSE,BEN", "BEN123", "VERIFY456");
            FVeteran = NewPatient(store, "VETERAN,ONE", "123456789");
            FPlain = NewPatient(store, "PATIENT,TWO", "223456789");
            // The two flags are allowed and default. SC gives 1^0, CV 1^1 and SHAD 0^1 in the
            // reply checked by summaryAndQuestions; conditions not set here read 0^0.
            SetScCondition(store, FVeteran, "SC", true, false);
            SetScCondition(store, FVeteran, "CV", true, true);
            SetScCondition(store, FVeteran, "SHAD", false, true);
            SetDisabilities(store, FVeteran,
                            {"Service Connected: 50%", "Rated disabilities:", "  Tinnitus 10%"});
        }
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes first, so that it never runs with the test clock already taken away.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::ScDisabilities, rpc::ScSelection, rpc::QevSet}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            // Stops the test with the routine's name before def is used, since Find can come back
            // empty.
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    void summaryAndQuestions() {
        auto c = Anna();
        // The lines must come back in order and unchanged, including the leading blanks of the
        // last one.
        QCOMPARE(c->Call(rpc::ScDisabilities, {Id(FVeteran)}),
                 (QStringList{"Service Connected: 50%", "Rated disabilities:", "  Tinnitus 10%"}));
        QCOMPARE(c->Call(rpc::ScSelection, {Id(FVeteran), "3240314.1000", "ANTICOAG CLINIC"}),
                 QStringList{"1^0;0^0;0^0;0^0;0^0;0^0;1^1;0^1"});
        // Nothing on file: no question is asked.
        QCOMPARE(c->Call(rpc::ScSelection, {Id(FPlain), "3240314", "ANTICOAG CLINIC"}),
                 QStringList{"0^0;0^0;0^0;0^0;0^0;0^0;0^0;0^0"});
        // Three refusals: a patient who does not exist, a date not in server form, and an empty
        // location.
        QVERIFY(!c->Error(rpc::ScDisabilities, {"999999"}).isEmpty());
        QVERIFY(!c->Error(rpc::ScSelection, {Id(FVeteran), "03/14/2024", "ANTICOAG CLINIC"}).isEmpty());
        QVERIFY(!c->Error(rpc::ScSelection, {Id(FVeteran), "3240314", ""}).isEmpty());
    }

    // Every piece lands as sent, under the signed-on user, the cosigner beside.
    void filingLandsWhole() {
        auto c = Anna();
        const qint64 before = EncounterCount();
        QStringList p = Filing();
        // Ben stands before the tilde as cosigner and Anna after it as provider. The blanks around
        // Z79.01 are there to show that the stored diagnosis is trimmed.
        p[1] = Id(FBen) + "~" + Id(FAnna) + "|99|9921A| Z79.01 |^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~";
        QCOMPARE(c->Call(rpc::QevSet, p), QStringList{"1"});
        QCOMPARE(EncounterCount(), before + 1);

        TStore store(FServer->DbPath());
        // The highest id is the row just filed, as the count above has shown that exactly one was
        // added.
        TStmt s = store.Prepare(
            "SELECT id, patient_id, provider_id, cosigner_id, filed_by, location, encounter_datetime, "
            "encounter_class, visit_code, credit_code, diagnosis_code, filed_indication, auto_primary_code, "
            "auto_primary_text, auto_secondary_code FROM encounters ORDER BY id DESC LIMIT 1");
        TStmtScope scope{s};
        QVERIFY(s.Step());
        const qint64 id = s.Int(0);
        QCOMPARE(s.Int(1), FVeteran);
        QCOMPARE(s.Int(2), FAnna);
        QCOMPARE(s.Int(3), FBen);
        QCOMPARE(s.Int(4), FAnna);
        QCOMPARE(s.Text(5), QStringLiteral("ANTICOAG CLINIC"));
        QCOMPARE(s.Text(6), QStringLiteral("3240314.1000"));
        QCOMPARE(s.Text(7), QStringLiteral("A"));
        QCOMPARE(s.Text(8), QStringLiteral("9921A"));
        QCOMPARE(s.Text(9), QStringLiteral("99"));
        QCOMPARE(s.Text(10), QStringLiteral("Z79.01"));
        QCOMPARE(s.Text(11), QStringLiteral("Long-term anticoagulation"));
        QCOMPARE(s.Text(12), QStringLiteral("Z79.01"));
        QCOMPARE(s.Text(13), QStringLiteral("Long term use of anticoagulants"));
        // The last parameter is a lone caret, so the secondary code is stored empty.
        QCOMPARE(s.Text(14), QString());

        TStmt a = store.Prepare("SELECT condition, answer FROM encounter_sc_answers WHERE encounter_id = ?");
        TStmtScope ascope{a};
        a.Bind(1, id);
        QMap<QString, qint64> answers;
        while (a.Step())
            answers.insert(a.Text(0), a.Int(1));
        // One row per condition is expected, answered or not, with -1 for no answer. The size
        // check matters because a missing key would read as 0, which is also the value expected
        // for SC.
        QCOMPARE(answers.size(), 8);
        QCOMPARE(answers.value("SC"), 0);
        QCOMPARE(answers.value("CV"), 1);
        QCOMPARE(answers.value("AO"), -1);
        QCOMPARE(answers.value("SHAD"), -1);
    }

    void refusedFilingLeavesNothing_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("value");
        QTest::newRow("unknown patient") << 0 << "999999";
        // The %ANNA and %BEN marks become user ids in the test. Apart from the value under test,
        // the text is kept valid, so each row is refused for one reason.
        QTest::newRow("another user as provider") << 1 << "%BEN|99|9921A|Z79.01|" + kNoAnswers;
        QTest::newRow("unknown cosigner") << 1 << "777777~%ANNA|99|9921A|Z79.01|" + kNoAnswers;
        QTest::newRow("no provider") << 1 << "|99|9921A|Z79.01|" + kNoAnswers;
        QTest::newRow("missing part") << 1 << "%ANNA|99|9921A|" + kNoAnswers;
        QTest::newRow("no-encounter visit code") << 1 << "%ANNA|99|0|Z79.01|" + kNoAnswers;
        // The diagnosis holds only blanks, so it counts as missing once it is trimmed.
        QTest::newRow("no diagnosis") << 1 << "%ANNA|99|9921A|  |" + kNoAnswers;
        QTest::newRow("answer out of range")
            << 1 << "%ANNA|99|9921A|Z79.01|^SC~2^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~";
        QTest::newRow("keys out of order")
            << 1 << "%ANNA|99|9921A|Z79.01|^AO~^SC~^IR~^EC~^MST~^HNC~^CV~^SHAD~";
        QTest::newRow("key missing") << 1 << "%ANNA|99|9921A|Z79.01|^SC~^AO~^IR~^EC~^MST~^HNC~^CV~";
        QTest::newRow("no location") << 2 << "";
        QTest::newRow("date not in server form") << 3 << "03/14/2024";
        QTest::newRow("unknown class") << 4 << "X";
        QTest::newRow("control character") << 5 << "Atrial\tfibrillation";
        QTest::newRow("automatic text without code") << 6 << "^Long term use";
    }
    void refusedFilingLeavesNothing() {
        QFETCH(int, param);
        QFETCH(QString, value);
        value.replace("%ANNA", Id(FAnna)).replace("%BEN", Id(FBen));
        auto c = Anna();
        const qint64 before = EncounterCount();
        QStringList p = Filing();
        // Swaps one parameter into a filing that is otherwise valid, so the error can only come
        // from that value.
        p[param] = value;
        QVERIFY(!c->Error(rpc::QevSet, p).isEmpty());
        QCOMPARE(EncounterCount(), before);
    }

    // The encounter is a filing like any other: not on a record another user holds.
    void refusedOnARecordLockedByAnother() {
        {
            TStore store(FServer->DbPath());
            TClinicRow clinic;
            clinic.Name = QStringLiteral("ANTICOAG");
            TAcRecord r;
            r.PatientId = FVeteran;
            // The lock is kept on the patient's anticoagulation record, so a clinic and a record
            // must exist before it can be taken.
            r.ClinicId = AddClinic(store, clinic);
            SaveAcRecord(store, r, kNow);
            QVERIFY(TakeRecordLock(store, FVeteran, FBen, kNow));
        }
        auto c = Anna();
        const qint64 before = EncounterCount();
        const QString error = c->Error(rpc::QevSet, Filing());
        // The message has to name the holder, so the user knows whom to ask.
        QVERIFY2(error.contains(QLatin1String("in use by NURSE,BEN")), qPrintable(error));
        QCOMPARE(EncounterCount(), before);
        {
            TStore store(FServer->DbPath());
            ReleaseRecordLock(store, FVeteran);
        }
        // The same filing now goes through, which shows that the lock alone caused the refusal.
        QCOMPARE(c->Call(rpc::QevSet, Filing()), QStringList{"1"});
        QCOMPARE(EncounterCount(), before + 1);
    }
};

TESSALINE_TEST(TestEncounterServer)
#include "tst_encounter_server.moc"
