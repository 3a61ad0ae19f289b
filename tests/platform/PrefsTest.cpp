/*
 * Checks that MemoryPrefs and SqlitePrefs behave alike behind PlatformPrefs, and that the SQLite
 * store keeps its file intact. Typed tests run the same sets, gets and deletes on both backends,
 * and close and reopen the SQLite one so that values must have reached the disk. Other tests build
 * or inspect save files through raw SQLite and expect a refused open to leave the file as it was.
 * The last ones fork a writer that meets a full disk or is killed, after which the parent reopens
 * the store and compares what survived.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/services/MemoryPrefs.h"
#include "platform/services/PlatformPrefs.h"
#include "platform/services/SqlitePrefs.h"

namespace {

namespace fs = std::filesystem;
using platform::MemoryPrefs;
using platform::PlatformPrefs;
using platform::PrefsEntry;
using platform::PrefsType;
using platform::SqlitePrefs;

class TempDir {
public:
    // mkdtemp fills in the X characters in place, so it needs the string's own writable buffer. If
    // it fails, `path` stays empty and the destructor has nothing to remove.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "garrison-prefs-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error_code, remove_all reports a failed removal here instead of throwing out of
        // the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

// Returns a marker for a directory, so the refusal test can compare before and after even when a
// directory stands where the file belongs. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
    if (fs::is_directory(file)) return "<directory>";
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Plain SQLite access, for building and inspecting files behind the store's back.
void RawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message belongs to SQLite, so it is copied before being freed. The handle is closed
    // before the assertion as well, because ASSERT_EQ returns from the function on failure and
    // would leave the database open.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\nin: " << sql;
}

// Returns each row as its columns joined by "|" and ended by a newline, so a one-column result of
// 1 reads "1\n". Errors are not reported: the result is then empty or cut short, and the caller's
// comparison fails.
std::string RawQuery(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        // The callback captures nothing because sqlite3_exec takes a plain function pointer; the
        // result string travels through the void pointer instead.
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int columns, char** values, char**) {
                auto* text = static_cast<std::string*>(out);
                for (int i = 0; i < columns; ++i) *text += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
                *text += "\n";
                // Any value other than zero would make sqlite3_exec abort the query after this
                // row.
                return 0;
            },
            &result, nullptr);
    }
    // sqlite3_open usually hands back a handle even when it fails, so the close runs on both
    // paths.
    sqlite3_close(db);
    return result;
}

// Returns null after a recorded failure. It uses EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value, so callers assert on the pointer before using it.
std::unique_ptr<SqlitePrefs> OpenStore(const fs::path& dir) {
    std::string error;
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir, error);
    EXPECT_TRUE(prefs) << error;
    return prefs;
}

std::vector<std::string> Keys(const PlatformPrefs& prefs) {
    std::vector<std::string> keys;
    for (const PrefsEntry& entry : prefs.Entries()) keys.push_back(entry.key);
    return keys;
}

// The three builders fill in only the field that belongs to the type and leave the others at their
// defaults, which is how the expected entries are compared with those from Entries().
PrefsEntry IntEntry(const std::string& key, int value) { return PrefsEntry{key, PrefsType::Int, value}; }
PrefsEntry FloatEntry(const std::string& key, float value) {
    PrefsEntry entry{key, PrefsType::Float};
    entry.floatValue = value;
    return entry;
}
PrefsEntry StringEntry(const std::string& key, const std::string& value) {
    PrefsEntry entry{key, PrefsType::String};
    entry.stringValue = value;
    return entry;
}

// Writes only the field that matches the entry's type. A test may therefore fill in all three
// values and let the type choose which one is stored.
void Put(PlatformPrefs& prefs, const PrefsEntry& entry) {
    switch (entry.type) {
        case PrefsType::Int: prefs.SetInt(entry.key, entry.intValue); break;
        case PrefsType::Float: prefs.SetFloat(entry.key, entry.floatValue); break;
        case PrefsType::String: prefs.SetString(entry.key, entry.stringValue); break;
    }
}

// ---------------------------------------------------------------------------------------------
// The semantics every store shares, run against the double and the real store alike.

struct MemoryBackend {
    // Decides whether the shared checks are repeated after a reopen, and which name the typed
    // suite gets.
    static constexpr bool kOnDisk = false;
    static std::unique_ptr<PlatformPrefs> Open(const fs::path&) { return std::make_unique<MemoryPrefs>(); }
};

// Opens through OpenStore, so a failed open records the store's own error text.
struct SqliteBackend {
    static constexpr bool kOnDisk = true;
    static std::unique_ptr<PlatformPrefs> Open(const fs::path& dir) { return OpenStore(dir); }
};

// Each test body runs once per backend. The bodies reach members through `this->` because the base
// class depends on the template parameter and its names are not found otherwise.
template <class Backend>
class PrefsSemantics : public ::testing::Test {
protected:
    // Checks the live store and, for a store on disk, the same store closed and opened again,
    // so a value that only ever reached the read mirror fails.
    void CheckLiveAndReopened(const std::function<void(const PlatformPrefs&)>& check) {
        {
            SCOPED_TRACE("live store");
            check(*prefs);
        }
        // A memory store loses its content when it is closed, so there is nothing to compare after
        // a reopen.
        if (!Backend::kOnDisk) return;
        // The old store must go first: assigning directly would open the second one while the
        // first still holds the file, and that open is refused.
        prefs.reset();
        prefs = Backend::Open(dir.path);
        ASSERT_TRUE(prefs);
        SCOPED_TRACE("after close and reopen");
        check(*prefs);
    }

    // Declared before `prefs` because the store is opened from this path. Members are destroyed in
    // reverse order, so the store is also closed before its directory is removed.
    TempDir dir;
    std::unique_ptr<PlatformPrefs> prefs = Backend::Open(dir.path);
};

// gtest asks this for the suffix of each typed suite, so reports show the backend's name instead
// of its index.
class BackendNames {
public:
    template <class T>
    static std::string GetName(int) {
        return T::kOnDisk ? "Sqlite" : "Memory";
    }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(PrefsSemantics, Backends, BackendNames);

TYPED_TEST(PrefsSemantics, MissingKeyReturnsTheCallersDefault) {
    // One stored key keeps the store from being empty, and its value 1 differs from the default 7,
    // so the last check shows that a stored value wins over the default.
    this->prefs->SetInt("present", 1);
    this->CheckLiveAndReopened([](const PlatformPrefs& prefs) {
        EXPECT_FALSE(prefs.HasKey("missing"));
        EXPECT_EQ(prefs.GetInt("missing", 7), 7);
        EXPECT_EQ(prefs.GetInt("missing"), 0);
        EXPECT_EQ(prefs.GetFloat("missing", 3600.0f), 3600.0f);
        EXPECT_EQ(prefs.GetFloat("missing"), 0.0f);
        EXPECT_EQ(prefs.GetString("missing", "2017-1-1"), "2017-1-1");
        EXPECT_EQ(prefs.GetString("missing"), "");
        EXPECT_EQ(prefs.GetInt("present", 7), 1);
    });
}

// Every pair of (first type, second type): only the second survives, and a get of any other
// type returns the caller's default rather than a converted or stale value.
TYPED_TEST(PrefsSemantics, LatestSetOfAnyTypeReplacesTheValue) {
    // Three types in both positions give nine keys, including the three where the type stays the
    // same and only the value changes.
    const PrefsType types[] = {PrefsType::Int, PrefsType::Float, PrefsType::String};
    std::vector<PrefsEntry> expected;
    for (PrefsType first : types) {
        for (PrefsType second : types) {
            const std::string key =
                std::string("k_") + platform::PrefsTypeName(first) + "_" + platform::PrefsTypeName(second);
            // Both entries carry a value for each type, and the two sets differ. For Int followed
            // by Float, Put stores 1 and then 2.5, so GetFloat must give 2.5 while GetInt and
            // GetString fall back to -1 and "default".
            PrefsEntry older{key, first, 1, 1.5f, "one"};
            PrefsEntry newer{key, second, 2, 2.5f, "two"};
            Put(*this->prefs, older);
            Put(*this->prefs, newer);
            expected.push_back(second == PrefsType::Int     ? IntEntry(key, 2)
                               : second == PrefsType::Float ? FloatEntry(key, 2.5f)
                                                            : StringEntry(key, "two"));
        }
    }
    // Entries() lists keys in byte order, which is also how std::string compares, so the expected
    // list needs the same order.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    this->CheckLiveAndReopened([&](const PlatformPrefs& prefs) {
        EXPECT_EQ(prefs.Entries(), expected);
        for (const PrefsEntry& entry : expected) {
            SCOPED_TRACE(entry.key);
            EXPECT_EQ(prefs.GetInt(entry.key, -1), entry.type == PrefsType::Int ? 2 : -1);
            EXPECT_EQ(prefs.GetFloat(entry.key, -1.0f), entry.type == PrefsType::Float ? 2.5f : -1.0f);
            EXPECT_EQ(prefs.GetString(entry.key, "default"), entry.type == PrefsType::String ? "two" : "default");
        }
    });
}

TYPED_TEST(PrefsSemantics, ValuesRoundTripExactly) {
    // Boundary values that a lossy conversion would alter: the int limits, the smallest denormal
    // float, infinities, text with a NUL inside and text of 200003 bytes. The NUL string passes
    // its length 3 explicitly, since the literal would otherwise end after "a".
    std::vector<PrefsEntry> expected = {
        IntEntry("int_min", INT_MIN),
        IntEntry("int_max", INT_MAX),
        IntEntry("int_zero", 0),
        FloatEntry("float_tenth", 0.1f),
        FloatEntry("float_max", FLT_MAX),
        FloatEntry("float_smallest", std::numeric_limits<float>::denorm_min()),
        FloatEntry("float_inf", std::numeric_limits<float>::infinity()),
        FloatEntry("float_minus_inf", -std::numeric_limits<float>::infinity()),
        FloatEntry("float_cool_time", 3600.0f),
        StringEntry("string_empty", ""),
        StringEntry("string_nul_inside", std::string("a\0b", 3)),
        StringEntry("string_unicode", "金币 Золото ⚔️ 🎖 é"),
        StringEntry("string_long", std::string(200000, 'x') + "end"),
        StringEntry("ключ_金币_🎖", "unicode key"),
        IntEntry("", 5),  // the empty key is a key like any other
    };
    for (const PrefsEntry& entry : expected) Put(*this->prefs, entry);
    // Kept out of `expected`, because one NaN would make the comparison of the whole list fail.
    this->prefs->SetFloat("float_nan", std::numeric_limits<float>::quiet_NaN());
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });

    this->CheckLiveAndReopened([&](const PlatformPrefs& prefs) {
        std::vector<PrefsEntry> entries = prefs.Entries();
        // NaN equals nothing, so it is checked on its own.
        EXPECT_TRUE(std::isnan(prefs.GetFloat("float_nan", 1.0f)));
        // Removes the entry checked just above, so that the rest can be compared as a complete
        // list and an unexpected extra key still shows.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const PrefsEntry& e) { return e.key == "float_nan"; }),
                      entries.end());
        EXPECT_EQ(entries, expected);
        // An empty string is a value: it is not the caller's default.
        EXPECT_TRUE(prefs.HasKey("string_empty"));
        EXPECT_EQ(prefs.GetString("string_empty", "default"), "");
        EXPECT_EQ(prefs.GetString("string_never_set", "default"), "default");
    });
}

TYPED_TEST(PrefsSemantics, DeleteKeyRemovesOnlyThatKey) {
    this->prefs->SetInt("a", 1);
    this->prefs->SetString("b", "two");
    this->prefs->SetFloat("c", 3.0f);
    // The three deletes cover a string, a key that was never set, which must change nothing, and a
    // float whose key is then used again as a string.
    this->prefs->DeleteKey("b");
    this->prefs->DeleteKey("never_set");
    this->prefs->DeleteKey("c");
    this->prefs->SetString("c", "back");  // a deleted key takes a new value of any type
    this->CheckLiveAndReopened([](const PlatformPrefs& prefs) {
        EXPECT_EQ(Keys(prefs), (std::vector<std::string>{"a", "c"}));
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_EQ(prefs.GetString("b", "gone"), "gone");
        EXPECT_EQ(prefs.GetInt("a"), 1);
        // The key now holds a string, so the old 3.0 must not reappear and the caller's -1.0 comes
        // back.
        EXPECT_EQ(prefs.GetFloat("c", -1.0f), -1.0f);
        EXPECT_EQ(prefs.GetString("c"), "back");
    });
}

TYPED_TEST(PrefsSemantics, DeleteAllEmptiesTheStoreWhichStaysUsable) {
    // Fills the store with 51 entries of two types. The single write after DeleteAll must be the
    // only entry left, also after a reopen, which shows that the deletion itself reached the disk.
    for (int i = 0; i < 50; ++i) this->prefs->SetInt("IsEnemyDeath_" + std::to_string(i), 1);
    this->prefs->SetString("today", "2024-05-01");
    this->prefs->DeleteAll();
    this->prefs->SetInt("recentlevel", 3);
    this->CheckLiveAndReopened([](const PlatformPrefs& prefs) {
        EXPECT_EQ(prefs.Entries(), (std::vector<PrefsEntry>{IntEntry("recentlevel", 3)}));
        EXPECT_EQ(prefs.GetString("today", "none"), "none");
        EXPECT_EQ(prefs.GetInt("IsEnemyDeath_7", 0), 0);
    });
}

TYPED_TEST(PrefsSemantics, KeysAreCaseSensitiveAndListedInByteOrder) {
    // The expected order is B, Gold_1, Gold_ADsGold, a, a2, b, gold_1, z, ä: capitals sort before
    // small letters, and the first UTF-8 byte of ä is above every ASCII byte.
    const std::vector<std::string> keys = {"b", "Gold_1", "gold_1", "a2", "B", "ä", "a", "z", "Gold_ADsGold"};
    // Each key stores its own index, so a store that folded case would mix up Gold_1 with 1 and
    // gold_1 with 2.
    for (size_t i = 0; i < keys.size(); ++i) this->prefs->SetInt(keys[i], static_cast<int>(i));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    this->CheckLiveAndReopened([&](const PlatformPrefs& prefs) {
        EXPECT_EQ(Keys(prefs), sorted);
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(prefs.GetInt(keys[i], -1), static_cast<int>(i)) << keys[i];
    });
}

// ---------------------------------------------------------------------------------------------
// The real store only.

class SqlitePrefsTest : public ::testing::Test {
protected:
    fs::path File() const { return dir.path / SqlitePrefs::kFileName; }
    TempDir dir;
};

TEST_F(SqlitePrefsTest, CreatesItsDirectoryAndRecordsTheSchema) {
    // Neither level exists yet, so the open has to create both directories.
    const fs::path dataDir = dir.path / "nested" / "data";
    {
        std::unique_ptr<SqlitePrefs> prefs = OpenStore(dataDir);
        ASSERT_TRUE(prefs);
        EXPECT_EQ(prefs->File(), dataDir / "save.db");
        prefs->SetFloat("CoolTime_Gunship", 12.5f);
    }
    // The block above has closed the store, so these queries read what is on disk through a
    // connection of their own. WAL mode is recorded in the database file, which is why a fresh
    // connection reports it.
    const fs::path file = dataDir / "save.db";
    EXPECT_EQ(RawQuery(file, "PRAGMA user_version"), std::to_string(SqlitePrefs::kSchemaVersion) + "\n");
    EXPECT_EQ(RawQuery(file, "PRAGMA application_id"), std::to_string(SqlitePrefs::kApplicationId) + "\n");
    EXPECT_EQ(RawQuery(file, "PRAGMA journal_mode"), "wal\n");
    // A value keeps its type on disk, readable by support staff with the sqlite3 shell.
    EXPECT_EQ(RawQuery(file, "SELECT key, kind, typeof(value), value FROM prefs"),
              "CoolTime_Gunship|float|real|12.5\n");
}

TEST_F(SqlitePrefsTest, AnEmptyFileIsTakenAsANewStore) {
    // SQLite accepts a file of zero bytes as an empty database. The second open below shows that
    // the store turned it into a real save.
    WriteBytes(File(), "");
    {
        std::unique_ptr<SqlitePrefs> prefs = OpenStore(dir.path);
        ASSERT_TRUE(prefs);
        EXPECT_TRUE(prefs->Entries().empty());
        prefs->SetInt("FirstLoginGame", 1);
    }
    std::unique_ptr<SqlitePrefs> prefs = OpenStore(dir.path);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt("FirstLoginGame"), 1);
}

// A save that the store does not fully understand may be the player's only copy of their
// progress: it is refused with the file and the reason, and not one byte of it changes.
TEST_F(SqlitePrefsTest, RefusesFilesItCannotUseAndLeavesThemUnchanged) {
    // Marks a hand-made file as this game's, so the open gets past the identity check and has to
    // refuse it for its tables.
    const std::string ourHeader = "PRAGMA application_id = " + std::to_string(SqlitePrefs::kApplicationId) +
                                  "; PRAGMA user_version = 1;";
    // Builds a genuine store and closes it on return, so a case can then damage the file. The 400
    // values of 200 characters take 80000 bytes, enough for the many pages that the corrupted-page
    // case needs.
    auto validStore = [](const fs::path& file) {
        std::unique_ptr<SqlitePrefs> prefs = OpenStore(file.parent_path());
        ASSERT_TRUE(prefs);
        for (int i = 0; i < 400; ++i) prefs->SetString("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
    };
    // `make` puts one bad file at the given path, and `reason` is a part of the error text that
    // the open must report for it.
    const struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"text file", [](const fs::path& f) { WriteBytes(f, std::string(5000, 'n') + "\nplayer notes\n"); },
         "not a database"},
        {"few bytes of garbage", [](const fs::path& f) { WriteBytes(f, "\x01\x02garbage"); }, "not a database"},
        {"another program's database",
         [](const fs::path& f) { RawExec(f, "CREATE TABLE scores (name TEXT, points INT); INSERT INTO scores VALUES ('x', 3);"); },
         "not a save store of this game"},
        {"another program's table of the same name",
         [](const fs::path& f) { RawExec(f, "CREATE TABLE prefs (key, kind, value); PRAGMA user_version = 1;"); },
         "not a save store of this game"},
        {"newer schema version",
         [&](const fs::path& f) {
             validStore(f);
             // Everything else about the file is valid, so the version number alone must cause the
             // refusal.
             RawExec(f, "PRAGMA user_version = 2;");
         },
         "newer version of the game (schema version 2"},
        {"wrong columns",
         [&](const fs::path& f) { RawExec(f, ourHeader + "CREATE TABLE prefs (key TEXT PRIMARY KEY, data BLOB);"); },
         "wrong schema: table 'prefs' with columns key, kind, value is missing"},
        {"our table is missing", [&](const fs::path& f) { RawExec(f, ourHeader + "CREATE TABLE other (x);"); },
         "wrong schema: unexpected table 'other'"},
        {"extra trigger",
         [&](const fs::path& f) {
             validStore(f);
             RawExec(f, "CREATE TRIGGER spy AFTER INSERT ON prefs BEGIN SELECT 1; END;");
         },
         "unexpected trigger 'spy'"},
        {"int value out of range",
         [&](const fs::path& f) {
             validStore(f);
             // The number is 2 to the power of 40. SQLite stores it as an ordinary integer and the
             // insert succeeds, so the store has to notice the range when it reads the row.
             RawExec(f, "INSERT INTO prefs VALUES ('Gold_1', 'int', 1099511627776);");
         },
         "unreadable row for key 'Gold_1': an int value that is not a 32-bit integer"},
        {"value of another storage class",
         [&](const fs::path& f) {
             validStore(f);
             // With the CHECK constraints in force this insert would be rejected. Ignoring them on
             // this connection lets a blob in under the kind 'string', which the integrity check
             // at open then finds.
             RawExec(f, "PRAGMA ignore_check_constraints = ON; INSERT INTO prefs VALUES ('today', 'string', x'00ff');");
         },
         "integrity check (CHECK constraint failed in prefs)"},
        {"corrupted page",
         [&](const fs::path& f) {
             validStore(f);
             std::string bytes = ReadBytes(f);
             // Guards the fill below, which needs the bytes up to offset 12288 to exist.
             ASSERT_GT(bytes.size(), 4u * 4096);
             // Overwrites bytes 8192 to 12287. SQLite counts pages from 1, so with 4096-byte pages
             // this is page 3, the one named in the expected reason. Page 1 with the file header
             // stays intact, so the file is still recognised as a database.
             std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\xA5');
             WriteBytes(f, bytes);
         },
         "fails its integrity check (Page 3"},
        {"a directory in its place", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store's file name is fixed, so each case gets a directory of its own.
        const fs::path caseDir = dir.path / ("case" + std::to_string(index++));
        fs::create_directory(caseDir);
        const fs::path file = caseDir / SqlitePrefs::kFileName;
        c.make(file);
        // Taken after the case has built its file and before the open. An empty result would mean
        // that the case built nothing, and the comparison at the end would prove little.
        const std::string before = ReadBytes(file);
        ASSERT_FALSE(before.empty());

        std::string error;
        std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(caseDir, error);
        EXPECT_FALSE(prefs);
        // The message must name the file as well as the reason, so that whoever reads it knows
        // which save was refused.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(file), before) << "the refused file was changed";
    }
}

TEST_F(SqlitePrefsTest, ASecondOpenerIsRefusedWhileTheStoreIsInUse) {
    std::unique_ptr<SqlitePrefs> game = OpenStore(dir.path);
    ASSERT_TRUE(game);
    game->SetInt("Gold_1", 5);

    // The second open comes from the same process, so the refusal must hold there too, and not
    // only between processes.
    std::string error;
    EXPECT_FALSE(SqlitePrefs::Open(dir.path, error));
    EXPECT_NE(error.find("in use by another process"), std::string::npos) << error;
    EXPECT_NE(error.find(File().string()), std::string::npos) << error;

    game->SetInt("Gold_1", 6);  // the refused opener did not disturb the owner
    EXPECT_EQ(game->FailedWrites(), 0);
    // Closing the owner releases the store. The reopen then shows that the write made after the
    // refused attempt was kept.
    game.reset();
    std::unique_ptr<SqlitePrefs> again = OpenStore(dir.path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("Gold_1"), 6);
}

TEST_F(SqlitePrefsTest, TheEditorModeDoesNotCreateAMissingStore) {
    std::string error;
    // In the default mode a missing directory is created, as an earlier test shows. MustExist has
    // to fail without leaving even the directory behind.
    EXPECT_FALSE(SqlitePrefs::Open(dir.path / "typo", error, SqlitePrefs::OpenMode::MustExist));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path / "typo"));
}

// Runs `child` in a forked process and returns its exit status (as waitpid reports it).
int RunInChild(const std::function<int()>& child) {
    // The child leaves through _exit, which skips destructors and exit handlers. Its copies of the
    // fixture's objects therefore never run their cleanup, and the temporary directory stays for
    // the parent to inspect.
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A file-size cap makes the disk refuse writes part-way, as a full disk does. The cap lives in
// a child process so it cannot touch the test runner's own files.
int WriteUntilTheDiskRefuses(const fs::path& dir) {
    signal(SIGXFSZ, SIG_IGN);  // get EFBIG from write() instead of a signal
    // gtest failures recorded in a child do not reach the parent, so each step that can fail
    // returns a number of its own, from 10 to 15.
    std::string error;
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir, error);
    if (!prefs) return 10;
    prefs->SetInt("before", 1);

    std::error_code ec;
    const uintmax_t dbSize = fs::file_size(dir / "save.db", ec);
    // This call sets `ec` afresh, so the test below concerns the WAL file: if its size cannot be
    // read, it counts as 0.
    const uintmax_t walSize = fs::file_size(dir / "save.db-wal", ec);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays, which is what allows the process to
    // raise the soft one back to this value later.
    const rlimit original = limit;
    // The cap applies to each file separately and lies 64 KiB above the larger of the two. The
    // loop's full 200 values would need 1,600,000 bytes, so the cap is met long before the loop
    // runs out.
    limit.rlim_cur = std::max(ec ? 0 : walSize, dbSize) + 64 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;

    const std::string big(8000, 'x');
    int written = 0;
    // Stops at the first failed write. `written` includes that one, so the refused value is the
    // last key, "big" followed by written - 1.
    while (written < 200 && prefs->FailedWrites() == 0) {
        prefs->SetString("big" + std::to_string(written), big + std::to_string(written));
        ++written;
    }
    if (prefs->FailedWrites() != 1) return 12;  // the cap never bit
    // The running game still reads what it wrote, the refused write included.
    for (int i = 0; i < written; ++i)
        if (prefs->GetString("big" + std::to_string(i)) != big + std::to_string(i)) return 13;

    if (setrlimit(RLIMIT_FSIZE, &original) != 0) return 14;
    // Tells the parent how many keys to expect. This one successful write must also bring the
    // refused value to disk, while the failure count stays at 1.
    prefs->SetInt("written", written);
    if (prefs->FailedWrites() != 1) return 15;  // the disk takes writes again
    // Leave without closing, as a killed game would: the next change alone must have caught up.
    prefs.release();
    return 0;
}

TEST_F(SqlitePrefsTest, FailedWritesAreCountedAndWrittenOnceTheDiskTakesWritesAgain) {
    const int status = RunInChild([&] { return WriteUntilTheDiskRefuses(dir.path); });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "see WriteUntilTheDiskRefuses for the step that failed";

    std::unique_ptr<SqlitePrefs> prefs = OpenStore(dir.path);
    ASSERT_TRUE(prefs);
    // The default of -1 makes a lost "written" key fail the next assertion instead of passing with
    // an empty loop.
    const int written = prefs->GetInt("written", -1);
    ASSERT_GT(written, 0);
    EXPECT_EQ(prefs->GetInt("before"), 1);
    const std::string big(8000, 'x');
    for (int i = 0; i < written; ++i)
        EXPECT_EQ(prefs->GetString("big" + std::to_string(i)), big + std::to_string(i)) << "key big" << i;
    // The two extra entries are "before" and "written".
    EXPECT_EQ(prefs->Entries().size(), static_cast<size_t>(written) + 2);
}

// The writer's fixed sequence of changes, one per step; the child runs it on the real store
// and the parent replays it on the double to know every state the store may be left in.
constexpr int kStepsPerRound = 5;
// The change depends on the step number alone, which is what makes the replay exact. Step 197 is
// round 39, part 2, and sets slot_7 to "round 39"; step 199 ends that round with DeleteAll.
void WriterStep(PlatformPrefs& prefs, int step) {
    const int round = step / kStepsPerRound;
    switch (step % kStepsPerRound) {
        case 0: prefs.SetInt("round", round); break;
        case 1: prefs.SetFloat("half", static_cast<float>(round) * 0.5f); break;
        case 2: prefs.SetString("slot_" + std::to_string(round % 16), "round " + std::to_string(round)); break;
        case 3:
            // Odd rounds store an int and even rounds a string under the same key, so the type
            // changes with each round and a half-made replacement would show.
            if (round % 2)
                prefs.SetInt("mixed", round);
            else
                prefs.SetString("mixed", std::to_string(round));
            break;
        default:
            // Rounds 39, 79 and so on clear the whole store. The others delete the slot written
            // eight rounds before: round 10 removes slot_2. In the first rounds that slot does not
            // exist yet and the delete changes nothing.
            if (round % 40 == 39)
                prefs.DeleteAll();
            else
                prefs.DeleteKey("slot_" + std::to_string((round + 8) % 16));
            break;
    }
}

// Bounds both the child's writing and the parent's replay, which goes through at most 100000
// steps.
constexpr int kMaxRounds = 20000;

// Writes rounds for ever (up to a bound), telling the parent through the pipe after each one.
int KeepWriting(const fs::path& dir, int reportFd) {
    std::string error;
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir, error);
    if (!prefs) return 20;
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int part = 0; part < kStepsPerRound; ++part) WriterStep(*prefs, round * kStepsPerRound + part);
        // Checked before the report, so a round number in the pipe means that the store accepted
        // all five steps of that round.
        if (prefs->FailedWrites() != 0) return 21;
        if (write(reportFd, &round, sizeof round) != sizeof round) return 22;
    }
    return 0;
}

// Collects one int from the pipe, which may deliver it in pieces. Returns false at end of file or
// on an error; callers use `round` only after true, since it may be partly overwritten.
bool ReadRound(int fd, int& round) {
    char* into = reinterpret_cast<char*>(&round);
    size_t got = 0;
    while (got < sizeof round) {
        const ssize_t n = read(fd, into + got, sizeof round - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The kill points come from a fresh seed each run, printed so a failure can be replayed with
// GARRISON_TEST_SEED=<seed>.
uint32_t KillSeed() {
    if (const char* fixed = std::getenv("GARRISON_TEST_SEED")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(fixed, &end, 10);
        // Accepts the value only if there was at least one digit and nothing follows the number.
        // "12x" fails the test, which then goes on with a random seed.
        if (end != fixed && *end == '\0') return static_cast<uint32_t>(value);
        ADD_FAILURE() << "GARRISON_TEST_SEED is not a whole number: " << fixed;
    }
    return std::random_device{}();
}

TEST_F(SqlitePrefsTest, AWriterKilledAtARandomMomentLeavesAConsistentStore) {
    const uint32_t seed = KillSeed();
    std::fprintf(stderr, "kill points from seed %u (replay with GARRISON_TEST_SEED=%u)\n", seed, seed);
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("GARRISON_TEST_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> roundsBeforeKill(1, 400);
    for (int iteration = 0; iteration < 6; ++iteration) {
        const int killAfter = roundsBeforeKill(rng);
        SCOPED_TRACE("iteration " + std::to_string(iteration) + ", kill after " + std::to_string(killAfter) +
                     " reported rounds");
        // A new directory per iteration, so each writer starts from an empty store, just as the
        // replay does.
        const fs::path storeDir = dir.path / ("run" + std::to_string(iteration));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // As in RunInChild, _exit keeps the child from running the destructor that would
            // delete the directory under test.
            _exit(KeepWriting(storeDir, fds[1]));
        }
        // The parent must give up its copy of the write end, or the pipe would never report end of
        // file and the draining loop below would block.
        close(fds[1]);
        // No round reported yet. With killAfter 3 the loop below ends once round 2, the third, has
        // been read.
        int lastReported = -1;
        int round = 0;
        while (lastReported + 1 < killAfter && ReadRound(fds[0], round)) lastReported = round;
        // The writer has kept going since its last report was read, so the signal can land in the
        // middle of a round or several rounds later.
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped no new reports can arrive. The loop below then empties the pipe
        // up to end of file and makes `lastReported` final.
        waitpid(pid, &status, 0);
        while (ReadRound(fds[0], round)) lastReported = round;
        close(fds[0]);
        // Exit status 0 is accepted because the writer may finish all its rounds before the signal
        // arrives.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the writer failed on its own with status " << WEXITSTATUS(status);
        ASSERT_GE(lastReported, 0);

        std::unique_ptr<SqlitePrefs> prefs = OpenStore(storeDir);
        ASSERT_TRUE(prefs) << "the killed writer left a store that cannot be opened";
        const std::vector<PrefsEntry> recovered = prefs->Entries();

        // The store must equal the state after some whole number of steps, and hold at least
        // every step of the rounds the writer had reported as done.
        const int committedSteps = (lastReported + 1) * kStepsPerRound;
        MemoryPrefs oracle;
        int matchedSteps = -1;
        // At the top of each pass the oracle holds the state after `step` steps, which is why the
        // bound is inclusive. States before committedSteps are not compared, as matching one would
        // mean that reported work was lost. Without a match the value stays -1 and the check below
        // fails.
        for (int step = 0; step <= kMaxRounds * kStepsPerRound && matchedSteps < 0; ++step) {
            if (step >= committedSteps && oracle.Entries() == recovered) matchedSteps = step;
            WriterStep(oracle, step);
        }
        EXPECT_GE(matchedSteps, committedSteps) << "the store matches no state the writer passed through at or "
                                                   "after its last reported round "
                                                << lastReported;
    }
}

}  // namespace
