#pragma once
// The start-up check that this client may run against the server's required version.
#include <QString>
#include <array>

// Four numbers of a version text: "." separates them when the text has one,
// otherwise ","; a field that is missing or not a number counts as 0.
std::array<int, 4> VersionFields(const QString& Text);

// True when the server's version, compared field by field from the first, is at
// least the client's: an older or equal client runs, a newer one does not.
bool ClientVersionAllowed(const QString& ServerVersion, const QString& ClientVersion);
