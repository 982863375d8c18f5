/*
 * Drives the real server dialogs through ChooseServer and checks the strings it returns.
 * ChooseServer does not return while its modal dialog is open, so each test first queues a
 * callback with OnNextModal that fills in and closes the dialog. Before each test, init points
 * both configuration roots at a new folder, writes one entry to each and installs the dialogs;
 * cleanup removes the handler.
 */
#include "fDialogDriver.h"
#include "fServerChoice.h"
#include "uServerList.h"
#include "uSettings.h"
#include "uTestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestServerChoice : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FDir->filePath("machine"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath("user"));
        // One entry in each root makes two, enough for the dialog to be shown. The machine's entry
        // is listed first, at index 0, and the user's at index 1.
        TSettings::WriteString(TSettingsRoot::Machine, serverlist::ServersKey, "10.0.0.5,9200", "");
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, "127.0.0.1,9300", "bob");
        InstallBrokerDialogs();
        TDialogDriver::ResetMissed();
    }
    void cleanup() { SetChooseServerHandler(nullptr); }

    void chooseAnotherEntry() {
        QString caption, port, user, address;
        TDialogDriver::OnNextModal([&](QWidget* dlg) {
            caption = dlg->windowTitle();
            QCOMPARE(qobject_cast<QLabel*>(TDialogDriver::Child(dlg, "pnlPort"))->text(),
                     QStringLiteral("9200"));
            // Port 9200 was shown for index 0. The labels are read again after this change and
            // before OK, which shows that they follow the selection.
            qobject_cast<QComboBox*>(TDialogDriver::Child(dlg, "cboServer"))->setCurrentIndex(1);
            port = qobject_cast<QLabel*>(TDialogDriver::Child(dlg, "pnlPort"))->text();
            user = qobject_cast<QLabel*>(TDialogDriver::Child(dlg, "pnlSSHUsername"))->text();
            address = qobject_cast<QLabel*>(TDialogDriver::Child(dlg, "pnlAddress"))->text();
            TDialogDriver::Click(dlg, "btnOK");
        });
        QString server, p, u;
        QCOMPARE(ChooseServer(server, p, u), 1);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(caption, QStringLiteral("Connect To"));
        QCOMPARE(port, QStringLiteral("9300"));
        QCOMPARE(user, QStringLiteral("bob"));
        QCOMPARE(address, QStringLiteral("127.0.0.1"));
        QCOMPARE(server, QStringLiteral("127.0.0.1"));
        QCOMPARE(p, QStringLiteral("9300"));
        QCOMPARE(u, QStringLiteral("bob"));
    }

    void newServerIsStoredAndChosen() {
        QString addCaption;
        TDialogDriver::OnNextModal([&](QWidget* dlg) {
            // The inner callback must be queued before btnNew is clicked, since that click opens
            // the second dialog and does not return until it is closed.
            TDialogDriver::OnNextModal([&](QWidget* add) {
                addCaption = add->windowTitle();
                TDialogDriver::SetText(add, "edtAddress", "tolva3.example");
                TDialogDriver::SetText(add, "edtPortNumber", "9444");
                TDialogDriver::SetText(add, "edtSSHusername", "carol");
                TDialogDriver::Click(add, "btnOK");
            });
            TDialogDriver::Click(dlg, "btnNew");
            // OK is pressed without touching the combo box, so the entry just added must already
            // be the selected one.
            TDialogDriver::Click(dlg, "btnOK");
        });
        QString server, p, u;
        QCOMPARE(ChooseServer(server, p, u), 1);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(addCaption, QStringLiteral("Add Server"));
        QCOMPARE(server, QStringLiteral("tolva3.example"));
        QCOMPARE(p, QStringLiteral("9444"));
        QCOMPARE(u, QStringLiteral("carol"));
        // The entry is kept under the joined name "tolva3.example,9444" with the user name as
        // data.
        QCOMPARE(TSettings::ReadString(TSettingsRoot::User, serverlist::ServersKey, "tolva3.example,9444"),
                 QStringLiteral("carol"));
    }

    void cancelReturnsTwo() {
        TDialogDriver::OnNextModal([](QWidget* dlg) { TDialogDriver::Click(dlg, "btnCancel"); });
        QString server, p, u;
        // Cancel must arrive as 2; the three strings are not checked in this case.
        QCOMPARE(ChooseServer(server, p, u), 2);
        QVERIFY(!TDialogDriver::Missed());
    }
};

TESSALINE_TEST(TestServerChoice)
#include "tst_serverchoice.moc"
