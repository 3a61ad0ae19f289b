#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/GameRun.h"
#include "support/GameWorld.h"
#include "data/UserData.h"
#include "data/UI_Config.h"
#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/GameTools.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/StaticData.h"
#include "data/WeaponConfig.h"
#include "economy/MM_Gold.h"
#include "game/IGameEvent.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_SceneTra.h"
#include "game/MM_StartAttack.h"
#include "game/GameState.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/UiSlider.h"
#include "render/SpriteLibrary.h"
#include "ui/UIManager.h"
#include "units/AttackType.h"
#include "units/ColliderType.h"
#include "units/MM_Bullet.h"
#include "units/MM_Cannon.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Missile.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_SoldierHP.h"
#include "units/MM_Weapon.h"

using platform::SceneObject;
using platform::Template;

namespace {

// The shipped content, loaded through the game's own loader with the project's layers and the
// sprite library, and inspected in the held (never started) template trees: what a level needs
// from each template must be there before anything runs.
class Content : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Platform::Options options;
        options.assetRoot = GARRISON_ASSET_DIR;
        options.seed = 7;
        p = std::make_unique<platform::Platform>(options);
        RegisterAppBehaviours();
        std::string error;
        ASSERT_TRUE(p->LoadProjectSettings(error)) << error;
        auto sprites = std::make_shared<platform::SpriteLibrary>();
        ASSERT_TRUE(sprites->LoadDirectory((std::filesystem::path(GARRISON_ASSET_DIR) / "Sprites").string(), error))
            << error;
        p->Resources().SetSpriteCheck([sprites](const std::string& name) { return sprites->HasSprite(name); });
        ASSERT_TRUE(GameTools::readJson("Config/LevelConfig", levels, error)) << error;
        ASSERT_TRUE(GameTools::readJson("Config/EnemyConfig", enemies, error)) << error;
        ASSERT_TRUE(GameTools::readJson("Config/WeaponConfig", weapons, error)) << error;
        ASSERT_TRUE(GameTools::readJson("Config/BulletConfig", bullets, error)) << error;
        ASSERT_TRUE(GameTools::readJson("Config/SoldierConfig", soldiers, error)) << error;
        ASSERT_TRUE(GameTools::readJson("Config/PlayerLevelConfig", playerLevels, error)) << error;
    }

    // The template at a table's path; a load failure is reported with the loader's own line.
    const Template* Load(const std::string& path, const std::string& namedBy) {
        std::string error;
        const Template* t = p->Resources().LoadTemplate(path, error);
        EXPECT_NE(t, nullptr) << path << " (named by " << namedBy << "): " << error;
        return t;
    }

    const SoldierData* Soldier(int id) const {
        for (const SoldierData& s : soldiers.soldiers)
            if (s.id == id) return &s;
        return nullptr;
    }
    const WeaponData* Weapon(int id) const {
        for (const WeaponData& w : weapons.weapons)
            if (w.id == id) return &w;
        return nullptr;
    }
    const BulletData* Bullet(int id) const {
        for (const BulletData& b : bullets.bullets)
            if (b.id == id) return &b;
        return nullptr;
    }

    bool Meets(const std::string& a, int layerB) const {
        const platform::PhysicsLayers& layers = p->Layers();
        return layers.Collides(layers.LayerOf(a), layerB);
    }
    std::string LayerName(const SceneObject& o) const { return p->Layers().NameOf(o.Layer()); }

    static bool IsUnder(const SceneObject* o, const SceneObject* root) {
        for (; o; o = o->Parent())
            if (o == root) return true;
        return false;
    }

    // What every unit template needs: the pose states the unit code starts by name and by the
    // shared parameter, a solid capsule on the unit's root, and weapons whose muzzles are theirs.
    void ExpectUnit(const SceneObject& root, const MM_Soldier& unit, int soldierID, const std::string& where,
                    const platform::Ref<platform::AnimationController>& animator,
                    const std::vector<std::pair<platform::Ref<SceneObject>, platform::Ref<SceneObject>>>& guns) {
        EXPECT_EQ(unit.soldierID, soldierID) << where << ": soldierID does not name its own table row";
        // The collider switches of the unit act on the kind its colliderType names.
        const platform::Collider* own = nullptr;
        switch (unit.colliderType) {
            case ColliderType::Box: own = root.Get<platform::BoxCollider>(); break;
            case ColliderType::Sphere: own = root.Get<platform::SphereCollider>(); break;
            case ColliderType::Capsule: own = root.Get<platform::CapsuleCollider>(); break;
            default: break;
        }
        ASSERT_NE(own, nullptr) << where << ": no collider of the kind colliderType "
                                << static_cast<int>(unit.colliderType) << " names on the unit's root";
        EXPECT_FALSE(own->isTrigger) << where << ": the unit's collider must be solid";
        EXPECT_NE(root.Get<platform::Body>(), nullptr) << where << ": no body";

        const platform::AnimationController* controller = animator.Get();
        ASSERT_NE(controller, nullptr) << where << ": no animation controller";
        struct Pose {
            const char* state;
            int animState;  // -1: played by name only
        };
        for (Pose pose : {Pose{"Idle", 0}, Pose{"Walk", 1}, Pose{"Shoot", -1}, Pose{"Death", 5}}) {
            const platform::AnimationStateInfo* found = nullptr;
            for (const auto& s : controller->States())
                if (s.name == pose.state) found = &s;
            ASSERT_NE(found, nullptr) << where << ": no state \"" << pose.state << "\"";
            if (pose.animState >= 0) {
                EXPECT_EQ(found->parameter, "AnimState") << where << ": " << pose.state;
                EXPECT_EQ(found->value, pose.animState) << where << ": " << pose.state;
            }
        }

        int present = 0;
        for (const auto& [gun, muzzle] : guns) {
            if (!gun.Get()) continue;
            ++present;
            const auto* weapon = gun->Get<MM_Weapon>();
            ASSERT_NE(weapon, nullptr) << where << ": weapon object " << gun->Name() << " has no MM_Weapon";
            EXPECT_NE(Weapon(weapon->weaponID), nullptr)
                << where << ": weapon " << gun->Name() << " names weapon id " << weapon->weaponID
                << ", which WeaponConfig does not have";
            EXPECT_TRUE(IsUnder(muzzle.Get(), gun.Get()))
                << where << ": the muzzle of " << gun->Name() << " is missing or not on that weapon";
            EXPECT_TRUE(IsUnder(gun.Get(), &root)) << where << ": " << gun->Name() << " is not part of the unit";
        }
        EXPECT_GT(present, 0) << where << ": a unit without a weapon cannot fight";
    }

    void ExpectHealthBar(const platform::Ref<SceneObject>& bar, const std::string& where) {
        ASSERT_NE(bar.Get(), nullptr) << where << ": no health bar";
        const auto* hp = bar->Get<MM_SoldierHP>();
        ASSERT_NE(hp, nullptr) << where << ": the health bar has no MM_SoldierHP";
        EXPECT_NE(hp->m_HP_Slider.Get(), nullptr) << where << ": the health bar has no slider";
    }

    std::unique_ptr<platform::Platform> p;
    LevelConfig levels;
    EnemyConfig enemies;
    WeaponConfig weapons;
    BulletConfig bullets;
    SoldierConfig soldiers;
    PlayerLevelConfig playerLevels;
};

TEST_F(Content, EveryCommanderTemplateIsACompleteCommander) {
    for (const PlayerLevelData& level : playerLevels.levelDatas) {
        for (int id : {level.soldierID, level.ridingID}) {
            const SoldierData* row = Soldier(id);
            ASSERT_NE(row, nullptr) << "commander level " << level.level << " names soldier " << id;
            const Template* t = Load(row->prefab, "soldier " + std::to_string(id));
            if (!t) continue;
            const std::string where = row->prefab;
            const SceneObject& root = *t->Root();
            EXPECT_EQ(LayerName(root), "Player") << where;
            const auto* player = root.Get<MM_Player>();
            ASSERT_NE(player, nullptr) << where << ": no MM_Player on the root";
            ExpectUnit(root, *player, id, where, player->animator,
                       {{player->m_LeftWeapon_Obj, player->m_LeftLaunchPos_Tra},
                        {player->m_RightWeapon_Obj, player->m_RightLaunchPos_Tra}});
            ExpectHealthBar(player->m_UI_Obj, where);
            EXPECT_TRUE(IsUnder(player->m_Backpack_Tra.Get(), &root)) << where << ": no backpack node";

            // The detector is the commander's only way to find a target.
            const SceneObject* detector = player->m_Collider_Obj.Get();
            ASSERT_TRUE(detector && detector != &root && IsUnder(detector, &root))
                << where << ": the detector must be a child object";
            const auto* sphere = detector->Get<platform::SphereCollider>();
            ASSERT_NE(sphere, nullptr) << where << ": the detector has no sphere";
            EXPECT_TRUE(sphere->isTrigger) << where << ": the detector must be a trigger, or it shoves enemies";
            EXPECT_TRUE(Meets(LayerName(*detector), p->Layers().LayerOf("EnemySoldier")))
                << where << ": the detector's layer " << LayerName(*detector) << " never meets enemy soldiers";
        }
    }
}

TEST_F(Content, EverySoldierOfAnUpgradeLineIsAPlayerSoldier) {
    std::set<int> lineIds;
    for (const SoldierData& s : soldiers.soldiers)
        for (std::string_view part : GameTools::Split(s.updateIDs))
            if (!part.empty()) lineIds.insert(std::stoi(std::string(part)));
    ASSERT_FALSE(lineIds.empty()) << "no barracks could recruit anything";
    for (int id : lineIds) {
        const SoldierData* row = Soldier(id);
        ASSERT_NE(row, nullptr) << id;
        const Template* t = Load(row->prefab, "soldier " + std::to_string(id));
        if (!t) continue;
        const SceneObject& root = *t->Root();
        EXPECT_EQ(LayerName(root), "PlayerSoldier") << row->prefab;
        const auto* soldier = root.Get<MM_PlayerSoldier>();
        ASSERT_NE(soldier, nullptr) << row->prefab << ": no MM_PlayerSoldier on the root";
        ExpectUnit(root, *soldier, id, row->prefab, soldier->animator,
                   {{soldier->m_LeftWeapon_Obj, soldier->m_LeftLaunchPos_Tra},
                    {soldier->m_RightWeapon_Obj, soldier->m_RightLaunchPos_Tra}});
    }
}

TEST_F(Content, EveryWeaponAndProjectileTemplateFitsItsRow) {
    for (const WeaponData& w : weapons.weapons) {
        const Template* t = Load(w.prefab, "weapon " + std::to_string(w.id));
        if (!t) continue;
        const auto* weapon = t->Root()->Get<MM_Weapon>();
        ASSERT_NE(weapon, nullptr) << w.prefab << ": no MM_Weapon on the root";
        EXPECT_EQ(weapon->weaponID, w.id) << w.prefab << ": weaponID does not name its own row";

        const BulletData* b = Bullet(w.bulletID);
        ASSERT_NE(b, nullptr) << w.prefab;
        const auto type = static_cast<AttackType>(w.type);
        if (type != AttackType::Bullet && type != AttackType::Cannon && type != AttackType::Missile) continue;
        const Template* shot = Load(b->prefab, "bullet " + std::to_string(b->id));
        if (!shot) continue;
        const SceneObject& root = *shot->Root();
        const std::string where = b->prefab + " (fired by " + w.prefab + ")";
        EXPECT_NE(root.Get<platform::Body>(), nullptr) << where << ": a projectile without a body reports nothing";
        platform::Ref<SceneObject> blast;
        switch (type) {
            case AttackType::Bullet:
                EXPECT_NE(root.Get<MM_Bullet>(), nullptr) << where << ": a bullet weapon needs MM_Bullet";
                EXPECT_NE(root.Get<platform::Collider>(), nullptr) << where << ": a bullet needs a collider";
                break;
            case AttackType::Cannon: {
                const auto* shell = root.Get<MM_Cannon>();
                ASSERT_NE(shell, nullptr) << where << ": a cannon weapon needs MM_Cannon";
                blast = shell->m_Collider_obj;
                break;
            }
            default: {
                const auto* missile = root.Get<MM_Missile>();
                ASSERT_NE(missile, nullptr) << where << ": a missile weapon needs MM_Missile";
                blast = missile->m_Collider_obj;
                break;
            }
        }
        if (type == AttackType::Bullet) continue;
        ASSERT_NE(blast.Get(), nullptr) << where << ": no explosion object";
        const auto* sphere = blast->Get<platform::SphereCollider>();
        ASSERT_NE(sphere, nullptr) << where << ": the explosion object has no sphere";
        EXPECT_TRUE(sphere->isTrigger) << where << ": the explosion sphere must be a trigger";
    }
}

TEST_F(Content, EveryEnemyBaseIsAWinnableLevelObject) {
    const int enemySoldier = p->Layers().LayerOf("EnemySoldier");
    bool turret = false;
    ASSERT_FALSE(levels.levels.empty());
    const int firstBaseId = std::stoi(std::string(GameTools::Split(levels.levels[0].enemyIDs)[0]));
    for (const EnemyData& e : enemies.enemies) {
        const Template* t = Load(e.prefab, "enemy base " + std::to_string(e.id));
        if (!t) continue;
        const std::string& where = e.prefab;
        const auto* level = t->Root()->Get<MM_LevelManager>();
        ASSERT_NE(level, nullptr) << where << ": no MM_LevelManager on the root";

        const SceneObject* win = level->m_GameWin_Obj.Get();
        ASSERT_NE(win, nullptr) << where << ": no win point";
        EXPECT_EQ(LayerName(*win), "GameWin") << where;
        const auto* box = win->Get<platform::BoxCollider>();
        ASSERT_NE(box, nullptr) << where << ": the win point needs a box collider";
        EXPECT_FALSE(box->isTrigger) << where << ": the commander wins by contact: the box must be solid";
        EXPECT_NE(level->m_GameWinUI_Obj.Get(), nullptr) << where << ": no win-point marker";

        const SceneObject* groups = level->m_EnemyManager_Tra.Get();
        ASSERT_NE(groups, nullptr) << where << ": no enemy-group anchor";
        EXPECT_GE(groups->Children().size(), 1u) << where;
        EXPECT_LE(groups->Children().size(), 10u) << where << ": more groups than a level can show";
        const bool firstBase = e.id == firstBaseId;
        if (firstBase) {
            EXPECT_EQ(groups->Children().size(), 1u) << where << ": the first base teaches one fight";
        }
        for (const SceneObject* group : groups->Children()) {
            const std::string at = where + ": group " + group->Name();
            ASSERT_NE(group->Get<MM_EnemyManager>(), nullptr) << at << ": no MM_EnemyManager";
            const auto* area = group->Get<platform::Collider>();
            ASSERT_NE(area, nullptr) << at << ": no trigger area";
            EXPECT_TRUE(area->isTrigger) << at << ": the area must be a trigger";
            // The area provokes the group when the player's side walks in, and nothing else may.
            for (const char* other : {"Player", "PlayerSoldier"})
                EXPECT_TRUE(Meets(other, group->Layer())) << at << ": its area never meets " << other;
            for (const char* other : {"PlayerBullet", "EnemyBullet", "EnemySoldier"})
                EXPECT_FALSE(Meets(other, group->Layer())) << at << ": its area meets " << other;

            int soldiersInGroup = 0;
            for (const SceneObject* child : group->Children()) {
                // The group counts every child as a soldier and saves deaths by child index.
                const auto* enemy = child->Get<MM_EnemySoldier>();
                ASSERT_NE(enemy, nullptr) << at << ": child " << child->Name() << " is not an enemy soldier";
                ++soldiersInGroup;
                const std::string unit = at + "/" + child->Name();
                EXPECT_EQ(child->Layer(), enemySoldier) << unit;
                ASSERT_NE(Soldier(enemy->soldierID), nullptr)
                    << unit << ": soldierID " << enemy->soldierID << " is not in SoldierConfig";
                ExpectUnit(*child, *enemy, enemy->soldierID, unit, enemy->animator,
                           {{enemy->m_LeftWeapon_Obj, enemy->m_LeftLaunchPos_Tra},
                            {enemy->m_RightWeapon_Obj, enemy->m_RightLaunchPos_Tra}});
                ExpectHealthBar(enemy->m_UI_Obj, unit);
                turret = turret || (!enemy->isCanMove && !enemy->isCanRotate);
            }
            EXPECT_GT(soldiersInGroup, 0) << at << ": a group without soldiers";
            if (firstBase) {
                EXPECT_TRUE(soldiersInGroup >= 3 && soldiersInGroup <= 4)
                    << at << ": the first fight has " << soldiersInGroup << " enemies";
            }
        }
    }
    EXPECT_TRUE(turret) << "no enemy base has a fixed turret";
}

TEST_F(Content, BothGoldPiecesCarryTheirKind) {
    struct Piece {
        const char* path;
        int type;
    };
    for (Piece piece : {Piece{"Prefabs/Gold/Gold_1", 1}, Piece{"Prefabs/Gold/Gold_2", 2}}) {
        const Template* t = Load(piece.path, "the game manager");
        if (!t) continue;
        const SceneObject& root = *t->Root();
        EXPECT_EQ(LayerName(root), "Gold") << piece.path;
        const auto* gold = root.Get<MM_Gold>();
        ASSERT_NE(gold, nullptr) << piece.path << ": no MM_Gold";
        EXPECT_EQ(gold->type, piece.type) << piece.path << ": a piece of the wrong kind pays the wrong balance";
        EXPECT_EQ(gold->boxCollider.Get(), root.Get<platform::BoxCollider>()) << piece.path;
        EXPECT_EQ(gold->rigidbody.Get(), root.Get<platform::Body>()) << piece.path;
        EXPECT_NE(gold->rigidbody.Get(), nullptr) << piece.path << ": a dropped piece must fall";
    }
}

// Builds a scene the way a load does and hands its (held) roots to `inspect`.
void WithScene(platform::Platform& p, const std::string& name, const std::function<void(std::vector<SceneObject*>&)>& inspect) {
    std::vector<SceneObject*> roots;
    std::string error;
    ASSERT_TRUE(p.Resources().BuildScene(name, roots, error)) << error;
    inspect(roots);
    for (SceneObject* r : roots) p.Scene().Destroy(r);
}

template <class T>
T* FindIn(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots)
        if (T* t = r->GetInChildren<T>(true)) return t;
    return nullptr;
}

TEST_F(Content, EveryLevelSceneTheCampaignCanReachHasABase) {
    std::set<int> scenes;
    for (const LevelData& l : levels.levels) {
        if (l.sceneType == 0) {
            scenes.insert(l.sceneID);
        } else {
            // A drawn scene: any number the level-win draw can give.
            for (int n = StaticData::startLoadID / 100; n <= StaticData::loadSum; ++n) scenes.insert(n);
        }
    }
    for (int n : scenes) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
            const MM_SceneTra* base = FindIn<MM_SceneTra>(roots);
            ASSERT_NE(base, nullptr) << name << ": no MM_SceneTra";
            EXPECT_NE(FindIn<MM_StartAttack>(roots), nullptr) << name << ": no start-attack pad";
            for (const SceneObject* item : base->Object().Children())
                EXPECT_NE(item->Get<IGameEvent>(), nullptr)
                    << name << ": base item " << item->Name() << " answers no game event";
            bool ground = false;
            for (const SceneObject* r : roots) ground = ground || LayerName(*r) == "Plane";
            EXPECT_TRUE(ground) << name << ": nothing on the \"Plane\" layer to stand on";
        });
    }
}

// Every enemy base is placed at the game manager's start point in whichever scene its level is
// played; a group or win point beyond that scene's walls could never be reached.
TEST_F(Content, EveryEnemyBaseLiesInsideTheWallsOfTheScenesItIsFoughtIn) {
    glm::vec3 levelStart(0.0f);
    WithScene(*p, "Start", [&](std::vector<SceneObject*>& roots) {
        const MM_GameManager* game = FindIn<MM_GameManager>(roots);
        ASSERT_NE(game, nullptr);
        levelStart = game->levelStartPos;
    });
    const int wall = p->Layers().LayerOf("Wall");
    for (const LevelData& l : levels.levels) {
        std::vector<int> scenes;
        if (l.sceneType == 0) scenes.push_back(l.sceneID);
        else
            for (int n = StaticData::startLoadID / 100; n <= StaticData::loadSum; ++n) scenes.push_back(n);
        for (int n : scenes) {
            const std::string name = "GameScene_" + std::to_string(n);
            glm::vec2 lo(1e9f), hi(-1e9f);
            WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
                std::vector<SceneObject*> open(roots.begin(), roots.end());
                while (!open.empty()) {
                    SceneObject* o = open.back();
                    open.pop_back();
                    if (o->Layer() == wall && o->Get<platform::Collider>()) {
                        lo = glm::min(lo, glm::vec2(o->Position().x, o->Position().z));
                        hi = glm::max(hi, glm::vec2(o->Position().x, o->Position().z));
                    }
                    for (SceneObject* c : o->Children()) open.push_back(c);
                }
            });
            ASSERT_LT(lo.x, hi.x) << name << ": no walls around the play area";
            for (std::string_view part : GameTools::Split(l.enemyIDs)) {
                const int id = std::stoi(std::string(part));
                const EnemyData* e = nullptr;
                for (const EnemyData& r : enemies.enemies)
                    if (r.id == id) e = &r;
                ASSERT_NE(e, nullptr);
                const Template* t = Load(e->prefab, "enemy base " + std::to_string(id));
                if (!t) continue;
                const auto* level = t->Root()->Get<MM_LevelManager>();
                ASSERT_NE(level, nullptr) << e->prefab;
                std::vector<const SceneObject*> places = {level->m_GameWin_Obj.Get()};
                for (const SceneObject* g : level->m_EnemyManager_Tra->Children()) places.push_back(g);
                for (const SceneObject* place : places) {
                    // Held templates sit at the origin: the world position is relative to the root.
                    const glm::vec3 at = levelStart + place->Position() - t->Root()->Position();
                    EXPECT_TRUE(at.x > lo.x && at.x < hi.x && at.z > lo.y && at.z < hi.y)
                        << e->prefab << ": " << place->Name() << " at (" << at.x << ", " << at.z
                        << ") lies outside the walls of " << name << " (level " << l.level << ")";
                }
            }
        }
    }
}

TEST_F(Content, StartSceneWiresTheGame) {
    WithScene(*p, "Start", [&](std::vector<SceneObject*>& roots) {
        const MM_GameManager* game = FindIn<MM_GameManager>(roots);
        ASSERT_NE(game, nullptr) << "no MM_GameManager";
        EXPECT_NE(game->m_Gold_Prefab_1, nullptr);
        EXPECT_NE(game->m_Gold_Prefab_2, nullptr);
        EXPECT_NE(game->m_Gold_Prefab_1, game->m_Gold_Prefab_2) << "both gold kinds drop the same piece";
        EXPECT_NE(game->m_CreateEffect_Prefab, nullptr);
        EXPECT_NE(game->m_PlayFlag_Prefab, nullptr);
        EXPECT_EQ(game->m_Gold_Sprites.size(), 2u) << "one icon per carried gold kind";
        ASSERT_NE(game->m_PassLevelAnim_Obj.Get(), nullptr);
        EXPECT_FALSE(game->m_PassLevelAnim_Obj->ActiveSelf()) << "the pass-level scene shows only between bases";

        const MM_GameTra* anchors = FindIn<MM_GameTra>(roots);
        ASSERT_NE(anchors, nullptr) << "no MM_GameTra";
        const platform::Ref<SceneObject>* all[] = {
            &anchors->m_PlayerStartPos_Tra, &anchors->m_Level_Tra,        &anchors->m_PlayerSoldier_Tra,
            &anchors->m_GoAttack_Tra,       &anchors->m_Enemy_Tra,        &anchors->m_Bullet_Tra,
            &anchors->m_DeathSoldier_Tra,   &anchors->m_Gold_Tra,         &anchors->m_Effect_Tra};
        std::set<const SceneObject*> distinct;
        for (const auto* anchor : all) {
            ASSERT_NE(anchor->Get(), nullptr) << "an anchor of MM_GameTra is not set";
            EXPECT_EQ(anchor->Get()->Parent(), &anchors->Object()) << anchor->Get()->Name();
            distinct.insert(anchor->Get());
        }
        EXPECT_EQ(distinct.size(), std::size(all)) << "two anchors share an object: clearing one clears both";

        const MM_CameraMove* rig = FindIn<MM_CameraMove>(roots);
        ASSERT_NE(rig, nullptr) << "no MM_CameraMove";
        ASSERT_NE(rig->m_Camera_Obj.Get(), nullptr);
        EXPECT_EQ(rig->m_Camera_Obj->Parent(), &rig->Object()) << "the camera must ride the rig";
        ASSERT_FALSE(rig->cameraPoss.empty());
        ASSERT_FALSE(rig->cameraRotates.empty());
        EXPECT_GT(rig->cameraPoss[0].y, 0.0f) << "the camera looks down from above";
        EXPECT_LT(rig->cameraPoss[0].z, 0.0f) << "the camera stands behind, looking toward +z";

        const UIManager* ui = FindIn<UIManager>(roots);
        ASSERT_NE(ui, nullptr) << "no UIManager";
        for (size_t id = 0; id < ui->m_UI_Prefabs.size(); ++id) {
            const Template* panel = ui->m_UI_Prefabs[id];
            if (panel) {
                EXPECT_EQ(panel->Path(), UIManager::PrefabPath(static_cast<UIID>(id))) << "entry " << id;
            }
        }
    });
}

// The whole shipped game, as a player starts it: boots, loads the first level and plays ten
// seconds without a single error line.
TEST(ContentRun, ShippedGamePlaysHeadless) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("garrison-content-run-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    const GameRun run =
        GameRun::Start(dir, "--headless --frames 600 --seed 3 --state --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    const auto state = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << run.out;
    EXPECT_EQ(state.value("isloadeddone", false), true) << run.out;
    std::filesystem::remove_all(dir);
}

// The first level fought with the shipped content: recruits walk from the base to the enemy
// base, find and shoot its soldiers over the ground, the last death opens the win point and the
// commander's touch wins. A wrong layer, collider, muzzle or distance on the way leaves the level
// unwinnable.
class FirstLevel : public GameWorld {};

TEST_F(FirstLevel, ThreeRecruitsClearTheFirstBaseAndTheCommanderWinsAtItsPoint) {
    MM_GameManager* gm = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        gm = MM_GameManager::instance;
        return gm && gm->gameState == GameState::Playing && gm->m_Player_Obj.Get() && gm->LevelManager() &&
               gm->LevelManager()->soldierSum > 0;
    }, 30)) << "the first level never started";
    MM_LevelManager* level = gm->LevelManager();
    ASSERT_FALSE(level->IsGameWin()) << "the first base is won before a shot";

    // Three of the first recruit kind standing at home, as a barracks leaves them.
    const SoldierData* recruit = UI_Config::GetSoldierData(101);
    ASSERT_NE(recruit, nullptr);
    const Template* t = UI_Config::LoadObj(recruit->prefab);
    ASSERT_NE(t, nullptr) << recruit->prefab;
    MM_GameTra* anchors = Find<MM_GameTra>();
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 home(-2.0f + 2.0f * i, 0.0f, 4.0f);
        SceneObject* o = Scene().Instantiate(*t, anchors->m_PlayerSoldier_Tra.Get());
        o->SetPosition(home);
        o->Get<MM_PlayerSoldier>()->Init(*recruit, home, home, 0, i, false);
    }
    Seconds(1);
    gm->OnGoAttack();
    ASSERT_EQ(anchors->m_GoAttack_Tra->Children().size(), 3u) << "the recruits did not set out";

    ASSERT_TRUE(RunUntil([&] { return level->IsGameWin(); }, 90))
        << "the recruits did not clear the first base; enemies alive: "
        << level->m_EnemyManager_Tra->Children().at(0)->Get<MM_EnemyManager>()->idList.size()
        << ", recruits left: " << anchors->m_GoAttack_Tra->Children().size();

    // After the win point's camera show, the commander walks onto the point.
    ASSERT_TRUE(RunUntil([&] { return gm->gameState == GameState::Playing; }, 20));
    const int before = UserData::GetRecentLevel();
    gm->m_Player_Obj->SetPosition(level->m_GameWin_Obj->Position() - glm::vec3(0, 0, 3.0f));
    for (int step = 0; step < 60 && gm->gameState != GameState::Result; ++step) {
        gm->m_Player_Obj->Translate(glm::vec3(0, 0, 0.1f));
        Frames(1);
    }
    EXPECT_EQ(gm->gameState, GameState::Result) << "touching the open win point did not win";
    EXPECT_EQ(UserData::GetRecentLevel(), before + 1);
}

}  // namespace
