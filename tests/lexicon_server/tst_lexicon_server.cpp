// The lexicon routines against tolvad running in-process on the demo lexicon:
// the word search of each code system, categories opened by their code, the
// match count, the code of an entry, and terms that must not widen a search.
#include "rRoutines.h"
#include "uBroker.h"
#include "uDemo.h"
#include "uExceptions.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uStoreClinical.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The user row is created at this fixed moment, and kDate below is the same day in the form the
// routines take: 2024 less 1700 gives 324, followed by month 03 and day 14.
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 0));
const QString kDate = QStringLiteral("3240314");

// Piece n of every line.
QStringList Pieces(const QStringList& lines, int n) {
    // The result has one element per reply line, so a line too short to hold piece n still leaves
    // an empty string in its place. A search without a match therefore comes back as a list of one
    // empty string, not as an empty list.
    QStringList out;
    for (const QString& l : lines)
        out << Piece(l, n);
    return out;
}
} // namespace

// Fills a temporary store, starts one server on it and signs one client on, then sends lexicon
// calls through that client and compares single pieces of the reply lines. Server, client and the
// looked-up concept id are shared by the tests and set up once in initTestCase, so nothing here
// works without it. The _data slots supply rows for the slot of the same name.
class TestLexiconServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Declared ahead of FClient, which is built on it, so that even without cleanupTestCase the
    // members would be destroyed client first.
    std::unique_ptr<TTolvadInProcess> FServer;
    std::unique_ptr<TClient> FClient;
    // The store gives out this id while the lexicon is being filled, so it is looked up at set-up;
    // codeForEntry puts it in where a row says SCT.
    qint64 FAtrialFibId = 0;

    QStringList I10(const QString& term) { return FClient->Call(rpc::LexIcd10, {term, kDate}); }
    // With extended off the reply lists SNOMED CT concepts, with it on ICD-9-CM codes; the
    // wordSearch rows LEX0 and LEX1 show both for one term.
    QStringList Lex(const QString& term, bool extended) {
        return FClient->Call(rpc::Lex, {term, "ICD", kDate, extended ? "1" : "0", "1"});
    }

private slots:
    void initTestCase() {
        // Both scopes are pointed into the temporary directory before the server is created,
        // because setPath does not affect QSettings objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        // Creating the server already gives a database path, but it does not run until Start,
        // which leaves room to fill the store in between.
        FServer = std::make_unique<TTolvadInProcess>(options);
        {
            // The inner block closes this store before the server starts on the same database.
            TStore store(FServer->DbPath());
            // Set ahead of the access and verify codes, so the level is in the store by the time
            // they are written.
            SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
            TUserRow row;
            row.Name = QStringLiteral("CLINICIAN,ANNA");
            const qint64 id = AddUser(store, row, kNow);
            SetAccessCode(store, id, QStringLiteral("ANNA123"));
            SetVerifyCode(store, id, QStringLiteral("VERIFY123"), QDate::currentDate());
            // The routines are registered under this context, as registeredInTheApplicationContext
            // checks, so the user is granted the option of the same name.
            GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
            AddDemoLexicon(store);
            // The result is dereferenced at once, so this has to follow AddDemoLexicon and the
            // demo lexicon must hold this concept.
            FAtrialFibId = FindLexConcept(store, QStringLiteral("SNOMED CT"), QStringLiteral("49436004"))->Id;
        }
        FServer->Start();
        // The sign-on string joins the access code and the verify code stored above with a
        // semicolon; change them together.
        FClient = std::make_unique<TClient>(*FServer, QStringLiteral("ANNA123;VERIFY123"));
    }
    void cleanupTestCase() {
        // The client goes first because it was built on the server.
        FClient.reset();
        FServer.reset();
    }

    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::LexFrequency, rpc::Lex, rpc::LexIcd10, rpc::LexCode}) {
            // This looks at the routine table directly, without a call. The null check comes
            // before def is used and prints the name, since the loop would not otherwise tell
            // which routine is absent.
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    // Every word must begin a word of the entry; entries come in order of their text.
    void wordSearch_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("codes");
        // FLUT begins "flutter", so the category I48 matches along with its sub-entries. The order
        // is by text, which is why I48.4 stands before I48.3.
        QTest::newRow("ICD-10-CM, word beginnings")
            << "I10"
            << "ATRIAL FLUT" << QStringList{"I48", "I48.4", "I48.3", "I48.9", "I48.92"};
        QTest::newRow("ICD-10-CM, words in any order")
            << "I10"
            << "EMBOL PULMONARY SADDLE" << QStringList{"I26.02", "I26.92"};
        QTest::newRow("lower case and spaces") << "I10"
                                               << "  epistaxis " << QStringList{"R04.0"};
        // A term that is the code of an entry without sub-entries finds that entry itself; a
        // category code behaves differently, see categoryOpensByCode.
        QTest::newRow("ICD-10-CM by its code") << "I10"
                                               << "Z79.01" << QStringList{"Z79.01"};
        QTest::newRow("ICD-9-CM extended search") << "LEX1"
                                                  << "ATRIAL" << QStringList{"427.31", "427.32"};
        QTest::newRow("SNOMED CT concepts") << "LEX0"
                                            << "ATRIAL" << QStringList{"49436004", "5370000"};
        // ATRIAL alone has matches, so this row shows that one word without a match empties the
        // result.
        QTest::newRow("a word no entry has") << "I10"
                                             << "ATRIAL ZEBRA" << QStringList{""};
    }
    void wordSearch() {
        QFETCH(QString, routine);
        QFETCH(QString, term);
        QFETCH(QStringList, codes);
        // A routine label other than I10 goes through Lex, and LEX1 alone turns the extended
        // search on.
        const QStringList lines = routine == "I10" ? I10(term) : Lex(term, routine == "LEX1");
        QCOMPARE(Pieces(lines, 4), codes);
        // No match is still a reply of one line, with -1 in its first piece.
        if (codes == QStringList{""})
            QCOMPARE(Piece(lines.front(), 1), QStringLiteral("-1"));
    }

    // A category is a "+" entry; its code as the term lists its sub-entries, again "+" where
    // they have their own.
    void categoryOpensByCode() {
        const QStringList top = I10("ATRIAL FLUTTER");
        QCOMPARE(Piece(top.front(), 1), QStringLiteral("+"));
        QCOMPARE(Piece(top.front(), 2), QStringLiteral("Atrial fibrillation and flutter"));
        QCOMPARE(Piece(top.front(), 3), QStringLiteral("ICD-10-CM"));
        const QStringList subs = I10("I48");
        QCOMPARE(Pieces(subs, 4), (QStringList{"I48.4", "I48.2", "I48.0", "I48.1", "I48.3", "I48.9"}));
        QCOMPARE(Pieces(subs, 1), (QStringList{Piece(subs.at(0), 9), "+", Piece(subs.at(2), 9), "+",
                                               Piece(subs.at(4), 9), "+"}));
        // The second level opens the same way, and the code may be typed in lower case.
        QCOMPARE(Pieces(I10("i48.9"), 4), (QStringList{"I48.91", "I48.92"}));
    }

    // A listed parent takes its listed children; the parent line counts the
    // placeholder that each "+" entry brings in the client's tree.
    void parentLines() {
        const QStringList sct = Lex("BLEEDING", false);
        QCOMPARE(Pieces(sct, 2), (QStringList{"Bleeding", "Bleeding from nose"}));
        QCOMPARE(Pieces(sct, 8), (QStringList{"", "1"}));
        // For a concept, piece 6 carries its ICD-9-CM code.
        QCOMPARE(Pieces(sct, 6), (QStringList{"459.0", "784.7"}));
        // "Persistent" heading (1, placeholder 2) above its two codes; then the top "+" row.
        const QStringList i10 = I10("PERSISTENT ATRIAL");
        QCOMPARE(Pieces(i10, 4), (QStringList{"I48.1", "I48.11", "I48.19"}));
        QCOMPARE(Pieces(i10, 8), (QStringList{"", "1", "1"}));
        const QStringList deep = I10("CHRONIC ATRIAL FIB");
        QCOMPARE(Pieces(deep, 4), (QStringList{"I48.2", "I48.20"}));
        QCOMPARE(Pieces(deep, 8), (QStringList{"", "1"}));
    }

    // Wildcards and quotes in a term are text, never a pattern or SQL.
    void termsThatMustNotWiden_data() {
        QTest::addColumn<QString>("term");
        // Percent and underscore are the wildcards of SQL LIKE; taken as a pattern, these two rows
        // would match nearly everything.
        QTest::newRow("percent") << "%%";
        QTest::newRow("underscores") << "__ ___";
        QTest::newRow("backslash") << "\\\\";
        // If the quote ended the SQL string, the rest would be a condition that is true for every
        // row.
        QTest::newRow("quote") << "AT' OR '1'='1";
        QTest::newRow("single letters") << "A B C";
        // An empty term finds nothing; it does not list the whole lexicon.
        QTest::newRow("empty") << "";
    }
    void termsThatMustNotWiden() {
        QFETCH(QString, term);
        QCOMPARE(Piece(I10(term).front(), 1), QStringLiteral("-1"));
        // The count has to agree with the search, so the same term must give 0 here as well.
        QCOMPARE(FClient->Call(rpc::LexFrequency, {term}), QStringList{"0"});
    }

    // The count is that of the system that lists the most for the term.
    void frequency_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("count");
        // The five ICD-10-CM entries that wordSearch lists for this term.
        QTest::newRow("ICD-10-CM") << "ATRIAL FLUT"
                                   << "5";
        QTest::newRow("concepts") << "BLEEDING"
                                  << "2";
        // A category code counts its six direct sub-entries, the ones categoryOpensByCode lists,
        // and not the category itself.
        QTest::newRow("category code") << "I48"
                                       << "6";
        QTest::newRow("none") << "ZEBRA"
                              << "0";
    }
    void frequency() {
        QFETCH(QString, term);
        QFETCH(QString, count);
        QCOMPARE(FClient->Call(rpc::LexFrequency, {term}), QStringList{count});
    }

    void codeForEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("codeSet");
        QTest::addColumn<QString>("code");
        QTest::newRow("concept: its ICD-9-CM code") << "SCT"
                                                    << "ICD"
                                                    << "427.31";
        QTest::newRow("unknown entry") << "999999"
                                       << "ICD"
                                       << "-1";
        // Category lines have "+" where other lines have an id, so this is a value a client could
        // pass on; it is answered with -1, not an error.
        QTest::newRow("not a number") << "+"
                                      << "ICD"
                                      << "-1";
        // The entry is valid here; it is the code set that has no code for it.
        QTest::newRow("procedures") << "SCT"
                                    << "CHP"
                                    << "-1";
    }
    void codeForEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, codeSet);
        QFETCH(QString, code);
        if (entry == "SCT")
            entry = QString::number(FAtrialFibId);
        const QStringList reply = FClient->Call(rpc::LexCode, {entry, codeSet, kDate});
        QCOMPARE(Piece(reply.front(), 1), code);
        if (code != "-1")
            QCOMPARE(Piece(reply.front(), 2), QStringLiteral("Atrial fibrillation"));
    }

    void badParameters() {
        QVERIFY(FClient->Error(rpc::LexIcd10, {"ATRIAL", "yesterday"}).contains("is not a date"));
        QVERIFY(FClient->Error(rpc::Lex, {"ATRIAL", "XYZ", kDate, "0", "1"}).contains("is not known"));
        // CHP is a known system that finds nothing, so it gets the ordinary no-match line, whereas
        // the unknown XYZ above is an error.
        QCOMPARE(Piece(FClient->Call(rpc::Lex, {"ATRIAL", "CHP", kDate, "0", "1"}).front(), 1),
                 QStringLiteral("-1"));
        // The date may come with a time and either decimal separator, or not at all.
        QCOMPARE(Pieces(FClient->Call(rpc::LexIcd10, {"EPISTAXIS", "3240314,1030"}), 4),
                 QStringList{"R04.0"});
        QCOMPARE(Pieces(FClient->Call(rpc::LexIcd10, {"EPISTAXIS"}), 4), QStringList{"R04.0"});
    }
};

TESSALINE_TEST(TestLexiconServer)
#include "tst_lexicon_server.moc"
