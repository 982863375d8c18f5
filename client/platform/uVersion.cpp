#include "uVersion.h"

#include "uVersionValues.h"

namespace TVersionInfo {
QString FileVersion() { return QStringLiteral(TESSALINE_FILE_VERSION); }
QString ProductName() { return QStringLiteral("Tessaline"); }
} // namespace TVersionInfo
