#pragma once
// The server's store: one SQLite connection per session, prepared statements
// only (values are always bound, never spliced into SQL), a busy time-out so
// concurrent sessions wait instead of failing, and filings in one transaction.
#include <QString>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

class EStoreError : public std::runtime_error {
public:
    explicit EStoreError(const std::string& m) : std::runtime_error(m) {}
};

class TStmt {
public:
    TStmt() = default;
    explicit TStmt(sqlite3_stmt* s) : FStmt(s) {}
    // Resets when it goes out of scope: a result read only in part would
    // otherwise keep the connection's read snapshot open, and the session's
    // next filing would fail with "database is locked" under concurrency.
    ~TStmt() {
        if (FStmt)
            Reset();
    }
    TStmt(TStmt&& o) noexcept : FStmt(o.FStmt) { o.FStmt = nullptr; }
    TStmt& operator=(TStmt&& o) noexcept {
        std::swap(FStmt, o.FStmt);
        return *this;
    }
    TStmt(const TStmt&) = delete;
    TStmt& operator=(const TStmt&) = delete;
    TStmt& Bind(int index, const QString& value); // 1-based; a null QString binds NULL
    TStmt& Bind(int index, qint64 value);
    TStmt& Bind(int index, int value) { return Bind(index, qint64(value)); }
    TStmt& Bind(int index, double value);
    TStmt& BindNull(int index);
    bool Step();                 // true while a row is available
    void Run();                  // steps to the end (statements without rows)
    QString Text(int col) const; // 0-based
    qint64 Int(int col) const;
    double Real(int col) const;
    bool IsNull(int col) const;
    void Reset();

private:
    sqlite3_stmt* FStmt = nullptr;
};

enum class EStoreMode {
    ReadWrite, // creates the file if needed and brings the schema to the current version
    ReadOnly,  // an existing file as it is, never written (a read-only file, a check)
};

// One connection to the database, used by one thread at a time (each session has
// its own): SQLite then takes no connection lock on every call.
class TStore {
public:
    explicit TStore(const QString& path, EStoreMode mode = EStoreMode::ReadWrite);
    ~TStore();
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    // A cached prepared statement, reset and with its bindings cleared.
    TStmt Prepare(const char* sql);
    void Exec(const char* sql);
    qint64 LastInsertId() const;
    int Changes() const;
    sqlite3* Db() const { return FDb; }
    const QString& Path() const { return FPath; }

    // Runs f inside BEGIN IMMEDIATE ... COMMIT; rolls back when f throws.
    template <class F> auto InTransaction(F&& f) -> decltype(f()) {
        Begin();
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                Commit();
            } else {
                auto r = f();
                Commit();
                return r;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    }

private:
    void Begin();
    void Commit();
    void Rollback();
    sqlite3* FDb = nullptr;
    QString FPath;
    std::unordered_map<const char*, sqlite3_stmt*> FCache;
};

// Creates or upgrades the schema of the database at path (migrations, each in a transaction).
void MigrateStore(TStore& store);
// The schema version MigrateStore brings a database to.
int StoreSchemaVersion();
