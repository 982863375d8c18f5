#pragma once
// The configuration store: registry-style keys ("Software\Tolva\Broker") and
// named values under a machine-wide and a per-user root. Backed by QSettings
// (the registry on Windows, configuration files elsewhere); tests point the two
// roots at a temporary folder with QSettings::setPath (NativeFormat).
#include <QString>
#include <QStringList>

enum class TSettingsRoot { Machine, User };

// Where a key is kept. On Windows the registry key of that very name under the
// root's hive ("HKEY_LOCAL_MACHINE\Software\Tolva\Broker"); elsewhere the
// organisation's settings file of the root's scope (~/.config/Tolva.conf,
// /etc/xdg/Tolva.conf) and the group in it ("Broker/Servers").
struct TSettingsPlace {
    QString RegistryPath;
    QString Organisation;
    QString Group;
};
TSettingsPlace SettingsPlace(TSettingsRoot Root, const QString& Key);

class TSettings {
public:
    // The value's text; Found (when given) says whether the value exists.
    static QString ReadString(TSettingsRoot Root, const QString& Key, const QString& ValueName,
                              bool* Found = nullptr);
    static bool ValueExists(TSettingsRoot Root, const QString& Key, const QString& ValueName);
    // Writes the value; false when the store refused it (callers may ignore that).
    static bool WriteString(TSettingsRoot Root, const QString& Key, const QString& ValueName,
                            const QString& Value);
    // The names of the values directly under Key, in the store's order.
    static QStringList ValueNames(TSettingsRoot Root, const QString& Key);
    static bool DeleteValue(TSettingsRoot Root, const QString& Key, const QString& ValueName);
};
