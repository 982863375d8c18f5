#include "uStore.h"

#include <sqlite3.h>

#include <vector>

namespace {
// Each migration brings the schema from version i to i+1 and runs in its own transaction.
const std::vector<const char*>& Migrations() {
    static const std::vector<const char*> m = {
        // 1: server parameters
        "CREATE TABLE server_param (name TEXT PRIMARY KEY, value TEXT NOT NULL);",
    };
    return m;
}
} // namespace

void MigrateStore(TStore& store) {
    store.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto& m = Migrations();
    for (;;) {
        qint64 version = 0;
        {
            TStmt s = store.Prepare("SELECT version FROM schema_version");
            if (s.Step())
                version = s.Int(0);
        }
        if (version >= qint64(m.size()))
            return;
        store.InTransaction([&] {
            // Another process may have migrated while we waited for the write lock.
            TStmt again = store.Prepare("SELECT version FROM schema_version");
            qint64 now = again.Step() ? again.Int(0) : 0;
            if (now != version)
                return;
            store.Exec(m[size_t(version)]);
            if (version == 0)
                store.Prepare("INSERT INTO schema_version(version) VALUES (1)").Run();
            else
                store.Prepare("UPDATE schema_version SET version = ?").Bind(1, version + 1).Run();
        });
    }
}
