/*
 * Wraps one SQLite connection and the statements run on it, turning SQLite errors into
 * EStoreError. Prepare hands out a TStmt over a cached statement; the caller binds values, steps
 * through the rows and reads columns, and the TStmt resets the statement when it goes away while
 * the cache keeps it for the next use. Opening a store configures the connection and migrates the
 * schema before the constructor returns. A store must outlive the TStmt objects taken from it.
 */
#include "uStore.h"

#include <sqlite3.h>

namespace {
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw EStoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
} // namespace

TStmt& TStmt::Bind(int index, const QString& value) {
    if (value.isNull())
        return BindNull(index);
    const QByteArray u = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone once Bind
    // returns.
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
    // The byte count is asked for after sqlite3_column_text, since that call may convert the value
    // and change its length.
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
    // A reset keeps the bindings, so they are cleared separately.
    sqlite3_clear_bindings(FStmt);
}

TStore::TStore(const QString& path) : FPath(path) {
    // SQLite's allocation statistics take one mutex for the whole process on every
    // allocation, so that sessions reading at once would queue on it. Nothing here
    // reads those statistics. Only possible before SQLite's first use.
    static const int s_noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)s_noMemoryStatistics;
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        // A failed open can still leave a handle that must be closed; its message is copied first.
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EStoreError("cannot open database " + p.toStdString() + ": " + msg);
    }
    sqlite3_busy_timeout(FDb, 10000);
    sqlite3_extended_result_codes(FDb, 1);
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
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
    // sqlite3_close refuses a connection that still has statements, so they are finalized first.
    for (auto& kv : FCache)
        sqlite3_finalize(kv.second);
    sqlite3_close(FDb);
}

TStmt TStore::Prepare(const char* sql) {
    // The key is the pointer, not the text: sql must keep its address and content for the store's
    // lifetime, and two live TStmt objects from one pointer share one statement.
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
    // SQLite ends the transaction itself on some errors; another ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}
