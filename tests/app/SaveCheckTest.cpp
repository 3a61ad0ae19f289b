// The save checker: broken saves are named line by line, a healthy save of a real run passes,
// a damaged store file fails and is left as it was, and the gold ledger that lets it audit
// the gold stays exact through a real run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/SaveCheck.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/services/SqlitePrefs.h"
#include "support/HeadlessGame.h"
#include "support/TempDir.h"
#include "app/GameRun.h"
#include "units/MM_EnemyManager.h"

namespace {

namespace fs = std::filesystem;
using platform::SqlitePrefs;

// Outcome of one checker run. The code starts at -1, a value no test here expects, and err keeps
// the error stream unsplit.
struct Checked {
    int code = -1;
    std::vector<std::string> lines;
    std::string err;

    // Matches a whole line exactly, so a test that names a line also fixes its wording and
    // numbers.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::string Text() const {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t + err;
    }
};

// Runs the checker's command inside this process with both output streams caught, so a test can
// judge exit code and text together. The tests below expect 0 for a sound save, 1 for a broken one
// and 2 for a store that cannot be read.
Checked Check(const fs::path& dataDir) {
    std::ostringstream out, err;
    Checked c;
    c.code = SaveCheck::RunCommand({"--data-dir", dataDir.string(), "--assets", GARRISON_ASSET_DIR}, out, err);
    std::istringstream lines(out.str());
    // getline drops the line ends and gives no empty entry after the final one, so lines.back() is
    // the last line printed, where the tests look for the verdict.
    for (std::string line; std::getline(lines, line);) c.lines.push_back(line);
    c.err = err.str();
    return c;
}

// A save written key by key, as the game's store holds it.
void WriteSave(const fs::path& dataDir, const std::function<void(SqlitePrefs&)>& fill) {
    std::string error;
    // The store is owned by this function and closes on return, before a caller runs the checker
    // or touches the file.
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dataDir, error);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with whatever
    // store is there.
    ASSERT_TRUE(prefs) << error;
    fill(*prefs);
}

std::string FileBytes(const fs::path& p) {
    // Binary mode keeps line-end translation out of the bytes, since they are compared before and
    // after a check.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One table row: the keys to write and the line they must provoke. Rows keep other rules intact
// where they can: carried gold of -3 comes with 3 spent, so the ledger still balances (0 - 3 = -3)
// and the negative count is the fault under test.
struct BrokenSave {
    const char* what;
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::pair<std::string, std::string>> strings;
    const char* expected;  // a line the checker must print; null: the save must pass
};

// Each row starts from a fresh save, which the game loads into level 1.
const BrokenSave kBrokenSaves[] = {
    {"negative carried gold", {{"Gold_1", -3}, {"GoldSpent_1", 3}}, {}, "Gold_1 = -3: below 0"},
    {"negative pile gold", {{"ItemHasGold_StartGold_2", -1}}, {}, "ItemHasGold_StartGold_2 = -1: below 0"},
    {"ledger off by two pieces",
     {{"Gold_1", 5}, {"GoldEarned_1", 7}},
     {},
     "gold ledger of Gold_1 off by 2: GoldEarned_1 - GoldSpent_1 = 7 earned less spent, but 5 carried + 0 dropped = 5"},
    {"ledger short by two, counting the ground",
     {{"GoldEarned_2", 10}, {"GoldSpent_2", 9}},
     {{"FallGoldPos_2", "1/0/1/2/0/2/3/0/3"}},
     "gold ledger of Gold_2 off by -2: GoldEarned_2 - GoldSpent_2 = 1 earned less spent, but 0 carried + 3 dropped = 3"},
    {"barracks paid beyond its price",
     {{"UnlockProgress_CreateSoldier_10", 12}},
     {},
     "UnlockProgress_CreateSoldier_10 = 12: more than its price 10"},
    {"negative zone progress", {{"UnlockProgress_Riding0", -2}}, {}, "UnlockProgress_Riding0 = -2: below 0"},
    {"station holding more than it takes",
     {{"ItemHasGold_UpgradeSoldier_1", 400}},
     {},
     "ItemHasGold_UpgradeSoldier_1 = 400: more than the station holds (20)"},
    {"a level scene that does not exist",
     {{"recentlevel", 4}, {"RecentLoadID", 99}},
     {},
     "level scene '' loaded, but the save says GameScene_99 (recentlevel = 4)"},
    {"one piece in flight is allowed", {{"Gold_1", 5}, {"GoldEarned_1", 6}}, {}, nullptr},
    {"a soldier position saved twice",
     {},
     {{"HasPlayerSoldier", "0/1/1/0/1/1"}},
     "HasPlayerSoldier: position 0/1 is saved twice"},
    {"commander level beyond the table", {{"PlayerLevel", 999}}, {}, "PlayerLevel = 999: out of range 1..10"},
    {"enemy base beyond the level's list", {{"RecentLevelEnemy_1", 7}}, {}, "RecentLevelEnemy_1 = 7: out of range 0..0"},
};

// Holds no state of its own; it turns each row into a separate test, so one failing row does not
// hide the others.
class SaveCheckTable : public ::testing::TestWithParam<BrokenSave> {};

TEST_P(SaveCheckTable, NamesTheBrokenInvariant) {
    const BrokenSave& row = GetParam();
    testsupport::TempDir dir;
    WriteSave(dir.Path(), [&](SqlitePrefs& p) {
        for (const auto& [key, value] : row.ints) p.SetInt(key, value);
        for (const auto& [key, value] : row.strings) p.SetString(key, value);
    });
    const Checked c = Check(dir.Path());
    // Must stop the test here, because back() on an empty vector below is undefined.
    ASSERT_FALSE(c.lines.empty()) << c.err;
    if (!row.expected) {
        EXPECT_EQ(c.code, 0) << c.Text();
        EXPECT_EQ(c.lines.back(), "save ok") << c.Text();
        return;
    }
    EXPECT_EQ(c.code, 1) << c.Text();
    // The expected line may stand among others, since one bad key can break more than one rule.
    EXPECT_TRUE(c.Has(row.expected)) << "expected: " << row.expected << "\n" << c.Text();
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test.
    EXPECT_EQ(c.lines.back().rfind("save broken: ", 0), 0u) << c.Text();
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveCheckTable, ::testing::ValuesIn(kBrokenSaves),
                         [](const ::testing::TestParamInfo<BrokenSave>& info) {
                             // Test names may hold just letters, digits and underscores and must
                             // be unique, so "negative pile gold" becomes negative_pile_gold. Two
                             // rows with the same description would clash.
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(SaveChecker, AMissingOrForeignStoreIsUnreadable) {
    testsupport::TempDir dir;
    Checked c = Check(dir.Path());
    EXPECT_EQ(c.code, 2);
    EXPECT_NE(c.err.find("no save store"), std::string::npos) << c.err;

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the checker opens it.
    std::ofstream(dir / "save.db") << "these are not the bytes of a database, but long enough to look like a header.";
    c = Check(dir.Path());
    EXPECT_EQ(c.code, 2) << c.Text();
    EXPECT_NE(c.err.find("not a database"), std::string::npos) << c.err;
}

TEST(SaveChecker, ADamagedStoreFailsItsIntegrityCheckAndIsLeftAsItWas) {
    testsupport::TempDir dir;
    // Enough keys to fill several pages, so the damage lands inside the table, not the header.
    WriteSave(dir.Path(), [](SqlitePrefs& p) {
        // The values alone come to 400 * 40 = 16000 bytes, more than the three 4096-byte pages
        // required below.
        for (int i = 0; i < 400; ++i) p.SetString("IsEnemyDeath_filler_" + std::to_string(i), std::string(40, 'x'));
    });
    const fs::path file = dir / "save.db";
    // Pages still waiting in the write-ahead log would be read in place of those in the main file,
    // and could hide the damage done to it.
    ASSERT_FALSE(fs::exists(dir / "save.db-wal") && fs::file_size(dir / "save.db-wal") > 0)
        << "the store was not written back into its file on close";
    // Makes sure the overwrite below lands inside existing data instead of lengthening the file.
    ASSERT_GT(fs::file_size(file), 3u * 4096u);
    {
        // Opening for both reading and writing keeps the contents; out alone would truncate the
        // file. The enclosing block closes the stream, so the junk is on disk before the bytes are
        // read back.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        // Offset 8292 is 100 bytes into the third 4096-byte page, and the 300 bytes end at 8591,
        // well within it.
        f.seekp(2 * 4096 + 100);
        const std::string junk(300, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // Taken after the damage, so it is the broken file that has to survive the check unchanged.
    const std::string before = FileBytes(file);
    const Checked c = Check(dir.Path());
    // The header is intact and the store still opens, so this counts as a broken save (1), not an
    // unreadable one (2).
    EXPECT_EQ(c.code, 1) << c.Text();
    ASSERT_FALSE(c.lines.empty()) << c.err;
    EXPECT_EQ(c.lines.front().rfind("PRAGMA integrity_check", 0), 0u) << c.Text();
    EXPECT_EQ(c.lines.back().rfind("save broken: ", 0), 0u) << c.Text();
    EXPECT_EQ(FileBytes(file), before) << "the checker changed the file it checked";
    EXPECT_FALSE(fs::exists(dir / "save.db-wal"));
}

// A dead enemy brought back by a fault of the game is caught on the running game.
TEST(SaveChecker, AnEnemySavedDeadButStandingIsNamed) {
    testsupport::TempDir dir;
    GameApp app(testsupport::HeadlessGame(dir.Path(), 1));
    std::string error;
    ASSERT_TRUE(app.Boot(error)) << error;
    app.RunFrames(SaveCheck::kFrames);
    // A clean result first proves that the problem found later comes from the flag set below.
    ASSERT_TRUE(SaveCheck::CheckGame().empty());

    MM_EnemyManager* group = nullptr;
    // The assignment in the condition leaves group at the last root's result when no root
    // qualifies, possibly null or with an empty list. That is why all three conditions are
    // asserted again after the loop.
    for (platform::SceneObject* root : app.Ctx().Scene().AllRoots())
        if ((group = root->GetInChildren<MM_EnemyManager>(true)) && !group->objList.empty()) break;
    ASSERT_TRUE(group && !group->objList.empty() && group->objList[0].Get());
    // An enemy's save name is its group's name plus its index in objList, here 0.
    const std::string name = group->SaveName() + "_0";
    // Writes the death flag without killing the enemy, so save and scene disagree.
    UserData::SetIsEnemyDeath(name, 1);
    ASSERT_TRUE(group->objList[0]->ActiveInHierarchy());
    const std::vector<std::string> problems = SaveCheck::CheckGame();
    // Comparing the whole vector also proves that this one flag raises no second complaint.
    EXPECT_EQ(problems, std::vector<std::string>{"IsEnemyDeath_" + name + " = 1, but that enemy is alive in the scene"});

    // Hidden, as the game leaves its dead, it passes.
    group->objList[0]->SetActive(false);
    EXPECT_TRUE(SaveCheck::CheckGame().empty());
}

// Earned less spent is what he carries plus what lies on the ground: how far a save is off
// that, for gold `type`, with `held` set to the carried and fallen pieces.
int LedgerOff(const std::function<int(const std::string&)>& intOf,
              const std::function<std::string(const std::string&)>& stringOf, int type, int& held) {
    const std::string n = std::to_string(type);
    // Fallen gold is stored as positions, three numbers to a piece: "1/0/1/2/0/2/3/0/3" decodes to
    // 3 points and so adds 3.
    held = intOf("Gold_" + n) + static_cast<int>(UserData::DecodePoints(stringOf("FallGoldPos_" + n)).size());
    // With 10 earned, 9 spent and 3 held this gives 10 - 9 - 3 = -2. Below zero there is more gold
    // than was earned; above zero some has gone missing.
    return intOf(GoldLedger::EarnedKey(type)) - intOf(GoldLedger::SpentKey(type)) - held;
}
// The same sum over a logged state. A key not yet saved counts as 0 or as no positions, and
// contains() is asked first because indexing a const json object with a missing key is not
// allowed.
int LedgerOff(const nlohmann::json& prefs, int type, int& held) {
    return LedgerOff([&](const std::string& key) { return prefs.contains(key) ? prefs[key].get<int>() : 0; },
                     [&](const std::string& key) { return prefs.contains(key) ? prefs[key].get<std::string>() : ""; },
                     type, held);
}

TEST(SaveChecker, TheLedgerStaysExactThroughARealRunAndTheSavePasses) {
    testsupport::TempDir dir;
    const fs::path data = dir / "data", log = dir / "state.log";
    const GameRun run = GameRun::Start(dir.Path(), "--headless --autoplay --until-level 3 --seed 3 --data-dir " +
                                                       data.string() + " --state-log " + log.string());
    ASSERT_EQ(run.code, 0) << run.err;

    // Every saved state of the run, not only the last.
    std::ifstream in(log);
    // Apart from worst, these counters are checked after the loop, so a short or goldless log
    // cannot pass by having nothing to compare.
    int states = 0, worst = 0, maxHeld = 0, levelTwoStates = 0;
    nlohmann::json last;
    for (std::string line; std::getline(in, line);) {
        // Lines that do not start a JSON object are skipped before parsing, which would throw on
        // them.
        if (line.empty() || line[0] != '{') continue;
        const nlohmann::json prefs = nlohmann::json::parse(line)["prefs"];
        ++states;
        // A state without the key counts as level 1; the comparison adds 1 or 0.
        levelTwoStates += prefs.value("recentlevel", 1) == 2;
        for (int type = 1; type <= 2; ++type) {
            int held = 0;
            const int off = LedgerOff(prefs, type, held);
            maxHeld = std::max(maxHeld, held);
            if (std::abs(off) > std::abs(worst)) worst = off;
            // Stricter than the checker, which lets one piece be in flight: each logged state must
            // balance exactly. The message quotes the line up to its first comma to identify the
            // state.
            ASSERT_EQ(off, 0) << "frame " << line.substr(0, line.find(',')) << ", Gold_" << type;
        }
        last = prefs;
    }
    EXPECT_GT(states, 100);
    EXPECT_GT(levelTwoStates, 0);
    EXPECT_GT(maxHeld, 5) << "the run never held gold: the ledger was not put to work";
    EXPECT_GT(last.value(GoldLedger::SpentKey(1), 0), 0);

    const std::string before = FileBytes(data / "save.db");
    const Checked c = Check(data);
    EXPECT_EQ(c.code, 0) << c.Text();
    ASSERT_FALSE(c.lines.empty()) << c.err;
    EXPECT_EQ(c.lines.back(), "save ok") << c.Text();
    // Checked, and nothing written: the same bytes and no new files beside them.
    EXPECT_EQ(FileBytes(data / "save.db"), before);
    // SQLite puts this shared-memory file beside a write-ahead-log database when it is opened in
    // the ordinary way, so its absence shows that the check left no trace.
    EXPECT_FALSE(fs::exists(data / "save.db-shm"));
}

// The store as the game writes it, audited at every moment a kill could leave on disk: after
// each write outside a batch and at the end of each outermost batch.
class AuditedPrefs final : public platform::PlatformPrefs {
public:
    // Fills the store directly, so the starting entries are neither counted nor audited as
    // commits.
    explicit AuditedPrefs(const std::vector<platform::PrefsEntry>& entries) {
        for (const platform::PrefsEntry& e : entries) store.Put(e);
    }
    // The write comes first because Committed reads the ledger back from the store.
    void SetInt(const std::string& key, int value) override { store.SetInt(key, value), Committed(key); }
    void SetFloat(const std::string& key, float value) override { store.SetFloat(key, value), Committed(key); }
    void SetString(const std::string& key, const std::string& value) override {
        store.SetString(key, value), Committed(key);
    }
    // Reads go straight to the store, so inside a batch the game sees its own writes that are not
    // yet committed.
    int GetInt(const std::string& key, int d) const override { return store.GetInt(key, d); }
    float GetFloat(const std::string& key, float d) const override { return store.GetFloat(key, d); }
    std::string GetString(const std::string& key, const std::string& d) const override { return store.GetString(key, d); }
    bool HasKey(const std::string& key) const override { return store.HasKey(key); }
    void DeleteKey(const std::string& key) override { store.DeleteKey(key), Committed(key); }
    void DeleteAll() override { store.DeleteAll(), Committed("*"); }
    std::vector<platform::PrefsEntry> Entries() const override { return store.Entries(); }
    // Batches nest; depth counts those still open.
    void BeginBatch() override { ++depth; }
    void CommitBatch() override {
        // Inner batches end without an audit. Between two writes of a batch the ledger may be off:
        // with 5 earned and 5 carried, raising Gold_1 to 6 before GoldEarned_1 gives -1 until the
        // second write.
        if (--depth == 0) Committed(lastKey + " (end of a batch)");
    }

    int commits = 0;
    std::string firstFault;

private:
    void Committed(const std::string& key) {
        // Noted even inside a batch, so that the audit at its end can name the last key written.
        lastKey = key;
        if (depth > 0) return;
        ++commits;
        for (int type = 1; type <= 2; ++type) {
            int held = 0;
            const int off = LedgerOff([&](const std::string& k) { return store.GetInt(k); },
                                      [&](const std::string& k) { return store.GetString(k, ""); }, type, held);
            // Keeps the earliest fault, since a ledger that stays off would fail again at each
            // later commit and bury the write that caused it.
            if (off != 0 && firstFault.empty())
                firstFault = "Gold_" + std::to_string(type) + " off by " + std::to_string(off) + " after writing " + key + " (commit " +
                             std::to_string(commits) + ")";
        }
    }
    platform::MemoryPrefs store;
    int depth = 0;
    std::string lastKey;
};

TEST(SaveChecker, AKillAtAnyCommitOfARealRunLeavesTheLedgerExact) {
    testsupport::TempDir dir;
    AppOptions options = testsupport::HeadlessGame(dir.Path(), 4);
    options.autoplay = true;
    GameApp app(options);
    std::string error;
    ASSERT_TRUE(app.Boot(error)) << error;
    // Copied after Boot, so the running game finds its saved values unchanged when the store is
    // swapped.
    auto audited = std::make_unique<AuditedPrefs>(app.Ctx().Prefs().Entries());
    // Taken before the move: ownership goes to the app, but the object stays where it is, so the
    // reference holds while app keeps this store.
    AuditedPrefs& audit = *audited;
    app.Ctx().SetPrefs(std::move(audited));

    int maxHeld = 0;
    // At most 72000 frames, 20 minutes at 60 a second. A fault ends the run at once, close to the
    // write that caused it.
    for (int frame = 0; frame < 60 * 60 * 20 && UserData::GetRecentLevel() < 3 && audit.firstFault.empty(); ++frame) {
        app.RunFrames(1);
        maxHeld = std::max(maxHeld, GoldLedger::Held(1) + GoldLedger::Held(2));
    }
    // Checked before the level, because a fault also stops the run early and would make the next
    // check fail as a consequence.
    EXPECT_EQ(audit.firstFault, "");
    EXPECT_EQ(UserData::GetRecentLevel(), 3) << "the run did not get through level 2";
    // Gold must have been held, and some spent, or an exact ledger would prove nothing.
    EXPECT_GT(maxHeld, 5);
    EXPECT_GT(GoldLedger::Spent(1) + GoldLedger::Spent(2), 0);
}

}  // namespace
