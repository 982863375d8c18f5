/*
 * Maps each key to a place, opens a fresh QSettings there, performs one operation and lets the
 * object go, so no store stays open between calls. On Windows the place is a full registry path;
 * elsewhere it is an organisation's file and a group inside it. Writes and deletions sync before
 * they report success.
 */
#include "uSettings.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> Open(TSettingsRoot root, const QString& key) {
    const TSettingsPlace place = SettingsPlace(root, key);
#ifdef _WIN32
    // The key by its full name: an organisation without an application name would
    // open "Software\Tolva\OrganizationDefaults" instead.
    auto s = std::make_unique<QSettings>(place.RegistryPath, QSettings::NativeFormat);
#else
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat,
                                         root == TSettingsRoot::Machine ? QSettings::SystemScope
                                                                        : QSettings::UserScope,
                                         place.Organisation, QString());
    if (!place.Group.isEmpty())
        s->beginGroup(place.Group);
#endif
    // The user root must not show machine values: the two are read separately.
    s->setFallbacksEnabled(false);
    return s;
}

} // namespace

// "Software\Org\A\B" is the organisation's store with group "A/B"; a key outside
// "Software\" stays whole as the group of the "Tolva" store.
TSettingsPlace SettingsPlace(TSettingsRoot Root, const QString& Key) {
    // Both kinds of slash separate parts and empty parts are dropped, so a doubled or trailing
    // slash does not change the place.
    QStringList parts =
        QString(Key).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    TSettingsPlace p;
    p.RegistryPath = (Root == TSettingsRoot::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                                     : QStringLiteral("HKEY_CURRENT_USER\\")) +
                     parts.join(QLatin1Char('\\'));
    // "Software\Tolva\Broker\Servers" gives organisation "Tolva" and group "Broker/Servers".
    // RegistryPath was built before the parts are taken off, so it keeps the whole key. "Software"
    // alone has one part and takes the other branch.
    if (parts.size() >= 2 && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) {
        parts.removeFirst();
        p.Organisation = parts.takeFirst();
    } else {
        p.Organisation = QStringLiteral("Tolva");
        // Replaces the path built above: the user key "Broker" becomes
        // "HKEY_CURRENT_USER\Software\Tolva\Broker".
        p.RegistryPath =
            (Root == TSettingsRoot::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tolva\\")
                                            : QStringLiteral("HKEY_CURRENT_USER\\Software\\Tolva\\")) +
            parts.join(QLatin1Char('\\'));
    }
    p.Group = parts.join(QLatin1Char('/'));
    return p;
}

QString TSettings::ReadString(TSettingsRoot Root, const QString& Key, const QString& ValueName, bool* Found) {
    auto s = Open(Root, Key);
    const bool found = s->contains(ValueName);
    if (Found)
        *Found = found;
    // A missing value and an empty one both return empty text; only Found tells them apart.
    return found ? s->value(ValueName).toString() : QString();
}

bool TSettings::ValueExists(TSettingsRoot Root, const QString& Key, const QString& ValueName) {
    return Open(Root, Key)->contains(ValueName);
}

bool TSettings::WriteString(TSettingsRoot Root, const QString& Key, const QString& ValueName,
                            const QString& Value) {
    auto s = Open(Root, Key);
    if (!s->isWritable())
        return false;
    s->setValue(ValueName, Value);
    // setValue may only change the copy in memory; sync writes it out, so the status is read after
    // it.
    s->sync();
    return s->status() == QSettings::NoError;
}

QStringList TSettings::ValueNames(TSettingsRoot Root, const QString& Key) {
    return Open(Root, Key)->childKeys();
}

bool TSettings::DeleteValue(TSettingsRoot Root, const QString& Key, const QString& ValueName) {
    auto s = Open(Root, Key);
    if (!s->isWritable())
        return false;
    s->remove(ValueName);
    s->sync();
    // True says that the store reported no error, not that the value existed before.
    return s->status() == QSettings::NoError;
}
