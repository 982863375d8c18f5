#pragma once
// The list of servers the user may connect to, kept under "Software\Tolva\Broker\Servers":
// each value is named "address,port" and holds the SSH user name (often empty).
// An entry as the list shows it is "address,port=sshuser".
#include <QString>
#include <QStringList>

#include <functional>

namespace serverlist {
inline const QString ServersKey = QStringLiteral("Software\\Tolva\\Broker\\Servers");
inline const QString DefaultEntryName = QStringLiteral("BROKERSERVER,9200");
} // namespace serverlist

struct TServerEntry {
    QString Server;
    QString Port;
    QString SSHUser;
};

// Machine entries first, then user entries not already present.
QStringList ReadServerEntries();
// Writes the user value "address,port" with the SSH user as data; returns the entry text.
QString AddServerEntry(const QString& Address, const QString& Port, const QString& SSHUser);
TServerEntry ParseServerEntry(const QString& Entry);
// The address as numbers: a name made only of digits, ".", ":" and "A".."F" is kept;
// any other name is looked up (empty when the lookup finds nothing).
QString NumericAddress(const QString& Name);

// The "Connect To" dialog: shows Entries (it may add to them with AddServerEntry) with
// Index selected first; returns 1 with Index set to the chosen entry, or 2 when cancelled.
using TChooseServerHandler = std::function<int(QStringList& Entries, int& Index)>;
// Installs the dialog (the GUI does at start); returns the previous one.
TChooseServerHandler SetChooseServerHandler(TChooseServerHandler Handler);

// 1 with Server, Port and SSHUser of the entry chosen, or 2 when the user cancelled.
// No entry: the default "BROKERSERVER,9200" is written and used; one entry: used
// without asking; more: the dialog decides (without one installed, the first entry).
int ChooseServer(QString& Server, QString& Port, QString& SSHUser);
