/*
 * Keeps the user accounts: names, access, verify and signature codes, guess limits, keys, options,
 * divisions and the selected patient. AddUser creates an account without codes; the Set functions
 * then check a code's form and store its hash. For a guess, the caller first reserves a try with
 * TakeCodeAttempt, then checks the code, then reports a miss with RecordCodeFailure or clears the
 * count. Each kind of guess has its own counter and lock in the users row. The date and parameter
 * helpers here serve the other store functions too.
 */
#include "uStoreUsers.h"

#include "uCodes.h"

#include <sqlite3.h>

namespace {
// Empty or unreadable text gives an invalid QDate, which the checks below take as "not set".
QDate DateOf(const QString& s) {
    return s.isEmpty() ? QDate() : QDate::fromString(s, Qt::ISODate);
}
// The counterpart of IsoDateTime; an invalid result stands for no time, for example no lock.
QDateTime DateTimeOf(const QString& s) {
    return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, Qt::ISODate);
}

// ReadUser picks these columns by position, so a column added or moved here has to be changed
// there in step.
const char* const kUserColumns =
    "id, name, standard_name, initials, title, service, language, vpid, timeout_seconds, access_hash, "
    "verify_hash, esig_hash, verify_changed, verify_expires, disabled, failed_signons, locked_until, "
    "last_signon";

// Needs a statement standing on a row and selecting exactly kUserColumns in that order.
TUserRow ReadUser(const TStmt& s) {
    TUserRow u;
    u.Id = s.Int(0);
    u.Name = s.Text(1);
    u.StandardName = s.Text(2);
    u.Initials = s.Text(3);
    u.Title = s.Text(4);
    u.Service = s.Text(5);
    u.Language = s.Text(6);
    u.Vpid = s.Text(7);
    u.TimeoutSeconds = int(s.Int(8));
    u.AccessHash = s.Text(9);
    u.VerifyHash = s.Text(10);
    u.EsigHash = s.Text(11);
    u.VerifyChanged = DateOf(s.Text(12));
    u.VerifyExpires = DateOf(s.Text(13));
    u.Disabled = s.Int(14) != 0;
    u.FailedSignons = int(s.Int(15));
    u.LockedUntil = DateTimeOf(s.Text(16));
    u.LastSignon = DateTimeOf(s.Text(17));
    return u;
}

// "ANDERSEN,MARIA L" -> "Maria L Andersen"
QString StandardNameOf(const QString& name) {
    // Skipping empty parts guarantees that each part has a first letter to capitalise and folds
    // repeated spaces into one.
    auto cap = [](const QString& w) {
        QStringList parts = w.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& p : parts)
            p[0] = p[0].toUpper();
        return parts.join(QLatin1Char(' '));
    };
    // The text before the first comma is the last name and everything after it the first. Without
    // a comma the first name is empty, and the trim removes the leading space.
    const QString last = name.section(QLatin1Char(','), 0, 0), first = name.section(QLatin1Char(','), 1);
    return (cap(first) + QLatin1Char(' ') + cap(last)).trimmed();
}

// First names come before the last name: "ANDERSEN,MARIA L" gives "MLA".
QString InitialsOf(const QString& name) {
    QString out;
    const QString first = name.section(QLatin1Char(','), 1), last = name.section(QLatin1Char(','), 0, 0);
    for (const QString& w : first.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out += w[0];
    if (!last.isEmpty())
        out += last[0];
    return out.toUpper();
}

// The statement handed in must have one placeholder; whether it yields a row is the whole answer.
bool Exists(TStore& store, const char* sql, const QString& value) {
    TStmt s = store.Prepare(sql);
    TStmtScope sScope{s};
    s.Bind(1, value);
    return s.Step();
}

// Takes over a statement whose values are already bound and returns the first column of all its
// rows.
QStringList Column(TStmt&& s) {
    QStringList out;
    while (s.Step())
        out << s.Text(0);
    return out;
}

// Called ahead of updates by user id, which would otherwise change no row for an unknown user and
// look like a success.
void RequireUser(TStore& store, qint64 userId) {
    TStmt s = store.Prepare("SELECT 1 FROM users WHERE id = ?");
    TStmtScope sScope{s};
    s.Bind(1, userId);
    if (!s.Step())
        throw EStoreRefusal(QStringLiteral("no user with the number %1").arg(userId));
}
} // namespace

// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means a transaction is
// open.
bool InOpenTransaction(TStore& store) {
    return sqlite3_get_autocommit(store.Db()) == 0;
}

// yyyy-MM-dd sorts in date order as plain text, which the range conditions in the queries depend
// on. An invalid date gives a null string.
QString IsoDate(const QDate& d) {
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}
// Whole seconds and no time zone. The fixed width keeps text order equal to time order, and the
// first ten characters are the date.
QString IsoDateTime(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// The fallback applies only when the parameter has no row; a value stored as empty is returned as
// it is.
QString ServerParam(TStore& store, const QString& name, const QString& fallback) {
    TStmt s = store.Prepare("SELECT value FROM server_param WHERE name = ?");
    TStmtScope sScope{s};
    s.Bind(1, name);
    return s.Step() ? s.Text(0) : fallback;
}

// Text that is not a whole number gives the fallback, but "0" and "-5" are numbers and pass
// through. Callers that need a positive value check for it themselves.
int ServerParamInt(TStore& store, const QString& name, int fallback) {
    bool ok = false;
    const int v = ServerParam(store, name).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Inserts the parameter or overwrites its value if the name exists.
void SetServerParam(TStore& store, const QString& name, const QString& value) {
    store
        .Prepare("INSERT INTO server_param(name, value) VALUES (?, ?) "
                 "ON CONFLICT(name) DO UPDATE SET value = excluded.value")
        .Bind(1, name)
        .Bind(2, value.isNull() ? QStringLiteral("") : value)
        .Run();
}

bool IsValidPersonName(const QString& name) {
    // Three characters are the least that can hold a letter on each side of the comma.
    if (name.size() < 3 || name.size() > 35 || name.count(QLatin1Char(',')) != 1)
        return false;
    const QString last = name.section(QLatin1Char(','), 0, 0), first = name.section(QLatin1Char(','), 1);
    // Spaces are allowed inside either part but not at the ends or beside the comma, so one name
    // cannot be filed in two spellings that differ only there.
    if (last.trimmed().isEmpty() || first.trimmed().isEmpty() || last != last.trimmed() ||
        first != first.trimmed())
        return false;
    for (QChar c : name) {
        // Only the unaccented capitals A to Z pass as letters; small letters, digits and full
        // stops are refused.
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char(' ') ||
                        c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QLatin1Char(',');
        if (!ok)
            return false;
    }
    return true;
}

// The new row has no access, verify or signature hash. Those are set afterwards by id, since the
// functions that set them require an existing user.
qint64 AddUser(TStore& store, const TUserRow& user, const QDateTime& now) {
    if (!IsValidPersonName(user.Name))
        throw EStoreRefusal(
            QStringLiteral("the name must be LAST,FIRST in capital letters (got \"%1\")").arg(user.Name));
    TStmt s = store.Prepare(
        "INSERT INTO users(name, standard_name, initials, title, service, language, vpid, timeout_seconds, "
        "disabled, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Empty standard name and initials are derived from the name. Placeholder 8 is left out of
    // this chain because it may have to be NULL, and 9 follows it below.
    s.Bind(1, user.Name)
        .Bind(2, user.StandardName.isEmpty() ? StandardNameOf(user.Name) : user.StandardName)
        .Bind(3, user.Initials.isEmpty() ? InitialsOf(user.Name) : user.Initials)
        .Bind(4, user.Title.isNull() ? QStringLiteral("") : user.Title)
        .Bind(5, user.Service.isNull() ? QStringLiteral("") : user.Service)
        .Bind(6, user.Language.isNull() ? QStringLiteral("") : user.Language)
        .Bind(7, user.Vpid.isNull() ? QStringLiteral("") : user.Vpid)
        .Bind(10, IsoDateTime(now));
    // A timeout of 0 or less is stored as NULL, meaning none was set for this user.
    if (user.TimeoutSeconds > 0)
        s.Bind(8, user.TimeoutSeconds);
    else
        s.BindNull(8);
    s.Bind(9, user.Disabled ? 1 : 0);
    s.Run();
    return store.LastInsertId();
}

std::optional<TUserRow> FindUser(TStore& store, qint64 id) {
    // Built once and kept, so later calls prepare the same text again.
    static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope sScope{s};
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return ReadUser(s);
}

// A positive number is looked up as an id and anything else as a name. The two cannot be confused,
// because IsValidPersonName allows no digits.
std::optional<TUserRow> FindUserByNameOrId(TStore& store, const QString& nameOrId) {
    bool isNumber = false;
    const qint64 id = nameOrId.toLongLong(&isNumber);
    if (isNumber && id > 0)
        return FindUser(store, id);
    static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE name = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope sScope{s};
    // Names are filed in capitals, so the input is raised to match and may be typed in any case.
    s.Bind(1, nameOrId.trimmed().toUpper());
    if (!s.Step())
        return std::nullopt;
    // The row is copied before the second Step below, which moves the statement off it. That
    // second row is how a shared name is noticed.
    TUserRow u = ReadUser(s);
    if (s.Step())
        throw EStoreRefusal(QStringLiteral("more than one user is named %1: give the user's number")
                                .arg(nameOrId.trimmed().toUpper()));
    return u;
}

// Finds the candidate row by its lookup key and then confirms the code against the stored hash; a
// row found by key alone is not enough.
std::optional<TUserRow> FindUserByAccessCode(TStore& store, const QString& accessCode) {
    // SetAccessCode stores the key and hash of the capital form, so the typed code has to be
    // raised in the same way.
    const QString code = accessCode.toUpper();
    if (code.isEmpty())
        return std::nullopt;
    static const std::string sql =
        std::string("SELECT ") + kUserColumns + " FROM users WHERE access_lookup = ?";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope sScope{s};
    s.Bind(1, AccessLookupKey(store, code));
    if (!s.Step())
        return std::nullopt;
    TUserRow u = ReadUser(s);
    // The row has been copied, so the statement is finished before the hash is checked.
    s.Reset();
    if (!VerifyCode(u.AccessHash, code))
        return std::nullopt;
    return u;
}

// Disabled users are listed as well; users with the same name follow by id.
QList<TUserRow> ListUsers(TStore& store) {
    static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users ORDER BY name, id";
    TStmt s = store.Prepare(sql.c_str());
    TStmtScope sScope{s};
    QList<TUserRow> out;
    while (s.Step())
        out << ReadUser(s);
    return out;
}

// Changes the flag alone; codes, keys and options stay as they are for when the user is enabled
// again.
void SetUserDisabled(TStore& store, qint64 userId, bool disabled) {
    RequireUser(store, userId);
    store.Prepare("UPDATE users SET disabled = ? WHERE id = ?")
        .Bind(1, disabled ? 1 : 0)
        .Bind(2, userId)
        .Run();
}

// Checks the form, then the user, and only inside the filing block whether another user holds the
// code. Any refusal comes before the update, so the old code stays valid.
void SetAccessCode(TStore& store, qint64 userId, const QString& code) {
    const QString c = code.toUpper();
    const QString why = CheckAccessCodeForm(c);
    if (!why.isEmpty())
        throw EStoreRefusal(why);
    RequireUser(store, userId);
    // Key and hash are worked out before the filing block opens, which leaves just the lookup and
    // the update inside it.
    const QString lookup = AccessLookupKey(store, c);
    const QString hash = HashCode(store, c);
    InFiling(store, [&] {
        // The user's own row is left out, so setting one's present code again is not refused as a
        // duplicate.
        TStmt other = store.Prepare("SELECT id FROM users WHERE access_lookup = ? AND id <> ?");
        TStmtScope otherScope{other};
        other.Bind(1, lookup).Bind(2, userId);
        if (other.Step())
            throw EStoreRefusal(QStringLiteral("that access code is already in use; choose another"));
        // Ends the read before the same table is updated.
        other.Reset();
        store.Prepare("UPDATE users SET access_lookup = ?, access_hash = ? WHERE id = ?")
            .Bind(1, lookup)
            .Bind(2, hash)
            .Bind(3, userId)
            .Run();
    });
}

void SetVerifyCode(TStore& store, qint64 userId, const QString& code, const QDate& today) {
    const QString c = code.toUpper();
    const QString why = CheckVerifyCodeForm(c);
    if (!why.isEmpty())
        throw EStoreRefusal(why);
    // The whole row is loaded rather than only checked for, because the access hash is needed
    // next.
    auto user = FindUser(store, userId);
    if (!user)
        throw EStoreRefusal(QStringLiteral("no user with the number %1").arg(userId));
    // Only the hash of the access code is on file, so the new code is tried against it. Both codes
    // are raised to capitals, so a difference in case alone does not make them differ.
    if (VerifyCode(user->AccessHash, c))
        throw EStoreRefusal(QStringLiteral("the verify code must differ from the access code"));
    // With a lifetime of 30 the expiry is today plus 30 days. VerifyCodeExpired counts that day as
    // expired, so the code works today and the 29 days after it. A setting of 0 or less is
    // replaced by 90 below.
    const int days = ServerParamInt(store, QStringLiteral("VERIFY CODE LIFETIME DAYS"), 90);
    store.Prepare("UPDATE users SET verify_hash = ?, verify_changed = ?, verify_expires = ? WHERE id = ?")
        .Bind(1, HashCode(store, c))
        .Bind(2, IsoDate(today))
        .Bind(3, IsoDate(today.addDays(days > 0 ? days : 90)))
        .Bind(4, userId)
        .Run();
}

// Today or an earlier day makes the code expire at once, which leaves the hash itself unchanged.
void SetVerifyExpires(TStore& store, qint64 userId, const QDate& expires) {
    RequireUser(store, userId);
    store.Prepare("UPDATE users SET verify_expires = ? WHERE id = ?")
        .Bind(1, IsoDate(expires))
        .Bind(2, userId)
        .Run();
}

// Unlike the access and verify codes, this one is hashed as typed, so upper and lower case matter.
void SetSignatureCode(TStore& store, qint64 userId, const QString& code) {
    const QString why = CheckSignatureCodeForm(code);
    if (!why.isEmpty())
        throw EStoreRefusal(why);
    RequireUser(store, userId);
    store.Prepare("UPDATE users SET esig_hash = ? WHERE id = ?")
        .Bind(1, HashCode(store, code))
        .Bind(2, userId)
        .Run();
}

// Raised to capitals because SetVerifyCode hashes the capital form.
bool CheckVerifyCode(const TUserRow& user, const QString& code) {
    return VerifyCode(user.VerifyHash, code.toUpper());
}
// Compared as typed, matching SetSignatureCode; raising the case here would reject codes with
// small letters.
bool CheckSignatureCode(const TUserRow& user, const QString& code) {
    return VerifyCode(user.EsigHash, code);
}
// A user with no expiry date counts as expired, and so does the expiry day itself.
bool VerifyCodeExpired(const TUserRow& user, const QDate& today) {
    return !user.VerifyExpires.isValid() || user.VerifyExpires <= today;
}

// Judges the sign-on lock from the row as it was read. The lock is over at the very second of
// LockedUntil.
bool IsLockedOut(const TUserRow& user, const QDateTime& now) {
    return user.LockedUntil.isValid() && now < user.LockedUntil;
}

namespace {
// The columns of each kind of guess; fixed texts, so each statement is cached once.
struct TGuessSql {
    // Selects the count and then the end of the lock, the order ReadGuessState expects.
    const char* Read;
    // Adds one in the statement itself, so the new count builds on the stored one.
    const char* Take;
    // Placeholder 1 is the end of the lock and 2 the user, unlike the other three, where the user
    // comes first. It also sets the count back to 0.
    const char* Lock;
    // Removes both the count and a lock still in force.
    const char* Clear;
};

// The three sets live as long as the program, so the returned reference stays valid. Each uses its
// own pair of columns: a lock on signing does not stop a sign-on.
const TGuessSql& GuessSql(ECodeGuess kind) {
    static const TGuessSql signOn{"SELECT failed_signons, IFNULL(locked_until, '') FROM users WHERE id = ?",
                                  "UPDATE users SET failed_signons = failed_signons + 1 WHERE id = ?",
                                  "UPDATE users SET failed_signons = 0, locked_until = ? WHERE id = ?",
                                  "UPDATE users SET failed_signons = 0, locked_until = NULL WHERE id = ?"};
    static const TGuessSql change{"SELECT cvc_failed, IFNULL(cvc_locked_until, '') FROM users WHERE id = ?",
                                  "UPDATE users SET cvc_failed = cvc_failed + 1 WHERE id = ?",
                                  "UPDATE users SET cvc_failed = 0, cvc_locked_until = ? WHERE id = ?",
                                  "UPDATE users SET cvc_failed = 0, cvc_locked_until = NULL WHERE id = ?"};
    static const TGuessSql signature{
        "SELECT esig_failed, IFNULL(esig_locked_until, '') FROM users WHERE id = ?",
        "UPDATE users SET esig_failed = esig_failed + 1 WHERE id = ?",
        "UPDATE users SET esig_failed = 0, esig_locked_until = ? WHERE id = ?",
        "UPDATE users SET esig_failed = 0, esig_locked_until = NULL WHERE id = ?"};
    switch (kind) {
    case ECodeGuess::SignOn:
        return signOn;
    case ECodeGuess::VerifyChange:
        return change;
    case ECodeGuess::Signature:
        break;
    }
    return signature;
}

// Failed holds attempts taken and not cleared, including those still being checked. An invalid
// LockedUntil means no lock.
struct TGuessState {
    int Failed = 0;
    QDateTime LockedUntil;
};

TGuessState ReadGuessState(TStore& store, qint64 userId, ECodeGuess kind) {
    TStmt s = store.Prepare(GuessSql(kind).Read);
    TStmtScope sScope{s};
    s.Bind(1, userId);
    if (!s.Step())
        throw EStoreRefusal(QStringLiteral("no user with the number %1").arg(userId));
    // The query turns a NULL lock time into empty text, which DateTimeOf reads as no lock.
    return TGuessState{int(s.Int(0)), DateTimeOf(s.Text(1))};
}

// A setting of 0 or less is replaced by 5; with 0 allowed, TakeCodeAttempt would refuse each try.
int LockoutAttempts(TStore& store) {
    const int n = ServerParamInt(store, QStringLiteral("LOCKOUT ATTEMPTS"), 5);
    return n > 0 ? n : 5;
}
} // namespace

// To be called before the code is checked, and the check made only on true. With 5 allowed, five
// calls raise the count from 0 to 5 and a sixth gets false until the count is cleared or a failure
// sets the lock.
bool TakeCodeAttempt(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now) {
    const int attempts = LockoutAttempts(store);
    return InFiling(store, [&] {
        // Read inside the filing block, so the decision and the added attempt belong to one
        // transaction.
        const TGuessState g = ReadGuessState(store, userId, kind);
        if (g.LockedUntil.isValid() && now < g.LockedUntil)
            return false;
        // Attempts taken but not yet decided count as failures until they are
        // decided, so a burst of guesses gets no more than the allowance.
        if (g.Failed >= attempts)
            return false;
        store.Prepare(GuessSql(kind).Take).Bind(1, userId).Run();
        return true;
    });
}

// True means the user is locked. It adds nothing to the count, since TakeCodeAttempt did so
// already: with 5 allowed, failures at counts 1 to 4 return false, and the one at 5 sets the lock.
bool RecordCodeFailure(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now) {
    const int attempts = LockoutAttempts(store);
    const int minutes = ServerParamInt(store, QStringLiteral("LOCKOUT MINUTES"), 20);
    return InFiling(store, [&] {
        const TGuessState g = ReadGuessState(store, userId, kind);
        // A lock in force is left as it is, so late failures do not extend it.
        if (g.LockedUntil.isValid() && now < g.LockedUntil)
            return true;
        if (g.Failed < attempts)
            return false;
        // Setting the lock also zeroes the count, so the full allowance is there again once it
        // ends. 20 minutes become 1200 seconds from now.
        store.Prepare(GuessSql(kind).Lock)
            .Bind(1, IsoDateTime(now.addSecs(qint64(minutes > 0 ? minutes : 20) * 60)))
            .Bind(2, userId)
            .Run();
        return true;
    });
}

// Meant for after a right code: it takes back the attempt counted beforehand. Without it, correct
// entries would use up the allowance as well.
void ClearCodeFailures(TStore& store, qint64 userId, ECodeGuess kind) {
    store.Prepare(GuessSql(kind).Clear).Bind(1, userId).Run();
}

// A lock that has run out is reported as an invalid time, so the caller need not compare it with
// `now` again.
QDateTime CodeGuessLockedUntil(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now) {
    const TGuessState g = ReadGuessState(store, userId, kind);
    return g.LockedUntil.isValid() && now < g.LockedUntil ? g.LockedUntil : QDateTime();
}

// Clears the sign-on count and lock in the same statement that stamps the time, so
// ClearCodeFailures is not needed as well. The other two kinds of guess keep their counts.
void RecordSuccessfulSignon(TStore& store, qint64 userId, const QDateTime& now) {
    store.Prepare("UPDATE users SET failed_signons = 0, locked_until = NULL, last_signon = ? WHERE id = ?")
        .Bind(1, IsoDateTime(now))
        .Bind(2, userId)
        .Run();
}

QStringList KnownKeys(TStore& store) {
    return Column(store.Prepare("SELECT name FROM security_keys ORDER BY name"));
}

void GrantKey(TStore& store, qint64 userId, const QString& key) {
    RequireUser(store, userId);
    // The key must already be defined; the refusal lists the known names so a misspelling can be
    // put right.
    if (!Exists(store, "SELECT 1 FROM security_keys WHERE name = ?", key))
        throw EStoreRefusal(QStringLiteral("no security key named \"%1\" (known: %2)")
                                .arg(key, KnownKeys(store).join(QStringLiteral(", "))));
    // OR IGNORE skips a row that would break a uniqueness rule instead of failing.
    store.Prepare("INSERT OR IGNORE INTO user_keys(user_id, key_name) VALUES (?, ?)")
        .Bind(1, userId)
        .Bind(2, key)
        .Run();
}

// False when there was nothing to remove; an unknown user or key is not refused but gives the same
// answer.
bool RevokeKey(TStore& store, qint64 userId, const QString& key) {
    store.Prepare("DELETE FROM user_keys WHERE user_id = ? AND key_name = ?")
        .Bind(1, userId)
        .Bind(2, key)
        .Run();
    return store.Changes() > 0;
}

// An exact match on the key name; an unknown user simply has no keys.
bool HasKey(TStore& store, qint64 userId, const QString& key) {
    TStmt s = store.Prepare("SELECT 1 FROM user_keys WHERE user_id = ? AND key_name = ?");
    TStmtScope sScope{s};
    s.Bind(1, userId).Bind(2, key);
    return s.Step();
}

QStringList UserKeys(TStore& store, qint64 userId) {
    TStmt s = store.Prepare("SELECT key_name FROM user_keys WHERE user_id = ? ORDER BY key_name");
    TStmtScope sScope{s};
    s.Bind(1, userId);
    return Column(std::move(s));
}

QStringList KnownOptions(TStore& store) {
    return Column(store.Prepare("SELECT name FROM options ORDER BY name"));
}

// Works as GrantKey does, against the options table and the user's option rows.
void GrantOption(TStore& store, qint64 userId, const QString& option) {
    RequireUser(store, userId);
    if (!Exists(store, "SELECT 1 FROM options WHERE name = ?", option))
        throw EStoreRefusal(QStringLiteral("no option named \"%1\" (known: %2)")
                                .arg(option, KnownOptions(store).join(QStringLiteral(", "))));
    store.Prepare("INSERT OR IGNORE INTO user_options(user_id, option_name) VALUES (?, ?)")
        .Bind(1, userId)
        .Bind(2, option)
        .Run();
}

// As with RevokeKey, false means the user did not have the option.
bool RevokeOption(TStore& store, qint64 userId, const QString& option) {
    store.Prepare("DELETE FROM user_options WHERE user_id = ? AND option_name = ?")
        .Bind(1, userId)
        .Bind(2, option)
        .Run();
    return store.Changes() > 0;
}

bool HasOption(TStore& store, qint64 userId, const QString& option) {
    TStmt s = store.Prepare("SELECT 1 FROM user_options WHERE user_id = ? AND option_name = ?");
    TStmtScope sScope{s};
    s.Bind(1, userId).Bind(2, option);
    return s.Step();
}

QStringList UserOptions(TStore& store, qint64 userId) {
    TStmt s = store.Prepare("SELECT option_name FROM user_options WHERE user_id = ? ORDER BY option_name");
    TStmtScope sScope{s};
    s.Bind(1, userId);
    return Column(std::move(s));
}

qint64 AddDivision(TStore& store, const QString& name, const QString& number) {
    if (name.trimmed().isEmpty() || number.trimmed().isEmpty())
        throw EStoreRefusal(QStringLiteral("a division needs a name and a number"));
    // A number already on file is refused, so FindDivisionByNumber can settle for the first row it
    // gets.
    if (Exists(store, "SELECT 1 FROM divisions WHERE number = ?", number))
        throw EStoreRefusal(QStringLiteral("division number %1 exists already").arg(number));
    store.Prepare("INSERT INTO divisions(name, number) VALUES (?, ?)").Bind(1, name).Bind(2, number).Run();
    return store.LastInsertId();
}

std::optional<TDivisionRow> FindDivisionByNumber(TStore& store, const QString& number) {
    TStmt s = store.Prepare("SELECT id, name, number FROM divisions WHERE number = ?");
    TStmtScope sScope{s};
    s.Bind(1, number);
    if (!s.Step())
        return std::nullopt;
    // The last value marks a user's default division. No user is involved here, so it is false;
    // UserDivisions fills it from the stored flag.
    return TDivisionRow{s.Int(0), s.Text(1), s.Text(2), false};
}

QList<TDivisionRow> ListDivisions(TStore& store) {
    TStmt s = store.Prepare("SELECT id, name, number FROM divisions ORDER BY number");
    TStmtScope sScope{s};
    QList<TDivisionRow> out;
    while (s.Step())
        out << TDivisionRow{s.Int(0), s.Text(1), s.Text(2), false};
    return out;
}

// Adding a division the user already has only updates its default flag, so passing false for the
// present default leaves the user without one.
void AddUserDivision(TStore& store, qint64 userId, qint64 divisionId, bool isDefault) {
    RequireUser(store, userId);
    InFiling(store, [&] {
        // The flag is first cleared on all of the user's divisions, so one default remains: with A
        // the default, adding B as default leaves A at 0 and B at 1. One filing block keeps the
        // two steps together.
        if (isDefault)
            store.Prepare("UPDATE user_divisions SET is_default = 0 WHERE user_id = ?").Bind(1, userId).Run();
        store
            .Prepare("INSERT INTO user_divisions(user_id, division_id, is_default) VALUES (?, ?, ?) "
                     "ON CONFLICT(user_id, division_id) DO UPDATE SET is_default = excluded.is_default")
            .Bind(1, userId)
            .Bind(2, divisionId)
            .Bind(3, isDefault ? 1 : 0)
            .Run();
    });
}

// Divisions come in order of number, not with the default first; callers look for the flag.
QList<TDivisionRow> UserDivisions(TStore& store, qint64 userId) {
    TStmt s =
        store.Prepare("SELECT d.id, d.name, d.number, ud.is_default FROM user_divisions ud "
                      "JOIN divisions d ON d.id = ud.division_id WHERE ud.user_id = ? ORDER BY d.number");
    s.Bind(1, userId);
    QList<TDivisionRow> out;
    while (s.Step())
        out << TDivisionRow{s.Int(0), s.Text(1), s.Text(2), s.Int(3) != 0};
    return out;
}

// The conflict on user_id makes a new selection replace the old one, so a user has one selected
// patient at a time.
void SelectPatient(TStore& store, qint64 userId, qint64 patientId, const QDateTime& now) {
    RequireUser(store, userId);
    TStmt p = store.Prepare("SELECT 1 FROM patients WHERE id = ?");
    TStmtScope pScope{p};
    p.Bind(1, patientId);
    if (!p.Step())
        throw EStoreRefusal(QStringLiteral("no patient with the number %1").arg(patientId));
    // The check on the patient is finished before the selection is written.
    p.Reset();
    store
        .Prepare("INSERT INTO user_selected_patient(user_id, patient_id, selected_at) VALUES (?, ?, ?) "
                 "ON CONFLICT(user_id) DO UPDATE SET patient_id = excluded.patient_id, "
                 "selected_at = excluded.selected_at")
        .Bind(1, userId)
        .Bind(2, patientId)
        .Bind(3, IsoDateTime(now))
        .Run();
}

// Gives 0 when the user has not selected a patient, so test for that before using it as an id.
qint64 SelectedPatient(TStore& store, qint64 userId) {
    TStmt s = store.Prepare("SELECT patient_id FROM user_selected_patient WHERE user_id = ?");
    TStmtScope sScope{s};
    s.Bind(1, userId);
    return s.Step() ? s.Int(0) : 0;
}
