#pragma once
// Access, verify and electronic signature codes: kept only as salted
// crypto_pwhash hashes. Because a salted hash cannot be looked up, the access
// code also gets a keyed lookup hash so sign-on can find its user.
#include <QString>
#include <QtGlobal>

class TStore;

// Initialises libsodium once per process; throws EStoreError when it cannot.
void InitCodes();

// Work factor of the code hash: "interactive" (the default) or "min" (tests only).
enum class ECodeHashLevel { Interactive, Min };
ECodeHashLevel CodeHashLevel(TStore& store); // server parameter "CODE HASH LEVEL"

// Each hash takes its work factor's memory (64 MiB at "interactive"), so at most
// MaxConcurrentHashes() of them run at once whatever arrives; the others wait
// their turn in the order they came, and every caller still gets its answer.
QString HashCode(const QString& code, ECodeHashLevel level);
QString HashCode(TStore& store, const QString& code); // at the database's level
// True when code matches a hash made by HashCode; false for an empty or malformed hash.
bool VerifyCode(const QString& hash, const QString& code);
// Hashes running at once (default DefaultConcurrentHashes); a value below 1 is taken as 1.
inline constexpr int DefaultConcurrentHashes = 4;
void SetMaxConcurrentHashes(int n);
int MaxConcurrentHashes();
// Hashes made or checked by this process so far: two answers that must cost the
// same work can be compared by it.
quint64 CodeHashCount();
// The most hashes that ran at once since the last reset.
int PeakConcurrentHashes();
void ResetPeakConcurrentHashes();

// Keyed hash (hex) of the access code under the database's secret.
QString AccessLookupKey(TStore& store, const QString& accessCode);

// Form rules; each returns an empty text when the code is acceptable, else why not.
// Codes are compared upper-cased (the sign-on window upper-cases what is typed).
QString CheckAccessCodeForm(const QString& code);
QString CheckVerifyCodeForm(const QString& code);
QString CheckSignatureCodeForm(const QString& code);
