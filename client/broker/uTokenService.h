#pragma once
// The single sign-on token service: when the machine settings name one
// ("Software\Tolva\Broker", value "TokenService", an https address), one POST
// asks it for a signed token for the user running the program.
//
// Request:  POST <address>, Content-Type application/json,
//           {"logon": <logon name>, "securityId": <OS security identifier>,
//            "interactive": <true when the certificate choice may be shown>}
//           over TLS with the server certificate checked; a client certificate
//           and key (PEM files named by "TokenServiceCertificate" and
//           "TokenServiceKey") authenticate the user when configured, and
//           "TokenServiceCA" may add a trusted authority (PEM).
// Response: 200 with {"token": text, "securityId": text, "upn": text,
//           "logonName": text}; anything else means no token.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

struct TSsoToken {
    QString Token;
    QString SecurityId; // the user's security identifier at the service
    QString Upn;        // user principal name
    QString LogonName;
};

class TTokenService {
public:
    virtual ~TTokenService() = default;
    // A token for the current user, or nothing (no service, refused, unreachable).
    virtual std::optional<TSsoToken> RequestToken(bool ShowCertDialog) = 0;
};

// The HTTPS service at one address.
class THttpsTokenService : public TTokenService {
public:
    explicit THttpsTokenService(QUrl address, int timeoutMs = 30000);
    std::optional<TSsoToken> RequestToken(bool ShowCertDialog) override;

private:
    QUrl FAddress;
    int FTimeoutMs;
};

// The service in force: one installed with SetTokenService, else the configured
// one; nullptr when none is configured (token sign-on off).
std::shared_ptr<TTokenService> CurrentTokenService();
// Installs a service (tests); nullptr returns to the machine settings.
void SetTokenService(std::shared_ptr<TTokenService> service);

// The request body and the reading of the reply, as described above.
QByteArray TokenRequestBody(const QString& LogonName, const QString& SecurityId, bool Interactive);
std::optional<TSsoToken> ParseTokenReply(const QByteArray& Body);
