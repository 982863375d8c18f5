#include "uAdmin.h"

int RunAdminCommand(const QStringList& args) {
    (void)args;
    return -1;
}
