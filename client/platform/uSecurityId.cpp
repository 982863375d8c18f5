/*
 * Asks the operating system for the running user's identifier and logon name, with separate code
 * for Windows and for other systems. A lookup that fails gives an empty string.
 */
#include "uSecurityId.h"

#include <QByteArray>

#ifdef _WIN32
#include <sddl.h>
#include <windows.h>
#else
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {
QString SidOfToken(HANDLE token) {
    DWORD size = 0;
    // This call passes no buffer and is expected to fail; it only reports the size needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return QString();
    QByteArray buffer(int(size), '\0');
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return QString();
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return QString();
    const QString sid = QString::fromWCharArray(text);
    // The conversion allocated the text, so it is freed here once copied.
    LocalFree(text);
    return sid;
}
} // namespace

QString CurrentUserSecurityId() {
    HANDLE token = nullptr;
    // Only a thread that impersonates a user has its own token; otherwise the process token is
    // opened.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    const QString sid = SidOfToken(token);
    CloseHandle(token);
    return sid;
}

QString CurrentLogonName() {
    wchar_t name[257];
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return QString();
    return QString::fromWCharArray(name);
}
#else
QString CurrentUserSecurityId() {
    // 22-1 is the authority the Unix user ids are mapped under by Windows file sharing.
    return QStringLiteral("S-1-22-1-") + QString::number(qulonglong(getuid()));
}

QString CurrentLogonName() {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user id without an entry returns 0 with found left null, so both are checked.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}
#endif
