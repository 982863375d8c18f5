/*
 * Shows the server's introductory notice, with a line that tells who is connected, to which domain
 * and over what kind of connection. The constructor builds the controls, words the connection line
 * from the broker's state and applies the user's sign-on appearance settings. The notice itself is
 * fetched over the broker when the window is first shown, so the broker must outlive the window,
 * which keeps a reference to it.
 */
#include "fSignonMsg.h"

#include "fSignonConfig.h"
#include "uExceptions.h"
#include "uRoutines.h"
#include "uSignon.h"
#include "uSignonValuesGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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
    // Without a logon name the label stays blank, as the sentence would otherwise start with " has
    // ".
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
    auto* menuBar = new QMenuBar(this);
    QMenu* windowMenu = menuBar->addMenu(QStringLiteral("&Window"));
    windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    QAction* props = windowMenu->addAction(QStringLiteral("&Properties..."));
    props->setObjectName(QStringLiteral("mnuProperties"));
    connect(props, &QAction::triggered, this, [this] { TfrmSignonConfig::Execute(this); });
    auto* main = new QVBoxLayout(this);
    main->setMenuBar(menuBar);
    main->addWidget(mmoMsg, 1);
    main->addLayout(buttons);
    resize(600, 400);
    // The user's sign-on appearance settings apply to this window as well.
    const TSignonValues& values = ReadSignonValues();
    // size() is the 600 by 400 set just above, so the resize has to come before this call.
    PlaceSignonWindow(this, values, size());
    ApplySignonIntroLook(mmoMsg, values);
    // finished is emitted after Escape and the close box as well as after OK.
    connect(this, &QDialog::finished, this, [this] { RememberSignonWindow(this); });
}

// USER1, Encrypted, EXAMPLE and 6 give "USER1 has an encrypted connection to EXAMPLE using IPv6.";
// a protocol other than 6 is worded as IPv4.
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
    // Qt sends a show event again when a hidden window reappears. The flag is set before the call,
    // so neither a second show nor a failed fetch repeats it.
    if (FShown)
        return;
    FShown = true;
    try {
        // On an ETessalineError the text stays blank and OK still works; an exception must not
        // leave a Qt event handler.
        mmoMsg->setPlainText(SignonCall(FBroker, QString::fromLatin1(rpc::IntroMsg)).join(QLatin1Char('\n')));
    } catch (const ETessalineError&) {
    }
}
