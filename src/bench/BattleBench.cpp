#include "bench/BattleBench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "app/GameApp.h"
#include "data/BulletData.h"
#include "data/EnemyData.h"
#include "data/SoldierData.h"
#include "data/UI_Config.h"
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

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kBootFrames = 600;  // the loading panel brings the level in within this
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 240;

struct Size {
    int soldiers, groups, enemiesPerGroup, projectiles, gold;
    Size Doubled() const { return {soldiers * 2, groups * 2, enemiesPerGroup, projectiles * 2, gold * 2}; }
};
constexpr Size kBattle{150, 10, 30, 100, 400};

// The first object of a tree carrying T (the tree's own objects, inactive included).
template <class T>
const platform::SceneObject* FindWith(const platform::SceneObject& root) {
    if (root.Get<T>()) return &root;
    for (const platform::SceneObject* c : root.Children())
        if (const platform::SceneObject* f = FindWith<T>(*c)) return f;
    return nullptr;
}

// The enemy group of some enemy base: a template object to copy groups from.
const platform::SceneObject* EnemyGroupSource() {
    for (const EnemyData& e : UI_Config::enemyConfig.enemies)
        if (const platform::Template* t = UI_Config::LoadObj(e.prefab))
            if (const platform::SceneObject* g = FindWith<MM_EnemyManager>(*t->Root()))
                if (FindWith<MM_EnemySoldier>(*g)) return g;
    return nullptr;
}

const SoldierData* SoldierRecord() {
    for (const SoldierData& s : UI_Config::soldierConfig.soldiers)
        if (const platform::Template* t = UI_Config::LoadObj(s.prefab))
            if (t->Root()->Get<MM_PlayerSoldier>()) return &s;
    return nullptr;
}

const BulletData* BulletRecord() {
    for (const BulletData& b : UI_Config::bulletConfig.bullets)
        if (const platform::Template* t = b.prefab.empty() ? nullptr : UI_Config::LoadObj(b.prefab))
            if (t->Root()->Get<MM_Bullet>()) return &b;
    return nullptr;
}

void MakeInvincible(platform::SceneObject* root) {
    for (MM_Soldier* s : root->GetAllInChildren<MM_Soldier>(true)) s->isInvincible = true;
}

// Replaces the level object's groups with `size` groups of copies of a real group, on a grid
// ahead of the base, and starts the level again so its start step sets them up.
bool BuildEnemies(platform::Platform& p, const Size& size, std::string& error) {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;
    const platform::SceneObject* source = EnemyGroupSource();
    if (!level || !level->m_EnemyManager_Tra || !source) {
        error = "no level object with an enemy group of enemy soldiers";
        return false;
    }
    platform::SceneObject* anchor = level->m_EnemyManager_Tra.Get();
    p.Scene().DestroyChildren(anchor);
    const platform::SceneObject* soldier = FindWith<MM_EnemySoldier>(*source);
    for (int g = 0; g < size.groups; ++g) {
        platform::SceneObject* group = p.Scene().Instantiate(*source, anchor, false);
        const glm::vec3 at = level->Object().Position() +
                             glm::vec3(-18.0f + 9.0f * static_cast<float>(g % 5), 0, 12.0f + 10.0f * static_cast<float>(g / 5));
        group->SetPosition(at);
        // Trim or fill to the wanted number of soldiers, copies of the group's first soldier.
        int have = 0;
        for (platform::SceneObject* c : group->Children()) {
            if (!c->Get<MM_EnemySoldier>()) continue;
            if (have < size.enemiesPerGroup)
                ++have;
            else
                p.Scene().Destroy(c);
        }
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
    const platform::Template* prefab = UI_Config::LoadObj(data->prefab);
    const glm::vec3 home = tra->m_PlayerStartPos_Tra ? tra->m_PlayerStartPos_Tra->Position() : glm::vec3(0);
    for (int i = 0; i < size.soldiers; ++i) {
        const glm::vec3 at = home + glm::vec3(static_cast<float>(i % 15) - 7.0f, 0, -2.0f - static_cast<float>(i / 15));
        platform::SceneObject* s = p.Scene().Instantiate(*prefab, tra->m_PlayerSoldier_Tra.Get());
        s->SetPosition(at);
        s->Get<MM_PlayerSoldier>()->Init(*data, at, at, 0, i, false);
    }
    return true;
}

// Projectiles that fly high over the field for the whole timed window.
bool BuildProjectiles(platform::Platform& p, const Size& size, std::string& error) {
    const BulletData* record = BulletRecord();
    if (!record) {
        error = "no projectile template";
        return false;
    }
    BulletData data = *record;
    data.lifeTime = 1e6;
    data.speed = 2;
    const platform::Template* prefab = UI_Config::LoadObj(data.prefab);
    for (int i = 0; i < size.projectiles; ++i) {
        const glm::vec3 from(static_cast<float>(i % 20) * 2.0f - 20.0f, 25.0f, static_cast<float>(i / 20) * 3.0f);
        platform::SceneObject* b = p.Scene().Instantiate(*prefab, MM_BaseBullet::BulletAnchor());
        b->SetPosition(from);
        b->Get<MM_Bullet>()->Init(from, from + glm::vec3(0, 0, 1e5f), data, 1e5f, i % 2);
    }
    return true;
}

// Well to the side of the commander, who would otherwise pick some up.
void BuildGold(const Size& size) {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_GameTra* tra = MM_GameTra::instance;
    const glm::vec3 start = tra && tra->m_PlayerStartPos_Tra ? tra->m_PlayerStartPos_Tra->Position() : glm::vec3(0);
    for (int i = 0; i < size.gold; ++i)
        gm->OnCreateFallGold(1 + i % 2, start + glm::vec3(15.0f + static_cast<float>(i % 20), 0.5f,
                                                          -10.0f + static_cast<float>(i / 20)));
}

// The gunship at its top level, hovering over an enemy group and firing barrage after barrage
// for the whole timed window (its volley count raised so the sortie never ends).
bool LaunchGunship(GameApp& app, std::string& error) {
    MM_SupportWeapon* ship = MM_SupportWeapon::instance;
    if (!ship || ship->m_Weapon_Prefabs.empty()) {
        error = "no support weapon in the level scene";
        return false;
    }
    UserData::SetIsStartGame(1);
    UserData::SetUnlockLevel(ship->itemName, static_cast<int>(ship->m_Weapon_Prefabs.size()) - 1);
    UserData::SetCoolTime(ship->itemName, MM_SupportWeapon::kNeverCooled);
    ship->Init();
    if (ship->CurLevel() >= static_cast<int>(ship->attackNums.size())) ship->attackNums.resize(ship->CurLevel() + 1);
    ship->attackNums[static_cast<size_t>(ship->CurLevel())] = 1000000;
    ship->attackInterval = 0.4f;
    ship->OnStart_GoAttack();
    for (int i = 0; i < 600 && ship->MoveType() != 1; ++i) app.RunFrames(1);
    MM_GameManager* gm = MM_GameManager::instance;
    platform::SceneObject* group = gm->GetEnemyManager(ship->weaponObj->Position());
    if (ship->MoveType() != 1 || !group) {
        error = "the gunship did not reach its steering phase over an enemy group";
        return false;
    }
    ship->SetIsMove(false);
    ship->weaponObj->SetPosition(group->Position() + glm::vec3(0, ship->weaponObj->Position().y, 0));
    return true;
}

int Barrages(const MM_GameTra* tra) {
    int n = 0;
    if (tra && tra->m_Bullet_Tra)
        for (const platform::SceneObject* c : tra->m_Bullet_Tra->Children())
            n += !c->IsDestroying() && c->Get<MM_PointAttack>() ? 1 : 0;
    return n;
}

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
    const int out = tra ? LiveChildren(tra->m_GoAttack_Tra.Get()) : 0;
    const int enemies = level ? level->LivingCount() : 0;
    const int shots = tra ? LiveChildren(tra->m_Bullet_Tra.Get()) : 0;
    const int gold = tra ? LiveChildren(tra->m_Gold_Tra.Get()) : 0;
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
    fs::remove_all(dataDir);
    AppOptions options;
    options.headless = true;
    options.assetDir = assetDir;
    options.dataDir = dataDir.string();
    options.seed = 1;
    GameApp app(options);
    if (!app.Boot(error)) return -1;
    platform::Platform& p = app.Ctx();
    for (int i = 0; i < kBootFrames && !(MM_GameManager::instance && MM_GameManager::instance->LevelManager() &&
                                         MM_GameManager::instance->m_Player_Obj);
         ++i)
        app.RunFrames(1);
    if (!MM_GameManager::instance || !MM_GameManager::instance->LevelManager()) {
        error = "the game did not build a level object";
        return -1;
    }
    if (!BuildEnemies(p, size, error) || !BuildSoldiers(p, size, error)) return -1;
    app.RunFrames(1);  // the groups' start step
    MM_GameManager* gm = MM_GameManager::instance;
    MakeInvincible(gm->m_Level_Obj.Get());
    platform::SceneObject* home = MM_GameTra::instance->m_PlayerSoldier_Tra.Get();
    MakeInvincible(home);
    if (MM_Player* player = MM_Player::instance) {
        player->isInvincible = true;
        player->OnIsCanAttack_True();
    }
    // Sent as the start-attack button sends them, without needing the base's anchor.
    const std::vector<platform::SceneObject*> soldiers = home->Children();
    platform::SceneObject* target = soldiers.empty() ? nullptr : gm->GetEnemyManager(soldiers[0]->Position());
    for (platform::SceneObject* s : soldiers) s->Get<MM_PlayerSoldier>()->OnStart_GoAttack(target);
    gm->isAttack = true;
    if (!BuildProjectiles(p, size, error)) return -1;
    BuildGold(size);
    if (strikes && !LaunchGunship(app, error)) return -1;
    app.RunFrames(kWarmUpFrames);
    const auto begin = std::chrono::steady_clock::now();
    int leastBarrages = 1 << 30;
    for (int i = 0; i < kTimedFrames; ++i) {
        app.RunFrames(1);
        if (strikes) leastBarrages = std::min(leastBarrages, Barrages(MM_GameTra::instance));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!StillFullSize(size, error)) return -1;
    if (strikes && (leastBarrages < 1 || !MM_SupportWeapon::instance->isGoAttack)) {
        error = "the gunship's barrages were not in the air for every timed frame";
        return -1;
    }
    return ms / kTimedFrames;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

nlohmann::json RunBattleBench(int runs, const std::string& assetDir) {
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
        single.push_back(a);
        doubled.push_back(b);
        struck.push_back(c);
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    if (!error.empty()) return {{"bench", "battle"}, {"error", error}};
    const double ms = Median(single), ms2 = Median(doubled), ms3 = Median(struck);
    return {{"bench", "battle"}, {"frame_ms", ms},           {"frame_ms_doubled", ms2},
            {"growth", ms2 / ms},  {"frame_ms_strikes", ms3}, {"strikes_cost", ms3 / ms},
            {"runs", runs}};
}
