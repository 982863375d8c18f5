/*
 * Gives the broker its server-choosing windows: one picks from a list of servers, another adds a
 * server to it. TrpcConfig works on its own copy of the entries, and a combo box row has the same
 * number as its entry there, so the two must grow together. InstallBrokerDialogs wraps the chooser
 * and two simple text prompts as handlers, which run only when the broker calls them and pass
 * results back through reference parameters.
 */
#include "fServerChoice.h"

#include "uBroker.h"
#include "uMessageBox.h"
#include "uServerList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TfrmAddServer::TfrmAddServer(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAddServer");
    setWindowTitle("Add Server");
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName("edtAddress");
    edtPortNumber = new QLineEdit(this);
    edtPortNumber->setObjectName("edtPortNumber");
    // The port starts filled in, so the address is the only field a user has to type; btnOKClick
    // does not require an SSH user name.
    edtPortNumber->setText("9200");
    edtSSHusername = new QLineEdit(this);
    edtSSHusername->setObjectName("edtSSHusername");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* form = new QFormLayout;
    form->addRow("&Address:", edtAddress);
    form->addRow("&Port:", edtPortNumber);
    form->addRow("&SSH username:", edtSSHusername);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmAddServer::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAddServer::btnOKClick() {
    bool ok = false;
    // The conversion takes the whole text or fails: "92x" leaves ok false, while "70000" converts
    // and is refused by the range test below.
    const int port = edtPortNumber->text().trimmed().toInt(&ok);
    const QString address = edtAddress->text().trimmed();
    // The address and port become the value name "address,port": neither may hold
    // the separators of an entry.
    if (address.isEmpty() || address.contains(QRegularExpression("[,=\\s]")) || !ok || port < 1 ||
        port > 65535) {
        // A refused entry leaves the window open with the typed text in place, so it can be
        // corrected.
        ShowMessageBox("Enter the server's address and a port number from 1 to 65535.", "Add Server",
                       mb::IconWarning);
        return;
    }
    accept();
}

TrpcConfig::TrpcConfig(const QStringList& Entries, int Index, QWidget* parent)
    : QDialog(parent), FEntries(Entries) {
    setObjectName("rpcConfig");
    setWindowTitle("Connect To");
    cboServer = new QComboBox(this);
    cboServer->setObjectName("cboServer");
    pnlPort = new QLabel(this);
    pnlPort->setObjectName("pnlPort");
    pnlSSHUsername = new QLabel(this);
    pnlSSHUsername->setObjectName("pnlSSHUsername");
    pnlAddress = new QLabel(this);
    pnlAddress->setObjectName("pnlAddress");
    for (QLabel* l : {pnlPort, pnlSSHUsername, pnlAddress})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnNew = new QPushButton("&New", this);
    btnNew->setObjectName("btnNew");

    // Shows the part before the first "=": the entry "alpha,9200=jo" appears as "alpha,9200".
    for (const QString& e : FEntries)
        cboServer->addItem(e.section('=', 0, 0));

    auto* form = new QFormLayout;
    form->addRow("&Server:", cboServer);
    form->addRow("Port:", pnlPort);
    form->addRow("SSH username:", pnlSSHUsername);
    form->addRow("Address:", pnlAddress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    // An index outside the list falls back to the first row. With no entries the combo box stays
    // at -1, which cboServerChange answers by disabling OK.
    cboServer->setCurrentIndex(Index >= 0 && Index < FEntries.size() ? Index : 0);
    // Called by hand because the signal is connected only on the next line; the labels and btnOK
    // must already exist here.
    cboServerChange();
    connect(cboServer, &QComboBox::currentIndexChanged, this, &TrpcConfig::cboServerChange);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, &TrpcConfig::btnNewClick);
}

int TrpcConfig::ChosenIndex() const {
    return cboServer->currentIndex();
}

void TrpcConfig::cboServerChange() {
    const int i = cboServer->currentIndex();
    // Covers the -1 of an empty combo box; OK stays disabled until there is an entry to choose.
    if (i < 0 || i >= FEntries.size()) {
        pnlPort->clear();
        pnlSSHUsername->clear();
        pnlAddress->clear();
        btnOK->setEnabled(false);
        return;
    }
    const TServerEntry e = ParseServerEntry(FEntries.at(i));
    pnlPort->setText(e.Port);
    pnlSSHUsername->setText(e.SSHUser);
    pnlAddress->setText(NumericAddress(e.Server));
    btnOK->setEnabled(true);
}

void TrpcConfig::btnNewClick() {
    TfrmAddServer dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString entry =
        AddServerEntry(dlg.edtAddress->text(), dlg.edtPortNumber->text(), dlg.edtSSHusername->text());
    // The entry must be in FEntries before the row is added: the first row of an empty combo box
    // becomes current at once, and cboServerChange then looks its entry up.
    FEntries << entry;
    cboServer->addItem(entry.section('=', 0, 0));
    cboServer->setCurrentIndex(FEntries.size() - 1);
}

void InstallBrokerDialogs() {
    SetChooseServerHandler([](QStringList& entries, int& index) {
        TrpcConfig dlg(entries, index);
        const bool ok = dlg.exec() == QDialog::Accepted;
        // The list goes back even after Cancel, so servers added with New are kept by the caller.
        // The index changes only on OK, which returns 1; Cancel returns 2.
        entries = dlg.Entries();
        if (!ok)
            return 2;
        index = dlg.ChosenIndex();
        return 1;
    });
    TRPCBroker::SetSSHUserPrompt([](const QString& caption, QString& value) {
        bool ok = false;
        // Cancel gives an empty text, the same as an empty answer, so only the returned flag tells
        // the two apart.
        value = QInputDialog::getText(nullptr, caption, caption, QLineEdit::Normal, QString(), &ok);
        return ok;
    });
    TRPCBroker::SetPasswordPrompt([](const QString& caption, QString& value) {
        bool ok = false;
        value = QInputDialog::getText(nullptr, caption, caption, QLineEdit::Password, QString(), &ok);
        return ok;
    });
}
