#pragma once
// tolvad's sub-commands (init-demo, user administration, backup, integrity check).
#include <QStringList>

// Runs the sub-command named by args[0]; returns the process exit code.
// Returns -1 when args[0] is not a sub-command.
int RunAdminCommand(const QStringList& args);
