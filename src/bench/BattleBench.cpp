/*
 * Times whole game frames in battles built inside a headless game. Each run boots a fresh GameApp
 * on an emptied data folder, waits for the level, adds units straight into the scene, makes them
 * invincible, sends the army and times frames after a warm-up. One bench builds battles of fixed
 * size, the other takes its sizes from a campaign level's tables. Builders and runs report failure
 * through a shared error string, which the two entry points test after each run. The game's
 * singletons carry the state between steps, so the order of the steps matters.
 */
#include "bench/BattleBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "app/GameApp.h"
#include "bench/BenchSupport.h"
#include "data/BulletData.h"
#include "data/EnemyData.h"
#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/LevelData.h"
#include "data/PlayerLevelData.h"
#include "data/SoldierData.h"
#include "data/UI_Config.h"
#include "data/WeaponData.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpgradeSoldier.h"
#include "economy/UnlockLevels.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "data/UserData.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/MM_Bullet.h"
#include "units/MM_PointAttack.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"

namespace fs = std::filesystem;

using bench::Median;

namespace {

// The timed window is 240 frames. The fixed-size battle divides one total by it, while the level
// battle keeps 240 separate samples and takes its percentiles from them.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kBootFrames = 600;  // the loading panel brings the level in within this
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 240;

// Enemies are counted by group, so the total is groups times enemiesPerGroup.
struct Size {
    int soldiers, groups, enemiesPerGroup, projectiles, gold;
    // Doubles the number of groups but not their size: 10 groups of 30 become 20 groups of 30, so
    // 300 enemies become 600 and not 1200.
    Size Doubled() const { return {soldiers * 2, groups * 2, enemiesPerGroup, projectiles * 2, gold * 2}; }
};
constexpr Size kBattle{150, 10, 30, 100, 400};

// The first object of a tree carrying T (the tree's own objects, inactive included).
template <class T>
const platform::SceneObject* FindWith(const platform::SceneObject& root) {
    // Looks at an object before its children and finishes one child's subtree before the next, so
    // the first match in that order wins, and the root itself can be the answer.
    if (root.Get<T>()) return &root;
    for (const platform::SceneObject* c : root.Children())
        if (const platform::SceneObject* f = FindWith<T>(*c)) return f;
    return nullptr;
}

// The enemy group of some enemy base: a template object to copy groups from.
const platform::SceneObject* EnemyGroupSource() {
    // A group counts only if it also holds an enemy soldier, because BuildEnemies needs one to
    // copy when it fills a group up. The pointer leads into the template's own tree, so it is a
    // pattern to instantiate and not an object in the scene.
    for (const EnemyData& e : UI_Config::enemyConfig.enemies)
        if (const platform::Template* t = UI_Config::LoadObj(e.prefab))
            if (const platform::SceneObject* g = FindWith<MM_EnemyManager>(*t->Root()))
                if (FindWith<MM_EnemySoldier>(*g)) return g;
    return nullptr;
}

// The first table row whose template has the player soldier on its root. PlaceSoldier asks the
// root of the new object for that behaviour without testing for null, so a match deeper in the
// tree would not do.
const SoldierData* SoldierRecord() {
    for (const SoldierData& s : UI_Config::soldierConfig.soldiers)
        if (const platform::Template* t = UI_Config::LoadObj(s.prefab))
            if (t->Root()->Get<MM_PlayerSoldier>()) return &s;
    return nullptr;
}

// Like SoldierRecord, this wants the behaviour on the template's root, since BuildProjectiles
// calls Init on it unchecked. Rows with an empty prefab are passed over without a load.
const BulletData* BulletRecord() {
    for (const BulletData& b : UI_Config::bulletConfig.bullets)
        if (const platform::Template* t = b.prefab.empty() ? nullptr : UI_Config::LoadObj(b.prefab))
            if (t->Root()->Get<MM_Bullet>()) return &b;
    return nullptr;
}

// Reaches only the soldiers in the tree at the time of the call, so it has to run after the armies
// are built.
void MakeInvincible(platform::SceneObject* root) {
    for (MM_Soldier* s : root->GetAllInChildren<MM_Soldier>(true)) s->isInvincible = true;
}

// Runs frames until the game has built the level object, the commander and the scene anchors;
// false if the level object never came.
bool WaitForLevel(GameApp& app, std::string& error) {
    auto ready = [] {
        const MM_GameManager* gm = MM_GameManager::instance;
        return gm && gm->LevelManager() && gm->m_Player_Obj && MM_GameTra::instance;
    };
    // The wait is for everything in ready, but once the frames run out only the level object
    // decides the result. The soldier builders therefore test the scene anchors again themselves.
    for (int i = 0; i < kBootFrames && !ready(); ++i) app.RunFrames(1);
    if (MM_GameManager::instance && MM_GameManager::instance->LevelManager()) return true;
    error = "the game did not build the level object";
    return false;
}

// Nobody on either side dies while timed, so the battle keeps its size, and the commander
// fires too. Returns the army's anchor.
platform::SceneObject* ReadyToFight() {
    // Uses the level object and the player-soldier anchor unchecked: call it only after
    // WaitForLevel and a soldier builder have succeeded.
    MakeInvincible(MM_GameManager::instance->m_Level_Obj.Get());
    platform::SceneObject* home = MM_GameTra::instance->m_PlayerSoldier_Tra.Get();
    MakeInvincible(home);
    if (MM_Player* player = MM_Player::instance) {
        player->isInvincible = true;
        player->OnIsCanAttack_True();
    }
    return home;
}

// One soldier of the army, standing at its post as a barracks leaves it there.
void PlaceSoldier(platform::Platform& p, platform::SceneObject* home, const platform::Template& prefab,
                  const SoldierData& data, const glm::vec3& at, int managerID, int posID) {
    platform::SceneObject* s = p.Scene().Instantiate(prefab, home);
    s->SetPosition(at);
    s->Get<MM_PlayerSoldier>()->Init(data, at, at, managerID, posID, false);
}

// Where the n-th gold piece lies: rows of 20, well to the side of the commander's start, who
// would otherwise pick some up.
glm::vec3 GoldSpot(int n) {
    const MM_GameTra* tra = MM_GameTra::instance;
    const glm::vec3 start = tra && tra->m_PlayerStartPos_Tra ? tra->m_PlayerStartPos_Tra->Position() : glm::vec3(0);
    // Piece 25 lies in the second row: 15 + 5 = 20 to the side, and -10 + 1 = -9 along z. Each n
    // has its own spot.
    return start + glm::vec3(15.0f + static_cast<float>(n % 20), 0.5f, -10.0f + static_cast<float>(n / 20));
}

// Replaces the level object's groups with `size` groups of copies of a real group, on a grid
// ahead of the base, and starts the level again so its start step sets them up.
bool BuildEnemies(platform::Platform& p, const Size& size, std::string& error) {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;
    const platform::SceneObject* source = EnemyGroupSource();
    // All three are tested before the level's own groups are destroyed, so a failure here leaves
    // the scene as it was.
    if (!level || !level->m_EnemyManager_Tra || !source) {
        error = "no level object with an enemy group of enemy soldiers";
        return false;
    }
    platform::SceneObject* anchor = level->m_EnemyManager_Tra.Get();
    p.Scene().DestroyChildren(anchor);
    const platform::SceneObject* soldier = FindWith<MM_EnemySoldier>(*source);
    for (int g = 0; g < size.groups; ++g) {
        platform::SceneObject* group = p.Scene().Instantiate(*source, anchor, false);
        // Five groups to a row, 9 apart, with rows 10 apart starting 12 ahead of the level object.
        // Group 7 is third in the second row: x = -18 + 18 = 0 and z = 12 + 10 = 22.
        const glm::vec3 at = level->Object().Position() +
                             glm::vec3(-18.0f + 9.0f * static_cast<float>(g % 5), 0, 12.0f + 10.0f * static_cast<float>(g / 5));
        group->SetPosition(at);
        // Trim or fill to the wanted number of soldiers, copies of the group's first soldier.
        int have = 0;
        // Children without an enemy soldier are left alone and not counted. The first
        // enemiesPerGroup soldiers stay where the template put them, and the rest are destroyed.
        for (platform::SceneObject* c : group->Children()) {
            if (!c->Get<MM_EnemySoldier>()) continue;
            if (have < size.enemiesPerGroup)
                ++have;
            else
                p.Scene().Destroy(c);
        }
        // Goes on from the number kept, so only the shortfall is made. New soldiers take places in
        // rows of six around the group: number 20 stands at x = 2 - 2.5 = -0.5 and z = 3 - 2.5 =
        // 0.5.
        for (; have < size.enemiesPerGroup; ++have) {
            platform::SceneObject* e = p.Scene().Instantiate(*soldier, group, false);
            e->SetPosition(at + glm::vec3(static_cast<float>(have % 6) - 2.5f, 0, static_cast<float>(have / 6) - 2.5f));
        }
    }
    return true;
}

bool BuildSoldiers(platform::Platform& p, const Size& size, std::string& error) {
    const SoldierData* data = SoldierRecord();
    MM_GameTra* tra = MM_GameTra::instance;
    if (!data || !tra || !tra->m_PlayerSoldier_Tra) {
        error = "no soldier template with a player soldier";
        return false;
    }
    // SoldierRecord has already loaded this prefab to choose the row, so the result is used
    // without a null test.
    const platform::Template* prefab = UI_Config::LoadObj(data->prefab);
    const glm::vec3 home = tra->m_PlayerStartPos_Tra ? tra->m_PlayerStartPos_Tra->Position() : glm::vec3(0);
    // Fifteen to a row, from 7 left to 7 right of the commander's start, with rows 1 apart
    // beginning 2 behind it. Soldier 17 stands at x = 2 - 7 = -5 and z = -2 - 1 = -3. The index
    // also serves as the position number.
    for (int i = 0; i < size.soldiers; ++i)
        PlaceSoldier(p, tra->m_PlayerSoldier_Tra.Get(), *prefab, *data,
                     home + glm::vec3(static_cast<float>(i % 15) - 7.0f, 0, -2.0f - static_cast<float>(i / 15)), 0, i);
    return true;
}

// Projectiles that fly high over the field for the whole timed window.
bool BuildProjectiles(platform::Platform& p, const Size& size, std::string& error) {
    const BulletData* record = BulletRecord();
    if (!record) {
        error = "no projectile template";
        return false;
    }
    // A copy, so the long life and low speed set below do not reach the shared bullet table that
    // the soldiers' own weapons read.
    BulletData data = *record;
    data.lifeTime = 1e6;
    data.speed = 2;
    const platform::Template* prefab = UI_Config::LoadObj(data.prefab);
    for (int i = 0; i < size.projectiles; ++i) {
        // Twenty to a row, 2 apart, at height 25, with rows 3 apart along z. Projectile 25 starts
        // at x = 10 - 20 = -10 and z = 3. Its target is 100000 further along z, far beyond what it
        // covers in the timed window.
        const glm::vec3 from(static_cast<float>(i % 20) * 2.0f - 20.0f, 25.0f, static_cast<float>(i / 20) * 3.0f);
        platform::SceneObject* b = p.Scene().Instantiate(*prefab, MM_BaseBullet::BulletAnchor());
        b->SetPosition(from);
        b->Get<MM_Bullet>()->Init(from, from + glm::vec3(0, 0, 1e5f), data, 1e5f, i % 2);
    }
    return true;
}

// Alternates gold types 1 and 2. It uses the game manager unchecked, so the level must be up; 400
// pieces fill 20 rows of GoldSpot's grid.
void BuildGold(const Size& size) {
    for (int i = 0; i < size.gold; ++i) MM_GameManager::instance->OnCreateFallGold(1 + i % 2, GoldSpot(i));
}

// The gunship at its top level, hovering over an enemy group and firing barrage after barrage
// for the whole timed window (its volley count raised so the sortie never ends).
bool LaunchGunship(GameApp& app, std::string& error) {
    MM_SupportWeapon* ship = MM_SupportWeapon::instance;
    if (!ship || ship->m_Weapon_Prefabs.empty()) {
        error = "no support weapon in the level scene";
        return false;
    }
    // The saved level and cool time, and the cleared unlock lists, are all put in place before
    // Init, and the gunship object is looked for right after it. Levels count from 0, so the top
    // one is the number of prefabs less one.
    UserData::SetIsStartGame(1);
    UserData::SetUnlockLevel(ship->itemName, static_cast<int>(ship->m_Weapon_Prefabs.size()) - 1);
    UserData::SetCoolTime(ship->itemName, MM_SupportWeapon::kNeverCooled);
    // The first level does not offer the gunship yet: it flies here whatever the schedule says.
    std::fill(ship->unlockLevels.begin(), ship->unlockLevels.end(), 0);
    std::fill(ship->unlockPlayerLevels.begin(), ship->unlockPlayerLevels.end(), 0);
    ship->Init();
    if (!ship->weaponObj) {
        error = "the support weapon built no gunship";
        return false;
    }
    // The volley list may be shorter than the level reached. With three entries and current level
    // 3, it grows to four so that index 3 exists.
    if (ship->CurLevel() >= static_cast<int>(ship->attackNums.size())) ship->attackNums.resize(ship->CurLevel() + 1);
    ship->attackNums[static_cast<size_t>(ship->CurLevel())] = 1000000;
    ship->attackInterval = 0.4f;
    ship->OnStart_GoAttack();
    // Runs real frames until the ship reports move type 1, for at most 600. The same test is
    // repeated below because the loop can also end by running out of frames.
    for (int i = 0; i < 600 && ship->MoveType() != 1; ++i) app.RunFrames(1);
    MM_GameManager* gm = MM_GameManager::instance;
    platform::SceneObject* group = gm->GetEnemyManager(ship->weaponObj->Position());
    if (ship->MoveType() != 1 || !group) {
        error = "the gunship did not reach its steering phase over an enemy group";
        return false;
    }
    ship->SetIsMove(false);
    // Takes x and z from the group and adds the ship's present height to the group's, so the ship
    // ends up straight above the group.
    ship->weaponObj->SetPosition(group->Position() + glm::vec3(0, ship->weaponObj->Position().y, 0));
    return true;
}

// Counts the point attacks directly under the bullet anchor. Ordinary projectiles there lack that
// behaviour, and ones being destroyed are left out.
int Barrages(const MM_GameTra* tra) {
    int n = 0;
    if (tra && tra->m_Bullet_Tra)
        for (const platform::SceneObject* c : tra->m_Bullet_Tra->Children())
            n += !c->IsDestroying() && c->Get<MM_PointAttack>() ? 1 : 0;
    return n;
}

// Children marked for destruction can still be in the list, so they are skipped. A null anchor
// counts as empty.
int LiveChildren(const platform::SceneObject* anchor) {
    int n = 0;
    if (anchor)
        for (const platform::SceneObject* c : anchor->Children()) n += c->IsDestroying() ? 0 : 1;
    return n;
}

// The figure means nothing unless the battle kept its size through the timed frames.
bool StillFullSize(const Size& size, std::string& error) {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_GameTra* tra = MM_GameTra::instance;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;
    // Soldiers are counted under the go-attack anchor, so one that never set out is missed as
    // surely as one that died. A missing manager or anchor gives 0, which fails the test below.
    const int out = tra ? LiveChildren(tra->m_GoAttack_Tra.Get()) : 0;
    const int enemies = level ? level->LivingCount() : 0;
    const int shots = tra ? LiveChildren(tra->m_Bullet_Tra.Get()) : 0;
    const int gold = tra ? LiveChildren(tra->m_Gold_Tra.Get()) : 0;
    // Soldiers and enemies must match exactly. Shots and gold need only reach the built number,
    // because units firing during the battle add shots of their own.
    if (out == size.soldiers && enemies == size.groups * size.enemiesPerGroup && shots >= size.projectiles &&
        gold >= size.gold)
        return true;
    error = "the battle shrank while timed: " + std::to_string(out) + " soldiers out, " + std::to_string(enemies) +
            " enemies, " + std::to_string(shots) + " projectiles, " + std::to_string(gold) + " gold pieces";
    return false;
}

// One run: a fresh game booted into its first level, the battle built and sent, then timed.
double RunOnce(const std::string& assetDir, const fs::path& dataDir, const Size& size, bool strikes,
               std::string& error) {
    // Starts without a save, so nothing an earlier game stored in this folder affects the run.
    fs::remove_all(dataDir);
    GameApp app(AppOptions::Headless(assetDir, dataDir.string(), 1));
    if (!app.Boot(error) || !WaitForLevel(app, error)) return -1;
    platform::Platform& p = app.Ctx();
    if (!BuildEnemies(p, size, error) || !BuildSoldiers(p, size, error)) return -1;
    // Comes after BuildEnemies and before any use of the groups, such as the target search below.
    app.RunFrames(1);  // the groups' start step
    MM_GameManager* gm = MM_GameManager::instance;
    platform::SceneObject* home = ReadyToFight();
    // Sent as the start-attack button sends them, without needing the base's anchor.
    const std::vector<platform::SceneObject*> soldiers = home->Children();
    // The whole army gets one target, the group found for the first soldier's position.
    // RunLevelOnce instead asks for a group for each soldier.
    platform::SceneObject* target = soldiers.empty() ? nullptr : gm->GetEnemyManager(soldiers[0]->Position());
    for (platform::SceneObject* s : soldiers) s->Get<MM_PlayerSoldier>()->OnStart_GoAttack(target);
    gm->isAttack = true;
    if (!BuildProjectiles(p, size, error)) return -1;
    BuildGold(size);
    // Launched after the army has been sent and before the warm-up. The launch runs frames of its
    // own, so a strikes battle has been going longer when timing starts.
    if (strikes && !LaunchGunship(app, error)) return -1;
    app.RunFrames(kWarmUpFrames);
    const auto begin = std::chrono::steady_clock::now();
    // Starts above any real count, so the first timed frame replaces it. The lowest count then
    // shows whether some frame had no barrage in the air.
    int leastBarrages = 1 << 30;
    for (int i = 0; i < kTimedFrames; ++i) {
        app.RunFrames(1);
        if (strikes) leastBarrages = std::min(leastBarrages, Barrages(MM_GameTra::instance));
    }
    // One clock reading spans the whole loop, so the result is a mean per frame: 480 ms over 240
    // frames gives 2 ms.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!StillFullSize(size, error)) return -1;
    if (strikes && (leastBarrages < 1 || !MM_SupportWeapon::instance->isGoAttack)) {
        error = "the gunship's barrages were not in the air for every timed frame";
        return -1;
    }
    return ms / kTimedFrames;
}

// ---------------------------------------------------------------- a real level's battle

// A kind's worth in a fight, from its table row: root of health times damage per second.
double RowStrength(int soldierID) {
    const SoldierData* row = UI_Config::GetSoldierData(soldierID);
    // A missing row or an interval of zero or less gives strength 0, which also keeps the division
    // below away from zero.
    if (!row || row->attackInterval <= 0) return 0;
    double dps = 0;
    // Both hands add up, and a weapon id of 0 stands for an empty hand. A weapon firing 2 bullets
    // of 10 damage every 2 seconds adds 2 * 10 / 2 = 10.
    for (int id : {row->leftWeaponID, row->rightWeaponID}) {
        const WeaponData* w = id ? UI_Config::GetWeaponData(id) : nullptr;
        const BulletData* b = w ? UI_Config::GetBulletData(w->bulletID) : nullptr;
        if (b) dps += w->eachBulletNum * b->physicalATK / row->attackInterval;
    }
    // With health 100 and 10 damage per second this is the root of 1000, about 31.6. Doubling both
    // health and damage doubles the strength.
    return std::sqrt(row->blood * dps);
}

// Keeps the order of the table's list, because RunLevelOnce saves the heaviest base as an index
// into it. Parts that do not parse as a number are dropped.
std::vector<int> BaseIds(const LevelData& level) {
    std::vector<int> ids;
    for (std::string_view part : GameTools::Split(level.enemyIDs)) {
        int id = 0;
        if (InvariantFormat::ParseInt(part, id)) ids.push_back(id);
    }
    return ids;
}

// Sums over the soldiers in the base's template, so a kind that appears five times counts five
// times. An unknown base or one without a template weighs 0.
double BaseStrength(int enemyID) {
    const EnemyData* e = UI_Config::GetEnemyData(enemyID);
    const platform::Template* t = e ? UI_Config::LoadObj(e->prefab) : nullptr;
    double sum = 0;
    if (t)
        for (const MM_EnemySoldier* s : t->Root()->GetAllInChildren<MM_EnemySoldier>(true)) sum += RowStrength(s->soldierID);
    return sum;
}

// The campaign level whose bases add up to the strongest enemy.
int HeaviestLevel() {
    int best = 0;
    // Below any possible sum, so the first level is taken even if its strength is 0. On a tie the
    // earlier level stays, and an empty table gives 0.
    double most = -1;
    for (const LevelData& l : UI_Config::levelConfig.levels) {
        double sum = 0;
        for (int id : BaseIds(l)) sum += BaseStrength(id);
        if (sum > most) most = sum, best = l.level;
    }
    return best;
}

// The commander level a player has on reaching `level` who bought each one as soon as offered.
int CommanderLevelAt(int level) {
    const int records = static_cast<int>(UI_Config::playerLevelConfig.levelDatas.size());
    // Record P - 1 holds the campaign level at which commander level P + 1 is offered. With unlock
    // levels 2, 5 and 9, campaign level 4 passes the 2, stops at the 5 and gives P = 2. The result
    // is at least 1 and does not climb past the number of records.
    int P = 1;
    while (P < records && UI_Config::playerLevelConfig.levelDatas[static_cast<size_t>(P - 1)].unlockLevel <= level) ++P;
    return P;
}

// Every standing position the base offers at this level, filled with the highest tier its
// barracks recruit or the soldier-upgrade station raises them to there.
int BuildLevelArmy(platform::Platform& p, int R, int P, std::string& error) {
    MM_GameTra* tra = MM_GameTra::instance;
    // The comma operator stores the message and then returns -1; the other failures below use the
    // same form.
    if (!tra || !tra->m_PlayerSoldier_Tra) return error = "no player-soldier anchor", -1;
    int made = 0;
    for (platform::SceneObject* root : p.Scene().AllRoots())
        for (MM_CreateSoldier* c : root->GetAllInChildren<MM_CreateSoldier>(true)) {
            // The search is capped by the shorter of the two lists, so the tier found is a valid
            // index into createSoldierIDs. A negative result means nothing is unlocked and the
            // barracks is skipped.
            const int top = unlock::TopUnlockedLevel(c->unlockLevels, c->unlockPlayerLevels,
                                     std::min(c->createSoldierIDs.size(), c->m_UnlockCollider_Objs.size()), R, P);
            platform::SceneObject* grid = c->m_SoldierPosManager_Tra.Get();
            const MM_SoldierPos_Manager* manager = grid ? grid->Get<MM_SoldierPos_Manager>() : nullptr;
            if (top < 0 || !manager) continue;
            int kind = c->createSoldierIDs[static_cast<size_t>(top)];
            if (const SoldierData* row = UI_Config::GetSoldierData(kind))
                if (const MM_UpgradeSoldier* station = c->m_Upgrade_Obj ? c->m_Upgrade_Obj->Get<MM_UpgradeSoldier>() : nullptr) {
                    const int raise = unlock::TopUnlockedLevel(station->unlockLevels, station->unlockPlayerLevels,
                                               std::min(station->m_UnlockCollider_Objs.size(), station->m_Upgrade_Objs.size()),
                                               R, P);
                    std::vector<std::string_view> line = GameTools::Split(row->updateIDs);
                    // Finds the recruited kind's place in its upgrade line. If it is not listed,
                    // own ends at the line's length and the test below cannot pass, so the kind
                    // stays as recruited.
                    size_t own = 0;
                    while (own < line.size() && line[own] != std::to_string(kind)) ++own;
                    int raised = 0;
                    if (raise >= 0 && static_cast<size_t>(raise) + 1 < line.size() && static_cast<size_t>(raise) + 1 > own &&
                        InvariantFormat::ParseInt(line[static_cast<size_t>(raise) + 1], raised))
                        kind = raised;
                }
            const SoldierData* data = UI_Config::GetSoldierData(kind);
            const platform::Template* prefab = data ? UI_Config::LoadObj(data->prefab) : nullptr;
            if (!prefab) return error = "soldier " + std::to_string(kind) + " has no template", -1;
            const size_t tiers = unlock::OfferedTierCount(manager->unlockGameLevelList, manager->unlockPlayerLevelList, R, P);
            // Runs on through all tiers of one barracks and starts again at 0 for the next, so a
            // soldier's post is told by the manager's itemID and this number together.
            int posID = 0;
            for (size_t t = 0; t < tiers && t < manager->unlockPosTraList.size(); ++t) {
                std::vector<int> children;
                std::string why;
                if (!ParseSoldierPosTier(manager->unlockPosTraList[t], children, why)) return error = why, -1;
                for (int child : children) {
                    // A child number outside the grid is skipped without an error and uses up no
                    // position number.
                    if (child < 0 || child >= static_cast<int>(grid->ChildCount())) continue;
                    PlaceSoldier(p, tra->m_PlayerSoldier_Tra.Get(), *prefab, *data,
                                 grid->Children()[static_cast<size_t>(child)]->Position(), manager->itemID, posID++);
                    ++made;
                }
            }
        }
    // An empty army returns 0 and not -1, so the error text is what marks this failure to the
    // caller.
    if (made == 0) error = "the base offers no soldier at this level";
    return made;
}

// The gold the level object's soldiers drop, lying to the side of the base.
int DropBaseGold(const platform::SceneObject& level) {
    int n = 0;
    // n counts across all soldiers, so no two pieces share a spot: two soldiers with 3 gold each
    // fill spots 0 to 5.
    for (const MM_EnemySoldier* e : const_cast<platform::SceneObject&>(level).GetAllInChildren<MM_EnemySoldier>(true))
        for (int i = 0; i < e->goldNum; ++i, ++n) MM_GameManager::instance->OnCreateFallGold(e->goldType, GoldSpot(n));
    return n;
}

// The times stay at -1 until a run has passed its final size check; an early return leaves them
// so, with the error set.
struct LevelRun {
    double medianMs = -1, p95Ms = -1;
    int level = 0, base = 0, soldiers = 0, enemies = 0, gold = 0;
};

// Takes the list by value, so sorting leaves the caller's order alone. It must not be empty. Of
// 240 frames, 0.5 picks sorted index 120 and 0.95 picks 228, leaving 11 slower ones; the min keeps
// q = 1 in range.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// One run: a game booted into level `level` on its heaviest base, the army built and sent.
LevelRun RunLevelOnce(const std::string& assetDir, const fs::path& dataDir, int level, std::string& error) {
    LevelRun r;
    fs::remove_all(dataDir);
    GameApp app(AppOptions::Headless(assetDir, dataDir.string(), 1));
    if (!app.Boot(error)) return r;
    platform::Platform& p = app.Ctx();
    // Has to follow Boot, since the choice reads the tables. Zero or a negative level asks for the
    // heaviest.
    r.level = level > 0 ? level : HeaviestLevel();
    const LevelData* data = UI_Config::GetLevelData(r.level);
    if (!data) {
        error = "no campaign level " + std::to_string(r.level);
        return r;
    }
    const std::vector<int> ids = BaseIds(*data);
    size_t heaviest = 0;
    // The strict comparison keeps the first of equally strong bases. With no ids the loop does not
    // run, and the check below returns before ids is indexed.
    for (size_t i = 0; i < ids.size(); ++i)
        if (BaseStrength(ids[i]) > BaseStrength(ids[heaviest])) heaviest = i;
    if (ids.empty()) {
        error = "level " + std::to_string(r.level) + " names no enemy base";
        return r;
    }
    r.base = ids[heaviest];
    const int P = CommanderLevelAt(r.level);
    // The save of a player who reached this level and its heaviest base, before the level loads.
    UserData::SetRecentLevel(r.level);
    UserData::SetPlayerLevel(P);
    // Stores the base's place in the level's list, not its id, which goes into r.base for the
    // report.
    UserData::SetRecentLevelEnemyID(r.level, static_cast<int>(heaviest));
    UserData::SetIsStartGame(1);
    if (!WaitForLevel(app, error)) return r;
    MM_GameManager* gm = MM_GameManager::instance;
    MM_LevelManager* levelManager = gm->LevelManager();
    app.RunFrames(2);  // the level's start step counts its soldiers
    r.soldiers = BuildLevelArmy(p, r.level, P, error);
    if (r.soldiers < 0) return r;
    app.RunFrames(1);
    platform::SceneObject* home = ReadyToFight();
    // Counted before the army is sent, as the figure the check after timing compares with.
    r.enemies = levelManager->LivingCount();
    const std::vector<platform::SceneObject*> soldiers = home->Children();
    for (platform::SceneObject* s : soldiers)
        if (MM_PlayerSoldier* ps = s->Get<MM_PlayerSoldier>()) ps->OnStart_GoAttack(gm->GetEnemyManager(s->Position()));
    gm->isAttack = true;
    r.gold = DropBaseGold(*gm->m_Level_Obj);
    app.RunFrames(kWarmUpFrames);
    std::vector<double> frames;
    frames.reserve(kTimedFrames);
    for (int i = 0; i < kTimedFrames; ++i) {
        // Each frame gets its own clock readings, unlike RunOnce, because a median and a 95th
        // percentile need separate samples.
        const auto begin = std::chrono::steady_clock::now();
        app.RunFrames(1);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    const int out = LiveChildren(MM_GameTra::instance->m_GoAttack_Tra.Get());
    if (out != r.soldiers || levelManager->LivingCount() != r.enemies) {
        error = "the battle shrank while timed: " + std::to_string(out) + " of " + std::to_string(r.soldiers) +
                " soldiers out, " + std::to_string(levelManager->LivingCount()) + " of " + std::to_string(r.enemies) +
                " enemies";
        return r;
    }
    r.medianMs = Percentile(frames, 0.5);
    r.p95Ms = Percentile(frames, 0.95);
    return r;
}

}  // namespace

nlohmann::json RunBattleBench(int runs, const std::string& assetDir) {
    // The process id in the name keeps benches running at the same time out of each other's
    // folders.
    const fs::path base = fs::temp_directory_path() / ("garrison-battle-" + std::to_string(::getpid()));
    std::vector<double> single, doubled, struck;
    std::string error;
    for (int run = 0; run < runs && error.empty(); ++run) {
        const double a = RunOnce(assetDir, base / ("a" + std::to_string(run)), kBattle, false, error);
        if (!error.empty()) break;
        const double b = RunOnce(assetDir, base / ("b" + std::to_string(run)), kBattle.Doubled(), false, error);
        if (!error.empty()) break;
        const double c = RunOnce(assetDir, base / ("c" + std::to_string(run)), kBattle, true, error);
        if (!error.empty()) break;
        // Stored only when all three battles of the round have succeeded, so the lists stay equal
        // in length.
        single.push_back(a);
        doubled.push_back(b);
        struck.push_back(c);
    }
    std::error_code ec;
    // Runs before the error is looked at, so the folders go after a failed bench too. The
    // error_code form keeps a failed removal from throwing away the results.
    fs::remove_all(base, ec);
    if (!error.empty()) return {{"bench", "battle"}, {"error", error}};
    const double ms = Median(single), ms2 = Median(doubled), ms3 = Median(struck);
    // A growth of 2 means cost rises in step with the battle's size: 4 ms against 9 ms gives 2.25,
    // more than in step. strikes_cost is the same kind of ratio, with the gunship against without.
    return {{"bench", "battle"}, {"frame_ms", ms},           {"frame_ms_doubled", ms2},
            {"growth", ms2 / ms},  {"frame_ms_strikes", ms3}, {"strikes_cost", ms3 / ms},
            {"runs", runs}};
}

nlohmann::json RunLevelBattleBench(int runs, int level, const std::string& assetDir) {
    const fs::path base = fs::temp_directory_path() / ("garrison-level-battle-" + std::to_string(::getpid()));
    std::vector<double> medians, p95s;
    LevelRun last;
    std::string error;
    for (int run = 0; run < runs && error.empty(); ++run) {
        // Overwritten each round, so the level, base and unit counts reported are the last run's,
        // while the times are medians over all runs.
        last = RunLevelOnce(assetDir, base / std::to_string(run), level, error);
        if (!error.empty()) break;
        medians.push_back(last.medianMs);
        p95s.push_back(last.p95Ms);
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    if (!error.empty()) return {{"bench", "battle"}, {"error", error}};
    return {{"bench", "battle"},     {"level", last.level},           {"base", last.base},
            {"soldiers", last.soldiers}, {"enemies", last.enemies},   {"gold", last.gold},
            {"frame_ms", Median(medians)}, {"frame_p95_ms", Median(p95s)}, {"runs", runs}};
}
