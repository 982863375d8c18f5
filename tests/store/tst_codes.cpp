/*
 * Exercises the code, lockout, key, option, division and patient selection functions directly on a
 * store, without running a command. Each slot that needs a database builds its own TStoreFixture,
 * so no rows pass from one slot to another. Lockout and expiry tests hand in fixed dates, which
 * makes their results independent of the clock. An attempt is taken before a code is tested, and
 * its outcome is recorded afterwards as a failure or a success; the lockout tests follow that
 * order.
 */
#include "uCodes.h"
#include "uStoreFixture.h"
#include "uTestRegistry.h"

class TestStoreCodes : public QObject {
    Q_OBJECT
    qint64 AddNamed(TStore& s, const char* name) {
        TUserRow u;
        u.Name = QString::fromLatin1(name);
        return AddUser(s, u, QDateTime(QDate(2024, 3, 14), QTime(9, 0)));
    }

private slots:
    // VerifyCode compares exactly, including case: clin1234! fails here. CheckVerifyCode in
    // signOnLookup accepts it, so case folding belongs to the functions above the hash.
    void hashAndVerify() {
        const QString h = HashCode(QStringLiteral("CLIN1234!"), ECodeHashLevel::Min);
        // An encoded Argon2 string carries its own salt and cost settings, so VerifyCode needs
        // nothing but the string and the code.
        QVERIFY(h.startsWith(QLatin1String("$argon2")));
        QVERIFY(!h.contains(QLatin1String("CLIN1234")));
        QVERIFY(VerifyCode(h, QStringLiteral("CLIN1234!")));
        QVERIFY(!VerifyCode(h, QStringLiteral("CLIN1234")));
        QVERIFY(!VerifyCode(h, QStringLiteral("clin1234!")));
        // An empty or malformed hash gives false rather than an exception, so a user with no
        // stored code simply fails the check.
        QVERIFY(!VerifyCode(QString(), QStringLiteral("CLIN1234!")));
        QVERIFY(!VerifyCode(QStringLiteral("not a hash"), QStringLiteral("CLIN1234!")));
        // salted: the same code hashes differently each time
        QVERIFY(h != HashCode(QStringLiteral("CLIN1234!"), ECodeHashLevel::Min));
    }

    void hashLevelFromParameter() {
        TStoreFixture f;
        auto s = f.Open();
        QCOMPARE(CodeHashLevel(*s), ECodeHashLevel::Min);
        SetServerParam(*s, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("interactive"));
        QCOMPARE(CodeHashLevel(*s), ECodeHashLevel::Interactive);
        // An unknown value selects Interactive, not the weaker Min, so a typing error in the
        // parameter cannot lower the hashing cost.
        SetServerParam(*s, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("nonsense"));
        QCOMPARE(CodeHashLevel(*s), ECodeHashLevel::Interactive);
    }

    void signOnLookup() {
        TStoreFixture f;
        auto s = f.Open();
        const qint64 a = AddNamed(*s, "ANDERSEN,MARIA");
        const qint64 b = AddNamed(*s, "OKAFOR,DANIEL");
        SetAccessCode(*s, a, QStringLiteral("clin1234")); // kept upper-cased, as the client sends it
        SetAccessCode(*s, b, QStringLiteral("PHARM1234"));
        SetVerifyCode(*s, a, QStringLiteral("CLIN1234!"), QDate(2024, 3, 14));

        auto found = FindUserByAccessCode(*s, QStringLiteral("CLIN1234"));
        QVERIFY(found);
        QCOMPARE(found->Id, a);
        // The initials derive from the name, first name before last: ANDERSEN,MARIA gives MA.
        QCOMPARE(found->Initials, QStringLiteral("MA"));
        QVERIFY(CheckVerifyCode(*found, QStringLiteral("clin1234!")));
        QVERIFY(!CheckVerifyCode(*found, QStringLiteral("PHARM1234!")));
        QCOMPARE(found->VerifyExpires, QDate(2024, 6, 12)); // 90 days
        // The expiry day itself already counts as expired. From 14 March, 17 days remain in March,
        // then 30 in April and 31 in May make 78, and 12 more reach 90 on 12 June.
        QVERIFY(!VerifyCodeExpired(*found, QDate(2024, 6, 11)));
        QVERIFY(VerifyCodeExpired(*found, QDate(2024, 6, 12)));
        QCOMPARE(FindUserByAccessCode(*s, QStringLiteral("PHARM1234"))->Id, b);
        QVERIFY(!FindUserByAccessCode(*s, QStringLiteral("NOBODY1")));
        // An empty code must match nobody.
        QVERIFY(!FindUserByAccessCode(*s, QString()));

        // nothing of a code is stored in the clear
        TStmt all = s->Prepare("SELECT coalesce(access_lookup,'') || coalesce(access_hash,'') || "
                               "coalesce(verify_hash,'') FROM users");
        // OKAFOR has no verify code. In SQL, joining NULL to text gives NULL, so without coalesce
        // that row would come back empty and its other columns would go unchecked.
        while (all.Step())
            QVERIFY(!all.Text(0).contains(QLatin1String("CLIN1234")));

        // the lookup key depends on the database's own secret
        TStoreFixture other;
        auto s2 = other.Open();
        // Within one database the key must be repeatable, because the user's row is found by it; a
        // salted hash differs on each call and could not serve as a search key.
        QVERIFY(AccessLookupKey(*s, QStringLiteral("CLIN1234")) !=
                AccessLookupKey(*s2, QStringLiteral("CLIN1234")));
        QCOMPARE(AccessLookupKey(*s, QStringLiteral("CLIN1234")),
                 AccessLookupKey(*s, QStringLiteral("CLIN1234")));
    }

    // Refusals arrive as EStoreRefusal. The last call is the opposite case: it must not throw, so
    // the test for a code in use has to leave out the user's own row.
    void codeRefusals() {
        TStoreFixture f;
        auto s = f.Open();
        const qint64 a = AddNamed(*s, "ANDERSEN,MARIA");
        const qint64 b = AddNamed(*s, "OKAFOR,DANIEL");
        // Set first because the next two refusals are measured against it. The verify code
        // clin1234 is refused as equal to it, so that comparison ignores case.
        SetAccessCode(*s, a, QStringLiteral("CLIN1234"));
        // another user's access code
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, SetAccessCode(*s, b, QStringLiteral("CLIN1234")));
        // a verify code equal to the access code
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal,
                                 SetVerifyCode(*s, a, QStringLiteral("clin1234"), QDate(2024, 3, 14)));
        // an unknown user
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, SetAccessCode(*s, 999, QStringLiteral("FREE123")));
        // re-setting one's own code is fine
        SetAccessCode(*s, a, QStringLiteral("CLIN1234"));
    }

    // Rows sit at or just past a limit where there is one, and each refused row is meant to break
    // a single rule, so a failure points to that rule.
    void codeForms_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::newRow("access ok") << "access"
                                   << "CLIN1234" << true;
        // Three characters is the shortest access code accepted; two are refused below, and so are
        // 21.
        QTest::newRow("access 3 chars") << "access"
                                        << "ABC" << true;
        QTest::newRow("access too short") << "access"
                                          << "AB" << false;
        QTest::newRow("access too long") << "access" << QString(21, QLatin1Char('A')) << false;
        QTest::newRow("access caret") << "access"
                                      << "AB^CD" << false;
        QTest::newRow("access semicolon") << "access"
                                          << "AB;CD" << false;
        QTest::newRow("access space") << "access"
                                      << "AB CD" << false;
        QTest::newRow("verify ok") << "verify"
                                   << "CLIN1234!" << true;
        // Seven characters with letters and a digit: only the length is wrong.
        QTest::newRow("verify 7 chars") << "verify"
                                        << "CLIN123" << false;
        // Eight letters are long enough, so only the missing digit can cause the refusal; the next
        // row does the same for a missing letter.
        QTest::newRow("verify no digit") << "verify"
                                         << "CLINICAL" << false;
        QTest::newRow("verify no letter") << "verify"
                                          << "12345678" << false;
        // Has both letters and digits, so its 21 characters are the only reason to refuse it.
        QTest::newRow("verify 21 chars") << "verify"
                                         << "A1234567890123456789X" << false;
        QTest::newRow("esig ok") << "esig"
                                 << "ESIG1234" << true;
        QTest::newRow("esig short") << "esig"
                                    << "E1" << false;
        QTest::newRow("esig control char") << "esig" << QStringLiteral("ESIG\t1234") << false;
    }
    void codeForms() {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(bool, ok);
        // The form checks return the reason for a refusal, or an empty string when the code is
        // acceptable. Any kind other than access or verify goes to the signature check.
        const QString why = kind == QLatin1String("access")   ? CheckAccessCodeForm(code)
                            : kind == QLatin1String("verify") ? CheckVerifyCodeForm(code)
                                                              : CheckSignatureCodeForm(code);
        QCOMPARE(why.isEmpty(), ok);
    }

    void lockoutAfterRepeatedFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("sign-on") << int(ECodeGuess::SignOn);
        QTest::newRow("verify code change") << int(ECodeGuess::VerifyChange);
        QTest::newRow("electronic signature") << int(ECodeGuess::Signature);
    }
    // With a limit of 3, the first two failures return false and the third returns true, which
    // means the lock is now set. It runs ten minutes from 09:00.
    void lockoutAfterRepeatedFailures() {
        QFETCH(int, kind);
        // The data column holds plain ints. The loop further down also relies on the kinds having
        // the values 0 to 2.
        const auto k = ECodeGuess(kind);
        TStoreFixture f;
        auto s = f.Open();
        SetServerParam(*s, QStringLiteral("LOCKOUT ATTEMPTS"), QStringLiteral("3"));
        SetServerParam(*s, QStringLiteral("LOCKOUT MINUTES"), QStringLiteral("10"));
        const qint64 a = AddNamed(*s, "ANDERSEN,MARIA");
        const QDateTime t(QDate(2024, 3, 14), QTime(9, 0));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(TakeCodeAttempt(*s, a, k, t));
            QVERIFY(!RecordCodeFailure(*s, a, k, t));
        }
        QVERIFY(TakeCodeAttempt(*s, a, k, t));
        QVERIFY(RecordCodeFailure(*s, a, k, t));
        // The refused attempt at 09:09 must not extend the lock, which is still expected to end at
        // 09:10.
        QVERIFY(!TakeCodeAttempt(*s, a, k, t.addSecs(9 * 60)));
        QCOMPARE(CodeGuessLockedUntil(*s, a, k, t), t.addSecs(10 * 60));
        // Each kind counts and locks on its own.
        for (int other = 0; other < 3; ++other)
            if (other != kind)
                QVERIFY(TakeCodeAttempt(*s, a, ECodeGuess(other), t));
        // The end of the lock is exclusive: at exactly 09:10 an attempt is granted again.
        QVERIFY(TakeCodeAttempt(*s, a, k, t.addSecs(10 * 60)));
        // Clearing drops the lock as well as the count, and an invalid QDateTime then stands for
        // no lock.
        ClearCodeFailures(*s, a, k);
        QVERIFY(!CodeGuessLockedUntil(*s, a, k, t).isValid());
    }

    // Attempts taken and not yet decided count: a burst never tests more codes than allowed.
    void attemptsInFlightCount() {
        // No failure is recorded in this slot. If only recorded failures counted, all ten calls
        // would be granted before the first outcome was known.
        TStoreFixture f;
        auto s = f.Open();
        SetServerParam(*s, QStringLiteral("LOCKOUT ATTEMPTS"), QStringLiteral("3"));
        const qint64 a = AddNamed(*s, "ANDERSEN,MARIA");
        const QDateTime t(QDate(2024, 3, 14), QTime(9, 0));
        int taken = 0;
        for (int i = 0; i < 10; ++i)
            taken += TakeCodeAttempt(*s, a, ECodeGuess::SignOn, t) ? 1 : 0;
        // The first three calls use up the limit and the other seven are refused.
        QCOMPARE(taken, 3);
        // Success gives back the attempts already taken; without that, the next call would be
        // refused as the fourth.
        RecordSuccessfulSignon(*s, a, t); // one of them was right
        QVERIFY(TakeCodeAttempt(*s, a, ECodeGuess::SignOn, t));
        const auto u = FindUser(*s, a);
        QVERIFY(!IsLockedOut(*u, t));
    }

    void keysOptionsDivisionsSelection() {
        TStoreFixture f;
        auto s = f.Open();
        const qint64 a = AddNamed(*s, "ANDERSEN,MARIA");
        GrantKey(*s, a, QStringLiteral("PROVIDER"));
        GrantKey(*s, a, QStringLiteral("PROVIDER")); // twice is once
        QCOMPARE(UserKeys(*s, a), QStringList{QStringLiteral("PROVIDER")});
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, GrantKey(*s, a, QStringLiteral("NO SUCH KEY")));
        // The return value tells whether a key was removed, so revoking it again gives false and
        // not an exception.
        QVERIFY(RevokeKey(*s, a, QStringLiteral("PROVIDER")));
        QVERIFY(!RevokeKey(*s, a, QStringLiteral("PROVIDER")));
        QVERIFY(!HasKey(*s, a, QStringLiteral("PROVIDER")));

        GrantOption(*s, a, QStringLiteral("PLOV ANTICOAGULATION CONTEXT"));
        QVERIFY(HasOption(*s, a, QStringLiteral("PLOV ANTICOAGULATION CONTEXT")));
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, GrantOption(*s, a, QStringLiteral("OTHER CONTEXT")));

        const qint64 d1 = AddDivision(*s, QStringLiteral("MAIN"), QStringLiteral("500"));
        const qint64 d2 = AddDivision(*s, QStringLiteral("RIVERSIDE"), QStringLiteral("500GA"));
        // The number must be unique even when the name differs; 500 and 500GA count as different
        // numbers.
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal,
                                 AddDivision(*s, QStringLiteral("AGAIN"), QStringLiteral("500")));
        AddUserDivision(*s, a, d1, true);
        AddUserDivision(*s, a, d2, true); // the new default replaces the old one
        const auto divs = UserDivisions(*s, a);
        QCOMPARE(divs.size(), 2);
        // A user has at most one default division. Adding the second as default clears the flag on
        // the first but keeps its membership.
        QVERIFY(!divs[0].IsDefault);
        QVERIFY(divs[1].IsDefault);

        // Zero means that no patient is selected.
        QCOMPARE(SelectedPatient(*s, a), qint64(0));
        TPatientRow p;
        p.Name = QStringLiteral("DOE,JANE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("666000001");
        const qint64 pid = AddPatient(*s, p, QDateTime::currentDateTime());
        SelectPatient(*s, a, pid, QDateTime::currentDateTime());
        QCOMPARE(SelectedPatient(*s, a), pid);
        // pid is the only patient added here, so pid + 1 does not exist. The refusal must leave
        // the earlier selection in place, as the next line checks.
        QVERIFY_THROWS_EXCEPTION(EStoreRefusal, SelectPatient(*s, a, pid + 1, QDateTime::currentDateTime()));
        QCOMPARE(SelectedPatient(*s, a), pid);
    }

    // A valid name has one comma with text after it and no lower-case letters; apostrophes,
    // hyphens and spaces are allowed. Callers must fold case before this check, since it refuses
    // rather than converts.
    void personNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "ANDERSEN,MARIA" << true;
        QTest::newRow("middle name") << "O'NEIL-SMITH,MARY ANN" << true;
        QTest::newRow("no comma") << "ANDERSEN MARIA" << false;
        QTest::newRow("two commas") << "A,B,C" << false;
        QTest::newRow("lower case") << "Andersen,Maria" << false;
        // The access log prints names between carets, so a caret inside a name would shift the
        // fields after it.
        QTest::newRow("caret") << "ANDERSEN,MA^RIA" << false;
        QTest::newRow("empty first") << "ANDERSEN," << false;
    }
    void personNames() {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(IsValidPersonName(name), ok);
    }
};
// A Q_OBJECT class defined in a .cpp file needs its moc output included in that same file, after
// the class.
TESSALINE_TEST(TestStoreCodes)
#include "tst_codes.moc"
