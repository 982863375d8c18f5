/*
 * Tests how opening a store creates, upgrades or refuses a database file, and which rows it then
 * rejects. Constructing a TStore is what brings the schema up to date, so most slots prepare a
 * file, close it and construct a new store on it. The expected version comes from
 * StoreSchemaVersion(), so these tests need no edit when the schema moves on. The last pair is a
 * table-driven test of how a number is read from lab text.
 */
#include "uStoreFixture.h"
#include "uTestRegistry.h"

#include <sqlite3.h>

class TestStoreSchema : public QObject {
    Q_OBJECT
private slots:
    void migratesFromEmpty() {
        TStoreFixture f;
        auto s = f.Open();
        QCOMPARE(Count(*s, "SELECT version FROM schema_version"), qint64(StoreSchemaVersion()));
        // The version lives in a single row; a migration that inserted a row in place of updating
        // it would show up here.
        QCOMPARE(Count(*s, "SELECT count(*) FROM schema_version"), qint64(1));
        for (const char* table : {"users",
                                  "user_divisions",
                                  "user_options",
                                  "user_keys",
                                  "patients",
                                  "lab_results",
                                  "clinics",
                                  "indications",
                                  "ac_records",
                                  "ac_memo_lines",
                                  "flowsheet_entries",
                                  "flowsheet_comments",
                                  "complications",
                                  "flowsheet_audit",
                                  "appointments",
                                  "lab_orders",
                                  "notes",
                                  "note_lines",
                                  "consults",
                                  "encounters",
                                  "encounter_sc_answers",
                                  "lex_concepts",
                                  "lex_words",
                                  "user_selected_patient"}) {
            // Asks SQLite's own catalogue, so the check does not depend on a table having rows. On
            // failure the table name is the message.
            TStmt t = s->Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
            TStmtScope scope{t};
            t.Bind(1, QString::fromLatin1(table));
            QVERIFY2(t.Step(), table);
        }
        QCOMPARE(ServerParam(*s, QStringLiteral("PLOV GUI VERSION")), QStringLiteral("1.0.0.30"));
        QCOMPARE(ServerParam(*s, QStringLiteral("ACCESS LOOKUP SECRET")).size(), 64);
    }

    void reopenIsIdempotent() {
        TStoreFixture f;
        QString secret;
        {
            auto s = f.Open();
            secret = ServerParam(*s, QStringLiteral("ACCESS LOOKUP SECRET"));
            SetServerParam(*s, QStringLiteral("PLOV GUI VERSION"), QStringLiteral("1.0.0.31"));
        }
        // Constructed directly because Open() also writes a parameter; here only the constructor
        // acts on the existing file. The block above has closed the first connection by now.
        TStore again(f.Path());
        QCOMPARE(Count(again, "SELECT version FROM schema_version"), qint64(StoreSchemaVersion()));
        QCOMPARE(ServerParam(again, QStringLiteral("ACCESS LOOKUP SECRET")), secret);
        // the seeded parameters are not re-seeded over an administrator's change
        QCOMPARE(ServerParam(again, QStringLiteral("PLOV GUI VERSION")), QStringLiteral("1.0.0.31"));
    }

    void eachDatabaseHasItsOwnSecret() {
        TStoreFixture a, b;
        QVERIFY(ServerParam(*a.Open(), QStringLiteral("ACCESS LOOKUP SECRET")) !=
                ServerParam(*b.Open(), QStringLiteral("ACCESS LOOKUP SECRET")));
    }

    void refusesNewerSchema() {
        TStoreFixture f;
        {
            auto s = f.Open();
            // Goes one past the current version, whatever that is, to stand for a file written by
            // a newer program.
            s->Exec("UPDATE schema_version SET version = version + 1");
        }
        // The constructor itself must throw, so no usable store comes from a file with an unknown
        // schema.
        QVERIFY_THROWS_EXCEPTION(EStoreError, TStore(f.Path()));
    }

    void upgradesAnOldDatabase() {
        // a database of the first version (server parameters only) keeps its values
        TStoreFixture f;
        {
            // Uses the SQLite library directly, since opening the file through TStore would create
            // the current schema at once.
            sqlite3* db = nullptr;
            QVERIFY(sqlite3_open(f.Path().toUtf8().constData(), &db) == SQLITE_OK);
            sqlite3_exec(db,
                         "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                         "INSERT INTO schema_version VALUES (1);"
                         "CREATE TABLE server_param (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "INSERT INTO server_param VALUES ('LOCAL NOTE', 'kept');",
                         nullptr, nullptr, nullptr);
            // The raw connection is closed before TStore opens the file, so the upgrade does not
            // meet a second connection.
            sqlite3_close(db);
        }
        TStore s(f.Path());
        QCOMPARE(Count(s, "SELECT version FROM schema_version"), qint64(StoreSchemaVersion()));
        QCOMPARE(ServerParam(s, QStringLiteral("LOCAL NOTE")), QStringLiteral("kept"));
        // This parameter was not in the old file, so it shows that the upgrade adds missing
        // defaults next to the kept values.
        QCOMPARE(ServerParam(s, QStringLiteral("BROKER TIMEOUT")), QStringLiteral("300"));
    }

    void constraintsRefuseBadRows() {
        TStoreFixture f;
        auto s = f.Open();
        TPatientRow p;
        p.Name = QStringLiteral("DOE,JANE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("666000001");
        const qint64 pid = AddPatient(*s, p, QDateTime::currentDateTime());
        // a flowsheet entry of a patient that does not exist
        TFlowsheetEntry e;
        // Only one patient exists, so an id 100 higher belongs to nobody.
        e.PatientId = pid + 100;
        e.EntryDate = QDate(2024, 3, 1);
        QVERIFY_THROWS_EXCEPTION(EStoreError, AddFlowsheetEntry(*s, e, QDateTime::currentDateTime()));
        // two unfinished visits for one patient
        e.PatientId = pid;
        e.SaveMode = QStringLiteral("TEMPSAVE");
        AddFlowsheetEntry(*s, e, QDateTime::currentDateTime());
        TFlowsheetEntry second = e;
        // The copy carries the number of the entry just filed. Clearing it means the refusal
        // cannot be put down to a repeated entry number, which leaves the second TEMPSAVE.
        second.EntryNumber = 0;
        QVERIFY_THROWS_EXCEPTION(EStoreError, AddFlowsheetEntry(*s, second, QDateTime::currentDateTime()));
        // The one accepted entry is all there is: neither refused call left a row behind.
        QCOMPARE(Count(*s, "SELECT count(*) FROM flowsheet_entries"), qint64(1));
        // identification numbers are nine digits
        p.Ssn = QStringLiteral("66600000X");
        // The value has nine characters but ends in a letter, so a check of length alone would let
        // it through. The exception type also differs from that of the two cases above.
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, AddPatient(*s, p, QDateTime::currentDateTime()));
    }

    // Qt Test calls this first and then runs labNumbers once for each row. Where hasNumber is
    // false, the number column is only a filler and is not compared.
    void labNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << "2.4" << true << 2.4;
        QTest::newRow("above range") << ">8.0" << true << 8.0;
        QTest::newRow("below range") << "<1.0" << true << 1.0;
        QTest::newRow("integer") << "3" << true << 3.0;
        QTest::newRow("comment") << "hemolyzed" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void labNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, hasNumber);
        QFETCH(double, number);
        const auto n = LabNumber(text);
        // A mismatch returns here, so the dereference below happens only when a number was found.
        // For ">8.0" the sign is dropped and 8.0 is expected.
        QCOMPARE(n.has_value(), hasNumber);
        if (hasNumber)
            QCOMPARE(*n, number);
    }
};
TESSALINE_TEST(TestStoreSchema)
#include "tst_schema.moc"
