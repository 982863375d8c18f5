#include "fSignonMsg.h"

#include "uExceptions.h"
#include "uRoutines.h"
#include "uSignon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSignonMsg::TfrmSignonMsg(TSignonBroker& Broker, const QString& LogonName, QWidget* parent)
    : QDialog(parent), FBroker(Broker) {
    setObjectName(QStringLiteral("frmSignonMsg"));
    setWindowTitle(QStringLiteral("System Use Notification"));
    mmoMsg = new QPlainTextEdit(this);
    mmoMsg->setObjectName(QStringLiteral("mmoMsg"));
    mmoMsg->setReadOnly(true);
    lblConnection = new QLabel(this);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    if (!LogonName.isEmpty())
        lblConnection->setText(ConnectionText(LogonName, Broker.ConnectionSecurity(),
                                              Broker.LogIn().DomainName, Broker.IPprotocol()));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblConnection, 1);
    buttons->addWidget(btnOK);
    auto* main = new QVBoxLayout(this);
    main->addWidget(mmoMsg, 1);
    main->addLayout(buttons);
    resize(600, 400);
}

QString TfrmSignonMsg::ConnectionText(const QString& LogonName, TConnectionSecurity Security,
                                      const QString& DomainName, int IPprotocol) {
    QString kind;
    switch (Security) {
    case TConnectionSecurity::Secure:
        kind = QStringLiteral("a secure connection to ");
        break;
    case TConnectionSecurity::Encrypted:
        kind = QStringLiteral("an encrypted connection to ");
        break;
    case TConnectionSecurity::Plain:
        kind = QStringLiteral("a connection to ");
        break;
    }
    return LogonName + QStringLiteral(" has ") + kind + DomainName +
           (IPprotocol == 6 ? QStringLiteral(" using IPv6.") : QStringLiteral(" using IPv4."));
}

void TfrmSignonMsg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    try {
        mmoMsg->setPlainText(SignonCall(FBroker, QString::fromLatin1(rpc::IntroMsg)).join(QLatin1Char('\n')));
    } catch (const ETessalineError&) {
    }
}
