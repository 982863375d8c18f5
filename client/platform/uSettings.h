#pragma once
// The configuration store: registry-style keys ("Software\Tolva\Broker") and
// named values under a machine-wide and a per-user root. Backed by QSettings
// (the registry on Windows, configuration files elsewhere); tests point the two
// roots at a temporary folder with QSettings::setPath (NativeFormat).
#include <QString>
#include <QStringList>

enum class TSettingsRoot { Machine, User };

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
