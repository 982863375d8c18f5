#pragma once
// Users, their divisions, options (application contexts), security keys, the
// patient each one has selected, and the server parameters. Plain functions
// over TStore's prepared statements; values are always bound, never spliced.
#include "uStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A refusal that is the caller's fault (unknown name, duplicate code, bad form):
// its text is meant for the person who asked.
class EStoreRefusal : public EStoreError {
public:
    explicit EStoreRefusal(const QString& m) : EStoreError(m.toStdString()) {}
};

// Resets a statement when the scope ends: a result read only in part would
// otherwise keep the connection's read snapshot open until the next use.
struct TStmtScope {
    TStmt& S;
    ~TStmtScope() { S.Reset(); }
};

// Runs f in a BEGIN IMMEDIATE transaction, or as part of the caller's
// transaction when one is already open, so a multi-row write is never half-done.
bool InOpenTransaction(TStore& store);
template <class F> auto InFiling(TStore& store, F&& f) -> decltype(f()) {
    if (InOpenTransaction(store))
        return f();
    return store.InTransaction(std::forward<F>(f));
}

// ISO text as the store keeps it ("2024-03-14", "2024-03-14T08:30:00").
QString IsoDate(const QDate& d);
QString IsoDateTime(const QDateTime& t);

// Server parameters ("PLOV GUI VERSION", "INTRO MESSAGE", "BROKER TIMEOUT",
// "LOCKOUT ATTEMPTS", "LOCKOUT MINUTES", "VERIFY CODE LIFETIME DAYS", "CODE HASH LEVEL", ...).
QString ServerParam(TStore& store, const QString& name, const QString& fallback = QString());
int ServerParamInt(TStore& store, const QString& name, int fallback);
void SetServerParam(TStore& store, const QString& name, const QString& value);

struct TUserRow {
    qint64 Id = 0;
    QString Name; // LAST,FIRST
    QString StandardName, Initials, Title, Service, Language, Vpid;
    int TimeoutSeconds = 0; // 0: the server's "BROKER TIMEOUT"
    QString AccessHash, VerifyHash, EsigHash;
    QDate VerifyChanged, VerifyExpires; // null when never set
    bool Disabled = false;
    int FailedSignons = 0;
    QDateTime LockedUntil, LastSignon; // null when none
};

// True for "LAST,FIRST" names: upper-case letters, spaces, "-", "'" and one comma.
bool IsValidPersonName(const QString& name);

// Adds a user without codes; StandardName and Initials are derived when empty.
qint64 AddUser(TStore& store, const TUserRow& user, const QDateTime& now);
std::optional<TUserRow> FindUser(TStore& store, qint64 id);
// By exact name, or by internal number when the text is all digits. Refuses an ambiguous name.
std::optional<TUserRow> FindUserByNameOrId(TStore& store, const QString& nameOrId);
// Finds the user whose access code this is (lookup hash, then the salted hash is checked).
std::optional<TUserRow> FindUserByAccessCode(TStore& store, const QString& accessCode);
QList<TUserRow> ListUsers(TStore& store);
void SetUserDisabled(TStore& store, qint64 userId, bool disabled);

// Codes are upper-cased before hashing (the sign-on window sends them so); the
// electronic signature code is kept as typed. Each refuses a code of bad form,
// and the access code one that another user already has.
void SetAccessCode(TStore& store, qint64 userId, const QString& code);
// The verify code expires after "VERIFY CODE LIFETIME DAYS" (90 when unset) from today.
void SetVerifyCode(TStore& store, qint64 userId, const QString& code, const QDate& today);
void SetVerifyExpires(TStore& store, qint64 userId, const QDate& expires);
void SetSignatureCode(TStore& store, qint64 userId, const QString& code);
bool CheckVerifyCode(const TUserRow& user, const QString& code);
bool CheckSignatureCode(const TUserRow& user, const QString& code);
bool VerifyCodeExpired(const TUserRow& user, const QDate& today);

// Lockout of code guesses: after "LOCKOUT ATTEMPTS" wrong codes in a row the
// kind of guess is refused for "LOCKOUT MINUTES". Sign-on, the old verify code
// of a change, and the electronic signature code each count on their own.
enum class ECodeGuess { SignOn, VerifyChange, Signature };
// Takes one attempt before a code is checked, in one write transaction, so that
// parallel guesses can never test more codes than the attempts allow. False when
// the kind is locked or every attempt is taken: the code must not be checked.
bool TakeCodeAttempt(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now);
// After a wrong code (its attempt already taken): locks the kind once the
// attempts are used up. True when it is locked now.
bool RecordCodeFailure(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now);
// After a right code: the count of that kind starts again.
void ClearCodeFailures(TStore& store, qint64 userId, ECodeGuess kind);
// Until when the kind is locked; null when it is not.
QDateTime CodeGuessLockedUntil(TStore& store, qint64 userId, ECodeGuess kind, const QDateTime& now);

bool IsLockedOut(const TUserRow& user, const QDateTime& now); // sign-on
// Clears the sign-on failures and lock and notes the time of the sign-on.
void RecordSuccessfulSignon(TStore& store, qint64 userId, const QDateTime& now);

// Security keys and options must exist in security_keys / options.
QStringList KnownKeys(TStore& store);
void GrantKey(TStore& store, qint64 userId, const QString& key);
bool RevokeKey(TStore& store, qint64 userId, const QString& key); // false when not held
bool HasKey(TStore& store, qint64 userId, const QString& key);
QStringList UserKeys(TStore& store, qint64 userId);
QStringList KnownOptions(TStore& store);
void GrantOption(TStore& store, qint64 userId, const QString& option);
bool RevokeOption(TStore& store, qint64 userId, const QString& option);
bool HasOption(TStore& store, qint64 userId, const QString& option);
QStringList UserOptions(TStore& store, qint64 userId);

struct TDivisionRow {
    qint64 Id = 0;
    QString Name, Number;
    bool IsDefault = false; // in UserDivisions only
};
qint64 AddDivision(TStore& store, const QString& name, const QString& number);
std::optional<TDivisionRow> FindDivisionByNumber(TStore& store, const QString& number);
QList<TDivisionRow> ListDivisions(TStore& store);
// Adds (or updates) a membership; a new default replaces the user's old default.
void AddUserDivision(TStore& store, qint64 userId, qint64 divisionId, bool isDefault);
QList<TDivisionRow> UserDivisions(TStore& store, qint64 userId);

// The patient selected for the user in the clinical record GUI; 0 when none.
void SelectPatient(TStore& store, qint64 userId, qint64 patientId, const QDateTime& now);
qint64 SelectedPatient(TStore& store, qint64 userId);
