/*
 * Drives the prefs editor in-process: a test hands an argument list to RunPrefsTool and checks the
 * exit code, stdout and stderr collected in a Result. SqlitePrefs, opened on the same folder,
 * stands for the game, either seeding values for the tool or reading back what it wrote. The two
 * sides take turns because an open store is locked, so a game handle is closed before the tool
 * runs, except where the refusal itself is tested. Exit code 0 means done, 1 a missing key, and 2
 * bad usage, a rejected value or a store that cannot be used. The failed-write test starts the
 * real binary instead, since it needs a file-size limit on a separate process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/PrefsTool.h"
#include "platform/services/SqlitePrefs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::RunPrefsTool;
using platform::SqlitePrefs;

struct Result {
    // Not an exit code any test here expects, so a Result that was never filled in cannot pass for
    // a real outcome.
    int code = -1;
    std::string out;
    std::string err;
};

class PrefsToolTest : public ::testing::Test {
protected:
    // Only names the data folder and does not create it: the missing-store test relies on it being
    // absent at the start.
    PrefsToolTest() : root(scratch.Path()), dataDir(scratch / "data") {}

    // Runs `garrison prefs ARGS --data-dir <dataDir>`.
    Result Run(std::vector<std::string> args) {
        // The option goes last, so an argument list containing "--" has to use RunRaw; here the
        // option would land behind the separator.
        args.push_back("--data-dir");
        args.push_back(dataDir.string());
        return RunRaw(args);
    }
    static Result RunRaw(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        Result result;
        result.code = RunPrefsTool(args, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // The store as the game sees it; closed again before the tool runs, since it is locked while open.
    std::unique_ptr<SqlitePrefs> Game() {
        std::string error;
        std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dataDir, error);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed open
        // therefore still returns null, and a caller has to check the pointer before using it.
        EXPECT_TRUE(prefs) << error;
        return prefs;
    }

    // Parses without exceptions: output that is not JSON becomes a discarded value, which fails
    // the caller's comparison instead of ending the test with a throw.
    nlohmann::json Dump() {
        const Result r = Run({"dump"});
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    }

    // Must stay declared before root and dataDir, since members are initialised in declaration
    // order and both are built from it.
    testsupport::TempDir scratch{"garrison-prefs-tool"};
    fs::path root;
    fs::path dataDir;
};

TEST_F(PrefsToolTest, SetThenGetEachType) {
    const struct {
        const char* type;
        const char* value;
        const char* printed;
    } cases[] = {
        {"int", "-42", "-42"},       {"int", "2147483647", "2147483647"}, {"float", "2.5", "2.5"},
        {"float", "0.1", "0.1"},     {"float", "-1e-3", "-0.001"},        {"float", "3600", "3600"},
        {"string", "2024-05-01", "2024-05-01"}, {"string", "金币 Золото", "金币 Золото"}, {"string", "", ""},
    };
    // Numbers the keys by position in the table, and the checks after the loop depend on it: key3
    // is the float 0.1, key7 the non-ASCII string and key8 the empty string. Add new cases at the
    // end, or adjust those names.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const std::string key = "key" + std::to_string(index++);
        const Result set = Run({"set", key, c.type, c.value});
        EXPECT_EQ(set.code, 0) << set.err;
        const Result get = Run({"get", key});
        EXPECT_EQ(get.code, 0) << get.err;
        // The newline is printed even for an empty value, so the last case expects just "\n".
        EXPECT_EQ(get.out, std::string(c.printed) + "\n");
    }
    // The game reads what the editor wrote, with its type.
    std::unique_ptr<SqlitePrefs> game = Game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetInt("key0"), -42);
    EXPECT_EQ(game->GetFloat("key3"), 0.1f);
    // key3 holds a float, so asking for an int yields the fallback -1 rather than a converted 0.
    EXPECT_EQ(game->GetInt("key3", -1), -1);
    EXPECT_EQ(game->GetString("key7"), "金币 Золото");
    // An empty string is a stored value, distinct from a missing key.
    EXPECT_TRUE(game->HasKey("key8"));
}

TEST_F(PrefsToolTest, SetReplacesAValueOfAnotherType) {
    {
        // The inner block closes the store before the tool needs it.
        std::unique_ptr<SqlitePrefs> game = Game();
        ASSERT_TRUE(game);
        game->SetFloat("CoolTime_Nuke", 12.0f);
    }
    EXPECT_EQ(Run({"set", "CoolTime_Nuke", "int", "3"}).code, 0);
    std::unique_ptr<SqlitePrefs> game = Game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetInt("CoolTime_Nuke"), 3);
    // Getting the fallback back shows that the old 12.0 is gone, not kept beside the new int under
    // the same name.
    EXPECT_EQ(game->GetFloat("CoolTime_Nuke", 3600.0f), 3600.0f);
}

TEST_F(PrefsToolTest, DumpPrintsOneSortedJsonObjectWithTypedValues) {
    {
        std::unique_ptr<SqlitePrefs> game = Game();
        ASSERT_TRUE(game);
        game->SetString("today", "2024-05-01");
        game->SetInt("Gold_1", 12);
        game->SetFloat("CoolTime_Gunship", 0.1f);
        game->SetFloat("CoolTime_Nuke", 3600.0f);
        game->SetString("HasPlayerSoldier", "0/1/2");
    }
    const Result r = Run({"dump"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json dump = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(dump.is_object()) << r.out;
    // The 0.1 here is a double. A dump that widened the stored float would give
    // 0.10000000149011612 and compare unequal.
    EXPECT_EQ(dump, nlohmann::json::parse(R"({"CoolTime_Gunship": 0.1, "CoolTime_Nuke": 3600.0, "Gold_1": 12,
                                             "HasPlayerSoldier": "0/1/2", "today": "2024-05-01"})"));
    // Checked apart from the comparison above, because json treats 12 and 12.0 as equal.
    EXPECT_TRUE(dump["Gold_1"].is_number_integer());
    EXPECT_TRUE(dump["CoolTime_Nuke"].is_number_float());
    // Keys in byte order, floats by their shortest text rather than the double they widen to.
    EXPECT_LT(r.out.find("CoolTime_Gunship"), r.out.find("Gold_1"));
    // Order is looked up in the raw text, since a parsed json object sorts its own keys and would
    // hide a wrong order.
    EXPECT_LT(r.out.find("HasPlayerSoldier"), r.out.find("today"));
    EXPECT_NE(r.out.find("0.1,"), std::string::npos) << r.out;
    // Matches both a padded 0.100000 and the widened 0.10000000149011612.
    EXPECT_EQ(r.out.find("0.100000"), std::string::npos) << r.out;
}

TEST_F(PrefsToolTest, DeleteAndClearChangeTheStore) {
    {
        std::unique_ptr<SqlitePrefs> game = Game();
        ASSERT_TRUE(game);
        game->SetInt("a", 1);
        game->SetInt("b", 2);
        game->SetInt("c", 3);
    }
    Result r = Run({"delete", "b"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Dump(), nlohmann::json::parse(R"({"a": 1, "c": 3})"));

    // The second delete finds a usable store without the key, so it exits with 1 and not with the
    // 2 of a store that cannot be opened.
    r = Run({"delete", "b"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no key 'b'"), std::string::npos) << r.err;

    r = Run({"clear"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Clearing leaves an empty store rather than none: with the file gone, dump would exit with 2.
    EXPECT_EQ(Dump(), nlohmann::json::object());
}

TEST_F(PrefsToolTest, GetOfAMissingKeyExitsWithOne) {
    // Creates the store first; otherwise get would fail with 2 for the missing file before looking
    // for the key.
    ASSERT_EQ(Run({"set", "present", "int", "1"}).code, 0);
    const Result r = Run({"get", "absent"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no key 'absent'"), std::string::npos) << r.err;
}

TEST_F(PrefsToolTest, MalformedValuesAreRejectedAndNothingChanges) {
    ASSERT_EQ(Run({"set", "Gold_1", "int", "7"}).code, 0);
    const nlohmann::json before = Dump();
    // Form and range are separate errors. As an int, 1e99 has the wrong form, while as a float it
    // is well formed but too large. 2147483648 is one above the largest int, which
    // SetThenGetEachType stores successfully.
    const struct {
        const char* type;
        const char* value;
        const char* message;
    } cases[] = {
        {"int", "12abc", "is not an int"},
        {"int", "", "is not an int"},
        {"int", "1e99", "is not an int"},
        {"int", "1.5", "is not an int"},
        {"int", " 5", "is not an int"},
        {"int", "2147483648", "out of range for an int"},
        {"int", "-99999999999", "out of range for an int"},
        {"float", "nan", "not a finite float"},
        {"float", "inf", "not a finite float"},
        {"float", "-infinity", "not a finite float"},
        {"float", "1e99", "out of range for a float"},
        {"float", "1,5", "is not a float"},
        {"float", "2.5f", "is not a float"},
        {"float", "", "is not a float"},
        {"double", "2.5", "unknown type 'double'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.value + "'");
        // Both on the existing key and on a new one: neither may be written.
        for (const char* key : {"Gold_1", "fresh"}) {
            const Result r = Run({"set", key, c.type, c.value});
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
        }
    }
    // Covers both keys at once: Gold_1 still holds 7, and "fresh" was not created by any of the 30
    // refused calls.
    EXPECT_EQ(Dump(), before);
}

TEST_F(PrefsToolTest, NegativeNumbersAndDashedWordsAreValues) {
    EXPECT_EQ(Run({"set", "n", "int", "-5"}).code, 0);
    EXPECT_EQ(Run({"set", "f", "float", "-0.5"}).code, 0);
    // Past "--" dashed words are plain key and value, so --data-dir has to come before it.
    EXPECT_EQ(RunRaw({"set", "--data-dir", dataDir.string(), "--", "--odd-key", "string", "--odd"}).code, 0);
    EXPECT_EQ(Dump(), nlohmann::json::parse(R"({"--odd-key": "--odd", "f": -0.5, "n": -5})"));
}

TEST_F(PrefsToolTest, BadUsageExitsWithTwoAndShowsUsage) {
    const std::string x = (root / "x").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"dump"},                                             // no --data-dir
        {"dump", "--data-dir"},                               // --data-dir without a value
        {"frobnicate", "--data-dir", x},                    // unknown command
        {"get", "--data-dir", x},                           // missing key
        {"set", "k", "int", "--data-dir", x},               // missing value
        {"clear", "extra", "--data-dir", x},                // extra word
        {"dump", "--data-dir", x, "--verbose"},             // unknown option
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = RunRaw(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: garrison prefs"), std::string::npos) << r.err;
    }
    // Usage has to be checked before the store is touched: not even the folder may appear.
    EXPECT_FALSE(fs::exists(x));
    // Requested help goes to stdout with exit code 0, whereas the mistakes above print the usage
    // to stderr.
    const Result help = RunRaw({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: garrison prefs"), std::string::npos);
}

TEST_F(PrefsToolTest, AStoreThatCannotBeOpenedIsReportedWithExitTwo) {
    fs::create_directories(dataDir);
    const fs::path file = dataDir / SqlitePrefs::kFileName;
    const std::string garbage = "this is the player's broken save, not a database\n";
    { std::ofstream(file, std::ios::binary) << garbage; }
    // Includes set, which may create a missing store but must not replace a damaged one.
    const std::vector<std::vector<std::string>> verbs = {
        {"dump"}, {"get", "k"}, {"set", "k", "int", "1"}, {"delete", "k"}, {"clear"}};
    for (const auto& args : verbs) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("not a database"), std::string::npos) << r.err;
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), garbage);
}

TEST_F(PrefsToolTest, AMissingStoreIsReportedAndOnlySetCreatesOne) {
    // Leaves out set, the one command allowed to create a store; it is run after the loop.
    for (const auto& args : std::vector<std::vector<std::string>>{{"dump"}, {"get", "k"}, {"delete", "k"}, {"clear"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dataDir));
    EXPECT_EQ(Run({"set", "k", "int", "1"}).code, 0);
    EXPECT_EQ(Dump(), nlohmann::json::parse(R"({"k": 1})"));
}

TEST_F(PrefsToolTest, AStoreInUseByTheGameIsRefused) {
    // Held open to the end of the test, so the lock is in place while the tool runs and the value
    // can be read back through the same handle.
    std::unique_ptr<SqlitePrefs> game = Game();
    ASSERT_TRUE(game);
    game->SetInt("Gold_1", 5);
    const Result r = Run({"set", "Gold_1", "int", "999"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("in use by another process"), std::string::npos) << r.err;
    EXPECT_EQ(game->GetInt("Gold_1"), 5);
}

// SQLite opens a file whose header has a write version above 2 (byte 18) read-only, and learns so
// only on the first read: a store that takes no writes must be refused, not opened.
TEST_F(PrefsToolTest, AStoreThatSQLiteWouldOnlyReadIsRefusedAndLeftByteForByte) {
    { Game()->SetInt("Gold_1", 5); }
    const fs::path file = dataDir / SqlitePrefs::kFileName;
    {
        // Opening with both in and out keeps the existing contents; out alone would truncate the
        // database.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(18);
        f.put(static_cast<char>(3));
    }
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Taken after the header byte was changed, so the final comparison shows only what the refused
    // opens did.
    const std::string before = bytes();
    // Even dump, which only reads, is refused, because the store is rejected on opening and not on
    // the first write.
    for (const auto& args : std::vector<std::vector<std::string>>{{"set", "Gold_1", "int", "9"}, {"clear"}, {"dump"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    std::string error;
    EXPECT_EQ(SqlitePrefs::Open(dataDir, error), nullptr) << "the game refuses it too";
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(fs::exists(dataDir / "save.db-wal"));
}

// A write that the disk refuses: the editor's one line says why, in SQLite's words. The file-size
// limit of the shell makes the write fail as a full disk would.
TEST_F(PrefsToolTest, AFailedWriteNamesTheUnderlyingReason) {
    // Makes a small valid store before the limit applies, so the failure hits a later write and
    // there is a value to preserve.
    ASSERT_EQ(Run({"set", "small", "int", "1"}).code, 0);
    const fs::path err = root / "err.txt";
    // Ignoring XFSZ, which the started program inherits, turns the limit into a failed write
    // instead of a fatal signal. 40 blocks are 20480 bytes at 512 each, or 40960 in shells that
    // count 1024, so the 60000-character value fits under neither. The limit stays inside the
    // inner sh and does not affect this process.
    const std::string command = "sh -c \"trap '' XFSZ; ulimit -f 40; " + std::string(GARRISON_BINARY) +
                                " prefs set big string " + std::string(60000, 'x') + " --data-dir " + dataDir.string() +
                                "\" 2>" + err.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("the change could not be written to " + (dataDir / "save.db").string() + ": disk I/O error"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line, the store's own log muted: " << text;
    EXPECT_EQ(Dump(), nlohmann::json::parse(R"({"small": 1})")) << "the store keeps what it had";
}

}  // namespace
