/*
 * Reads and writes the stored server entries and picks the one to connect to. ChooseServer gathers
 * the entries, lets the installed handler choose when there are several, and splits the chosen
 * text into its parts. The handler is shared by the whole process and must be installed before
 * ChooseServer runs to have a say.
 */
#include "uServerList.h"

#include "uSettings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

namespace {
TChooseServerHandler& Handler() {
    // Constructed on first call, so it is ready even if used during static initialisation.
    static TChooseServerHandler handler;
    return handler;
}
} // namespace

QStringList ReadServerEntries() {
    QStringList entries;
    QStringList names;
    for (TSettingsRoot root : {TSettingsRoot::Machine, TSettingsRoot::User}) {
        for (const QString& name : TSettings::ValueNames(root, serverlist::ServersKey)) {
            // Names are compared without case and the machine root is read first, so its SSH user
            // wins over a user value of the same name.
            if (names.contains(name, Qt::CaseInsensitive))
                continue;
            names << name;
            entries << name + QLatin1Char('=') + TSettings::ReadString(root, serverlist::ServersKey, name);
        }
    }
    return entries;
}

QString AddServerEntry(const QString& Address, const QString& Port, const QString& SSHUser) {
    const QString name = Address.trimmed() + QLatin1Char(',') + Port.trimmed();
    TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, name, SSHUser.trimmed());
    return name + QLatin1Char('=') + SSHUser.trimmed();
}

// Splits at the first "=" and then the first "," before it: "HOST,9200=joe" gives HOST, 9200 and
// joe. A missing separator leaves its part empty.
TServerEntry ParseServerEntry(const QString& Entry) {
    const int eq = Entry.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? Entry : Entry.left(eq);
    TServerEntry e;
    e.SSHUser = eq < 0 ? QString() : Entry.mid(eq + 1);
    const int comma = name.indexOf(QLatin1Char(','));
    e.Server = comma < 0 ? name : name.left(comma);
    e.Port = comma < 0 ? QString() : name.mid(comma + 1);
    return e;
}

QString NumericAddress(const QString& Name) {
    // Only capital A to F match, so an address with lower-case hex digits goes through the lookup,
    // which blocks until it finishes.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.:A-F]+$"));
    if (numeric.match(Name).hasMatch())
        return Name;
    const QHostInfo info = QHostInfo::fromName(Name);
    const QList<QHostAddress> addresses = info.addresses();
    return addresses.isEmpty() ? QString() : addresses.first().toString();
}

TChooseServerHandler SetChooseServerHandler(TChooseServerHandler NewHandler) {
    TChooseServerHandler previous = std::move(Handler());
    Handler() = std::move(NewHandler);
    return previous;
}

// On a return of 2 the three output arguments are left untouched.
int ChooseServer(QString& Server, QString& Port, QString& SSHUser) {
    QStringList entries = ReadServerEntries();
    if (entries.isEmpty()) {
        TSettings::WriteString(TSettingsRoot::User, serverlist::ServersKey, serverlist::DefaultEntryName,
                               QString());
        entries << serverlist::DefaultEntryName + QLatin1Char('=');
    }
    int index = 0;
    if (entries.size() > 1 && Handler()) {
        if (Handler()(entries, index) != 1)
            return 2;
        // The handler may have lengthened the entries, so its index is checked against the size
        // after the call.
        if (index < 0 || index >= entries.size())
            return 2;
    }
    const TServerEntry chosen = ParseServerEntry(entries.at(index));
    Server = chosen.Server;
    Port = chosen.Port;
    SSHUser = chosen.SSHUser;
    return 1;
}
