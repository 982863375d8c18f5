#include "uSettings.h"

#include <QSettings>

#include <memory>

namespace {

// "Software\Org\A\B" opens the organisation's store with group "A/B"; a key outside
// "Software\" stays whole as the group of the "Tolva" store.
struct TKeyPath {
    QString Organisation;
    QString Group;
};

TKeyPath SplitKey(const QString& key) {
    QStringList parts =
        QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() >= 2 && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) {
        parts.removeFirst();
        const QString org = parts.takeFirst();
        return {org, parts.join(QLatin1Char('/'))};
    }
    return {QStringLiteral("Tolva"), parts.join(QLatin1Char('/'))};
}

std::unique_ptr<QSettings> Open(TSettingsRoot root, const QString& key) {
    const TKeyPath path = SplitKey(key);
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat,
                                         root == TSettingsRoot::Machine ? QSettings::SystemScope
                                                                        : QSettings::UserScope,
                                         path.Organisation, QString());
    // The user root must not show machine values: the two are read separately.
    s->setFallbacksEnabled(false);
    if (!path.Group.isEmpty())
        s->beginGroup(path.Group);
    return s;
}

} // namespace

QString TSettings::ReadString(TSettingsRoot Root, const QString& Key, const QString& ValueName, bool* Found) {
    auto s = Open(Root, Key);
    const bool found = s->contains(ValueName);
    if (Found)
        *Found = found;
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
    return s->status() == QSettings::NoError;
}
