// The sign-on routines called through the routine table against a temporary store.
#include "rRoutines.h"
#include "rSession.h"
#include "uCodes.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

#include <memory>

namespace {
const QString kContext = QString::fromLatin1(rpc::AppContext);
// 64 hex digits, which fill the 32-byte key in MakeToken. The tests file the same text as the
// server's TOKEN SERVICE KEY, so both sides sign with one key.
const QString kKeyHex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// A new directory, store and session for each test, with one user who may use the application
// context. Store is declared after Dir and so destroyed before it, which closes the database
// before its directory is removed.
struct TFixture {
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;
    TSession Session;
    qint64 User = 0;

    TFixture() {
        Store = std::make_unique<TStore>(Dir.filePath(QStringLiteral("signon.db")));
        // Has to be in place before NewUser stores the first codes.
        SetServerParam(*Store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
        User =
            NewUser(QStringLiteral("CLINICIAN,ANNA"), QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        GrantOption(*Store, User, kContext);
    }
    // Adds a user who can sign on but holds no option; only the constructor grants one, and only
    // to Anna. The context test relies on that difference.
    qint64 NewUser(const QString& name, const QString& access, const QString& verify) {
        TUserRow row;
        row.Name = name;
        row.Title = QStringLiteral("NURSE");
        const qint64 id = AddUser(*Store, row, QDateTime::currentDateTime());
        SetAccessCode(*Store, id, access);
        SetVerifyCode(*Store, id, verify, QDate::currentDate());
        return id;
    }
    QStringList Call(const char* name, const QStringList& literals = {}) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(name);
        for (const QString& l : literals) {
            TRpcParam p;
            p.Value = l;
            req.Params << p;
        }
        return Run(req);
    }
    // Looks the routine up and calls its handler directly. NeedsSignOn and Context are not checked
    // here, so a refusal seen in these tests comes from the handler itself. What the handler
    // changes in the session or the store can be read from the fixture afterwards, and the session
    // carries over from one call to the next.
    QStringList Run(const TRpcRequest& req) {
        const TRoutineDef* def = TRoutineTable::Instance().Find(req.Name);
        // An unregistered name ends in an exception instead of a null dereference.
        if (!def)
            throw std::runtime_error("routine not registered");
        TCallContext ctx{Session, *Store, req};
        return def->Handler(ctx);
    }
    QStringList SignOn(const QString& access, const QString& verify) {
        return Call(rpc::AvCode, {ObscureText(access + QLatin1Char(';') + verify)});
    }
    // Scrambles each code on its own and joins the three with carets. The new code and its
    // confirmation go out under different row numbers, 3, 4 and 5, 6, so the server has to compare
    // them after unscrambling.
    QStringList Cvc(const QString& oldc, const QString& newc, const QString& confirm) {
        return Call(rpc::ChangeVerify,
                    {ObscureTextWithRows(oldc, 1, 2) + QLatin1Char('^') + ObscureTextWithRows(newc, 3, 4) +
                     QLatin1Char('^') + ObscureTextWithRows(confirm, 5, 6)});
    }
    // Reads the user row from the store anew, so it shows what the last call filed.
    int Failures() { return FindUser(*Store, User)->FailedSignons; }
};

QString Base64Url(const QByteArray& b) {
    return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds a token of two parts, body and signature, separated by a dot. The HMAC is taken over the
// Base64 text of the body, not over the JSON, so a checker must verify the text as received. The
// 32 bytes of the signature become 43 characters, because the padding is dropped.
QString MakeToken(const QString& sid, qint64 exp, const QString& keyHex) {
    QJsonObject o{{QStringLiteral("sid"), sid},
                  {QStringLiteral("upn"), QStringLiteral("anna@tolva.local")},
                  {QStringLiteral("exp"), double(exp)}};
    const QByteArray body = Base64Url(QJsonDocument(o).toJson(QJsonDocument::Compact)).toLatin1();
    unsigned char key[32];
    sodium_hex2bin(key, sizeof key, keyHex.toLatin1().constData(), size_t(keyHex.size()), nullptr, nullptr,
                   nullptr);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(body.constData()), size_t(body.size()),
                           key);
    return QString::fromLatin1(body) + QLatin1Char('.') +
           Base64Url(QByteArray(reinterpret_cast<const char*>(mac), sizeof mac));
}

// Sends the token as a list of numbered pieces of at most 200 characters. A token of 450
// characters gives pieces 0, 1 and 2 with 200, 200 and 50; an empty token gives no pieces at all.
TRpcRequest TokenRequest(const QString& token) {
    TRpcRequest req;
    req.Name = QString::fromLatin1(rpc::EssoValidate);
    TRpcParam p;
    p.PType = TRpcParam::Global;
    for (int i = 0, n = 0; i < token.size(); i += 200, ++n)
        p.Mult.append({QString::number(n), token.mid(i, 200)});
    req.Params << p;
    return req;
}
} // namespace

class TestSignonServer : public QObject {
    Q_OBJECT
private slots:
    // These routines make up the sign-on itself, so the table must let them run before there is a
    // user or a context. Those that need a user, such as GetUserInfo, refuse in their own handler.
    void routineFlags() {
        for (const char* name :
             {rpc::SignonSetup, rpc::IntroMsg, rpc::AvCode, rpc::AvHelp, rpc::ChangeVerify, rpc::DivisionGet,
              rpc::DivisionSet, rpc::GetUserInfo, rpc::EssoValidate, rpc::IamBindUser, rpc::CreateContext}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY2(!def->NeedsSignOn && def->Context.isEmpty(), name);
        }
        // The routines listed here take codes, tokens or identifiers as parameters and must carry
        // the Sensitive flag.
        for (const char* name :
             {rpc::SignonSetup, rpc::AvCode, rpc::ChangeVerify, rpc::EssoValidate, rpc::IamBindUser})
            QVERIFY2(TRoutineTable::Instance().Find(QString::fromLatin1(name))->Sensitive, name);
    }

    void setupLines() {
        TFixture f;
        SetServerParam(*f.Store, QStringLiteral("PRODUCTION"), QStringLiteral("1"));
        // The size is checked first, because the lines are then read by index. The sixth line
        // tells whether the session already has a user, the eighth follows the PRODUCTION
        // parameter set above.
        QStringList l =
            f.Call(rpc::SignonSetup, {ObscureText(QStringLiteral("S-1-22-1-1000")), QStringLiteral("1")});
        QCOMPARE(l.size(), 8);
        QCOMPARE(l[5], QStringLiteral("0"));
        QCOMPARE(l[6], QStringLiteral("TOLVA.LOCAL"));
        QCOMPARE(l[7], QStringLiteral("1"));
        QCOMPARE(f.Session.UserId, 0); // the workstation's identifier signs nobody on
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        // The same session has a user by now, so the sixth line turns from "0" to "1" without any
        // codes being sent.
        QCOMPARE(f.Call(rpc::SignonSetup, {QString(), QStringLiteral("1")}).value(5), QStringLiteral("1"));
    }

    void avCode_data() {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("signsOn");
        const QString good = QStringLiteral("ANNA123;VERIFY123");
        // The row numbers are chosen by hand here and left to ObscureText in the other rows; the
        // server has to read both kinds.
        QTest::newRow("right codes") << ObscureTextWithRows(good, 7, 3) << true;
        QTest::newRow("typed in lower case") << ObscureText(QStringLiteral("anna123;verify123")) << true;
        QTest::newRow("wrong verify code") << ObscureText(QStringLiteral("ANNA123;VERIFY124")) << false;
        QTest::newRow("unknown access code") << ObscureText(QStringLiteral("NOBODY1;VERIFY123")) << false;
        QTest::newRow("no separator") << ObscureText(QStringLiteral("ANNA123VERIFY123")) << false;
        // The right codes, but not scrambled: the server must not accept them as they stand.
        QTest::newRow("sent in the clear") << good << false;
        QTest::newRow("empty") << QString() << false;
    }
    void avCode() {
        QFETCH(QString, literal);
        QFETCH(bool, signsOn);
        TFixture f;
        const QStringList l = f.Call(rpc::AvCode, {literal});
        QVERIFY(l.size() >= 4);
        QCOMPARE(l[0], signsOn ? QString::number(f.User) : QStringLiteral("0"));
        // Each failing row is answered as a wrong pair and not as a refusal, so the second line
        // stays "0" and a client may let the user try again.
        QCOMPARE(l[1], QStringLiteral("0"));
        QCOMPARE(l[2], QStringLiteral("0"));
        QCOMPARE(f.Session.UserId, signsOn ? f.User : 0);
        if (!signsOn)
            QVERIFY(l[3].contains(QLatin1String("Not a valid ACCESS CODE/VERIFY CODE pair")));
    }

    void lockoutAfterFiveFailures() {
        TFixture f;
        // Four failures are one short of the limit. If the success that follows did not reset the
        // count, the first failure of the next loop would already be the fifth.
        for (int i = 1; i <= 4; ++i) {
            const QStringList l = f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("WRONG0001"));
            QCOMPARE(l[1], QStringLiteral("0"));
        }
        // A success in between starts the count again.
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"))[0],
                 QString::number(f.User));
        QCOMPARE(f.Failures(), 0);
        // Signs off by hand, so that the zero checked after the lock can only mean that the locked
        // attempt signed nobody on.
        f.Session.UserId = 0;
        for (int i = 1; i <= 5; ++i)
            f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("WRONG0001"));
        QVERIFY(FindUser(*f.Store, f.User)->LockedUntil > QDateTime::currentDateTime());
        // Locked: even the right codes are refused, answered as any wrong pair.
        const QStringList locked = f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(locked[0], QStringLiteral("0"));
        QCOMPARE(locked[1], QStringLiteral("0"));
        QVERIFY2(locked[3].contains(QLatin1String("Not a valid ACCESS CODE/VERIFY CODE pair")),
                 qPrintable(locked[3]));
        QCOMPARE(f.Session.UserId, 0);
        // Once the time is up the account works again.
        f.Store->Prepare("UPDATE users SET locked_until = ? WHERE id = ?")
            .Bind(1, IsoDateTime(QDateTime::currentDateTime().addSecs(-1)))
            .Bind(2, f.User)
            .Run();
        // The update moves the end of the lock one second into the past instead of waiting for it.
        // The right codes then work at once, with no separate step to unlock the account.
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"))[0],
                 QString::number(f.User));
    }

    void lockoutTimeIsAParameter() {
        TFixture f;
        SetServerParam(*f.Store, QStringLiteral("LOCKOUT MINUTES"), QStringLiteral("3"));
        QStringList l;
        for (int i = 0; i < 5; ++i)
            l = f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("WRONG0001"));
        // The list l holds the answer to the fifth attempt, the one that sets the lock. That
        // answer names the time.
        QVERIFY(l[3].contains(QLatin1String("refused for 3 minutes")));
        const QDateTime until = FindUser(*f.Store, f.User)->LockedUntil;
        // Three minutes are 180 seconds; the range of 170 to 190 leaves room for the time the test
        // itself takes.
        QVERIFY(until > QDateTime::currentDateTime().addSecs(170) &&
                until < QDateTime::currentDateTime().addSecs(190));
    }

    // A locked account and an unknown access code give the same answer for the same work,
    // so that no number of tries tells an attacker that an access code exists.
    void lockedAnswersAsUnknown() {
        TFixture f;
        // Returns the answer and stores in hashes how many code hashes the attempt cost, taken as
        // the difference of a running counter.
        auto attempt = [&](const QString& access, const QString& verify, quint64& hashes) {
            const quint64 before = CodeHashCount();
            const QStringList l = f.SignOn(access, verify);
            hashes = CodeHashCount() - before;
            return l;
        };
        quint64 unknownWork = 0, lockedWork = 0, wrongWork = 0;
        // The first unknown access code costs an extra hash that later ones do not. This attempt
        // gets it out of the way, and its count is overwritten by the next one.
        attempt(QStringLiteral("NOBODY2"), QStringLiteral("VERIFY123"),
                unknownWork); // makes the stand-in hash
        const QStringList unknown =
            attempt(QStringLiteral("NOBODY1"), QStringLiteral("VERIFY123"), unknownWork);
        // Each attempt overwrites wrongWork, so what is compared below is the cost of the fifth
        // failure, the one that sets the lock.
        for (int i = 0; i < 5; ++i)
            attempt(QStringLiteral("ANNA123"), QStringLiteral("WRONG0001"), wrongWork);
        QVERIFY(FindUser(*f.Store, f.User)->LockedUntil.isValid());
        const QStringList locked =
            attempt(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"), lockedWork);
        // Compares all the lines, not only the message, so a differing flag would also fail the
        // test.
        QCOMPARE(locked, unknown);
        QCOMPARE(lockedWork, unknownWork);
        QCOMPARE(wrongWork, unknownWork);
        // Five more tries at an unknown code still answer the same.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt(QStringLiteral("NOBODY1"), QStringLiteral("WRONG0001"), unknownWork), unknown);
    }

    // The session is signed on only once the sign-on is on file.
    void signOnWhoseWriteFailsLeavesTheSessionOut() {
        // The trigger lets the codes be checked and then makes the update of last_signon fail. The
        // error must reach the caller, and the session must still have neither user nor division.
        // A handler that filled in the session before writing would fail here.
        TFixture f;
        f.Store->Exec("CREATE TRIGGER no_signon BEFORE UPDATE OF last_signon ON users "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        QVERIFY_THROWS_EXCEPTION(EStoreError,
                                 f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123")));
        QCOMPARE(f.Session.UserId, 0);
        QCOMPARE(f.Session.DivisionId, 0);
        QVERIFY_THROWS_EXCEPTION(ERoutineError, f.Call(rpc::GetUserInfo));
    }

    // Old verify codes guessed through the change count with a lockout of their own.
    void verifyChangeGuessesLockOut() {
        TFixture f;
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"))[0],
                 QString::number(f.User));
        QStringList l;
        // Sends GUESS0AA to GUESS4AA, five different codes of eight characters. The new code is
        // acceptable and confirmed, so the old code is the only thing wrong.
        for (int i = 0; i < 5; ++i)
            l = f.Cvc(QStringLiteral("GUESS%1AA").arg(i), QStringLiteral("NEWCODE99"),
                      QStringLiteral("NEWCODE99"));
        QCOMPARE(l.value(0), QStringLiteral("1"));
        QVERIFY2(l.value(1).contains(QLatin1String("locked")), qPrintable(l.value(1)));
        // The right old code is refused now, and the code is unchanged.
        l = f.Cvc(QStringLiteral("VERIFY123"), QStringLiteral("NEWCODE99"), QStringLiteral("NEWCODE99"));
        QCOMPARE(l.value(0), QStringLiteral("1"));
        // Checks the stored code itself, since the refusal alone would not show that nothing was
        // written.
        QVERIFY(CheckVerifyCode(*FindUser(*f.Store, f.User), QStringLiteral("VERIFY123")));
        // Sign-on has a count of its own and is not locked by it.
        f.Session = TSession();
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"))[0],
                 QString::number(f.User));
    }

    void disabledUserRefused() {
        TFixture f;
        // With the right codes the answer carries the refused flag and names the reason. With
        // wrong codes the flag stays "0", so only someone who knows the codes learns that the
        // account is disabled.
        SetUserDisabled(*f.Store, f.User, true);
        const QStringList l = f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(l[0], QStringLiteral("0"));
        QCOMPARE(l[1], QStringLiteral("1"));
        QVERIFY(l[3].contains(QLatin1String("disabled")));
        QCOMPARE(f.Session.UserId, 0);
        // With wrong codes a disabled account looks like any other wrong pair.
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("WRONG0001"))[1], QStringLiteral("0"));
    }

    void expiredVerifyForcesChange() {
        TFixture f;
        // An expiry date of today already counts as expired. The codes are right, so the third
        // line asks for a change while the user number stays "0".
        SetVerifyExpires(*f.Store, f.User, QDate::currentDate());
        const QStringList l = f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(l[0], QStringLiteral("0"));
        QCOMPARE(l[2], QStringLiteral("1"));
        QCOMPARE(f.Session.UserId, 0);
        // Until the change is made the session has no user, so user information and context are
        // both refused.
        QVERIFY_THROWS_EXCEPTION(ERoutineError, f.Call(rpc::GetUserInfo));
        QVERIFY_THROWS_EXCEPTION(ERoutineError, f.Call(rpc::CreateContext, {ObscureText(kContext)}));
        // The change is accepted although nobody is signed on, because the session remembers whose
        // codes were just checked. Success also completes the sign-on, as the next check shows.
        QCOMPARE(f.Cvc(QStringLiteral("VERIFY123"), QStringLiteral("NEWCODE99"), QStringLiteral("NEWCODE99")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(f.Session.UserId, f.User);
        const TUserRow u = *FindUser(*f.Store, f.User);
        // The new code runs for 90 days from the day of the change.
        QCOMPARE(u.VerifyExpires, QDate::currentDate().addDays(90));
        // The old code is gone, the new one signs on.
        TSession fresh;
        std::swap(f.Session, fresh);
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"))[0], QStringLiteral("0"));
        QCOMPARE(f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("NEWCODE99"))[0],
                 QString::number(f.User));
    }

    // Without an earlier sign-on in the session there is no user whose code could be changed. The
    // handler answers with a nonzero first line and a reason and does not throw.
    void cvcNeedsAUser() {
        TFixture f;
        const QStringList l =
            f.Cvc(QStringLiteral("VERIFY123"), QStringLiteral("NEWCODE99"), QStringLiteral("NEWCODE99"));
        QVERIFY(l.value(0) != QLatin1String("0"));
        QVERIFY(!l.value(1).isEmpty());
    }

    void cvcRules_data() {
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QString>("confirm");
        // A row other than an accepted one names a part of the message, so each rule is told apart
        // from the others and not just seen to refuse.
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::newRow("accepted") << "VERIFY123"
                                  << "NEWCODE99"
                                  << "NEWCODE99"
                                  << "";
        QTest::newRow("accepted in lower case") << "verify123"
                                                << "newcode99"
                                                << "NEWCODE99"
                                                << "";
        QTest::newRow("old code wrong") << "VERIFY999"
                                        << "NEWCODE99"
                                        << "NEWCODE99"
                                        << "not correct";
        QTest::newRow("same as old") << "VERIFY123"
                                     << "VERIFY123"
                                     << "VERIFY123"
                                     << "same as the current";
        QTest::newRow("confirmation differs") << "VERIFY123"
                                              << "NEWCODE99"
                                              << "NEWCODE98"
                                              << "does not match";
        // Seven characters, one below the minimum, with letters and digits both present, so that
        // only the length rule can refuse it.
        QTest::newRow("seven characters") << "VERIFY123"
                                          << "NEWCO99"
                                          << "NEWCO99"
                                          << "8 to 20";
        QTest::newRow("no digit") << "VERIFY123"
                                  << "NEWCODEXX"
                                  << "NEWCODEXX"
                                  << "letters and digits";
        QTest::newRow("no letter") << "VERIFY123"
                                   << "123456789"
                                   << "123456789"
                                   << "letters and digits";
        // The reason is left empty here because this row needs a user with another access code;
        // cvcRules sets up both.
        QTest::newRow("same as access code") << "VERIFY123"
                                             << "ANNA1234"
                                             << "ANNA1234"
                                             << "";
    }
    void cvcRules() {
        QFETCH(QString, oldCode);
        QFETCH(QString, newCode);
        QFETCH(QString, confirm);
        QFETCH(QString, reason);
        TFixture f;
        QString access = QStringLiteral("ANNA123");
        // Access codes here are normally ANNA123, seven characters, too short to serve as a verify
        // code. ANNA1234 has eight and passes the other rules, so the refusal can only come from
        // the comparison with the access code.
        if (QTest::currentDataTag() == QLatin1String("same as access code")) {
            access = QStringLiteral("ANNA1234");
            SetAccessCode(*f.Store, f.User, access);
            reason = QStringLiteral("differ from the access code");
        }
        f.SignOn(access, QStringLiteral("VERIFY123"));
        QCOMPARE(f.Session.UserId, f.User);
        // The stored hash is compared before and after. A refused change must leave it exactly as
        // it was, an accepted one must replace it.
        const QString before = FindUser(*f.Store, f.User)->VerifyHash;
        const QStringList l = f.Cvc(oldCode, newCode, confirm);
        if (reason.isEmpty()) {
            QCOMPARE(l, QStringList{QStringLiteral("0")});
            QVERIFY(FindUser(*f.Store, f.User)->VerifyHash != before);
        } else {
            QCOMPARE(l.size(), 2);
            QVERIFY(l[0] != QLatin1String("0"));
            QVERIFY2(l[1].contains(reason), qPrintable(l[1]));
            QCOMPARE(FindUser(*f.Store, f.User)->VerifyHash, before);
        }
    }

    void cvcUnreadableCodes() {
        TFixture f;
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        // Two pieces, and three pieces that are not scrambled texts.
        for (const QString& lit : {ObscureText(QStringLiteral("VERIFY123")) + QStringLiteral("^") +
                                       ObscureText(QStringLiteral("NEWCODE99")),
                                   QStringLiteral("^^")}) {
            // "^^" has the right number of pieces, but all three are empty. Both inputs get a
            // reason in the answer instead of an exception, and in both cases the user is signed
            // on, so the input is what is refused.
            const QStringList l = f.Call(rpc::ChangeVerify, {lit});
            QVERIFY(l.value(0) != QLatin1String("0"));
            QVERIFY(l.value(1).contains(QLatin1String("could not be read")));
        }
    }

    void context() {
        TFixture f;
        // Before sign-on nobody gets a context.
        QVERIFY_THROWS_EXCEPTION(ERoutineError, f.Call(rpc::CreateContext, {ObscureText(kContext)}));
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        // "1" means granted, and the name is then kept in the session.
        QCOMPARE(f.Call(rpc::CreateContext, {ObscureText(kContext)}), QStringList{QStringLiteral("1")});
        QCOMPARE(f.Session.Context, kContext);
        // The empty name only asks; it changes nothing.
        QCOMPARE(f.Call(rpc::CreateContext, {ObscureText(QString())}), QStringList{QStringLiteral("0")});
        QCOMPARE(f.Session.Context, kContext);

        // Ben gets no GrantOption, so his sign-on succeeds and only the context is refused.
        const qint64 other =
            f.NewUser(QStringLiteral("CLERK,BEN"), QStringLiteral("BEN1234"), QStringLiteral("BENCODE12"));
        Q_UNUSED(other);
        TSession fresh;
        std::swap(f.Session, fresh);
        f.SignOn(QStringLiteral("BEN1234"), QStringLiteral("BENCODE12"));
        // Written as try and catch instead of QVERIFY_THROWS_EXCEPTION because the text of the
        // error is checked as well.
        try {
            f.Call(rpc::CreateContext, {ObscureText(kContext)});
            QFAIL("context granted to a user without the option");
        } catch (const ERoutineError& e) {
            QVERIFY2(e.Text.contains(QLatin1String("does not have access to option")), qPrintable(e.Text));
        }
        QVERIFY(f.Session.Context.isEmpty());
    }

    void divisions() {
        TFixture f;
        const qint64 north = AddDivision(*f.Store, QStringLiteral("NORTH CLINIC"), QStringLiteral("501"));
        const qint64 south = AddDivision(*f.Store, QStringLiteral("SOUTH CLINIC"), QStringLiteral("502"));
        // The last argument marks the default division. South has it, so sign-on puts the session
        // there before anything is chosen.
        AddUserDivision(*f.Store, f.User, north, false);
        AddUserDivision(*f.Store, f.User, south, true);
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(f.Session.DivisionId, south); // the default, until another is chosen
        // The first line is the count. The entries have the form that the division window reads:
        // number, name, station number, default flag.
        const QStringList l = f.Call(rpc::DivisionGet);
        QCOMPARE(l.value(0), QStringLiteral("2"));
        QVERIFY(l.contains(QStringLiteral("%1^NORTH CLINIC^501^0").arg(north)));
        QVERIFY(l.contains(QStringLiteral("%1^SOUTH CLINIC^502^1").arg(south)));
        // The choice is sent as station number 501, not as the row number of the division.
        QCOMPARE(f.Call(rpc::DivisionSet, {QStringLiteral("501")}), QStringList{QStringLiteral("1")});
        QCOMPARE(f.Session.DivisionId, north);
        // No division of this user has the number 999. The answer is "0" and the earlier choice
        // stays in force.
        QCOMPARE(f.Call(rpc::DivisionSet, {QStringLiteral("999")}), QStringList{QStringLiteral("0")});
        QCOMPARE(f.Session.DivisionId, north);
        const QStringList info = f.Call(rpc::GetUserInfo);
        QCOMPARE(info.size(), 9);
        QCOMPARE(info[0], QString::number(f.User));
        QCOMPARE(info[1], QStringLiteral("CLINICIAN,ANNA"));
        // The user information follows the chosen division, North, and not the default.
        QCOMPARE(info[3], QStringLiteral("%1^NORTH CLINIC^501").arg(north));
        QCOMPARE(info[4], QStringLiteral("NURSE"));
        QCOMPARE(info[7], QStringLiteral("300"));
    }

    void singleDivisionNeedsNoChoice() {
        TFixture f;
        const qint64 only = AddDivision(*f.Store, QStringLiteral("MAIN"), QStringLiteral("600"));
        // Not marked as default, yet it is used because it is the only one. The answer "0" tells
        // the client that there is nothing to ask.
        AddUserDivision(*f.Store, f.User, only, false);
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(f.Call(rpc::DivisionGet), QStringList{QStringLiteral("0")});
        QCOMPARE(f.Session.DivisionId, only);
    }

    void tokenSignOn() {
        TFixture f;
        // Binding needs a token the server checked in this session.
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        // The session has a user but has seen no token, so there is no identity to bind and the
        // answer is "0".
        QCOMPARE(f.Call(rpc::IamBindUser, {QStringLiteral("SVC-77"), QStringLiteral("TESSALINE")}),
                 QStringList{QStringLiteral("0")});
        TSession start;
        // The swap gives the fixture a new session without a user. The same step further down
        // makes sure that the last sign-on rests on the token alone.
        std::swap(f.Session, start);
        const QString token =
            MakeToken(QStringLiteral("SVC-77"), QDateTime::currentSecsSinceEpoch() + 600, kKeyHex);
        // No service configured: every token is refused.
        QCOMPARE(f.Run(TokenRequest(token)).value(0), QStringLiteral("0"));
        SetServerParam(*f.Store, QStringLiteral("TOKEN SERVICE KEY"), kKeyHex);
        // Valid, but bound to nobody yet.
        QCOMPARE(f.Run(TokenRequest(token)).value(0), QStringLiteral("0"));
        // Bind after a code sign-on; only the identity the server saw may be bound.
        f.SignOn(QStringLiteral("ANNA123"), QStringLiteral("VERIFY123"));
        QCOMPARE(f.Call(rpc::IamBindUser, {QStringLiteral("SVC-OTHER"), QStringLiteral("TESSALINE")}),
                 QStringList{QStringLiteral("0")});
        // Right identity, wrong second parameter: both have to match before a binding is made.
        QCOMPARE(f.Call(rpc::IamBindUser, {QStringLiteral("SVC-77"), QStringLiteral("WRONG")}),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(f.Call(rpc::IamBindUser, {QStringLiteral("SVC-77"), QStringLiteral("TESSALINE")}),
                 QStringList{QStringLiteral("1")});
        TSession again;
        std::swap(f.Session, again);
        // The same token as before, in a new session. The binding was filed in the store, so it
        // now leads to Anna's user number.
        QCOMPARE(f.Run(TokenRequest(token)).value(0), QString::number(f.User));
        QCOMPARE(f.Session.UserId, f.User);
    }

    void tokenRefusals_data() {
        QTest::addColumn<QString>("token");
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
        const QString good = MakeToken(QStringLiteral("SVC-77"), later, kKeyHex);
        QTest::newRow("other key") << MakeToken(
            QStringLiteral("SVC-77"), later,
            QStringLiteral("ff112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
        // Signed with the right key, so only the expiry one second ago can cause the refusal.
        QTest::newRow("expired") << MakeToken(QStringLiteral("SVC-77"),
                                              QDateTime::currentSecsSinceEpoch() - 1, kKeyHex);
        QString tampered = good;
        // Changes one character of the body and picks A or B so that it differs from what was
        // there. The signature was made over the old text and no longer matches.
        tampered[2] = tampered[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("tampered") << tampered;
        // Keeps the part before the dot, a correct body with no signature.
        QTest::newRow("no signature") << good.section(QLatin1Char('.'), 0, 0);
        QTest::newRow("empty") << QString();
    }
    void tokenRefusals() {
        QFETCH(QString, token);
        TFixture f;
        SetServerParam(*f.Store, QStringLiteral("TOKEN SERVICE KEY"), kKeyHex);
        // Binds SVC-77 straight in the store and files the key above, so that a good token would
        // sign this user on. The "0" is therefore due to the token and not to a missing key or
        // binding.
        f.Store->Prepare("UPDATE users SET token_sid = 'SVC-77' WHERE id = ?").Bind(1, f.User).Run();
        QCOMPARE(f.Run(TokenRequest(token)).value(0), QStringLiteral("0"));
        QCOMPARE(f.Session.UserId, 0);
    }

    void introAndHelp() {
        TFixture f;
        // One parameter holds the whole message, and the routine returns a line for each part
        // between line breaks.
        SetServerParam(*f.Store, QStringLiteral("INTRO MESSAGE"), QStringLiteral("Line one\nLine two"));
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
        // separator between macro arguments.
        QCOMPARE(f.Call(rpc::IntroMsg),
                 (QStringList{QStringLiteral("Line one"), QStringLiteral("Line two")}));
        QVERIFY(!f.Call(rpc::AvHelp).value(0).isEmpty());
    }
};

TESSALINE_TEST(TestSignonServer)
#include "tst_signon_server.moc"
