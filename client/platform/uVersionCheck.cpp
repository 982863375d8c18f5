/*
 * Splits both version texts into four numbers and lets the first field that differs decide.
 */
#include "uVersionCheck.h"

#include "uPieces.h"

std::array<int, 4> VersionFields(const QString& Text) {
    const QChar sep = Text.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(',');
    std::array<int, 4> fields{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = Piece(Text, sep, i + 1).trimmed().toInt(&ok);
        fields[size_t(i)] = ok ? v : 0;
    }
    return fields;
}

bool ClientVersionAllowed(const QString& ServerVersion, const QString& ClientVersion) {
    const auto server = VersionFields(ServerVersion);
    const auto client = VersionFields(ClientVersion);
    for (size_t i = 0; i < 4; ++i) {
        if (server[i] != client[i])
            return server[i] > client[i];
    }
    return true;
}
