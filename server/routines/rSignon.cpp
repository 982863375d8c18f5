// The sign-on routines: who the user is (access and verify codes, or a token
// of the single sign-on service), the verify-code change, the division, the
// user's identity, and the application context the user may work in.
#include "rRoutines.h"
#include "rSession.h"
#include "uCodes.h"
#include "uObscure.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreUsers.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <sodium.h>

#include <algorithm>
#include <mutex>

namespace {
// The users' sign-on times are kept as local times; "now" is the server's one clock
// (which tests pin), read as the local wall-clock time it stands for.
QDateTime SignonNow() {
    const QDateTime n = recdate::Now();
    return QDateTime(n.date(), n.time(), Qt::LocalTime);
}

// Session values of this group. A verify code that has expired leaves the user
// half signed on: known, but with no UserId until "ZES CVC" succeeds.
const QString kPendingChange = QStringLiteral("signon.pendingVerifyChange");
// The service identity of a valid token that is bound to no user yet; only
// that identity may be bound by "ZES IAM BIND USER" in this session.
const QString kTokenSid = QStringLiteral("signon.tokenSid");

QString R(const char* name) {
    return QString::fromLatin1(name);
}

QStringList CodeReply(qint64 user, bool refused, bool expired, const QString& message) {
    return {QString::number(user),
            refused ? QStringLiteral("1") : QStringLiteral("0"),
            expired ? QStringLiteral("1") : QStringLiteral("0"),
            message,
            QString(),
            QStringLiteral("0")};
}

// One answer for an unknown access code, a wrong verify code and a locked
// account alike, so that no answer tells whether an access code exists.
QString InvalidPairText(TStore& store) {
    const int minutes = ServerParamInt(store, QStringLiteral("LOCKOUT MINUTES"), 20);
    return QStringLiteral(
               "Not a valid ACCESS CODE/VERIFY CODE pair. After repeated failures sign-on is refused "
               "for %1 minute%2.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

// A hash of a code nobody has, so an unknown access code costs the same work as a known one.
const QString& DummyHash(ECodeHashLevel level) {
    static std::once_flag onceMin, onceInteractive;
    static QString minHash, interactiveHash;
    if (level == ECodeHashLevel::Min) {
        std::call_once(onceMin,
                       [] { minHash = HashCode(QStringLiteral("NO SUCH CODE 1"), ECodeHashLevel::Min); });
        return minHash;
    }
    std::call_once(onceInteractive, [] {
        interactiveHash = HashCode(QStringLiteral("NO SUCH CODE 1"), ECodeHashLevel::Interactive);
    });
    return interactiveHash;
}

// The work of one code check whose answer is known already.
void DummyCheck(ECodeHashLevel level, const QString& code) {
    VerifyCode(DummyHash(level), code.isEmpty() ? QStringLiteral("X") : code);
}

QString LockedText(TStore& store) {
    const int minutes = ServerParamInt(store, QStringLiteral("LOCKOUT MINUTES"), 20);
    return QStringLiteral("Too many failed sign-on attempts: this account is locked for %1 minute%2. "
                          "Try again later or ask the system manager to unlock it.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

// The user's only or default division, when there is one to take without asking.
qint64 DefaultDivision(TCallContext& ctx, qint64 userId) {
    const QList<TDivisionRow> divisions = UserDivisions(ctx.Store, userId);
    if (divisions.size() == 1)
        return divisions.first().Id;
    qint64 id = 0;
    for (const TDivisionRow& d : divisions)
        if (d.IsDefault)
            id = d.Id;
    return id;
}

// The session is signed on only once everything the sign-on writes is on file:
// a store failure leaves it as it was.
void CompleteSignOn(TCallContext& ctx, qint64 userId) {
    const QDateTime now = SignonNow();
    const qint64 division = DefaultDivision(ctx, userId);
    RecordSuccessfulSignon(ctx.Store, userId, now);
    ctx.Session.UserId = userId;
    ctx.Session.SignedOnAt = now;
    ctx.Session.Context.clear();
    ctx.Session.DivisionId = division;
    ctx.Session.Vars.remove(kPendingChange);
}

// The user signing on or changing the verify code: signed on, or pending a change.
qint64 CurrentOrPendingUser(TCallContext& ctx) {
    if (ctx.Session.UserId != 0)
        return ctx.Session.UserId;
    return ctx.Session.Vars.value(kPendingChange).toLongLong();
}

qint64 RequireUser(TCallContext& ctx) {
    if (ctx.Session.UserId == 0)
        throw ERoutineError(QStringLiteral("You are not signed on."));
    return ctx.Session.UserId;
}

QStringList SignonSetup(TCallContext& ctx) {
    // Literal 0 names the workstation user (or carries a security phrase). It is
    // not proof of anything, so it never signs anyone on by itself.
    TStore& st = ctx.Store;
    const QString device =
        ctx.Session.ClientName.isEmpty() ? ctx.Session.ClientAddress : ctx.Session.ClientName;
    return {ServerParam(st, QStringLiteral("SERVER NAME"), QSysInfo::machineHostName()),
            ServerParam(st, QStringLiteral("VOLUME"), QStringLiteral("TOL")),
            ServerParam(st, QStringLiteral("UCI"), QStringLiteral("TOL")),
            device,
            QString::number(ServerParamInt(st, QStringLiteral("LOCKOUT ATTEMPTS"), 5)),
            ctx.Session.UserId != 0 ? QStringLiteral("1") : QStringLiteral("0"),
            ServerParam(st, QStringLiteral("DOMAIN NAME")),
            ServerParam(st, QStringLiteral("PRODUCTION"), QStringLiteral("0")).trimmed() == QLatin1String("1")
                ? QStringLiteral("1")
                : QStringLiteral("0")};
}

QStringList IntroMsg(TCallContext& ctx) {
    return ServerParam(ctx.Store, QStringLiteral("INTRO MESSAGE")).split(QLatin1Char('\n'));
}

QStringList AvHelp(TCallContext& ctx) {
    return {
        ServerParam(ctx.Store, QStringLiteral("AV HELP"),
                    QStringLiteral("Enter 8 to 20 characters with both letters and digits; \"^\" and \";\" "
                                   "are not allowed."))};
}

QStringList AvCode(TCallContext& ctx) {
    TStore& st = ctx.Store;
    const QString plain = UnobscureText(ctx.Literal(0));
    const int semi = plain.indexOf(QLatin1Char(';'));
    const QString access = semi < 0 ? QString() : plain.left(semi).toUpper();
    const QString verify = semi < 0 ? QString() : plain.mid(semi + 1).toUpper();
    const ECodeHashLevel level = CodeHashLevel(st);

    // Every refusal below costs two code checks, as a right pair does: neither
    // the answer nor its time tells an unknown access code from a locked account.
    std::optional<TUserRow> user;
    if (!access.isEmpty())
        user = FindUserByAccessCode(st, access);
    if (!user) {
        DummyCheck(level, access);
        DummyCheck(level, verify);
        return CodeReply(0, false, false, InvalidPairText(st));
    }
    const QDateTime now = SignonNow();
    if (!TakeCodeAttempt(st, user->Id, ECodeGuess::SignOn, now)) {
        DummyCheck(level, verify);
        return CodeReply(0, false, false, InvalidPairText(st));
    }
    if (!CheckVerifyCode(*user, verify)) {
        RecordCodeFailure(st, user->Id, ECodeGuess::SignOn, now);
        return CodeReply(0, false, false, InvalidPairText(st));
    }
    if (user->Disabled) {
        ClearCodeFailures(st, user->Id, ECodeGuess::SignOn);
        return CodeReply(0, true, false, QStringLiteral("This account has been disabled."));
    }
    if (VerifyCodeExpired(*user, now.date())) {
        RecordSuccessfulSignon(st, user->Id, now);
        ctx.Session.UserId = 0;
        ctx.Session.Vars.insert(kPendingChange, QString::number(user->Id));
        return CodeReply(0, false, true, QStringLiteral("VERIFY CODE must be changed before continued use."));
    }
    CompleteSignOn(ctx, user->Id);
    return CodeReply(user->Id, false, false, QString());
}

QStringList Refuse(const QString& why) {
    return {QStringLiteral("1"), why};
}

QString ChangeLockedText(TStore& store) {
    const int minutes = ServerParamInt(store, QStringLiteral("LOCKOUT MINUTES"), 20);
    return QStringLiteral("Too many wrong verify codes: changing the verify code is locked for %1 minute%2.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

QStringList ChangeVerify(TCallContext& ctx) {
    TStore& st = ctx.Store;
    const qint64 userId = CurrentOrPendingUser(ctx);
    if (userId == 0)
        return Refuse(QStringLiteral("You are not signed on."));
    const QStringList parts = ctx.Literal(0).split(QLatin1Char('^'));
    if (parts.size() != 3)
        return Refuse(QStringLiteral("The codes could not be read."));
    QStringList codes;
    for (const QString& p : parts) {
        const QString c = UnobscureText(p);
        if (c.isNull())
            return Refuse(QStringLiteral("The codes could not be read."));
        codes << c.toUpper();
    }
    const QString& oldCode = codes[0];
    const QString& newCode = codes[1];
    const QString& confirm = codes[2];
    const std::optional<TUserRow> user = FindUser(st, userId);
    if (!user || user->Disabled)
        return Refuse(QStringLiteral("This account has been disabled."));
    // The old code is a guess like any other: counted, and locked on its own.
    const QDateTime now = SignonNow();
    if (!TakeCodeAttempt(st, userId, ECodeGuess::VerifyChange, now))
        return Refuse(ChangeLockedText(st));
    if (!CheckVerifyCode(*user, oldCode)) {
        if (RecordCodeFailure(st, userId, ECodeGuess::VerifyChange, now))
            return Refuse(ChangeLockedText(st));
        return Refuse(QStringLiteral("The current VERIFY code is not correct."));
    }
    ClearCodeFailures(st, userId, ECodeGuess::VerifyChange);
    if (newCode == oldCode)
        return Refuse(QStringLiteral("The new code is the same as the current one."));
    if (newCode != confirm)
        return Refuse(QStringLiteral("The confirmation code does not match."));
    const QString why = CheckVerifyCodeForm(newCode);
    if (!why.isEmpty())
        return Refuse(why.left(1).toUpper() + why.mid(1) + QLatin1Char('.'));
    try {
        SetVerifyCode(st, userId, newCode, QDate::currentDate());
    } catch (const EStoreRefusal& e) {
        const QString text = QString::fromStdString(e.what());
        return Refuse(text.left(1).toUpper() + text.mid(1) + QLatin1Char('.'));
    }
    if (ctx.Session.UserId == 0)
        CompleteSignOn(ctx, userId);
    return {QStringLiteral("0")};
}

QStringList DivisionGet(TCallContext& ctx) {
    const qint64 userId = RequireUser(ctx);
    const QList<TDivisionRow> divisions = UserDivisions(ctx.Store, userId);
    // One division (or none) needs no choice: it was taken at sign-on.
    if (divisions.size() < 2)
        return {QStringLiteral("0")};
    QStringList out{QString::number(divisions.size())};
    for (const TDivisionRow& d : divisions)
        out << QStringLiteral("%1^%2^%3^%4")
                   .arg(d.Id)
                   .arg(d.Name, d.Number, d.IsDefault ? QStringLiteral("1") : QStringLiteral("0"));
    return out;
}

QStringList DivisionSet(TCallContext& ctx) {
    const qint64 userId = RequireUser(ctx);
    const QString number = ctx.Literal(0).trimmed();
    for (const TDivisionRow& d : UserDivisions(ctx.Store, userId))
        if (!number.isEmpty() && d.Number == number) {
            ctx.Session.DivisionId = d.Id;
            return {QStringLiteral("1")};
        }
    return {QStringLiteral("0")};
}

QStringList GetUserInfo(TCallContext& ctx) {
    const qint64 userId = RequireUser(ctx);
    const std::optional<TUserRow> user = FindUser(ctx.Store, userId);
    if (!user)
        throw ERoutineError(QStringLiteral("The signed-on user no longer exists."));
    QString division;
    for (const TDivisionRow& d : UserDivisions(ctx.Store, userId))
        if (d.Id == ctx.Session.DivisionId)
            division = QStringLiteral("%1^%2^%3").arg(d.Id).arg(d.Name, d.Number);
    const int timeout = user->TimeoutSeconds > 0
                            ? user->TimeoutSeconds
                            : ServerParamInt(ctx.Store, QStringLiteral("BROKER TIMEOUT"), 300);
    return {QString::number(user->Id),
            user->Name,
            user->StandardName,
            division,
            user->Title,
            user->Service,
            user->Language,
            QString::number(timeout),
            user->Vpid};
}

// A token of the sign-on service: base64url(payload) "." base64url(HMAC-SHA-256 of
// the first part under the key shared with the service, server parameter "TOKEN
// SERVICE KEY", hex). The payload is JSON with "sid", "upn", "logon" and "exp"
// (seconds since 1970). Returns the service identity, or empty when invalid.
QString ValidTokenSid(TStore& st, const QString& token) {
    const QByteArray hexKey = ServerParam(st, QStringLiteral("TOKEN SERVICE KEY")).trimmed().toLatin1();
    unsigned char key[crypto_auth_hmacsha256_KEYBYTES];
    size_t keyLen = 0;
    if (hexKey.isEmpty() ||
        sodium_hex2bin(key, sizeof key, hexKey.constData(), size_t(hexKey.size()), nullptr, &keyLen,
                       nullptr) != 0 ||
        keyLen != sizeof key)
        return QString();
    const int dot = token.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    const QByteArray body = token.left(dot).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(token.mid(dot + 1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    bool ok = decoded && decoded.decoded.size() == crypto_auth_hmacsha256_BYTES &&
              crypto_auth_hmacsha256_verify(
                  reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                  reinterpret_cast<const unsigned char*>(body.constData()), size_t(body.size()), key) == 0;
    sodium_memzero(key, sizeof key);
    if (!ok)
        return QString();
    const auto payload = QByteArray::fromBase64Encoding(body, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return QString();
    const QJsonObject o = QJsonDocument::fromJson(*payload).object();
    if (qint64(o.value(QStringLiteral("exp")).toDouble()) <= QDateTime::currentSecsSinceEpoch())
        return QString();
    return o.value(QStringLiteral("sid")).toString();
}

QStringList EssoValidate(TCallContext& ctx) {
    TStore& st = ctx.Store;
    if (ServerParam(st, QStringLiteral("TOKEN SERVICE KEY")).trimmed().isEmpty())
        return CodeReply(0, false, false, QStringLiteral("Token sign-on is not available on this server."));
    QString token;
    if (ctx.Count() > 0 && !ctx.List(0).isEmpty()) {
        // Pieces under "0", "1", ... in numeric order, whatever the wire order.
        QVector<QPair<int, QString>> pieces;
        for (const auto& p : ctx.List(0))
            pieces.append({p.first.toInt(), p.second});
        std::sort(pieces.begin(), pieces.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : pieces)
            token += p.second;
    } else {
        token = ctx.Literal(0);
    }
    const QString sid = ValidTokenSid(st, token);
    if (sid.isEmpty())
        return CodeReply(0, false, false, QString());
    TStmt s = st.Prepare("SELECT id FROM users WHERE token_sid = ?");
    TStmtScope scope{s};
    s.Bind(1, sid);
    const qint64 userId = s.Step() ? s.Int(0) : 0;
    s.Reset();
    if (userId == 0) {
        ctx.Session.Vars.insert(kTokenSid, sid);
        return CodeReply(0, false, false, QStringLiteral("This identity is not yet linked to a Tolva user."));
    }
    const std::optional<TUserRow> user = FindUser(st, userId);
    const QDateTime now = SignonNow();
    if (!user || user->Disabled)
        return CodeReply(0, true, false, QStringLiteral("This account has been disabled."));
    if (IsLockedOut(*user, now))
        return CodeReply(0, true, false, LockedText(st));
    CompleteSignOn(ctx, userId);
    return CodeReply(userId, false, false, QString());
}

QStringList IamBindUser(TCallContext& ctx) {
    TStore& st = ctx.Store;
    const qint64 userId = RequireUser(ctx);
    const QString sid = ctx.Literal(0);
    const QString expected = ServerParam(st, QStringLiteral("IAM APPLICATION"), QStringLiteral("TESSALINE"));
    // Only the identity of a token this server checked in this session may be bound.
    const QString seen = ctx.Session.Vars.value(kTokenSid);
    if (sid.isEmpty() || sid != seen || ctx.Literal(1) != expected)
        return {QStringLiteral("0")};
    st.Prepare("UPDATE users SET token_sid = NULL WHERE token_sid = ?").Bind(1, sid).Run();
    st.Prepare("UPDATE users SET token_sid = ? WHERE id = ?").Bind(1, sid).Bind(2, userId).Run();
    ctx.Session.Vars.remove(kTokenSid);
    return {QStringLiteral("1")};
}

QStringList CreateContext(TCallContext& ctx) {
    const QString name = UnobscureText(ctx.Literal(0));
    if (name.isEmpty())
        return {QStringLiteral("0")};
    if (ctx.Session.UserId == 0 || !HasOption(ctx.Store, ctx.Session.UserId, name))
        throw ERoutineError(QStringLiteral("Application context has not been created: the user does not have "
                                           "access to option ") +
                            name + QLatin1Char('.'));
    ctx.Session.Context = name;
    return {QStringLiteral("1")};
}

TRoutineDef Def(const char* name, TRoutineHandler h, bool sensitive) {
    return TRoutineDef{R(name), std::move(h), false, QString(), sensitive};
}

const TRoutineRegistrar s_signon{
    Def(rpc::SignonSetup, SignonSetup, true),
    Def(rpc::IntroMsg, IntroMsg, false),
    Def(rpc::AvCode, AvCode, true),
    Def(rpc::AvHelp, AvHelp, false),
    Def(rpc::ChangeVerify, ChangeVerify, true),
    Def(rpc::DivisionGet, DivisionGet, false),
    Def(rpc::DivisionSet, DivisionSet, false),
    Def(rpc::GetUserInfo, GetUserInfo, false),
    Def(rpc::EssoValidate, EssoValidate, true),
    Def(rpc::IamBindUser, IamBindUser, true),
    Def(rpc::CreateContext, CreateContext, false),
};
} // namespace
