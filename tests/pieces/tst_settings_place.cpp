// Where the settings are kept: the registry keys by their full names on Windows,
// a file with groups elsewhere; and, in a test run, only in the run's own folder.
#include "uSettings.h"
#include "uTestRegistry.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

class TestSettingsPlace : public QObject {
    Q_OBJECT
private slots:
    void place_data() {
        // The root travels as an int, so TSettingsRoot needs no metatype declaration to be a test
        // column; place() casts it back.
        QTest::addColumn<int>("root");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("registry");
        QTest::addColumn<QString>("group");
        QTest::newRow("broker") << int(TSettingsRoot::Machine) << "Software\\Tolva\\Broker"
                                << "HKEY_LOCAL_MACHINE\\Software\\Tolva\\Broker"
                                << "Broker";
        // The group is the key without its "Software\\Tolva\\" start, the remaining backslashes
        // turned into slashes, which QSettings uses to separate nested groups.
        QTest::newRow("servers") << int(TSettingsRoot::Machine) << "Software\\Tolva\\Broker\\Servers"
                                 << "HKEY_LOCAL_MACHINE\\Software\\Tolva\\Broker\\Servers"
                                 << "Broker/Servers";
        QTest::newRow("sign-on, the user's") << int(TSettingsRoot::User) << "Software\\Tolva\\Signon"
                                             << "HKEY_CURRENT_USER\\Software\\Tolva\\Signon"
                                             << "Signon";
        // A key without the prefix gets it in the registry path and lands in the same group,
        // "Broker", as the full key in the first row, so the group alone does not tell the two
        // spellings apart.
        QTest::newRow("a key outside Software") << int(TSettingsRoot::User) << "Broker"
                                                << "HKEY_CURRENT_USER\\Software\\Tolva\\Broker"
                                                << "Broker";
    }
    void place() {
        QFETCH(int, root);
        QFETCH(QString, key);
        QFETCH(QString, registry);
        QFETCH(QString, group);
        const TSettingsPlace p = SettingsPlace(TSettingsRoot(root), key);
        QCOMPARE(p.RegistryPath, registry);
        QCOMPARE(p.Organisation, QStringLiteral("Tolva"));
        QCOMPARE(p.Group, group);
    }

    // The test run's own folder holds both scopes; the machine's files stay as they are.
    void testRunWritesOnlyItsOwnFolder() {
        QVERIFY(TSettings::WriteString(TSettingsRoot::Machine, QStringLiteral("Software\\Tolva\\Broker"),
                                       QStringLiteral("PlaceTest"), QStringLiteral("1")));
        QVERIFY(TSettings::WriteString(TSettingsRoot::User, QStringLiteral("Software\\Tolva\\Signon"),
                                       QStringLiteral("PlaceTest"), QStringLiteral("1")));
        // Plain QSettings objects, opened by the organisation alone, show where each scope is kept
        // during the run. Both paths must lie below the temporary folder; the message prints the
        // path if one does not.
        for (const QSettings::Scope scope : {QSettings::SystemScope, QSettings::UserScope}) {
            const QSettings s(QSettings::NativeFormat, scope, QStringLiteral("Tolva"));
            QVERIFY2(s.fileName().startsWith(QDir::tempPath()), qPrintable(s.fileName()));
        }
        // Opened without a group, so the value is asked for as "Broker/PlaceTest". Finding it in
        // SystemScope shows that a Machine write goes to the system scope.
        const QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Tolva"));
        QCOMPARE(machine.value(QStringLiteral("Broker/PlaceTest")).toString(), QStringLiteral("1"));
    }
};

TESSALINE_TEST(TestSettingsPlace)
#include "tst_settings_place.moc"
