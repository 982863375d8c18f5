/*
 * Gets a single sign-on token with one blocking POST. CurrentTokenService returns the installed
 * service or builds one from the machine settings; RequestToken sends what TokenRequestBody makes,
 * waits in a local event loop and passes the answer to ParseTokenReply. A refusal, a timeout and a
 * malformed reply come back alike as an empty optional, so callers cannot tell them apart.
 */
#include "uTokenService.h"

#include "uSecurityId.h"
#include "uSignonSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>

namespace {
std::shared_ptr<TTokenService>& Installed() {
    static std::shared_ptr<TTokenService> s;
    return s;
}

// An empty path, a file that cannot be opened and an empty file all give an empty array, which
// RequestToken takes as "not configured".
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}
} // namespace

QByteArray TokenRequestBody(const QString& LogonName, const QString& SecurityId, bool Interactive) {
    QJsonObject o;
    o.insert(QStringLiteral("logon"), LogonName);
    o.insert(QStringLiteral("securityId"), SecurityId);
    o.insert(QStringLiteral("interactive"), Interactive);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Members that are missing or not strings read as empty text. The token itself is required:
// {"token":"x"} is accepted with the other three fields empty.
std::optional<TSsoToken> ParseTokenReply(const QByteArray& Body) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    TSsoToken t;
    t.Token = o.value(QStringLiteral("token")).toString();
    t.SecurityId = o.value(QStringLiteral("securityId")).toString();
    t.Upn = o.value(QStringLiteral("upn")).toString();
    t.LogonName = o.value(QStringLiteral("logonName")).toString();
    if (t.Token.isEmpty())
        return std::nullopt;
    return t;
}

THttpsTokenService::THttpsTokenService(QUrl address, int timeoutMs)
    : FAddress(std::move(address)), FTimeoutMs(timeoutMs) {}

std::optional<TSsoToken> THttpsTokenService::RequestToken(bool ShowCertDialog) {
    // A token travels only over a checked TLS connection.
    if (!FAddress.isValid() || FAddress.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    QNetworkRequest request(FAddress);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QByteArray ca = ReadFile(BrokerMachineSetting(QStringLiteral("TokenServiceCA")));
    if (!ca.isEmpty()) {
        // Added to the default authorities, which stay trusted as well.
        auto authorities = ssl.caCertificates();
        authorities += QSslCertificate::fromData(ca, QSsl::Pem);
        ssl.setCaCertificates(authorities);
    }
    const QByteArray cert = ReadFile(BrokerMachineSetting(QStringLiteral("TokenServiceCertificate")));
    const QByteArray key = ReadFile(BrokerMachineSetting(QStringLiteral("TokenServiceKey")));
    // The client certificate is set together with its key or not at all; one without the other is
    // ignored.
    if (!cert.isEmpty() && !key.isEmpty()) {
        ssl.setLocalCertificate(QSslCertificate(cert, QSsl::Pem));
        ssl.setPrivateKey(QSslKey(key, QSsl::Rsa, QSsl::Pem));
    }
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(FTimeoutMs);

    QNetworkAccessManager manager;
    QNetworkReply* reply =
        manager.post(request, TokenRequestBody(CurrentLogonName(), CurrentUserSecurityId(), ShowCertDialog));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout above counts time without progress, while this one bounds the whole
    // wait: 31000 ms with the default of 30000.
    QTimer::singleShot(FTimeoutMs + 1000, &loop, &QEventLoop::quit);
    // User input stays queued during the wait, so no click or key is handled from inside this
    // call.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::optional<TSsoToken> token;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        token = ParseTokenReply(reply->readAll());
    else
        reply->abort();
    reply->deleteLater();
    return token;
}

std::shared_ptr<TTokenService> CurrentTokenService() {
    if (Installed())
        return Installed();
    const QString address = BrokerMachineSetting(QStringLiteral("TokenService")).trimmed();
    if (address.isEmpty())
        return nullptr;
    return std::make_shared<THttpsTokenService>(QUrl(address));
}

void SetTokenService(std::shared_ptr<TTokenService> service) {
    Installed() = std::move(service);
}
