/*
 * Audits a saved game on a scratch copy and turns each broken rule into one line of text.
 * RunCommand copies the store, has IntegrityCheck look at the raw database, reads the entries,
 * then boots a headless game on the copy. CheckEntries works on a list of keys and needs the
 * balance tables that the boot loads; CheckGame needs the live scene after RunFrames. CheckEntries
 * runs twice, on the keys from before the boot and on those left after the frames. Problems gather
 * in one vector, and whether it is empty decides between exit status 0 and 1.
 */
#include "app/SaveCheck.h"

#include <sqlite3.h>
#include <spdlog/fmt/fmt.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "data/GoldLedger.h"
#include "data/LevelData.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_Gold.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/SqlitePrefs.h"
#include "ui/UI_Loading.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_Riding.h"
#include "strikes/MM_SupportWeapon.h"

namespace fs = std::filesystem;

namespace {

// Exit status when no verdict on the save is possible, kept apart from 1, which means the save was
// read and found broken.
constexpr int kUnreadable = 2;

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is never scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A scratch copy of the data directory, removed at the end.
struct ScratchDir {
    // Stays empty when the folder could not be made: RunCommand tests for that, and the destructor
    // then removes nothing.
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "garrison-check-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so after success the string holds the
        // real folder name.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Copies the store and its write-ahead log (which holds the last commits of a killed game).
// The shared-memory index is left behind: it is rebuilt from the log.
bool CopyStore(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    // A store may have no log beside it, so a source that does not exist is passed over. A copy
    // that fails ends the loop with `error` set.
    for (const char* suffix : {"", "-wal"}) {
        const fs::path src = from / (std::string(platform::SqlitePrefs::kFileName) + suffix);
        if (!fs::exists(src, ec)) continue;
        // The file names are kept because SQLite finds a log only by the database's own name plus
        // "-wal". Under another name the commits still in the log would be missing from the copy.
        fs::copy_file(src, to / src.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = fmt::format("cannot copy {}: {}", src.string(), ec.message());
            return false;
        }
    }
    return true;
}

// SQLite's own check of the copy. Returns false only when the file cannot be read as a database
// at all; a database that reads but fails the check adds its lines to `problems`.
bool IntegrityCheck(const fs::path& file, std::vector<std::string>& problems, std::string& error) {
    sqlite3* db = nullptr;
    // Opened for writing since SQLite may have to rebuild the log's index beside the copy. Without
    // SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message and has to be
        // closed; when there is none, the text comes from the code alone, and closing null does
        // nothing.
        error = fmt::format("cannot open the save store: {}", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    std::vector<std::string> lines;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            lines.emplace_back(text ? text : "");
        }
    // The message belongs to the connection, so it is copied before the statement and the
    // connection go away.
    const std::string why = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    // The low byte is the primary result code, whatever extended code came back. SQLite reads the
    // file's header lazily, so a file that is no database can pass the open and fail only here.
    if ((rc & 0xff) == SQLITE_NOTADB) {
        error = fmt::format("the save store is not a database ({})", why);
        return false;
    }
    // The step loop ends with SQLITE_DONE when all went well. Any other code means the check
    // itself broke off, which counts as a finding about the save, not as an unreadable store.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        problems.push_back(fmt::format("PRAGMA integrity_check failed: {}", why));
        return true;
    }
    // A healthy database answers with exactly one row, "ok"; otherwise each row describes a fault.
    if (lines.size() == 1 && lines[0] == "ok") return true;
    for (const std::string& line : lines) {
        // Line breaks inside a row are flattened, as RunCommand prints and counts one line per
        // problem.
        std::string one = line;
        std::replace(one.begin(), one.end(), '\n', ' ');
        problems.push_back("PRAGMA integrity_check: " + one);
    }
    if (lines.empty()) problems.push_back("PRAGMA integrity_check: no result");
    return true;
}

// The fallback stands in for a missing key and also for a key stored with another type.
int IntOf(const std::map<std::string, const platform::PrefsEntry*>& keys, const std::string& key, int fallback) {
    auto it = keys.find(key);
    return it != keys.end() && it->second->type == platform::PrefsType::Int ? it->second->intValue : fallback;
}

// Missing keys and keys of another type both read as empty text, which the callers hand on to the
// UserData decoders.
std::string StringOf(const std::map<std::string, const platform::PrefsEntry*>& keys, const std::string& key) {
    auto it = keys.find(key);
    return it != keys.end() && it->second->type == platform::PrefsType::String ? it->second->stringValue : "";
}

// The IDs are joined by '/', so there is one base more than there are separators: "3/5/2" has two
// slashes and gives 3. Empty text has to be caught first, or it would count as 1.
int EnemyBases(const LevelData& level) {
    if (level.enemyIDs.empty()) return 0;
    return static_cast<int>(std::count(level.enemyIDs.begin(), level.enemyIDs.end(), '/')) + 1;
}

// Both ends belong to the range.
void CheckRange(std::vector<std::string>& problems, const std::map<std::string, const platform::PrefsEntry*>& keys,
                const std::string& key, int lo, int hi) {
    if (!keys.count(key)) return;  // a missing key reads its default, which is in range
    const int v = IntOf(keys, key, lo);
    if (v < lo || v > hi) problems.push_back(fmt::format("{} = {}: out of range {}..{}", key, v, lo, hi));
}

}  // namespace

std::vector<std::string> SaveCheck::CheckEntries(const std::vector<platform::PrefsEntry>& entries) {
    std::vector<std::string> problems;
    // The map points into `entries` and copies nothing, so it is good only as long as that vector
    // stays unchanged.
    std::map<std::string, const platform::PrefsEntry*> keys;
    for (const platform::PrefsEntry& e : entries) keys[e.key] = &e;

    // No balance or holding is ever below 0.
    for (const platform::PrefsEntry& e : entries) {
        // Only stored integers below 0 go on to the prefix test; the break after a match keeps one
        // entry from being reported twice.
        if (e.type != platform::PrefsType::Int || e.intValue >= 0) continue;
        for (const char* prefix : {"Gold_", "ItemHasGold_", "UnlockProgress_", "UnlockLevel_", "UpgradeNum_",
                                   "GoldEarned_", "GoldSpent_"})
            if (StartsWith(e.key, prefix)) {
                problems.push_back(fmt::format("{} = {}: below 0", e.key, e.intValue));
                break;
            }
    }

    // Earned minus spent is what he carries plus what lies on the ground, give or take the one
    // piece whose flight a kill may cut.
    for (int type = 1; type <= 2; ++type) {
        const std::string earnedKey = GoldLedger::EarnedKey(type), spentKey = GoldLedger::SpentKey(type);
        const std::string goldKey = "Gold_" + std::to_string(type);
        const int carried = IntOf(keys, goldKey, 0);
        const int dropped =
            static_cast<int>(UserData::DecodePoints(StringOf(keys, "FallGoldPos_" + std::to_string(type))).size());
        // A save from before the ledger starts it at its next load.
        if (!keys.count(earnedKey) && !keys.count(spentKey) && carried + dropped > 0) continue;
        // Widened to long long so that subtracting extreme saved values cannot overflow.
        const long long earned = IntOf(keys, earnedKey, 0), spent = IntOf(keys, spentKey, 0);
        // With 120 earned, 50 spent, 60 carried and 9 dropped, `off` is 1 and passes; with 8
        // dropped it is 2 and is reported. A negative result means more gold is held than the
        // ledger accounts for.
        const long long off = earned - spent - carried - dropped;
        if (off > 1 || off < -1)
            problems.push_back(fmt::format("gold ledger of {} off by {}: {} - {} = {} earned less spent, but {} "
                                           "carried + {} dropped = {}",
                                           goldKey, off, earnedKey, spentKey, earned - spent, carried, dropped,
                                           carried + dropped));
    }

    // One soldier per standing position.
    std::set<std::pair<int, int>> taken;
    for (const SoldierPosData& s : UserData::DecodeSoldiers(StringOf(keys, "HasPlayerSoldier")))
        if (!taken.insert({s.itemID, s.posID}).second)
            problems.push_back(
                fmt::format("HasPlayerSoldier: position {}/{} is saved twice", s.itemID, s.posID));

    // Campaign keys within what the tables can play.
    const int levelCount = static_cast<int>(UI_Config::levelConfig.levels.size());
    const int playerLevels = static_cast<int>(UI_Config::playerLevelConfig.levelDatas.size());
    CheckRange(problems, keys, "recentlevel", 1, 1 << 30);
    // With no table loaded the count is 0 and the range would be 1..0, which no value can meet, so
    // both table checks are skipped then.
    if (levelCount > 0) CheckRange(problems, keys, "TemporaryLevel", 1, levelCount);
    if (playerLevels > 0) CheckRange(problems, keys, "PlayerLevel", 1, playerLevels);
    CheckRange(problems, keys, "RecentLoadID", StaticData::startLoadID, StaticData::loadSum);
    CheckRange(problems, keys, "IsStartGame", 0, 1);
    const int level = IntOf(keys, "recentlevel", StaticData::startLevel);
    // recentlevel may run past the table, and TemporaryLevel then names the level played. With 50
    // levels and recentlevel 53, the bases are counted in the TemporaryLevel entry while the key
    // checked below is still RecentLevelEnemy_53.
    const int played = level > levelCount ? IntOf(keys, "TemporaryLevel", StaticData::startRandomLevel) : level;
    // The saved value is an index from 0, so a level with 3 bases allows 0..2. A level that is not
    // in the table or has no bases sets no limit.
    if (const LevelData* data = UI_Config::GetLevelData(played); data && EnemyBases(*data) > 0)
        CheckRange(problems, keys, "RecentLevelEnemy_" + std::to_string(level), 0, EnemyBases(*data) - 1);
    return problems;
}

namespace {

// Gathers the T components below every scene root. The pointers belong to the scene, so use them
// before another frame runs, as CheckGame does.
template <class T>
std::vector<T*> AllInScene() {
    std::vector<T*> out;
    for (platform::SceneObject* root : platform::Platform::Current().Scene().AllRoots()) {
        std::vector<T*> found = root->GetAllInChildren<T>(true);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// An object being destroyed may still be listed under its parent, so being active is not enough to
// count it.
bool Shown(const platform::SceneObject& o) { return o.ActiveInHierarchy() && !o.IsDestroying(); }

}  // namespace

// Reads the current platform, scene and game singletons, so call it while the booted app is alive
// and after its frames have run. With `saved` left empty only the live values are checked.
std::vector<std::string> SaveCheck::CheckGame(const std::vector<platform::PrefsEntry>& saved) {
    std::vector<std::string> problems;
    // A value as the game holds it now and, when given, as the save held it before the game
    // loaded it (loading may reset some, which must not hide what the save held).
    auto valuesOf = [&](const std::string& key) {
        // The live value comes first, and a saved one joins it only when it differs, so one excess
        // is not reported twice.
        std::vector<int> values{platform::Platform::Current().Prefs().GetInt(key)};
        for (const platform::PrefsEntry& e : saved)
            if (e.key == key && e.type == platform::PrefsType::Int && e.intValue != values[0]) values.push_back(e.intValue);
        return values;
    };
    platform::PlatformScene& scene = platform::Platform::Current().Scene();

    // The level the save says, loaded and playing.
    const std::string expected = "GameScene_" + std::to_string(UI_Loading::SceneNumberOf(UI_Loading::PlayedLevel()));
    if (scene.ActiveLevelSceneName() != expected)
        problems.push_back(fmt::format("level scene '{}' loaded, but the save says {} (recentlevel = {})",
                                       scene.ActiveLevelSceneName(), expected, UserData::GetRecentLevel()));
    // A missing level object is noted and the other checks go on, which is why the singletons
    // further down are tested for null again.
    if (!MM_GameManager::instance || !MM_GameManager::instance->m_Level_Obj)
        problems.push_back("the game did not build its level (no level object)");

    // Paid progress within each price: the prices of every level of every item in the base,
    // and of the zones that have been offered.
    std::map<std::string, int> prices;
    // Keys are the item's name plus the level index: "Camp" with prices {10, 20} gives Camp0 = 10
    // and Camp1 = 20, looked up below as UnlockProgress_Camp0 and UnlockProgress_Camp1.
    auto levels = [&](const std::string& name, const std::vector<int>& golds) {
        for (size_t i = 0; i < golds.size(); ++i) prices[name + std::to_string(i)] = golds[i];
    };
    for (MM_CreateSoldier* b : AllInScene<MM_CreateSoldier>()) levels(b->itemName, b->unlockGolds);
    for (MM_UpgradeSoldier* u : AllInScene<MM_UpgradeSoldier>()) levels(u->itemName, u->unlockGolds);
    for (MM_SupportWeapon* w : AllInScene<MM_SupportWeapon>()) levels(w->itemName, w->unlockGolds);
    // A riding item has a single price, entered for both index 0 and index 1.
    for (MM_Riding* r : AllInScene<MM_Riding>()) levels(r->itemName, {r->unlockGold, r->unlockGold});
    for (MM_SoldierPosItem* pos : AllInScene<MM_SoldierPosItem>())
        if (!pos->itemName.empty()) prices[pos->itemName] = pos->unlockGold;
    for (MM_UpdateCollider* zone : AllInScene<MM_UpdateCollider>())
        if (!zone->updateName.empty()) prices[zone->updateName] = zone->targetPro;
    // A station never holds more than it takes in.
    for (MM_UpgradeSoldier* u : AllInScene<MM_UpgradeSoldier>()) {
        // The larger of the two counts, since a station may start with more than its intake limit:
        // subMaxGold 20 and startGold 50 allow 50.
        const int most = std::max(u->subMaxGold, u->startGold);
        for (int held : valuesOf("ItemHasGold_" + u->itemName + "_1"))
            if (held > most)
                problems.push_back(fmt::format("ItemHasGold_{}_1 = {}: more than the station holds ({})", u->itemName,
                                               held, most));
    }
    for (const auto& [name, price] : prices) {
        // Progress equal to the price is fully paid and passes; only more than the price is a
        // problem.
        for (int paid : valuesOf("UnlockProgress_" + name))
            if (paid > price)
                problems.push_back(fmt::format("UnlockProgress_{} = {}: more than its price {}", name, paid, price));
    }

    // Every saved drop lies on the ground, once.
    int loose[3] = {0, 0, 0};
    // Only shown direct children of the anchor count, and pieces with isAnim set are left out. The
    // test on `type` also keeps the index inside `loose`, whose slot 0 stays unused. Without the
    // singleton or the anchor the counts stay 0, so any saved drops are then reported.
    if (MM_GameTra* tra = MM_GameTra::instance)
        if (platform::SceneObject* anchor = tra->m_Gold_Tra.Get())
            for (platform::SceneObject* c : anchor->Children())
                if (MM_Gold* g = Shown(*c) ? c->Get<MM_Gold>() : nullptr; g && !g->isAnim && (g->type == 1 || g->type == 2))
                    ++loose[g->type];
    for (int type = 1; type <= 2; ++type) {
        // This `saved` hides the parameter of the same name: it is the number of drops UserData
        // gives now, not the keys from before loading.
        const int saved = static_cast<int>(UserData::GetFallGoldPosList(type).size());
        if (loose[type] != saved)
            problems.push_back(fmt::format("FallGoldPos_{} holds {} pieces, but {} lie on the ground", type, saved,
                                           loose[type]));
    }

    // One soldier per standing position at home.
    std::map<std::pair<int, int>, int> standing;
    // Counts soldiers in the scene by item and position. CheckEntries looks for the same clash in
    // the saved text; this one also finds doubles that arise only once the game has placed them.
    if (MM_GameTra* tra = MM_GameTra::instance)
        if (platform::SceneObject* home = tra->m_PlayerSoldier_Tra.Get())
            for (platform::SceneObject* c : home->Children())
                if (MM_PlayerSoldier* s = Shown(*c) ? c->Get<MM_PlayerSoldier>() : nullptr)
                    ++standing[{s->itemID, s->posID}];
    for (const auto& [pos, count] : standing)
        if (count > 1)
            problems.push_back(fmt::format("{} soldiers stand at position {}/{}", count, pos.first, pos.second));

    // The dead stay dead.
    for (MM_EnemyManager* group : AllInScene<MM_EnemyManager>()) {
        // A group without a save name has no key under which a death could be looked up.
        if (group->SaveName().empty()) continue;
        for (size_t i = 0; i < group->objList.size(); ++i) {
            platform::SceneObject* obj = group->objList[i].Get();
            // An enemy is known only by its place in objList, so the list has to keep the order it
            // had when the death was saved.
            const std::string name = group->SaveName() + "_" + std::to_string(i);
            if (!obj || !Shown(*obj) || !UserData::IsEnemyDeath(name)) continue;
            MM_EnemySoldier* enemy = obj->Get<MM_EnemySoldier>();
            // An enemy already in its Death state may still be shown. An object without the
            // soldier component cannot prove that state and is reported.
            if (enemy && enemy->state == SoldierState::Death) continue;
            problems.push_back(fmt::format("IsEnemyDeath_{} = 1, but that enemy is alive in the scene", name));
        }
    }
    return problems;
}

int SaveCheck::RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string dataDir, assets = DefaultAssetDir();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that comes last has no value to take, so it fails this test and ends in the
        // error branch. `++i` steps over the value.
        if ((a == "--data-dir" || a == "--assets") && i + 1 < args.size()) {
            (a == "--data-dir" ? dataDir : assets) = args[++i];
        } else if (a == "--help" || a == "-h") {
            out << "usage: garrison check-save --data-dir DIR [--assets DIR]\n";
            return 0;
        } else {
            err << "garrison check-save: unexpected argument '" << a << "' (usage: garrison check-save --data-dir DIR "
                << "[--assets DIR])\n";
            return kUnreadable;
        }
    }
    if (dataDir.empty()) {
        err << "garrison check-save: --data-dir is required\n";
        return kUnreadable;
    }
    const fs::path store = fs::path(dataDir) / platform::SqlitePrefs::kFileName;
    std::error_code ec;
    if (!fs::is_regular_file(store, ec)) {
        err << "garrison check-save: " << store.string() << ": no save store\n";
        return kUnreadable;
    }
    // Declared before the game so that it is destroyed after it: the app is gone before its data
    // folder is removed.
    ScratchDir scratch;
    std::string error;
    if (scratch.path.empty() || !CopyStore(dataDir, scratch.path, error)) {
        // CopyStore fills `error` when it fails, so an empty text can only mean that the folder
        // was not made.
        err << "garrison check-save: " << (error.empty() ? "cannot create a scratch directory" : error) << "\n";
        return kUnreadable;
    }

    std::vector<std::string> problems;
    if (!IntegrityCheck(scratch.path / platform::SqlitePrefs::kFileName, problems, error)) {
        err << "garrison check-save: " << store.string() << ": " << error << "\n";
        return kUnreadable;
    }
    // A copy that fails SQLite's check is not booted, and only the integrity problems are listed.
    if (problems.empty()) {
        // The keys as the killed game left them, before the boot touches the copy.
        std::vector<platform::PrefsEntry> entries;
        {
            // The inner block ends this handle's life before GameApp opens the same folder.
            auto prefs = platform::SqlitePrefs::Open(scratch.path, error, platform::SqlitePrefs::OpenMode::MustExist);
            if (!prefs) {
                err << "garrison check-save: " << error << "\n";
                return kUnreadable;
            }
            entries = prefs->Entries();
        }
        platform::SetLogLevel(spdlog::level::err);
        // The game gets the scratch folder as its data directory, so whatever it writes while
        // running lands in the copy.
        GameApp app(AppOptions::Headless(assets, scratch.path.string(), 1));
        if (!app.Boot(error)) {
            problems.push_back("the game does not start on this save: " + error);
        } else {
            // The entries were read before the boot, but they are judged only now because the
            // ranges come from tables the boot has loaded.
            for (std::string& p : CheckEntries(entries)) problems.push_back(std::move(p));
            // Has to come before CheckGame, which expects the level scene to be loaded and the
            // objects placed.
            app.RunFrames(kFrames);
            for (std::string& p : CheckGame(entries)) problems.push_back(std::move(p));
            // And the keys once the game has run on them.
            for (std::string& p : CheckEntries(app.Ctx().Prefs().Entries()))
                if (std::find(problems.begin(), problems.end(), p) == problems.end())
                    problems.push_back("after loading: " + p);
        }
    }
    for (const std::string& p : problems) out << p << "\n";
    if (problems.empty()) out << "save ok\n";
    else out << "save broken: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    // Reached for a sound and for a broken save alike; the paths that give no verdict have
    // returned kUnreadable before.
    return problems.empty() ? 0 : 1;
}
