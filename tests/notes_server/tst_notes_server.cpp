// Progress notes against tolvad running in-process: only the author signs, with
// the right code; a signed note is final; a consult is completed by the signed note.
#include "rRoutines.h"
#include "uBroker.h"
#include "uExceptions.h"
#include "uObscure.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QDateTime Now() {
    // One fixed moment for the seeded rows and, through recdate, for the server's clock, so
    // results do not depend on the day the tests run.
    return QDateTime(QDate(2024, 3, 14), QTime(10, 0));
}
QString Id(qint64 id) {
    return QString::number(id);
}
const QString kTitle = QStringLiteral("ANTICOAGULATION INTAKE NOTE");

struct TSeed {
    // Database ids, 0 until Seed() fills them in. The tests take ids from here and do not assume
    // fixed numbers.
    qint64 Anna = 0, Ben = 0, Carl = 0, Dan = 0, Patient = 0, Other = 0, Consult = 0, OtherConsult = 0;
};

// Makes a user who can sign on and sign. AddUser has to come first, as the codes, the option and
// the keys are stored under the id it returns. The signature code is derived from the access code
// by putting "Sig-" in front, which is how the tests know each user's code.
qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify,
               const QStringList& keys) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, Now());
    SetAccessCode(store, id, access);
    // Dated with the real day, unlike the other dates in the seed, which use the fixed Now().
    SetVerifyCode(store, id, verify, QDate::currentDate());
    SetSignatureCode(store, id, QStringLiteral("Sig-") + access);
    // The same option that TNoteClient asks for in CreateContext after connecting.
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    for (const QString& k : keys)
        GrantKey(store, id, k);
    return id;
}

TSeed Seed(const QString& path) {
    TStore store(path);
    // Set before the first user is added, so it is already in place when NewUser stores the codes.
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TSeed s;
    // The keys decide the signing rules. Anna has PROVIDER alone and needs a cosigner; the others
    // also hold QWES, so they may sign on their own and be named as cosigners.
    s.Anna = NewUser(store, "CLINICIAN,ANNA", "ANNA123", "VERIFY123", {"PROVIDER"});
    s.Ben = NewUser(store, "DOCTOR,BEN", "BEN123", "VERIFY456", {"PROVIDER", "QWES"});
    s.Carl = NewUser(store, "DOCTOR,CARL", "CARL123", "VERIFY789", {"PROVIDER", "QWES"});
    s.Dan = NewUser(store, "DOCTOR,DAN", "DAN123", "VERIFY321", {"PROVIDER", "QWES"});
    TPatientRow p;
    p.Name = QStringLiteral("PATIENT,ONE");
    p.Sex = QStringLiteral("F");
    p.Ssn = QStringLiteral("123456789");
    p.Dob = QDate(1950, 5, 1);
    s.Patient = AddPatient(store, p, Now());
    // The same row is used again for the second patient, with a new name and number; sex and date
    // of birth carry over.
    p.Name = QStringLiteral("PATIENT,TWO");
    p.Ssn = QStringLiteral("223456789");
    s.Other = AddPatient(store, p, Now());
    AddNoteTitle(store, kTitle, true);
    // One consult for each patient, so a test can try to link a note to the consult of the wrong
    // one.
    s.Consult = AddConsult(store, s.Patient, "ANTICOAGULATION", "Assume warfarin", s.Ben, Now().addDays(-2));
    s.OtherConsult = AddConsult(store, s.Other, "ANTICOAGULATION", "Other patient", s.Ben, Now().addDays(-1));
    return s;
}

// One signed-on session of one user. Tests that need two users hold two clients side by side, each
// with its own connection.
class TNoteClient {
public:
    TNoteClient(const TTolvadInProcess& server, const QString& codes)
        : FBroker(std::make_unique<TRPCBroker>()) {
        FBroker->SetServer(server.Host());
        FBroker->SetListenerPort(server.Port());
        FBroker->SetAccessVerifyCodes(codes);
        // Makes the broker report a server error as an EBrokerError. Error() and the tests that
        // expect an exception depend on this mode.
        FBroker->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        FBroker->SetConnected(true);
        // A failed sign-on throws, so no test goes on with a dead session. The destructor does not
        // run in that case, but the unique_ptr still frees the broker.
        if (!FBroker->Connected() || !FBroker->CreateContext(QString::fromLatin1(rpc::AppContext)))
            throw std::runtime_error("sign-on failed");
    }
    ~TNoteClient() { FBroker->SetConnected(false); }
    // Literals, then an optional list parameter at position listAt.
    QStringList Call(const char* name, const QStringList& literals,
                     const QVector<QPair<QString, QString>>& list = {}, int listAt = -1) {
        FBroker->SetRemoteProcedure(QString::fromLatin1(name));
        // The broker is reused for each call, so parameters of the previous one must go first; a
        // longer earlier call would otherwise leave its last ones behind.
        FBroker->Param().Clear();
        int i = 0;
        for (const QString& l : literals) {
            // Leaves the list's position free. With six literals and listAt 5, the first five go
            // to 0 to 4, the list takes 5 and the sixth literal goes to 6.
            if (i == listAt)
                ++i;
            FBroker->Param()[i].Value = l;
            FBroker->Param()[i].PType = TParamType::literal;
            ++i;
        }
        // With the default of -1 there is no list parameter. An empty list with a position is
        // still sent as a list, which is how a note without text is tried.
        if (listAt >= 0) {
            FBroker->Param()[listAt].PType = TParamType::list;
            for (const auto& item : list)
                FBroker->Param()[listAt].Mult.Set(item.first, item.second);
        }
        FBroker->Call();
        return FBroker->Results();
    }
    QString First(const char* name, const QStringList& literals,
                  const QVector<QPair<QString, QString>>& list = {}, int listAt = -1) {
        // Gives an empty string when the reply has no lines, so a test fails on its comparison and
        // not on an index.
        return Call(name, literals, list, listAt).value(0);
    }

private:
    std::unique_ptr<TRPCBroker> FBroker;
};

QVector<QPair<QString, QString>> Text(const QStringList& lines) {
    QVector<QPair<QString, QString>> out;
    // The subscripts count from 1 and carry their quotes as part of the text: the first line goes
    // under "TEXT",1,0. The list itself counts from 0, hence n - 1.
    for (int n = 1; n <= lines.size(); ++n)
        out.append({QStringLiteral("\"TEXT\",%1,0").arg(n), lines.at(n - 1)});
    return out;
}
} // namespace

// All tests share one server and one database, filled once, and run in the order of declaration.
// What a test leaves behind is there for the next: notes stay, and the first patient's consult is
// completed after noteLifecycle. A new test should therefore create its own notes and compare
// counts before and after, not with fixed numbers.
class TestNotesServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    TSeed FSeed;

    // Each call signs on anew, so two calls give two sessions of the same user.
    std::unique_ptr<TNoteClient> Anna() {
        return std::make_unique<TNoteClient>(*FServer, "ANNA123;VERIFY123");
    }
    std::unique_ptr<TNoteClient> Ben() { return std::make_unique<TNoteClient>(*FServer, "BEN123;VERIFY456"); }
    QString Create(TNoteClient& c, qint64 patient) {
        // Returns the id of the new note as text. The list goes to position 5, so the visit, last
        // among the literals, is sent at position 6.
        return c.First(rpc::CreateRecord, {Id(patient), kTitle, "", "", "", "LOC;3240314.1;A"},
                       Text({"Line one", "Line two"}), 5);
    }
    qint64 NoteCount() {
        // Reads the database file directly, past the server, so the check does not rely on the
        // routines under test. A deleted note keeps its row with the status DELETED and still
        // counts.
        TStore store(FServer->DbPath());
        TStmt s = store.Prepare("SELECT COUNT(*) FROM notes");
        return s.Step() ? s.Int(0) : -1;
    }
    // The server's error text of a call; empty when it succeeded.
    static QString Error(TNoteClient& c, const char* name, const QStringList& literals,
                         const QVector<QPair<QString, QString>>& list = {}, int listAt = -1) {
        // Catches the broker's error alone; other exceptions go on and fail the test.
        try {
            c.Call(name, literals, list, listAt);
        } catch (const EBrokerError& e) {
            return e.Message();
        }
        return QString();
    }
    QString Status(const QString& noteId) {
        TStore store(FServer->DbPath());
        TStmt s = store.Prepare("SELECT status FROM notes WHERE id = ?1");
        s.Bind(1, noteId.toLongLong());
        // An empty result means that there is no such note, which differs from the status DELETED.
        return s.Step() ? s.Text(0) : QString();
    }

private slots:
    void initTestCase() {
        // Sends the settings of both scopes to a temporary folder. It has to come first, because
        // setPath does not affect QSettings objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // The server runs in this process, so it sees the same fixed clock as the tests.
        recdate::SetNowForTests(Now());
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The users, patients and title are written before the server starts, so the first call
        // already finds them.
        FSeed = Seed(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes before the clock is handed back, so it does not see the time change
        // while it is still running.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void signatureCodesAreSensitive() {
        // The routine table is looked at directly, without a call. Both routines take a signature
        // code as a parameter, so both entries must carry the flag.
        for (const char* name : {rpc::SigCheck, rpc::SignRecord}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY(def);
            QVERIFY(def->Sensitive);
        }
    }

    void sigCheckTakesOnlyTheScrambledRightCode() {
        auto c = Anna();
        QCOMPARE(c->First(rpc::SigCheck, {ObscureText("Sig-ANNA123")}), QStringLiteral("1"));
        // Another user's valid code is as wrong as an invented one: the code is checked against
        // the signed-on user.
        QCOMPARE(c->First(rpc::SigCheck, {ObscureText("Sig-BEN123")}), QStringLiteral("0"));
        QCOMPARE(c->First(rpc::SigCheck, {QString()}), QStringLiteral("0"));
    }

    void createRefusesUnknownPatientTitleOrEmptyText() {
        auto c = Anna();
        QVERIFY_THROWS_EXCEPTION(
            EBrokerError, c->Call(rpc::CreateRecord, {"999", kTitle, "", "", "", "L;;"}, Text({"x"}), 5));
        QVERIFY_THROWS_EXCEPTION(
            EBrokerError,
            c->Call(rpc::CreateRecord, {Id(FSeed.Patient), "NO SUCH", "", "", "", "L;;"}, Text({"x"}), 5));
        QVERIFY_THROWS_EXCEPTION(
            EBrokerError, c->Call(rpc::CreateRecord, {Id(FSeed.Patient), kTitle, "", "", "", "L;;"}, {}, 5));
    }

    void cosignerRequiredWithoutSigningKey() {
        auto c = Anna();
        // The answer is about the user given in the last parameter and not about the caller:
        // Anna's session asks for herself and for Ben.
        QCOMPARE(c->First(rpc::RequiresCosignature, {kTitle, "0", Id(FSeed.Anna)}), QStringLiteral("1"));
        QCOMPARE(c->First(rpc::RequiresCosignature, {kTitle, "0", Id(FSeed.Ben)}), QStringLiteral("0"));
        // Cosigners: providers with the signing key, from the typed letters on, never the caller.
        const QStringList list = c->Call(rpc::GetCosigners, {"DOCTOR,C", "1", ""});
        // The typed text is a starting point in the sorted names and not a filter: "DOCTOR,C"
        // leaves out Ben, who sorts before it, but lists Dan as well as Carl.
        QCOMPARE(list, (QStringList{Id(FSeed.Carl) + "^DOCTOR,CARL^", Id(FSeed.Dan) + "^DOCTOR,DAN^"}));
        QVERIFY(!Ben()->Call(rpc::GetCosigners, {"", "1", ""}).join("\n").contains("DOCTOR,BEN"));
    }

    // Create, name a cosigner, sign: the note is final; a consult is completed with it once.
    void noteLifecycle() {
        auto anna = Anna();
        const QString note = Create(*anna, FSeed.Patient);
        QVERIFY(note.toLongLong() > 0);
        QCOMPARE(Status(note), QStringLiteral("UNSIGNED"));
        // Another user can neither change, sign nor delete it.
        auto ben = Ben();
        // Mind the opposite reply codes. UpdateRecord answers "0^" and a text on failure and the
        // note's id on success; SignRecord and DeleteRecord answer "1^" and a text on failure and
        // "0" on success.
        QVERIFY(ben->First(rpc::UpdateRecord, {note}, {{"(1208)", Id(FSeed.Carl)}}, 1).startsWith("0^"));
        QVERIFY(ben->First(rpc::SignRecord, {note, ObscureText("Sig-BEN123")}).startsWith("1^"));
        QVERIFY(ben->First(rpc::DeleteRecord, {note}).startsWith("1^"));
        // The author may not name herself or a user without the signing key.
        QVERIFY(anna->First(rpc::UpdateRecord, {note},
                            {{"(1202)", Id(FSeed.Anna)}, {"(1208)", Id(FSeed.Anna)}}, 1)
                    .startsWith("0^"));
        // (1202) carries the author and (1208) the cosigner. This must succeed before Anna can
        // sign, and it also makes Ben the default cosigner that the next call returns.
        QCOMPARE(anna->First(rpc::UpdateRecord, {note},
                             {{"(1202)", Id(FSeed.Anna)}, {"(1208)", Id(FSeed.Ben)}}, 1),
                 note);
        QCOMPARE(anna->First(rpc::GetDefaultCosigner, {}), Id(FSeed.Ben) + "^DOCTOR,BEN");
        // A consult cannot be completed with an unsigned note.
        QVERIFY(anna->First(rpc::ConComp, {Id(FSeed.Consult), note, Id(FSeed.Anna)}).startsWith("0^"));
        // Wrong code: nothing signed.
        QVERIFY(anna->First(rpc::SignRecord, {note, ObscureText("wrong")}).startsWith("1^"));
        QCOMPARE(Status(note), QStringLiteral("UNSIGNED"));
        QCOMPARE(anna->First(rpc::UpdateRecord, {note}, {{"(1205)", "LOC"}, {"(1211)", "LOC"}}, 1), note);
        QCOMPARE(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}), QStringLiteral("0"));
        // The author's signature is in, but the note has a cosigner, so it stops at UNCOSIGNED.
        // The steps above and below count on this order: unsigned notes may be changed, signed
        // ones not.
        QCOMPARE(Status(note), QStringLiteral("UNCOSIGNED"));
        // Signed is final.
        QVERIFY(anna->First(rpc::DeleteRecord, {note}).startsWith("1^"));
        QVERIFY(anna->First(rpc::UpdateRecord, {note}, {{"(1205)", "X"}}, 1).startsWith("0^"));
        QVERIFY(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}).startsWith("1^"));

        // Consults: the patient's pending one, linked and completed once.
        const QStringList pending = anna->Call(rpc::Consult, {Id(FSeed.Patient), "ANTICOAGULATION"});
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().split('^').value(1), Id(FSeed.Consult));
        // Reads back the note's link to a consult, field 1405 of file 8925. The value is the
        // fourth piece of the reply and is empty before the link is made.
        const QVector<QPair<QString, QString>> gets{
            {"\"FIELDS\"", "1405"}, {"\"FILE\"", "8925"}, {"\"FLAGS\"", "I"}, {"\"IENS\"", note}};
        QCOMPARE(anna->First(rpc::GetsEntryData, {}, gets, 0).split('^').value(3), QString());
        // Another patient's consult is refused.
        QVERIFY(anna->First(rpc::Filer, {"EDIT"},
                            {{"(1)", "8925^1405^" + note + "^" + Id(FSeed.OtherConsult) + ";JXV(123,"}}, 1)
                    .startsWith("[ERROR]"));
        QCOMPARE(anna->First(rpc::Filer, {"EDIT"},
                             {{"(1)", "8925^1405^" + note + "^" + Id(FSeed.Consult) + ";JXV(123,"}}, 1),
                 QStringLiteral("[Data]"));
        QCOMPARE(anna->First(rpc::GetsEntryData, {}, gets, 0).split('^').value(3),
                 Id(FSeed.Consult) + ";JXV(123,");
        // The user named in the call must be the one signed on: Ben's id from Anna's session is
        // refused and leaves the consult pending for the next line.
        QVERIFY(anna->First(rpc::ConComp, {Id(FSeed.Consult), note, Id(FSeed.Ben)}).startsWith("0^"));
        QCOMPARE(anna->First(rpc::ConComp, {Id(FSeed.Consult), note, Id(FSeed.Anna)}), QStringLiteral("1"));
        // Once completed, the consult is no longer listed; a reply of "0" means that nothing is
        // pending. Completing it again is refused.
        QCOMPARE(anna->Call(rpc::Consult, {Id(FSeed.Patient), "ANTICOAGULATION"}), QStringList{"0"});
        QVERIFY(anna->First(rpc::ConComp, {Id(FSeed.Consult), note, Id(FSeed.Anna)}).startsWith("0^"));
    }

    void unsignedNoteIsDeletedByItsAuthor() {
        auto anna = Anna();
        const QString note = Create(*anna, FSeed.Patient);
        QCOMPARE(anna->First(rpc::DeleteRecord, {note}), QStringLiteral("0"));
        // Deleting keeps the row and changes its status, and the failed attempt to sign afterwards
        // must leave that status alone.
        QCOMPARE(Status(note), QStringLiteral("DELETED"));
        QVERIFY(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}).startsWith("1^"));
        QCOMPARE(Status(note), QStringLiteral("DELETED"));
    }

    // Note text as the other filers take it, within its documented size, and a visit that is one.
    void createRefusesBadTextOrVisit_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("visit");
        QTest::addColumn<QString>("error");
        // A visit that is accepted, used in the rows about text, so that the text is the one thing
        // wrong there. The rows about the visit use the harmless text "x" in return.
        const QString visit = QStringLiteral("LOC;3240314.1;A");
        QTest::newRow("NUL") << QStringList{"Line one", QStringLiteral("a") + QChar(0) + "b"} << visit
                             << "Line 2 of the note contains a control character.";
        QTest::newRow("escape") << QStringList{"a\x1b[2Jb"} << visit << "control character";
        QTest::newRow("tab") << QStringList{"a\tb"} << visit << "control character";
        // 260 lines are well under 5000, but 260 x 1000 = 260000 characters exceed 250000. The
        // next row is the reverse: 5001 lines, one too many, with just 5001 characters.
        QTest::newRow("too many characters")
            << QStringList(260, QString(1000, QLatin1Char('x'))) << visit
            << "at most 5000 lines and 250000 characters (this one has 260 lines and 260000 characters)";
        QTest::newRow("too many lines") << QStringList(5001, QStringLiteral("x")) << visit << "too long";
        QTest::newRow("visit without its pieces") << QStringList{"x"} << "LOC"
                                                  << "location;date-time;class";
        QTest::newRow("visit date") << QStringList{"x"} << "LOC;03/14/2024;A"
                                    << "date-time";
        QTest::newRow("visit class") << QStringList{"x"} << "LOC;3240314.1;Q"
                                     << "class";
        // The caret separates the pieces of records and replies, so it may not stand inside a
        // location.
        QTest::newRow("visit location") << QStringList{"x"} << "L^C;3240314.1;A"
                                        << "location";
    }
    void createRefusesBadTextOrVisit() {
        QFETCH(QStringList, lines);
        QFETCH(QString, visit);
        QFETCH(QString, error);
        auto anna = Anna();
        const qint64 before = NoteCount();
        const QString got =
            Error(*anna, rpc::CreateRecord, {Id(FSeed.Patient), kTitle, "", "", "", visit}, Text(lines), 5);
        QVERIFY2(got.contains(error), qPrintable(got));
        // A refusal must leave nothing behind, so the count is compared as well as the message.
        QCOMPARE(NoteCount(), before);
    }

    // No note of a record that another user holds locked is created, changed, signed or deleted.
    void notesOfALockedRecordStayAsTheyAre() {
        auto anna = Anna();
        // Made before the lock is taken, so there is a note on which changing, signing and
        // deleting can be tried.
        const QString note = Create(*anna, FSeed.Other);
        {
            TStore store(FServer->DbPath());
            TClinicRow clinic;
            clinic.Name = QStringLiteral("ANTICOAG");
            TAcRecord r;
            r.PatientId = FSeed.Other;
            // The record is saved before the lock on it is taken. The lock is written straight
            // into the database for Carl, who needs no session, and the block closes the store
            // before the server is called.
            r.ClinicId = AddClinic(store, clinic);
            SaveAcRecord(store, r, Now());
            QVERIFY(TakeRecordLock(store, FSeed.Other, FSeed.Carl, Now()));
        }
        const qint64 before = NoteCount();
        const QString created =
            Error(*anna, rpc::CreateRecord, {Id(FSeed.Other), kTitle, "", "", "", "LOC;3240314.1;A"},
                  Text({"x"}), 5);
        QVERIFY2(created.contains(QLatin1String("in use by DOCTOR,CARL")), qPrintable(created));
        QCOMPARE(NoteCount(), before);
        QVERIFY(
            anna->First(rpc::UpdateRecord, {note}, {{"(1202)", Id(FSeed.Anna)}, {"(1208)", Id(FSeed.Ben)}}, 1)
                .startsWith("0^The record is in use by DOCTOR,CARL"));
        QVERIFY(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")})
                    .startsWith("1^The record is in use"));
        QVERIFY(anna->First(rpc::DeleteRecord, {note}).startsWith("1^The record is in use"));
        QCOMPARE(Status(note), QStringLiteral("UNSIGNED"));
        {
            TStore store(FServer->DbPath());
            ReleaseRecordLock(store, FSeed.Other);
        }
        // The same call that was refused now succeeds, which shows that the lock was the reason.
        QCOMPARE(anna->First(rpc::DeleteRecord, {note}), QStringLiteral("0"));
    }

    // A note whose title needs a cosigner from its author is not signed without one.
    void cosignerNeededBeforeSigning() {
        auto anna = Anna();
        const QString note = Create(*anna, FSeed.Patient);
        QVERIFY(
            anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}).contains("needs a cosigner"));
        QCOMPARE(Status(note), QStringLiteral("UNSIGNED"));
        QCOMPARE(anna->First(rpc::UpdateRecord, {note},
                             {{"(1202)", Id(FSeed.Anna)}, {"(1208)", Id(FSeed.Ben)}}, 1),
                 note);
        QCOMPARE(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}), QStringLiteral("0"));
        // An author with the signing key needs none.
        auto ben = Ben();
        const QString own = Create(*ben, FSeed.Patient);
        QCOMPARE(ben->First(rpc::SignRecord, {own, ObscureText("Sig-BEN123")}), QStringLiteral("0"));
        // Without a cosigner the signature completes the note at once: SIGNED, where Anna's note
        // would be UNCOSIGNED.
        QCOMPARE(Status(own), QStringLiteral("SIGNED"));
    }

    // Wrong signature codes count with a lockout of their own: then even the right one is refused.
    void signatureGuessesLockOut() {
        // Dan signs in no other test, so the lockout does not get in the way of theirs.
        auto dan = std::make_unique<TNoteClient>(*FServer, "DAN123;VERIFY321");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dan->First(rpc::SigCheck, {ObscureText(QStringLiteral("Guess-%1").arg(i))}),
                     QStringLiteral("0"));
        // The right code gets the same "0" as a wrong one while the lockout lasts, so SigCheck
        // does not tell the two apart. SignRecord does name the lock in its reply. Creating a note
        // needs no signature and still works.
        QCOMPARE(dan->First(rpc::SigCheck, {ObscureText("Sig-DAN123")}), QStringLiteral("0"));
        const QString note = Create(*dan, FSeed.Patient);
        QVERIFY(dan->First(rpc::SignRecord, {note, ObscureText("Sig-DAN123")}).contains("locked"));
        QCOMPARE(Status(note), QStringLiteral("UNSIGNED"));
        {
            TStore store(FServer->DbPath());
            // Moves the end of the lockout into the past, so the test need not wait for it. After
            // that the same code is accepted again, and Dan's own signing key means that no
            // cosigner is needed.
            store.Prepare("UPDATE users SET esig_locked_until = '2000-01-01T00:00:00' WHERE id = ?")
                .Bind(1, FSeed.Dan)
                .Run();
        }
        QCOMPARE(dan->First(rpc::SigCheck, {ObscureText("Sig-DAN123")}), QStringLiteral("1"));
        QCOMPARE(dan->First(rpc::SignRecord, {note, ObscureText("Sig-DAN123")}), QStringLiteral("0"));
    }
};

TESSALINE_TEST(TestNotesServer)
#include "tst_notes_server.moc"
