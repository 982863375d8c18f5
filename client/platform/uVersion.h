#pragma once
// The program's own version resource: the file version baked in by the build.
#include <QString>

namespace TVersionInfo {
QString FileVersion();
QString ProductName();
} // namespace TVersionInfo
