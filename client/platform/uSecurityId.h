#pragma once
// The operating system's identifier of the user running the program, as text.
#include <QString>

// Windows: the security identifier of the thread's token, else the process
// token ("S-1-5-21-..."). Elsewhere: the numeric user id in the same shape,
// "S-1-22-1-<uid>", so one user always gives the same text. Empty when unknown.
QString CurrentUserSecurityId();
// The logon name of the user running the program (empty when unknown).
QString CurrentLogonName();
