#pragma once
// The settings the sign-on reads: the machine key "Software\Tolva\Broker" and
// the user key "Software\Tolva\Signon" (the registry on Windows, the
// platform's configuration files elsewhere; key and value names kept).
#include <QString>

// A value of the machine key "Software\Tolva\Broker"; Default when absent.
QString BrokerMachineSetting(const QString& Name, const QString& Default = QString());
// A value of the user key "Software\Tolva\Signon"; Default when absent.
QString SignonUserSetting(const QString& Name, const QString& Default = QString());
void SetSignonUserSetting(const QString& Name, const QString& Value);
void DeleteSignonUserSetting(const QString& Name);
bool SignonUserSettingExists(const QString& Name);
