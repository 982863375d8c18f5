#pragma once
// tolvad's sub-commands that print what is on file for one patient (orders,
// flowsheet entries, notes, appointments), so a clinic can check what a
// visit filed.
#include <QStringList>

// Runs the listing named by args[0]; -1 when args[0] is none of them. Bad input
// throws EStoreRefusal (the caller reports it and exits with 2).
int RunPatientListing(const QStringList& args);
