#include "platform/services/SqlitePrefs.h"

#include <sqlite3.h>
#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <system_error>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The CHECK keeps a value's storage class matching its kind even when support staff edit the
// file with the sqlite3 shell. A NaN float is stored as NULL, since SQLite turns NaN into NULL.
constexpr const char* kCreateSchema = R"(
BEGIN IMMEDIATE;
CREATE TABLE prefs (
    key TEXT PRIMARY KEY NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')),
    value CHECK ((kind = 'int' AND typeof(value) = 'integer')
              OR (kind = 'float' AND typeof(value) IN ('real', 'null'))
              OR (kind = 'string' AND typeof(value) = 'text'))
) WITHOUT ROWID;
PRAGMA application_id = 1195463251;
PRAGMA user_version = 1;
COMMIT;
)";
static_assert(SqlitePrefs::kApplicationId == 1195463251, "keep kCreateSchema in step");
static_assert(SqlitePrefs::kSchemaVersion == 1, "keep kCreateSchema in step");

// A second opener waits this long for the lock before reporting the store as in use.
constexpr int kBusyTimeoutMs = 100;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string Describe(sqlite3* db, int rc) {
    const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_NOTADB: return fmt::format("not a database file ({})", detail);
        case SQLITE_CORRUPT: return fmt::format("the database is corrupted ({})", detail);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return fmt::format("the store is in use by another process; close the game or the other "
                               "save editor first ({})",
                               detail);
        case SQLITE_READONLY: return fmt::format("the store is read-only ({})", detail);
        case SQLITE_FULL: return fmt::format("the disk is full ({})", detail);
        default: return detail;
    }
}

// Runs one statement, calling `row` for every result row. Returns the final SQLite code.
int Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (row) row(stmt.get());
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

enum class Layout { Fresh, Current, Refused };

// Decides from reads alone whether the file is a store this build can use. Nothing here writes,
// so a refused file stays byte-for-byte as it was.
Layout Inspect(sqlite3* db, std::string& reason) {
    int appId = 0;
    int version = 0;
    std::vector<std::pair<std::string, std::string>> objects;  // (type, name)
    int rc = Query(db, "PRAGMA application_id", [&](sqlite3_stmt* s) { appId = sqlite3_column_int(s, 0); });
    if (rc == SQLITE_OK)
        rc = Query(db, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); });
    if (rc == SQLITE_OK)
        rc = Query(db, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* s) {
            objects.emplace_back(ColumnText(s, 0), ColumnText(s, 1));
        });
    if (rc != SQLITE_OK) {
        reason = Describe(db, rc);
        return Layout::Refused;
    }

    if (objects.empty() && appId == 0 && version == 0) return Layout::Fresh;
    if (appId != SqlitePrefs::kApplicationId) {
        reason = fmt::format("not a save store of this game (application id {:#x}, expected {:#x})",
                             static_cast<unsigned>(appId), static_cast<unsigned>(SqlitePrefs::kApplicationId));
        return Layout::Refused;
    }
    if (version > SqlitePrefs::kSchemaVersion) {
        reason = fmt::format("written by a newer version of the game (schema version {}, this build reads up to {})",
                             version, SqlitePrefs::kSchemaVersion);
        return Layout::Refused;
    }
    if (version < 1) {
        reason = fmt::format("unknown schema version {}", version);
        return Layout::Refused;
    }

    // Version 1: the one table and nothing else (a trigger or view would run code of its own).
    bool hasTable = false;
    for (const auto& [type, name] : objects) {
        if (type == "table" && name == "prefs") {
            hasTable = true;
        } else if (name.rfind("sqlite_autoindex_prefs_", 0) != 0) {
            reason = fmt::format("wrong schema: unexpected {} '{}'", type, name);
            return Layout::Refused;
        }
    }
    std::vector<std::string> columns;
    rc = Query(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) { columns.push_back(ColumnText(s, 1)); });
    if (rc != SQLITE_OK) {
        reason = Describe(db, rc);
        return Layout::Refused;
    }
    if (!hasTable || columns != std::vector<std::string>{"key", "kind", "value"}) {
        reason = "wrong schema: table 'prefs' with columns key, kind, value is missing";
        return Layout::Refused;
    }

    std::string check;
    rc = Query(db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { check = ColumnText(s, 0); });
    if (rc != SQLITE_OK) {
        reason = Describe(db, rc);
        return Layout::Refused;
    }
    if (check != "ok") {
        // The report is several lines ("*** in database main ***", then the fault): keep it on one.
        const std::string header = "*** in database main ***\n";
        if (check.rfind(header, 0) == 0) check.erase(0, header.size());
        std::replace(check.begin(), check.end(), '\n', ' ');
        reason = fmt::format("the database fails its integrity check ({})", check);
        return Layout::Refused;
    }
    return Layout::Current;
}

// Reads one row into `entry`; false with `reason` when the row holds something no build wrote.
bool ReadRow(sqlite3_stmt* stmt, PrefsEntry& entry, std::string& reason) {
    entry = PrefsEntry{ColumnText(stmt, 0), PrefsType::Int};
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
        reason = "the key is not text";
        return false;
    }
    const std::string kind = ColumnText(stmt, 1);
    const int storage = sqlite3_column_type(stmt, 2);
    if (kind == "int") {
        const sqlite3_int64 value = sqlite3_column_int64(stmt, 2);
        if (storage != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
            reason = "an int value that is not a 32-bit integer";
            return false;
        }
        entry.intValue = static_cast<int>(value);
        return true;
    }
    if (kind == "float") {
        entry.type = PrefsType::Float;
        if (storage == SQLITE_NULL) {
            entry.floatValue = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        const double value = sqlite3_column_double(stmt, 2);
        if (storage != SQLITE_FLOAT || (std::isfinite(value) && std::fabs(value) > FLT_MAX)) {
            reason = "a float value that is not a 32-bit float";
            return false;
        }
        entry.floatValue = static_cast<float>(value);
        return true;
    }
    if (kind == "string") {
        entry.type = PrefsType::String;
        if (storage != SQLITE_TEXT) {
            reason = "a string value that is not text";
            return false;
        }
        entry.stringValue = ColumnText(stmt, 2);
        return true;
    }
    reason = fmt::format("unknown kind '{}'", kind);
    return false;
}

}  // namespace

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const fs::path& dataDir, std::string& error, OpenMode mode) {
    const fs::path file = dataDir / kFileName;
    auto fail = [&](const std::string& reason) {
        error = fmt::format("cannot open the save store {}: {}", file.string(), reason);
        return std::unique_ptr<SqlitePrefs>();
    };
    error.clear();
    if (dataDir.empty()) return fail("no data directory given");

    std::error_code ec;
    if (mode == OpenMode::CreateIfMissing) {
        fs::create_directories(dataDir, ec);
        if (ec) return fail(fmt::format("cannot create the data directory: {}", ec.message()));
    }
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        if (mode == OpenMode::MustExist) return fail("no such file");
    } else if (!fs::is_regular_file(status)) {
        return fail("not a regular file");
    }

    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (mode == OpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) return fail(Describe(db.get(), rc));
    // SQLite quietly falls back to read-only when the file cannot be written; a store whose
    // writes all fail would lose the whole session, so say so now.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return fail("the file is read-only");
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Set before the first read, so WAL keeps its index in process memory and the first read
    // takes the lock that the connection then holds until it closes.
    rc = sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(Describe(db.get(), rc));

    std::string reason;
    const Layout layout = Inspect(db.get(), reason);
    if (layout == Layout::Refused) return fail(reason);
    // Some headers (a file-format write version above 2, at byte 18) make SQLite treat the file
    // as read-only, which it learns only from the first read above. Every write would then fail
    // for the whole session, so refuse the store before anything is written to it.
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return fail("the store is read-only for this build (its header says it was written by a newer "
                    "database format); nothing was changed");

    std::string journal;
    rc = Query(db.get(), "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* s) { journal = ColumnText(s, 0); });
    if (rc != SQLITE_OK) return fail(Describe(db.get(), rc));
    if (journal != "wal") return fail(fmt::format("cannot switch to WAL journaling (got '{}')", journal));
    rc = sqlite3_exec(db.get(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(Describe(db.get(), rc));
    if (layout == Layout::Fresh) {
        rc = sqlite3_exec(db.get(), kCreateSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            std::string why = Describe(db.get(), rc);
            if (!sqlite3_get_autocommit(db.get())) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(fmt::format("cannot create the schema: {}", why));
        }
    }

    MemoryPrefs loaded;
    bool rowsOk = true;
    rc = Query(db.get(), "SELECT key, kind, value FROM prefs", [&](sqlite3_stmt* s) {
        if (!rowsOk) return;
        PrefsEntry entry;
        if (!ReadRow(s, entry, reason)) {
            reason = fmt::format("unreadable row for key '{}': {}", entry.key, reason);
            rowsOk = false;
            return;
        }
        loaded.Put(std::move(entry));
    });
    if (rc != SQLITE_OK) return fail(Describe(db.get(), rc));
    if (!rowsOk) return fail(reason);

    std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(db.release(), file, std::move(loaded)));
    if (!store->Prepare(reason)) return fail(reason);
    return store;
}

SqlitePrefs::SqlitePrefs(sqlite3* db, fs::path file, MemoryPrefs loaded)
    : db(db), file(std::move(file)), mirror(std::move(loaded)) {}

SqlitePrefs::~SqlitePrefs() {
    if (batchDepth > 0) {
        batchDepth = 1;
        CommitBatch();
    }
    if (diskBehind && upsertStmt && !Resync())
        spdlog::error("save store {}: the last changes could not be written before closing", file.string());
    sqlite3_finalize(upsertStmt);
    sqlite3_finalize(deleteStmt);
    sqlite3_finalize(clearStmt);
    sqlite3_close_v2(db);
}

bool SqlitePrefs::Prepare(std::string& error) {
    const struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&upsertStmt,
         "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&deleteStmt, "DELETE FROM prefs WHERE key = ?1"},
        {&clearStmt, "DELETE FROM prefs"},
    };
    for (const auto& s : statements) {
        const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = Describe(db, rc);
            return false;
        }
    }
    return true;
}

void SqlitePrefs::SetInt(const std::string& key, int value) {
    mirror.SetInt(key, value);
    PersistKey(key);
}

void SqlitePrefs::SetFloat(const std::string& key, float value) {
    mirror.SetFloat(key, value);
    PersistKey(key);
}

void SqlitePrefs::SetString(const std::string& key, const std::string& value) {
    mirror.SetString(key, value);
    PersistKey(key);
}

int SqlitePrefs::GetInt(const std::string& key, int defaultValue) const { return mirror.GetInt(key, defaultValue); }

float SqlitePrefs::GetFloat(const std::string& key, float defaultValue) const {
    return mirror.GetFloat(key, defaultValue);
}

std::string SqlitePrefs::GetString(const std::string& key, const std::string& defaultValue) const {
    return mirror.GetString(key, defaultValue);
}

bool SqlitePrefs::HasKey(const std::string& key) const { return mirror.HasKey(key); }

std::vector<PrefsEntry> SqlitePrefs::Entries() const { return mirror.Entries(); }

void SqlitePrefs::DeleteKey(const std::string& key) {
    if (!mirror.HasKey(key)) return;
    mirror.DeleteKey(key);
    PersistKey(key);
}

void SqlitePrefs::DeleteAll() {
    mirror.DeleteAll();
    PersistAll();
}

void SqlitePrefs::BeginBatch() {
    if (batchDepth++ > 0) return;
    // Without the transaction the writes still go one by one: nothing is lost, only grouping.
    batchOpen = Exec("BEGIN IMMEDIATE");
    if (!batchOpen) spdlog::warn("save store {}: cannot group the next writes: {}", file.string(), lastError);
}

void SqlitePrefs::CommitBatch() {
    if (batchDepth == 0 || --batchDepth > 0 || !batchOpen) return;
    batchOpen = false;
    // A failed write inside may already have rolled the transaction back: then COMMIT fails too,
    // and the mirror is written again in full with the next change.
    if (sqlite3_get_autocommit(db) || !Exec("COMMIT")) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!diskBehind) ReportFailure("a batch");
        diskBehind = true;
    }
}

// The mirror changes even when the disk refuses the write: the running game then stays
// consistent with itself, and Resync brings the disk up to date at the next write.
void SqlitePrefs::PersistKey(const std::string& key) {
    if (diskBehind) {
        PersistAll();
        return;
    }
    const PrefsEntry* entry = mirror.Find(key);
    const bool ok = entry ? WriteEntry(*entry) : RemoveKey(key);
    if (!ok) {
        diskBehind = true;
        ReportFailure(fmt::format("key '{}'", key));
    }
}

void SqlitePrefs::PersistAll() {
    bool ok;
    if (diskBehind) {
        ok = Resync();
    } else {
        ok = Step(clearStmt);
    }
    diskBehind = !ok;
    if (!ok) ReportFailure("the whole store");
}

bool SqlitePrefs::WriteEntry(const PrefsEntry& entry) {
    sqlite3_stmt* s = upsertStmt;
    // SQLITE_STATIC: the strings outlive the step, and copying them would cost more than the write.
    sqlite3_bind_text(s, 1, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, PrefsTypeName(entry.type), -1, SQLITE_STATIC);
    switch (entry.type) {
        case PrefsType::Int: sqlite3_bind_int(s, 3, entry.intValue); break;
        case PrefsType::Float:
            if (std::isnan(entry.floatValue))
                sqlite3_bind_null(s, 3);
            else
                sqlite3_bind_double(s, 3, entry.floatValue);
            break;
        case PrefsType::String:
            sqlite3_bind_text(s, 3, entry.stringValue.data(), static_cast<int>(entry.stringValue.size()),
                              SQLITE_STATIC);
            break;
    }
    const bool ok = Step(s);
    sqlite3_clear_bindings(s);
    return ok;
}

bool SqlitePrefs::RemoveKey(const std::string& key) {
    sqlite3_bind_text(deleteStmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const bool ok = Step(deleteStmt);
    sqlite3_clear_bindings(deleteStmt);
    return ok;
}

bool SqlitePrefs::Resync() {
    // Inside a batch the open transaction already makes the rewrite atomic.
    const bool own = sqlite3_get_autocommit(db) != 0;
    bool ok = (!own || Exec("BEGIN IMMEDIATE")) && Step(clearStmt);
    if (ok) {
        for (const PrefsEntry& entry : mirror.Entries()) {
            if (!WriteEntry(entry)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && own) ok = Exec("COMMIT");
    if (!ok && !sqlite3_get_autocommit(db)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        batchOpen = false;
    }
    return ok;
}

bool SqlitePrefs::Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) lastError = Describe(db, rc);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

bool SqlitePrefs::Exec(const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) lastError = Describe(db, rc);
    return rc == SQLITE_OK;
}

void SqlitePrefs::ReportFailure(const std::string& what) {
    ++failedWrites;
    spdlog::error("save store {}: could not write {}: {}; kept in memory, written again with the next change",
                  file.string(), what, lastError);
}

}  // namespace platform
