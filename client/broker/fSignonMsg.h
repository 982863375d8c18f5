#pragma once
// "System Use Notification": the server's notice shown after a token sign-on.
#include "uSignonBroker.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmSignonMsg : public QDialog {
    Q_OBJECT
public:
    TfrmSignonMsg(TSignonBroker& Broker, const QString& LogonName, QWidget* parent = nullptr);

    // logon name + " has " + kind of connection + domain + " using IPv4." / " using IPv6."
    static QString ConnectionText(const QString& LogonName, TConnectionSecurity Security,
                                  const QString& DomainName, int IPprotocol);

    QPlainTextEdit* mmoMsg = nullptr;
    QLabel* lblConnection = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSignonBroker& FBroker;
    bool FShown = false;
};
