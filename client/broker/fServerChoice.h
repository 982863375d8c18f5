#pragma once
// The server list dialog ("Connect To"), the dialog adding a server ("Add Server"),
// and the tunnel's prompts, installed into the broker's hooks at start-up.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAddServer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddServer(QWidget* parent = nullptr);
    QLineEdit* edtAddress;
    QLineEdit* edtPortNumber;
    QLineEdit* edtSSHusername;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    void btnOKClick();
};

class TrpcConfig : public QDialog {
    Q_OBJECT
public:
    TrpcConfig(const QStringList& Entries, int Index, QWidget* parent = nullptr);
    QComboBox* cboServer;
    QLabel* pnlPort;
    QLabel* pnlSSHUsername;
    QLabel* pnlAddress;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnNew;

    QStringList Entries() const { return FEntries; }
    int ChosenIndex() const;
    void cboServerChange();
    void btnNewClick();

private:
    QStringList FEntries;
};

// Installs the dialogs above as the broker's server chooser and tunnel prompts.
void InstallBrokerDialogs();
