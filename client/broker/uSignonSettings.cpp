#include "uSignonSettings.h"

#include "uSettings.h"

#include <QSettings>

// Through the settings layer, so these values sit beside the broker's own
// under "Software\Tolva\Broker" on every platform.
QString BrokerMachineSetting(const QString& Name, const QString& Default) {
    bool found = false;
    const QString value = TSettings::ReadString(TSettingsRoot::Machine,
                                                QStringLiteral("Software\\Tolva\\Broker"), Name, &found);
    return found ? value : Default;
}

namespace {
const QString SignonKey = QStringLiteral("Software\\Tolva\\Signon");
}

// The user key goes through the settings layer so that every reader of
// "Software\Tolva\Signon" sees the same store.
QString SignonUserSetting(const QString& Name, const QString& Default) {
    bool found = false;
    const QString value = TSettings::ReadString(TSettingsRoot::User, SignonKey, Name, &found);
    return found ? value : Default;
}

void SetSignonUserSetting(const QString& Name, const QString& Value) {
    TSettings::WriteString(TSettingsRoot::User, SignonKey, Name, Value); // a refused write only loses a look
}

void DeleteSignonUserSetting(const QString& Name) {
    TSettings::DeleteValue(TSettingsRoot::User, SignonKey, Name);
}

bool SignonUserSettingExists(const QString& Name) {
    return TSettings::ValueExists(TSettingsRoot::User, SignonKey, Name);
}
