/*
 * Checks the form of users' codes, hashes and verifies them with libsodium, and turns an access
 * code into a lookup key. HashCode and VerifyCode both take a turn at one process-wide gate, which
 * limits how many of the memory-hungry hashes run at once and counts them. The salted hash differs
 * on each call, so it can only be verified; AccessLookupKey gives the same text for the same code
 * and secret, so it can be searched for. The form checks only return a reason, and hashing does
 * not call them.
 */
#include "uCodes.h"

#include "uStoreUsers.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
// A missing row and an empty value both come back as empty text.
QString Param(TStore& store, const char* name) {
    TStmt s = store.Prepare("SELECT value FROM server_param WHERE name = ?");
    TStmtScope sScope{s};
    s.Bind(1, QString::fromLatin1(name));
    return s.Step() ? s.Text(0) : QString();
}

// Printable ASCII without the protocol's delimiters: anything else would not
// survive the client's scrambling or a "^"/";"-separated reply.
QString CheckCharacters(const QString& code) {
    // Returns the end of a sentence, which the callers put after words such as "the access code".
    for (QChar c : code) {
        const ushort u = c.unicode();
        if (u < 33 || u > 126)
            return QStringLiteral("may contain only printable characters without spaces");
        if (c == QLatin1Char('^') || c == QLatin1Char(';'))
            return QStringLiteral("may not contain \"^\" or \";\"");
    }
    return QString();
}
// A first-come, first-served gate: ticket t may run while fewer than the limit
// of the tickets before it are still running. Waiting costs no memory beyond
// the waiting thread, so a burst of sign-ons queues instead of allocating.
class THashGate {
public:
    void SetLimit(int n) {
        std::lock_guard<std::mutex> guard(FMutex);
        FLimit = n < 1 ? 1 : n;
        FChanged.notify_all();
    }
    int Limit() {
        std::lock_guard<std::mutex> guard(FMutex);
        return FLimit;
    }
    void Enter() {
        std::unique_lock<std::mutex> lock(FMutex);
        const quint64 ticket = FNext++;
        // With a limit of 4, tickets 0 to 3 pass at once and ticket 4 waits until FDone is 1,
        // whichever of them finished. A lowered limit stops no hash that is running; it only holds
        // back tickets that have not passed yet.
        FChanged.wait(lock, [&] { return ticket < FDone + quint64(FLimit); });
        FPeak = std::max(FPeak, ++FRunning);
    }
    void Leave() {
        std::lock_guard<std::mutex> guard(FMutex);
        ++FDone;
        --FRunning;
        // Wakes all waiters, since notify_one could wake a later ticket that must go on waiting
        // while the next in line sleeps on.
        FChanged.notify_all();
    }
    int Peak() {
        std::lock_guard<std::mutex> guard(FMutex);
        return FPeak;
    }
    void ResetPeak() {
        std::lock_guard<std::mutex> guard(FMutex);
        FPeak = FRunning;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    quint64 FNext = 0, FDone = 0;
    int FRunning = 0, FPeak = 0;
    int FLimit = DefaultConcurrentHashes;
};

THashGate& Gate() {
    static THashGate gate;
    return gate;
}

std::atomic<quint64> g_hashes{0};

// Holds a turn for the life of the object, so an exception or early return still gives it back. A
// copy would call Leave twice for one Enter.
struct THashTurn {
    THashTurn() {
        Gate().Enter();
        ++g_hashes;
    }
    ~THashTurn() { Gate().Leave(); }
    THashTurn(const THashTurn&) = delete;
    THashTurn& operator=(const THashTurn&) = delete;
};
} // namespace

void SetMaxConcurrentHashes(int n) {
    Gate().SetLimit(n);
}

int MaxConcurrentHashes() {
    return Gate().Limit();
}

quint64 CodeHashCount() {
    return g_hashes.load();
}

int PeakConcurrentHashes() {
    return Gate().Peak();
}

void ResetPeakConcurrentHashes() {
    Gate().ResetPeak();
}

void InitCodes() {
    static std::once_flag once;
    static bool ok = false;
    // The result is kept, so after a failure each later call throws without trying again.
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    if (!ok)
        throw EStoreError("libsodium could not be initialised");
}

ECodeHashLevel CodeHashLevel(TStore& store) {
    // Only "min" lowers the cost; a missing or misspelt value gives Interactive.
    return Param(store, "CODE HASH LEVEL").trimmed().compare(QLatin1String("min"), Qt::CaseInsensitive) == 0
               ? ECodeHashLevel::Min
               : ECodeHashLevel::Interactive;
}

QString HashCode(const QString& code, ECodeHashLevel level) {
    InitCodes();
    QByteArray u = code.toUtf8();
    const bool min = level == ECodeHashLevel::Min;
    char out[crypto_pwhash_STRBYTES];
    const THashTurn turn;
    const int rc = crypto_pwhash_str(out, u.constData(), size_t(u.size()),
                                     min ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     min ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(u.data(), size_t(u.size()));
    if (rc != 0)
        throw EStoreError("out of memory while hashing a code");
    return QString::fromLatin1(out);
}

QString HashCode(TStore& store, const QString& code) {
    return HashCode(code, CodeHashLevel(store));
}

bool VerifyCode(const QString& hash, const QString& code) {
    InitCodes();
    // Returns before a turn is taken, so empty input neither waits nor counts as a hash.
    if (hash.isEmpty() || code.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    QByteArray u = code.toUtf8();
    const THashTurn turn;
    // The stored text carries its own salt and cost settings, so hashes made at either level
    // verify without knowing the level.
    const bool ok = crypto_pwhash_str_verify(h.constData(), u.constData(), size_t(u.size())) == 0;
    sodium_memzero(u.data(), size_t(u.size()));
    return ok;
}

QString AccessLookupKey(TStore& store, const QString& accessCode) {
    InitCodes();
    const QByteArray hexKey = Param(store, "ACCESS LOOKUP SECRET").toLatin1();
    unsigned char key[crypto_generichash_KEYBYTES];
    size_t keyLen = 0;
    // Fails on a non-hex character or a wrong length; a 32-byte key needs exactly 64 digits.
    if (sodium_hex2bin(key, sizeof key, hexKey.constData(), size_t(hexKey.size()), nullptr, &keyLen,
                       nullptr) != 0 ||
        keyLen != sizeof key)
        throw EStoreError("the database has no valid access lookup secret");
    QByteArray u = accessCode.toUtf8();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(u.constData()),
                       size_t(u.size()), key, sizeof key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(u.data(), size_t(u.size()));
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return QString::fromLatin1(hex);
}

QString CheckAccessCodeForm(const QString& code) {
    if (code.size() < 3 || code.size() > 20)
        return QStringLiteral("the access code must have 3 to 20 characters");
    const QString why = CheckCharacters(code);
    return why.isEmpty() ? QString() : QStringLiteral("the access code ") + why;
}

QString CheckVerifyCodeForm(const QString& code) {
    if (code.size() < 8 || code.size() > 20)
        return QStringLiteral("the verify code must have 8 to 20 characters");
    const QString why = CheckCharacters(code);
    if (!why.isEmpty())
        return QStringLiteral("the verify code ") + why;
    // CheckCharacters has let only ASCII through, so letters are A to Z in either case: "12345678"
    // is refused and "ABCDEFG1" passes.
    bool letter = false, digit = false;
    for (QChar c : code) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    if (!letter || !digit)
        return QStringLiteral("the verify code must contain both letters and digits");
    return QString();
}

QString CheckSignatureCodeForm(const QString& code) {
    if (code.size() < 6 || code.size() > 20)
        return QStringLiteral("the electronic signature code must have 6 to 20 characters");
    const QString why = CheckCharacters(code);
    return why.isEmpty() ? QString() : QStringLiteral("the electronic signature code ") + why;
}
