/*
 * Runs the store's administration subcommands through RunTolvad against one database file, then
 * checks exit code, output and the stored rows. The fixture's file is shared by the whole class:
 * initTestCase seeds a division and a patient, and Qt Test runs the slots in declaration order, so
 * rows written by one slot stay there for the next. Commands get the file by path, while the
 * checks open it through TStore or the fixture. Accepted commands must exit with 0; the refusals
 * in badInput and accessLogByPatientAndUser must exit with 2.
 */
#include "uStoreAccess.h"
#include "uStoreFixture.h"
#include "uTestRegistry.h"

#include <QFile>

#include <tuple>

class TestStoreAdmin : public QObject {
    Q_OBJECT
    TStoreFixture FFix;
    // Row number of DOE,JANE, set in initTestCase before any test slot runs; later slots compare
    // selections and log lines with it.
    qint64 FPatient = 0;
    QString Db() const { return FFix.Path(); }

private slots:
    void initTestCase() {
        auto s = FFix.Open();
        AddDivision(*s, QStringLiteral("MAIN"), QStringLiteral("500"));
        TPatientRow p;
        p.Name = QStringLiteral("DOE,JANE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("666000001");
        FPatient = AddPatient(*s, p, QDateTime::currentDateTime());
    }

    // The steps build on each other: the user must exist before it can get codes, a key, an option
    // or a patient. The name goes in as lower case and is then addressed and read back in upper
    // case, so add-user must fold it.
    void userLifecycle() {
        TRunResult r = RunTolvad({QStringLiteral("add-user"), Db(), QStringLiteral("nakamura,kenji"),
                                  QStringLiteral("--title"), QStringLiteral("Physician"),
                                  QStringLiteral("--division"), QStringLiteral("500")});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        // codes come from stdin, one a line, so they never appear in the process list
        r = RunTolvad({QStringLiteral("set-codes"), Db(), QStringLiteral("NAKAMURA,KENJI"),
                       QStringLiteral("access"), QStringLiteral("verify"), QStringLiteral("esig")},
                      "kenji12\r\nKENJI1234!\nSign2024\n");
        // The three input lines match the kinds in argument order. The first ends in CR LF and the
        // others in LF; KENJI12 is found below only if the carriage return is stripped and the
        // code upper-cased.
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        QVERIFY(!r.Out.contains(QLatin1String("KENJI1234")));
        // The key name is given in lower case, yet HasKey below asks for PROVIDER, so the command
        // has to fold it too.
        r = RunTolvad({QStringLiteral("grant-key"), Db(), QStringLiteral("NAKAMURA,KENJI"),
                       QStringLiteral("provider")});
        QCOMPARE(r.Code, 0);
        r = RunTolvad({QStringLiteral("grant-option"), Db(), QStringLiteral("NAKAMURA,KENJI"),
                       QStringLiteral("PLOV ANTICOAGULATION CONTEXT")});
        QCOMPARE(r.Code, 0);
        // The patient is named by identification number here, and SelectedPatient must return the
        // row number, FPatient.
        r = RunTolvad({QStringLiteral("select-patient"), Db(), QStringLiteral("NAKAMURA,KENJI"),
                       QStringLiteral("666000001")});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));

        // This store stays open while revoke-key and disable-user change the file by path, so the
        // later checks also prove that an open store sees changes made outside it.
        TStore s(Db());
        const auto u = FindUserByAccessCode(s, QStringLiteral("KENJI12"));
        QVERIFY(u);
        QCOMPARE(u->Name, QStringLiteral("NAKAMURA,KENJI"));
        QCOMPARE(u->Title, QStringLiteral("Physician"));
        QVERIFY(CheckVerifyCode(*u, QStringLiteral("KENJI1234!")));
        QVERIFY(CheckSignatureCode(*u, QStringLiteral("Sign2024")));
        QVERIFY(HasKey(s, u->Id, QStringLiteral("PROVIDER")));
        QVERIFY(HasOption(s, u->Id, QStringLiteral("PLOV ANTICOAGULATION CONTEXT")));
        QCOMPARE(UserDivisions(s, u->Id).size(), 1);
        QCOMPARE(SelectedPatient(s, u->Id), FPatient);

        // This command gets the user's number where the others get the name; both forms must work.
        r = RunTolvad(
            {QStringLiteral("revoke-key"), Db(), QString::number(u->Id), QStringLiteral("PROVIDER")});
        QCOMPARE(r.Code, 0);
        QVERIFY(!HasKey(s, u->Id, QStringLiteral("PROVIDER")));
        r = RunTolvad({QStringLiteral("disable-user"), Db(), QStringLiteral("NAKAMURA,KENJI")});
        QCOMPARE(r.Code, 0);
        // u was read before the command ran, so the row is fetched again to see the new flag.
        QVERIFY(FindUser(s, u->Id)->Disabled);
    }

    // Each row is a command that badInput expects to be refused with code 2 and an error text. @DB
    // and @DIR are placeholders that badInput replaces with the fixture's real paths.
    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        auto L = [](std::initializer_list<const char*> l) {
            QStringList out;
            for (const char* s : l)
                out << QString::fromLatin1(s);
            return out;
        };
        QTest::newRow("add-user without name") << L({"add-user", "@DB"}) << QByteArray();
        QTest::newRow("add-user bad name") << L({"add-user", "@DB", "Smith"}) << QByteArray();
        QTest::newRow("add-user unknown division")
            << L({"add-user", "@DB", "SMITH,ANN", "--division", "999"}) << QByteArray();
        QTest::newRow("add-user unknown option")
            << L({"add-user", "@DB", "SMITH,ANN", "--role", "x"}) << QByteArray();
        // SQLite normally creates a file that isn't there when it opens one; badInput checks that
        // none.db has not appeared.
        QTest::newRow("no database") << L({"list-patients", "@DIR/none.db"}) << QByteArray();
        QTest::newRow("unknown user") << L({"disable-user", "@DB", "NOBODY,HERE"}) << QByteArray();
        QTest::newRow("unknown key") << L({"grant-key", "@DB", "ADMIN,TEST", "ROOT"}) << QByteArray();
        QTest::newRow("key not held") << L({"revoke-key", "@DB", "ADMIN,TEST", "QWES"}) << QByteArray();
        QTest::newRow("unknown option")
            << L({"grant-option", "@DB", "ADMIN,TEST", "SOME CONTEXT"}) << QByteArray();
        QTest::newRow("unknown patient")
            << L({"select-patient", "@DB", "ADMIN,TEST", "424242"}) << QByteArray();
        QTest::newRow("unknown code kind")
            << L({"set-codes", "@DB", "ADMIN,TEST", "pin"}) << QByteArray("X\n");
        // NEWCODE1 is acceptable but SHORT1 has only six characters. Both must be refused
        // together: had the access code been stored first, OLDCODE1 would no longer find the user.
        QTest::newRow("verify too short")
            << L({"set-codes", "@DB", "ADMIN,TEST", "access", "verify"}) << QByteArray("NEWCODE1\nSHORT1\n");
        // Two kinds are asked for but one line arrives, so the valid first code must not be stored
        // either.
        QTest::newRow("codes missing on stdin")
            << L({"set-codes", "@DB", "ADMIN,TEST", "access", "verify"}) << QByteArray("NEWCODE1\n");
        // The target is the source file itself, so overwriting it would destroy the database that
        // the later slots use.
        QTest::newRow("backup over existing") << L({"backup", "@DB", "@DB"}) << QByteArray();
        QTest::newRow("demo over existing") << L({"init-demo", "@DB"}) << QByteArray();
        QTest::newRow("demo bad date")
            << L({"init-demo", "@DIR/x.db", "--today", "14/03/2024"}) << QByteArray();
    }
    // Runs once per data row. The inner block ends before the command starts, so its store handle
    // is not held while the command works on the file.
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        {
            auto s = FFix.Open();
            // The database outlives a row, so the user is added on the first one only and found
            // again on the rest.
            if (!FindUserByNameOrId(*s, QStringLiteral("ADMIN,TEST"))) {
                TUserRow u;
                u.Name = QStringLiteral("ADMIN,TEST");
                const qint64 id = AddUser(*s, u, QDateTime::currentDateTime());
                SetAccessCode(*s, id, QStringLiteral("OLDCODE1"));
            }
        }
        for (QString& a : args)
            a.replace(QLatin1String("@DB"), Db()).replace(QLatin1String("@DIR"), FFix.Dir.path());
        const TRunResult r = RunTolvad(args, input);
        QCOMPARE(r.Code, 2);
        QVERIFY(!r.Err.trimmed().isEmpty());
        // nothing was half-done: the old access code still signs on, no database appeared
        TStore s(Db());
        QVERIFY(FindUserByAccessCode(s, QStringLiteral("OLDCODE1")));
        QVERIFY(!QFile::exists(FFix.Dir.filePath(QStringLiteral("none.db"))));
        QVERIFY(!QFile::exists(FFix.Dir.filePath(QStringLiteral("x.db"))));
    }

    void unknownSubcommandFallsThrough() {
        const TRunResult r = RunTolvad({QStringLiteral("frobnicate"), Db()});
        QVERIFY(r.Code != 0);
    }

    void listBackupCheck() {
        TRunResult r = RunTolvad({QStringLiteral("list-patients"), Db()});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.contains(QLatin1String("DOE,JANE")));
        QVERIFY(r.Out.contains(QLatin1String("not enrolled")));
        QVERIFY(!r.Out.contains(QLatin1String("666000001"))); // the full number is not shown

        const QString copy = FFix.Dir.filePath(QStringLiteral("copy.db"));
        r = RunTolvad({QStringLiteral("backup"), Db(), copy});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        {
            // The lookup key for access codes depends on this secret, so a copy with a different
            // one could not find its users by access code.
            TStore b(copy);
            QVERIFY(FindPatientBySsn(b, QStringLiteral("666000001")));
            QCOMPARE(ServerParam(b, QStringLiteral("ACCESS LOOKUP SECRET")),
                     ServerParam(*FFix.Open(), QStringLiteral("ACCESS LOOKUP SECRET")));
        }
        r = RunTolvad({QStringLiteral("check"), copy});
        QCOMPARE(r.Code, 0);

        // a damaged file is reported, not passed
        const QString broken = FFix.Dir.filePath(QStringLiteral("broken.db"));
        // The copy has just passed the check, so the bytes overwritten below are the only reason
        // for the second check to fail.
        QVERIFY(QFile::copy(copy, broken));
        {
            QFile f(broken);
            // ReadWrite keeps the existing content, where WriteOnly would truncate the file.
            // Writing from the middle leaves the start of the file intact: with 100000 bytes,
            // offsets 50000 to 58191 change.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write(QByteArray(8192, '\x5a'));
        }
        r = RunTolvad({QStringLiteral("check"), broken});
        QVERIFY(r.Code != 0);
    }

    // A check reads only: it works on a file nobody may write, and leaves it as it was.
    void checkReadsAReadOnlyFile() {
        const QString ro = FFix.Dir.filePath(QStringLiteral("readonly.db"));
        TRunResult r = RunTolvad({QStringLiteral("backup"), Db(), ro});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        // The lambda closes the file before its permissions change and the command runs.
        const QByteArray before = [&] {
            QFile f(ro);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // A process with root rights can write in spite of these permissions, so the byte
        // comparison at the end is still needed.
        QVERIFY(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        r = RunTolvad({QStringLiteral("check"), ro});
        // Write permission comes back before the checks, because a failing QVERIFY2 returns at
        // once and would leave the file read-only.
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY2(r.Code == 0, qPrintable(r.Err + r.Out));
        QVERIFY2(r.Out.contains(QLatin1String(": ok")), qPrintable(r.Out));
        QFile f(ro);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The access log by patient (number or identification number) and by user, oldest first.
    void accessLogByPatientAndUser() {
        // Three accesses are logged one minute apart: 09:30 and 09:32 for FPatient, 09:31 for the
        // other patient. The middle workstation name holds a line break and a caret, the two
        // characters that separate records and fields in the output.
        qint64 user = 0, other = 0;
        {
            auto s = FFix.Open();
            TUserRow u;
            u.Name = QStringLiteral("AUDIT,ALMA");
            user = AddUser(*s, u, QDateTime::currentDateTime());
            TPatientRow p;
            p.Name = QStringLiteral("ROE,RITA");
            p.Sex = QStringLiteral("F");
            p.Ssn = QStringLiteral("666000002");
            other = AddPatient(*s, p, QDateTime::currentDateTime());
            const QDateTime t(QDate(2024, 3, 14), QTime(9, 30));
            for (const auto& [patient, at, ws] :
                 {std::tuple{FPatient, t, QStringLiteral("ws-1")},
                  std::tuple{other, t.addSecs(60), QStringLiteral("ws\n^2")},
                  std::tuple{FPatient, t.addSecs(120), QStringLiteral("ws-3")}}) {
                TRecordAccess a;
                a.PatientId = patient;
                a.UserId = user;
                a.OpenedAt = at;
                a.Address = QStringLiteral("10.0.0.7");
                a.Workstation = ws;
                a.Routine = QStringLiteral("PLOV PATIENT");
                AddRecordAccess(*s, a);
            }
        }
        TRunResult r = RunTolvad(
            {QStringLiteral("access-log"), Db(), QStringLiteral("--patient"), QStringLiteral("666000001")});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        const QString id = QString::number(FPatient);
        // The 09:31 entry belongs to the other patient and must be missing. Each arg call fills
        // every occurrence of the lowest marker left, so user goes into both %1 and id into both
        // %2.
        QCOMPARE(r.Out,
                 QStringLiteral("2024-03-14 09:30:00^%1^AUDIT,ALMA^%2^DOE,JANE^10.0.0.7^ws-1^PLOV PATIENT\n"
                                "2024-03-14 09:32:00^%1^AUDIT,ALMA^%2^DOE,JANE^10.0.0.7^ws-3^PLOV PATIENT\n")
                     .arg(user)
                     .arg(id));
        r = RunTolvad(
            {QStringLiteral("access-log"), Db(), QStringLiteral("--user"), QStringLiteral("AUDIT,ALMA")});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        // SkipEmptyParts drops the empty piece after the last newline. A line break printed as it
        // was stored would give four lines instead of three.
        const QStringList lines = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Index 1 is the 09:31 entry; its line break and caret each come out as a question mark,
        // so the fields stay aligned.
        QVERIFY2(lines.at(1).contains(QStringLiteral("^ROE,RITA^10.0.0.7^ws??2^")), qPrintable(lines.at(1)));
        // Without a patient or a user the command refuses to run instead of printing the whole
        // log.
        r = RunTolvad({QStringLiteral("access-log"), Db()});
        QCOMPARE(r.Code, 2);
        r = RunTolvad(
            {QStringLiteral("access-log"), Db(), QStringLiteral("--user"), QStringLiteral("NOBODY,HERE")});
        QCOMPARE(r.Code, 2);
    }
};
TESSALINE_TEST(TestStoreAdmin)
#include "tst_admin.moc"
