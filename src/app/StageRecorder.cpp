/*
 * Turns per-frame readings of a running game into one JSON line per finished stage. The first
 * Sample only takes a baseline; each later one compares the saved counts with the last ones seen
 * and adds the differences to the running stage. When the saved level or base index moves on, the
 * stage is written and the next begins from the same gold and time. The trackers must run before
 * EndStage, because it writes what they have summed up. Close writes the unfinished stage and the
 * end line, and once the descriptor is -1 nothing more is recorded.
 */
#include "app/StageRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/GameTools.h"
#include "data/LevelData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_GameTra.h"
#include "game/MM_SceneTra.h"
#include "platform/core/Platform.h"
#include "platform/core/WriteAll.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_PlayerSoldier.h"

namespace fs = std::filesystem;

namespace {

// Zones and stations are base items, under the level scene's base anchor; they come with level
// scenes (looked for at once) and base rebuilds, and a look this often finds a new one long
// before the commander can walk to it and pay. Progress is read more often: a zone completed in the last
// frames before a level's end is reset in the win's frame.
constexpr long kScanEveryFrames = 120;
constexpr long kReadEveryFrames = 6;

// The order is that of SavedGold's array: GoldJson pairs name k with count k, and TrackGold takes
// indexes 0 and 1 as the carried kinds.
constexpr const char* kGoldNames[StageRecorder::kGoldKinds] = {"Gold_1", "Gold_2", "ADsGold"};

StageRecorder::Gold SavedGold() {
    return {UserData::GetGold(1), UserData::GetGold(2), UserData::GetGold(GoldType::ADsGold)};
}

// The level record a campaign level plays: past the end of the table, the drawn one.
int BasesOf(int level) {
    int record = level;
    if (record > static_cast<int>(UI_Config::levelConfig.levels.size()))
        record = UserData::GetTemporaryLevel();
    const LevelData* data = UI_Config::GetLevelData(record);
    return data ? static_cast<int>(GameTools::Split(data->enemyIDs, '/').size()) : 0;
}

// Base indexes count from 0, so with the list "4/7/9" base 1 gives enemy 7. A missing record or an
// index outside the list gives -1.
int EnemyIdOf(int level, int base) {
    int record = level;
    if (record > static_cast<int>(UI_Config::levelConfig.levels.size()))
        record = UserData::GetTemporaryLevel();
    const LevelData* data = UI_Config::GetLevelData(record);
    if (!data) return -1;
    const std::vector<std::string_view> ids = GameTools::Split(data->enemyIDs, '/');
    if (base < 0 || base >= static_cast<int>(ids.size())) return -1;
    return std::atoi(std::string(ids[static_cast<size_t>(base)]).c_str());
}

}  // namespace

nlohmann::json StageRecorder::GoldJson(const Gold& g) {
    nlohmann::json out = nlohmann::json::object();
    for (int k = 0; k < kGoldKinds; ++k) out[kGoldNames[k]] = g[static_cast<size_t>(k)];
    return out;
}

// Only closes the descriptor. Without a call to Close there is no timeout line and no end line, so
// the log reads as a crashed run.
StageRecorder::~StageRecorder() {
    if (fd >= 0) ::close(fd);
}

bool StageRecorder::StartFor(const std::string& path, std::optional<uint64_t> runSeed,
                             std::unique_ptr<StageRecorder>& out, std::string& error) {
    if (path.empty()) return true;
    out = std::make_unique<StageRecorder>();
    if (!out->Open(path, runSeed, error)) return false;
    out->Sample(platform::Platform::Current().Scene().GetClock().Time());
    return true;
}

bool StageRecorder::Open(const std::string& path, std::optional<uint64_t> runSeed, std::string& error) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": cannot write the stage log: " + std::strerror(errno);
        return false;
    }
    seed = runSeed;
    return true;
}

// Needs lastGold to be current: heldStart copies it, so a stage starts with just the gold that the
// line before it gave as held at the end.
void StageRecorder::BeginStage(int level, int base, double gameSeconds) {
    stage = Stage{};
    stage.level = level;
    stage.base = base;
    stage.bases = BasesOf(level);
    stage.enemyId = EnemyIdOf(level, base);
    stage.startSeconds = gameSeconds;
    stage.heldStart = lastGold;
}

void StageRecorder::Sample(double gameSeconds) {
    if (fd < 0 || !platform::Platform::HasCurrent()) return;
    if (!started) {
        started = true;
        lastGold = SavedGold();
        lastDeathNum = UserData::GetPlayerDeathNum();
        // The last-seen values are set before TrackPurchases runs below; from a last level of 0, a
        // commander at level 5 would count as five purchases.
        lastPlayerLevel = UserData::GetPlayerLevel();
        const int level = UserData::GetRecentLevel();
        BeginStage(level, UserData::GetRecentLevelEnemyID(level), gameSeconds);
        TrackPurchases();
        TrackStrikes();
        return;
    }
    ++stage.frames;
    const int level = UserData::GetRecentLevel();
    const int deathNum = UserData::GetPlayerDeathNum();
    // The count goes back to 0 when a level is completed; a dead commander cannot win, so a
    // fall is only ever that reset.
    const int died = deathNum >= lastDeathNum ? deathNum - lastDeathNum : 0;
    lastDeathNum = deathNum;
    stage.deaths += died;
    const bool levelEnded = level > stage.level;

    TrackGold(died > 0 || levelEnded);
    // The frame that ends a stage forces a read of the purchases, so that a rise since the last
    // sixth-frame read is credited to this stage and not to the next.
    const bool stageEnds = levelEnded || UserData::GetRecentLevelEnemyID(level) > stage.base;
    if (stageEnds || ++framesSinceRead >= kReadEveryFrames) {
        framesSinceRead = 0;
        TrackPurchases();
    }
    TrackStrikes();
    TrackFallen();

    // The level is tested first because base indexes compare only within one level: going from
    // level 3, base 2 to level 4, base 0 is no rise of the index.
    if (levelEnded) {
        EndStage("win", gameSeconds);
        BeginStage(level, UserData::GetRecentLevelEnemyID(level), gameSeconds);
    } else if (const int base = UserData::GetRecentLevelEnemyID(level); base > stage.base) {
        EndStage("win", gameSeconds);
        BeginStage(level, base, gameSeconds);
    }
}

void StageRecorder::TrackGold(bool lossFrame) {
    const Gold now = SavedGold();
    for (size_t k = 0; k < now.size(); ++k) {
        // Only the net change since the last sample is seen. Going from 40 to 25 adds 15 to spent,
        // or to lost for a carried kind in a loss frame; each change lands in one sum, which keeps
        // the gold balance exact.
        const int delta = now[k] - lastGold[k];
        if (delta > 0)
            stage.earned[k] += delta;
        else if (delta < 0 && lossFrame && k < 2)
            stage.lost[k] -= delta;  // ad gold is never dropped
        else if (delta < 0)
            stage.spent[k] -= delta;
    }
    lastGold = now;
}

void StageRecorder::TrackPurchases() {
    platform::PlatformPrefs& prefs = platform::Platform::Current().Prefs();
    // Counts frames in steps of six, one step per call, so a new look at the base comes after 20
    // calls, or at once when the anchor is another object.
    framesSinceScan += kReadEveryFrames;
    platform::SceneObject* base = MM_SceneTra::instance ? &MM_SceneTra::instance->Object() : nullptr;
    if (base && (framesSinceScan >= kScanEveryFrames || baseAnchor.Get() != base)) {
        framesSinceScan = 0;
        baseAnchor = base;
        for (MM_UpdateCollider* zone : base->GetAllInChildren<MM_UpdateCollider>(true)) {
            if (zone->updateName.empty() || zone->targetPro <= 0 || zone->Object().IsDestroying()) continue;
            // A zone seen for the first time starts from what it holds now: it was either just
            // built (nothing paid) or loaded with a level scene.
            const std::string key = "UnlockProgress_" + zone->updateName;
            // A zone already known by name keeps its last progress, so a rebuilt one is not taken
            // for new; only its target is refreshed below.
            auto [it, added] =
                zones.try_emplace(zone->updateName, Zone{key, zone->targetPro, prefs.GetInt(key)});
            it->second.target = zone->targetPro;
        }
        for (MM_UpgradeSoldier* station : base->GetAllInChildren<MM_UpgradeSoldier>(true))
            upgradeNums.try_emplace(station->itemName, UserData::GetUpgradeNum(station->itemName));
    }
    for (auto& [name, zone] : zones) {
        const int now = prefs.GetInt(zone.key);
        // Counts the step across the target, not the state: with a target of 50, going from 30 to
        // 50 counts once, staying at 50 adds nothing, and after a reset to 0 it can count again.
        if (zone.progress < zone.target && now >= zone.target) ++stage.purchases[name];
        zone.progress = now;
    }
    for (auto& [name, last] : upgradeNums) {
        const int now = UserData::GetUpgradeNum(name);
        if (now > last) stage.purchases["UpgradeNum_" + name] += now - last;
        last = now;
    }
    const int playerLevel = UserData::GetPlayerLevel();
    if (playerLevel > lastPlayerLevel) stage.purchases["PlayerLevel"] += playerLevel - lastPlayerLevel;
    lastPlayerLevel = playerLevel;
}

// Counts the frame in which isGoAttack turns on, so a strike that stays out for many frames is one
// use.
void StageRecorder::TrackStrikes() {
    const bool gunship = MM_SupportWeapon::instance && MM_SupportWeapon::instance->isGoAttack;
    const bool nuclear = MM_Nbomb::instance && MM_Nbomb::instance->isGoAttack;
    if (gunship && !gunshipOut) ++stage.gunship;
    if (nuclear && !nuclearOut) ++stage.nuclear;
    gunshipOut = gunship;
    nuclearOut = nuclear;
}

void StageRecorder::TrackFallen() {
    std::erase_if(fallen, [](const platform::Ref<platform::SceneObject>& r) { return !r; });
    MM_GameTra* tra = MM_GameTra::instance;
    platform::SceneObject* dead = tra ? tra->m_DeathSoldier_Tra.Get() : nullptr;
    if (!dead) return;
    for (platform::SceneObject* body : dead->Children()) {
        if (std::find(fallen.begin(), fallen.end(), body) != fallen.end()) continue;
        if (body->Get<MM_PlayerSoldier>())
            ++stage.soldiersLost;
        else if (body->Get<MM_EnemySoldier>())
            ++stage.enemiesKilled;
        else
            continue;
        // Only a counted body is remembered, which keeps it from counting again in the next frame.
        fallen.emplace_back(body);
    }
}

// Writes the stage's sums but does not reset them; BeginStage does that. A stage from second 120
// to 200 gets 80 game seconds.
void StageRecorder::EndStage(const char* result, double gameSeconds) {
    nlohmann::json line;
    line["level"] = stage.level;
    line["base"] = stage.base;
    line["bases"] = stage.bases;
    line["enemyId"] = stage.enemyId;
    line["seed"] = seed ? nlohmann::json(*seed) : nlohmann::json();
    line["gameSeconds"] = gameSeconds - stage.startSeconds;
    line["startSeconds"] = stage.startSeconds;
    line["endSeconds"] = gameSeconds;
    line["goldEarned"] = GoldJson(stage.earned);
    line["goldSpent"] = GoldJson(stage.spent);
    line["goldLost"] = GoldJson(stage.lost);
    line["goldHeld"] = {{"start", GoldJson(stage.heldStart)}, {"end", GoldJson(lastGold)}};
    nlohmann::json purchases = nlohmann::json::object();
    int count = 0;
    for (const auto& [name, times] : stage.purchases) {
        purchases[name] = times;
        count += times;
    }
    line["purchases"] = purchases;
    line["purchaseCount"] = count;
    line["deaths"] = stage.deaths;
    line["soldiersLost"] = stage.soldiersLost;
    line["enemiesKilled"] = stage.enemiesKilled;
    line["strikesUsed"] = {{"gunship", stage.gunship}, {"nuclear", stage.nuclear}};
    line["result"] = result;
    WriteLine(line);
    ++stagesWritten;
}

// A second call does nothing, because the first leaves the descriptor at -1. The end line is
// written after the running stage, so its stage count includes that one.
void StageRecorder::Close(int exitCode, double gameSeconds) {
    if (fd < 0) return;
    if (started && platform::Platform::HasCurrent()) {
        if (stage.frames > 0) EndStage("timeout", gameSeconds);
        nlohmann::json end;
        end["seed"] = seed ? nlohmann::json(*seed) : nlohmann::json();
        end["exitStatus"] = exitCode;
        end["level"] = UserData::GetRecentLevel();
        end["gameSeconds"] = gameSeconds;
        end["stages"] = stagesWritten;
        WriteLine({{"end", end}});
    }
    ::close(fd);
    fd = -1;
}

// One write per line, so a reader never sees half a line from a run that is still going.
void StageRecorder::WriteLine(const nlohmann::json& line) {
    if (fd < 0) return;
    const std::string text = line.dump() + "\n";
    if (platform::WriteAll(fd, text.data(), text.size())) return;
    ::close(fd);  // a full disk: the log stops, the game goes on
    fd = -1;
}
