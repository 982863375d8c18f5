#pragma once
// The program's own version resource: the values baked in by the build.
#include <QString>

namespace TVersionInfo {
QString FileVersion();
QString ProductName();
QString CompanyName();
QString InternalName();
QString OriginalFilename();
QString LegalCopyright();
QString Comments();
// Where users write about the program's accessibility.
QString ContactAddress();
// When the program was built, in seconds since 1 January 1970 (UTC).
qint64 LinkTime();
} // namespace TVersionInfo
