#include "uSignonSettings.h"

#include <QSettings>

QString BrokerMachineSetting(const QString& Name, const QString& Default) {
    QSettings s(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Tolva"),
                QStringLiteral("Broker"));
    return s.value(Name, Default).toString();
}

QString SignonUserSetting(const QString& Name, const QString& Default) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tolva"),
                QStringLiteral("Signon"));
    return s.value(Name, Default).toString();
}

void SetSignonUserSetting(const QString& Name, const QString& Value) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tolva"),
                QStringLiteral("Signon"));
    s.setValue(Name, Value);
}
