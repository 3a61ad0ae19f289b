/*
 * Keeps a record of the run by comparing game state between calls instead of being told of events.
 * Observe reads gold, commander level and zone progress, and books the differences in the last
 * entry of the stage list; StrikesUsed does the same with strike counts. The remembered readings
 * outlive a stage, so one stage's counts don't leak into the next. Stages and Totals then turn the
 * list into JSON through one shared writer.
 */
#include "app/AutoPlayerLog.h"

#include <cmath>

#include "data/UserData.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/MM_Riding.h"

// The first match wins, so a zone with several of these among its parents is named by the earliest
// check; reordering them can change the tallies.
std::string AutoPlayerLog::ZoneKind(MM_UpdateCollider& zone) {
    platform::SceneObject& o = zone.Object();
    if (o.GetInParent<MM_SoldierPosItem>()) return "position";
    if (o.GetInParent<MM_CreateSoldier>()) return "barracks";
    if (o.GetInParent<MM_UpgradeSoldier>()) return "upgradeStation";
    if (o.GetInParent<MM_Riding>()) return "mount";
    if (o.GetInParent<MM_SupportWeapon>()) return "gunship";
    return "other";
}

AutoPlayerLog::Stage& AutoPlayerLog::Current() {
    if (stages.empty()) stages.emplace_back();
    return stages.back();
}

void AutoPlayerLog::Observe(platform::PlatformScene& scene, double now, bool dead) {
    MM_GameManager* gm = MM_GameManager::instance;
    if (!gm) return;
    // Between stages (loading, the win and the transition) there is no stage to put it in;
    // what the counters lose then is the stack he leaves behind.
    if (gm->gameState != GameState::Playing || !gm->LevelManager() || UserData::GetRecentLevel() < 1) {
        // The stage is over once the level or the base moved on.
        if (!stages.empty() && !stages.back().won &&
            (stages.back().level != UserData::GetRecentLevel() || stages.back().base != gm->curEnemyID)) {
            stages.back().won = true;
            stages.back().end = now;
        }
        // Only losses are booked here. A rise just moves the baseline, so it isn't counted as
        // picked up once play resumes. A negative baseline means no reading yet and stays so until
        // the first frame of play.
        for (int type = 1; type <= 2; ++type) {
            const int gold = UserData::GetGold(type);
            if (!stages.empty() && lastGold[type] > gold) stages.back().dropped[type] += lastGold[type] - gold;
            if (lastGold[type] >= 0) lastGold[type] = gold;
        }
        return;
    }
    const int level = UserData::GetRecentLevel();
    const int base = gm->curEnemyID;
    if (stages.empty() || stages.back().level != level || stages.back().base != base) {
        if (!stages.empty()) {
            // Catches a stage whose end was not noticed between stages, when play goes straight
            // from one to the next.
            if (!stages.back().won) {
                stages.back().won = true;
                stages.back().end = now;
            }
            // A new base on the same level keeps both sets, so zones already counted are not
            // counted again.
            if (stages.back().level != level) {  // a new level's zones start again from nothing
                zones.clear();
                counted.clear();
            }
        }
        Stage s;
        s.level = level;
        s.base = base;
        s.start = s.end = now;
        stages.push_back(s);
    }
    Stage& s = stages.back();
    s.end = now;

    for (int type = 1; type <= 2; ++type) {
        const int gold = UserData::GetGold(type);
        // Gold is compared as a net change: 100 falling to 85 gives -15, and subtracting that adds
        // 15 to paid, or to dropped when he is dead. Picking up 5 and paying 20 between two
        // readings also shows as 15 paid.
        if (lastGold[type] >= 0 && gold != lastGold[type]) {
            const int change = gold - lastGold[type];
            if (change > 0) s.picked[type] += change;
            else (dead ? s.dropped : s.paid)[type] -= change;
        }
        lastGold[type] = gold;
    }

    const int playerLevel = UserData::GetPlayerLevel();
    // The first reading only sets the baseline, so levels held before the record began are not
    // purchases.
    if (lastPlayerLevel >= 0 && playerLevel > lastPlayerLevel) s.purchases["commanderLevel"] += playerLevel - lastPlayerLevel;
    lastPlayerLevel = playerLevel;

    // A zone is bought when its saved progress reaches its price; most hide at once, so the
    // price is remembered from when it was seen.
    if (now < nextScan) return;
    // Everything below runs at most twice a second of the given time; the gold and level checks
    // above must stay ahead of the return.
    nextScan = now + 0.5;
    for (platform::SceneObject* root : scene.AllRoots())
        for (MM_UpdateCollider* z : root->GetAllInChildren<MM_UpdateCollider>())
            if (!z->updateName.empty() && !zones.count(z->updateName))
                zones[z->updateName] = {ZoneKind(*z), z->targetPro};
    for (const auto& [name, zone] : zones) {
        // With a price of 50, progress of 49 is passed over and 50 counts once; the name in the
        // counted set stops later scans from adding it again.
        if (counted.count(name) || UserData::GetUnlockProgress(name) < zone.second) continue;
        counted.insert(name);
        ++s.purchases[zone.first];
    }
}

// Takes running totals, not increments: 3 sorties and then 5 add 3 and then 2.
void AutoPlayerLog::StrikesUsed(int sorties, int nukes) {
    Stage& s = Current();
    s.sorties += sorties - lastSorties;
    s.nukes += nukes - lastNukes;
    lastSorties = sorties;
    lastNukes = nukes;
}

nlohmann::json AutoPlayerLog::ToJson(const Stage& s) const {
    nlohmann::json j;
    j["level"] = s.level;
    j["base"] = s.base;
    j["gameSeconds"] = s.end - s.start;
    j["result"] = s.won ? "win" : "running";
    j["restarts"] = s.restarts;
    j["attacks"] = s.attacks;
    for (int type = 1; type <= 2; ++type) {
        // A text key makes the JSON an object with "1" and "2"; a number would make it an array
        // with an unused slot 0.
        const std::string k = std::to_string(type);
        j["goldPicked"][k] = s.picked[type];
        j["goldPaid"][k] = s.paid[type];
        j["goldDropped"][k] = s.dropped[type];
    }
    j["purchases"] = s.purchases.empty() ? nlohmann::json::object() : nlohmann::json(s.purchases);
    j["strikes"] = {{"gunship", s.sorties}, {"nuke", s.nukes}};
    nlohmann::json doing = nlohmann::json::object();
    for (const auto& [k, v] : s.activitySeconds) doing[k] = std::round(v * 10) / 10;
    j["activitySeconds"] = doing;
    return j;
}

nlohmann::json AutoPlayerLog::Stages() const {
    nlohmann::json out = nlohmann::json::array();
    for (const Stage& s : stages) out.push_back(ToJson(s));
    return out;
}

// Sums the raw values before ToJson rounds them, so two stages of 0.04 seconds give 0.1 here
// though each shows 0 alone. The fields erased at the end describe a single stage and mean nothing
// for a sum.
nlohmann::json AutoPlayerLog::Totals() const {
    Stage t;
    for (const Stage& s : stages) {
        t.restarts += s.restarts;
        t.attacks += s.attacks;
        for (int type = 1; type <= 2; ++type) {
            t.picked[type] += s.picked[type];
            t.paid[type] += s.paid[type];
            t.dropped[type] += s.dropped[type];
        }
        for (const auto& [k, v] : s.purchases) t.purchases[k] += v;
        for (const auto& [k, v] : s.activitySeconds) t.activitySeconds[k] += v;
        t.sorties += s.sorties;
        t.nukes += s.nukes;
    }
    nlohmann::json j = ToJson(t);
    j.erase("level");
    j.erase("base");
    j.erase("gameSeconds");
    j.erase("result");
    return j;
}
