#include "uStore.h"

#include <sqlite3.h>

#include <mutex>

namespace {
// Waits for another connection's write in short steps, for about 30 s in all.
// SQLite's own time-out handler sleeps up to 100 ms between tries, so with many
// sessions filing at once some wait many times longer than others, and fail.
int BusyWait(void*, int tries) {
    constexpr int kMaxTries = 10 + 20 + 5990; // 10 x 1 ms, 20 x 2 ms, then 5 ms
    if (tries >= kMaxTries)
        return 0;
    sqlite3_sleep(tries < 10 ? 1 : tries < 30 ? 2 : 5);
    return 1;
}

// SQLite's memory statistics take one process-wide mutex on every allocation,
// which makes all sessions' statements wait on each other; tolvad reads none.
void ConfigureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw EStoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
} // namespace

TStmt& TStmt::Bind(int index, const QString& value) {
    if (value.isNull())
        return BindNull(index);
    const QByteArray u = value.toUtf8();
    if (sqlite3_bind_text(FStmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(sqlite3_db_handle(FStmt), "bind");
    return *this;
}
TStmt& TStmt::Bind(int index, qint64 value) {
    if (sqlite3_bind_int64(FStmt, index, value) != SQLITE_OK)
        Fail(sqlite3_db_handle(FStmt), "bind");
    return *this;
}
TStmt& TStmt::Bind(int index, double value) {
    if (sqlite3_bind_double(FStmt, index, value) != SQLITE_OK)
        Fail(sqlite3_db_handle(FStmt), "bind");
    return *this;
}
TStmt& TStmt::BindNull(int index) {
    if (sqlite3_bind_null(FStmt, index) != SQLITE_OK)
        Fail(sqlite3_db_handle(FStmt), "bind");
    return *this;
}
bool TStmt::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(sqlite3_db_handle(FStmt), "step");
}
void TStmt::Run() {
    while (Step()) {
    }
}
QString TStmt::Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, col));
    if (!p)
        return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(FStmt, col));
}
qint64 TStmt::Int(int col) const {
    return sqlite3_column_int64(FStmt, col);
}
double TStmt::Real(int col) const {
    return sqlite3_column_double(FStmt, col);
}
bool TStmt::IsNull(int col) const {
    return sqlite3_column_type(FStmt, col) == SQLITE_NULL;
}
void TStmt::Reset() {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

TStore::TStore(const QString& path, EStoreMode mode) : FPath(path) {
    ConfigureSqliteOnce();
    const QByteArray p = path.toUtf8();
    const bool readOnly = mode == EStoreMode::ReadOnly;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(p.constData(), &FDb, flags, nullptr) != SQLITE_OK) {
        std::string msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EStoreError("cannot open database " + p.toStdString() + ": " + msg);
    }
    sqlite3_busy_handler(FDb, BusyWait, nullptr);
    sqlite3_extended_result_codes(FDb, 1);
    try {
        if (!readOnly) {
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=NORMAL");
        }
        Exec("PRAGMA foreign_keys=ON");
        if (!readOnly)
            MigrateStore(*this);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        for (auto& kv : FCache)
            sqlite3_finalize(kv.second);
        FCache.clear();
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

TStore::~TStore() {
    for (auto& kv : FCache)
        sqlite3_finalize(kv.second);
    sqlite3_close(FDb);
}

TStmt TStore::Prepare(const char* sql) {
    auto it = FCache.find(sql);
    if (it != FCache.end()) {
        TStmt s(it->second);
        s.Reset();
        return s;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK)
        Fail(FDb, "prepare");
    FCache.emplace(sql, st);
    return TStmt(st);
}

void TStore::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw EStoreError(std::string("exec: ") + msg);
    }
}

qint64 TStore::LastInsertId() const {
    return sqlite3_last_insert_rowid(FDb);
}
int TStore::Changes() const {
    return sqlite3_changes(FDb);
}
void TStore::Begin() {
    Exec("BEGIN IMMEDIATE");
}
void TStore::Commit() {
    Exec("COMMIT");
}
void TStore::Rollback() {
    if (!sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}
