/*
 * Hands build-time constants to the rest of the program, each function returning one TESSALINE_
 * macro or a fixed name. QStringLiteral takes only string literals, so the text macros must expand
 * to literals, not to variables or calls.
 */
#include "uVersion.h"

#include "uVersionValues.h"

namespace TVersionInfo {
QString FileVersion() {
    return QStringLiteral(TESSALINE_FILE_VERSION);
}
QString ProductName() {
    return QStringLiteral("Tessaline");
}
QString CompanyName() {
    return QStringLiteral(TESSALINE_COMPANY_NAME);
}
QString InternalName() {
    return QStringLiteral("tessaline");
}
QString OriginalFilename() {
    return QStringLiteral(TESSALINE_ORIGINAL_FILENAME);
}
QString LegalCopyright() {
    return QStringLiteral(TESSALINE_LEGAL_COPYRIGHT);
}
QString Comments() {
    return QStringLiteral(TESSALINE_COMMENTS);
}
QString ContactAddress() {
    return QStringLiteral(TESSALINE_CONTACT);
}
qint64 LinkTime() {
    return TESSALINE_LINK_TIME;
}
} // namespace TVersionInfo
