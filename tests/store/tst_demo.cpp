/*
 * Checks the demo database that the init-demo command builds. A first run with a fixed date
 * creates the file, and one store opened on it is shared by the slots that follow, which query row
 * counts, the shape of the INR histories, and the users with their special cases. The last slot
 * builds a second database for the same date and compares digests, then checks that a repeated
 * init-demo is refused. If initTestCase fails, Qt Test skips the other slots, so they can rely on
 * the open store.
 */
#include "uCodes.h"
#include "uDemo.h"
#include "uStoreFixture.h"
#include "uTestRegistry.h"

#include <QCryptographicHash>

class TestStoreDemo : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FPath;
    // Declared after FDir so that it is destroyed first: the connection closes before the
    // temporary folder is removed.
    std::unique_ptr<TStore> FStore;

    // The name must match an existing user, as the result is dereferenced at once.
    qint64 UserId(const char* name) { return FindUserByNameOrId(*FStore, QString::fromLatin1(name))->Id; }

    // A digest of the clinical content, to compare two generated databases.
    QByteArray Digest(TStore& s) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // SQL promises no row order without ORDER BY, and the hash depends on order. The column
        // loop below stops at 7, so a column added here needs a higher bound there.
        TStmt q = s.Prepare("SELECT patient_id, entry_number, entry_date, inr_value, weekly_dose, mg_mon, "
                            "lab_location FROM flowsheet_entries ORDER BY patient_id, entry_number");
        // The '|' after each value keeps column borders in the hash: "1" and "23" would otherwise
        // hash the same as "12" and "3".
        while (q.Step())
            for (int c = 0; c < 7; ++c)
                h.addData(q.Text(c).toUtf8() + '|');
        TStmt p = s.Prepare("SELECT name, ssn, dob FROM patients ORDER BY id");
        while (p.Step())
            h.addData((p.Text(0) + p.Text(1) + p.Text(2)).toUtf8());
        return h.result();
    }

private slots:
    void initTestCase() {
        FPath = FDir.filePath(QStringLiteral("demo.db"));
        // The fixed date keeps the generated data the same on every run. usersAndSpecialCases and
        // reproducibleAndRefusesExisting use the same day and must change with it.
        const TRunResult r = RunTolvad(
            {QStringLiteral("init-demo"), FPath, QStringLiteral("--today"), QStringLiteral("2024-03-14")});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        for (const TDemoUser& u : DemoUsers()) {
            QVERIFY(r.Out.contains(u.Name));
            QVERIFY(r.Out.contains(u.Access + QStringLiteral(" / ") + u.Verify));
        }
        FStore = std::make_unique<TStore>(FPath);
    }

    void counts() {
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM clinics"), qint64(2));
        QVERIFY(Count(*FStore, "SELECT count(*) FROM patients") >= 40);
        // One patient stays without an anticoagulation record; usersAndSpecialCases finds that
        // patient through the expired user's selection.
        QCOMPARE(Count(*FStore,
                       "SELECT count(*) FROM patients WHERE id NOT IN (SELECT patient_id FROM ac_records)"),
                 qint64(1));
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM ac_records WHERE discharged = 1 AND complexity = 2"),
                 qint64(1));
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM ac_records WHERE save_mode = 'TEMPSAVE'"), qint64(1));
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM flowsheet_entries WHERE save_mode = 'TEMPSAVE'"),
                 qint64(1));
        QVERIFY(Count(*FStore, "SELECT count(*) FROM lab_results WHERE source = 'OUTSIDE'") > 0);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM lab_results WHERE test = 'HCT'") > 0);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM lab_results WHERE test = 'HGB'") > 0);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM complications") > 0);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM ac_records WHERE no_draw_days <> ''") > 0);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM lex_concepts") >= 200);
        QVERIFY(Count(*FStore, "SELECT count(*) FROM lex_concepts WHERE parent_id IS NOT NULL") > 100);
        QCOMPARE(ServerParam(*FStore, QStringLiteral("PLOV GUI VERSION")), QStringLiteral("1.0.0.30"));
        // The sign-on notice tells a new user how to sign on: every demo user and their codes.
        const QString intro = ServerParam(*FStore, QStringLiteral("INTRO MESSAGE"));
        for (const TDemoUser& u : DemoUsers())
            for (const QString& part : {u.Name, u.Access, u.Verify, u.Esig, u.Shows})
                QVERIFY2(intro.contains(part), qPrintable(part));
        for (const char* code : {"I48.91", "I26.99", "I82.409", "Z95.2", "Z79.01"})
            QVERIFY2(FindLexConcept(*FStore, QStringLiteral("ICD-10-CM"), QString::fromLatin1(code)), code);
        const auto af = FindLexConcept(*FStore, QStringLiteral("SNOMED CT"), QStringLiteral("49436004"));
        // A failed QVERIFY returns from the slot, so the dereference below is reached only with a
        // concept in hand.
        QVERIFY(af);
        QCOMPARE(af->TargetCode, QStringLiteral("427.31"));
    }

    void historiesLookReal() {
        // one to ten years, weekly to monthly, mostly in goal, doses that change
        TStmt s = FStore->Prepare(
            "SELECT patient_id, count(*), julianday(max(entry_date)) - julianday(min(entry_date)), "
            "count(DISTINCT weekly_dose) FROM flowsheet_entries GROUP BY patient_id");
        int patients = 0;
        while (s.Step()) {
            ++patients;
            const double days = s.Real(2);
            // The lower bound is looser than a year; the upper one leaves room above ten years,
            // about 3650 days. A patient with a single entry spans 0 days and fails here, before
            // the division by count minus one.
            QVERIFY(days >= 200 && days <= 3800);
            // The average gap: n entries have n - 1 gaps between them. For example, 53 entries
            // over 364 days give 364 / 52 = 7 days, a weekly patient.
            const double gap = days / double(s.Int(1) - 1);
            QVERIFY2(gap >= 6.5 && gap <= 31, qPrintable(QString::number(gap)));
            QVERIFY(s.Int(3) > 1);
        }
        // GROUP BY yields no row for a patient without entries, so this also fixes how many
        // patients have a history.
        QCOMPARE(patients, 40);
        int inGoal = 0, all = 0;
        TStmt e = FStore->Prepare("SELECT inr_goal, inr_value FROM flowsheet_entries");
        while (e.Step()) {
            // The goal is text such as "2.0-3.0": the part before the hyphen is the low end, the
            // part after it the high end.
            const double low = e.Text(0).section(QLatin1Char('-'), 0, 0).toDouble();
            const double high = e.Text(0).section(QLatin1Char('-'), 1, 1).toDouble();
            // A result without a number counts as 0, which falls below a goal such as 2.0-3.0 but
            // still adds to the total.
            const double v = LabNumber(e.Text(1)).value_or(0);
            ++all;
            inGoal += v >= low && v <= high;
        }
        // Both ends are strict and use integer division: of 1000 entries, 501 to 899 must be in
        // goal. The upper limit makes sure there are also out-of-range values to show.
        QVERIFY(inGoal > all / 2 && inGoal < all * 9 / 10);
        // the weekly dose is the sum of the weekday doses
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM flowsheet_entries WHERE abs(mg_sun + mg_mon + mg_tue + "
                                "mg_wed + mg_thu + mg_fri + mg_sat - weekly_dose) > 0.001"),
                 qint64(0));
    }

    void usersAndSpecialCases() {
        // The day given to init-demo, not the real one: code expiry and due reminders are judged
        // against it.
        const QDate today(2024, 3, 14);
        const qint64 clin = UserId("ANDERSEN,MARIA"), pharm = UserId("OKAFOR,DANIEL");
        const qint64 nurse = UserId("LINDQVIST,HANNA"), expired = UserId("BRENNAN,PAUL");
        const qint64 multi = UserId("MORALES,ELENA");
        QVERIFY(HasKey(*FStore, clin, QStringLiteral("ZEPROGMODE")));
        QVERIFY(HasKey(*FStore, clin, QStringLiteral("PROVIDER")));
        QVERIFY(HasKey(*FStore, clin, QStringLiteral("QWES")));
        QVERIFY(!HasKey(*FStore, nurse, QStringLiteral("PROVIDER")));
        QVERIFY(VerifyCodeExpired(*FindUser(*FStore, expired), today));
        QVERIFY(!VerifyCodeExpired(*FindUser(*FStore, clin), today));
        QCOMPARE(UserDivisions(*FStore, multi).size(), 2);
        for (const TDemoUser& du : DemoUsers()) {
            // Looks the user up by access code alone. If two demo users shared a code, the name
            // comparison below would fail for one of them.
            const auto u = FindUserByAccessCode(*FStore, du.Access);
            QVERIFY2(u, qPrintable(du.Name));
            QCOMPARE(u->Name, du.Name);
            QVERIFY(CheckVerifyCode(*u, du.Verify));
            QVERIFY(CheckSignatureCode(*u, du.Esig));
            QVERIFY(HasOption(*FStore, u->Id, QStringLiteral("PLOV ANTICOAGULATION CONTEXT")));
            QVERIFY(SelectedPatient(*FStore, u->Id) > 0);
        }
        // the expired user's patient is not enrolled; the two-division user's is locked by the pharmacist
        QVERIFY(!IsEnrolled(*FStore, SelectedPatient(*FStore, expired)));
        const auto locked = FindAcRecord(*FStore, SelectedPatient(*FStore, multi));
        QCOMPARE(locked->LockUserId, pharm);
        const auto reminder = FindAcRecord(*FStore, SelectedPatient(*FStore, nurse));
        // The isValid test is needed because a null QDate sorts before every valid date and would
        // pass the comparison with today.
        QVERIFY(reminder->ReminderDate.isValid() && reminder->ReminderDate <= today);
        QVERIFY(!MemoLines(*FStore, reminder->PatientId, QStringLiteral("REMINDER")).isEmpty());
        QCOMPARE(FindAcRecord(*FStore, SelectedPatient(*FStore, pharm))->SaveMode,
                 QStringLiteral("TEMPSAVE"));
        // Together with the LockUserId check above, this shows that the pharmacist's lock is the
        // only one in the database.
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM ac_records WHERE lock_user_id IS NOT NULL"), qint64(1));
    }

    void checkPasses() {
        const TRunResult r = RunTolvad({QStringLiteral("check"), FPath});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.contains(QLatin1String("ok")));
    }

    void reproducibleAndRefusesExisting() {
        QTemporaryDir d;
        const QString again = d.filePath(QStringLiteral("again.db"));
        // Built by a direct call, while the shared database came from the command line, so equal
        // digests also show that both routes give the same content.
        CreateDemoDatabase(again, QDate(2024, 3, 14));
        TStore s(again);
        QCOMPARE(Digest(s), Digest(*FStore));

        const qint64 users = Count(*FStore, "SELECT count(*) FROM users");
        const TRunResult r = RunTolvad({QStringLiteral("init-demo"), FPath});
        // RunTolvad reports -1 when the program does not start or crashes, so 2 can only be the
        // program's own exit code.
        QCOMPARE(r.Code, 2);
        QVERIFY(r.Err.contains(QLatin1String("exists")));
        QCOMPARE(Count(*FStore, "SELECT count(*) FROM users"), users);
    }
};
TESSALINE_TEST(TestStoreDemo)
#include "tst_demo.moc"
