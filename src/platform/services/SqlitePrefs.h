#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/MemoryPrefs.h"
#include "platform/services/PlatformPrefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The real save store: one SQLite database, save.db, in the data directory.
//
// Every set and delete is one committed transaction (WAL, synchronous=NORMAL: a killed process
// loses nothing that was committed; a power cut may lose the last writes but never corrupts).
// Reads come from a mirror loaded at open, so a get costs a map lookup and every unreadable row
// is found before the game starts. The connection holds an exclusive lock for its whole life, so
// a second game or the save editor cannot write behind the mirror's back.
//
// Open never repairs, resets or rewrites a file it does not fully understand: it fails and leaves
// the file as it was, because that file may be the player's only copy of their progress.
class SqlitePrefs final : public PlatformPrefs {
public:
    static constexpr const char* kFileName = "save.db";
    // PRAGMA user_version; a later build migrates from older numbers and refuses newer ones.
    static constexpr int kSchemaVersion = 1;
    // PRAGMA application_id, so a database of another program is told apart from ours.
    static constexpr int kApplicationId = 0x47415253;  // "GARS"

    enum class OpenMode {
        CreateIfMissing,  // the game: a first start creates the directory and the store
        MustExist,        // the save editor: a mistyped directory must not look like an empty save
    };

    // Returns the store, or null with `error` naming the file and the reason.
    static std::unique_ptr<SqlitePrefs> Open(const std::filesystem::path& dataDir, std::string& error,
                                             OpenMode mode = OpenMode::CreateIfMissing);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    std::vector<PrefsEntry> Entries() const override;
    int FailedWrites() const override { return failedWrites; }
    void BeginBatch() override;
    void CommitBatch() override;

    const std::filesystem::path& File() const { return file; }
    // SQLite's reason for the last failed write ("the disk is full (...)"), empty when none failed.
    const std::string& LastError() const { return lastError; }

private:
    SqlitePrefs(sqlite3* db, std::filesystem::path file, MemoryPrefs loaded);

    bool Prepare(std::string& error);
    // Write the mirror's state of one key, or of every key, to disk.
    void PersistKey(const std::string& key);
    void PersistAll();
    bool WriteEntry(const PrefsEntry& entry);
    bool RemoveKey(const std::string& key);
    bool Resync();
    bool Step(sqlite3_stmt* stmt);  // runs a write statement to completion and resets it
    bool Exec(const char* sql);
    void ReportFailure(const std::string& what);

    sqlite3* db = nullptr;
    sqlite3_stmt* upsertStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    sqlite3_stmt* clearStmt = nullptr;
    std::filesystem::path file;
    MemoryPrefs mirror;
    int failedWrites = 0;
    std::string lastError;
    // Set when a write failed: the disk no longer matches the mirror, so the next write rewrites
    // the whole table from the mirror in one transaction (the store is small), and the game's
    // state reaches the disk as soon as the disk takes writes again.
    bool diskBehind = false;
    int batchDepth = 0;       // nesting of BeginBatch
    bool batchOpen = false;   // the outermost batch holds an open transaction
};

}  // namespace platform
