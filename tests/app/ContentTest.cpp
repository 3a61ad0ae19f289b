/*
 * Checks the shipped game data at two depths. The Content tests take the templates named by the
 * config tables and the scenes the levels use, and inspect their object trees without starting
 * them: references, layers, collider kinds, and ids that must match between table and template.
 * Scenes go through WithScene, which builds the roots, hands them to a callback and destroys them
 * before the next scene is built. ContentRun then launches the game headless as a separate run and
 * reads its exit code, error text and printed state. FirstLevel and FreshSave step a live
 * GameWorld frame by frame and play the first level to its win, the first by spawning recruits
 * directly, the second through the steps of a new player.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/ShippedContent.h"
#include "app/GameRun.h"
#include "support/GameWorld.h"
#include "support/TempDir.h"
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
#include "economy/MM_ChangeGold.h"
#include "economy/MM_UpgradePlayerLevel.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_UpgradeSoldier.h"
#include "strikes/MM_SupportWeapon.h"
#include "economy/MM_Gold.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_StartGold.h"
#include "economy/MM_UpdateCollider.h"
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
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "render/SpriteLibrary.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "units/AttackType.h"
#include "units/ColliderType.h"
#include "units/MM_Bullet.h"
#include "units/MM_CollisionEvent.h"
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
class Content : public ShippedContent {
protected:
    Content() : ShippedContent(7) {}

    // The template at a table's path; a load failure is reported with the loader's own line.
    const Template* Load(const std::string& path, const std::string& namedBy) {
        // The loader fills `error`, so the message can quote it. A function that returns a value
        // cannot use ASSERT, so a failure is recorded here and null comes back; callers check for
        // null and go on to the next row, which lets one run report several broken templates.
        std::string error;
        const Template* t = p->Resources().LoadTemplate(path, error);
        EXPECT_NE(t, nullptr) << path << " (named by " << namedBy << "): " << error;
        return t;
    }


    // The first layer comes as a name and the second as a number, because callers compare a layer
    // known by name with one read straight from an object. The answer comes from the project's own
    // collision matrix, not from the physics world.
    bool Meets(const std::string& a, int layerB) const {
        const platform::PhysicsLayers& layers = p->Layers();
        return layers.Collides(layers.LayerOf(a), layerB);
    }
    std::string LayerName(const SceneObject& o) const { return p->Layers().NameOf(o.Layer()); }

public:
    // These two wrappers are public because ExpectPayZone is a free function that receives the
    // fixture as a parameter and cannot reach the protected helpers.
    std::string LayerNameOf(const SceneObject& o) const { return LayerName(o); }
    bool MeetsPlayer(const SceneObject& o) const { return Meets(LayerName(o), p->Layers().LayerOf("Player")); }

protected:

    // Walks up the parent chain starting with `o` itself, so an object counts as being under
    // itself. A null `o` gives false, which lets callers test "is set" and "is in the right place"
    // in one check. Where a true child is required, the caller must also compare with the root, as
    // the detector check does.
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
        // An ASSERT in this helper leaves only the helper, not the calling test. After a fatal
        // failure here the caller still goes on to its own checks, so those must not rely on
        // anything this helper was meant to establish.
        EXPECT_EQ(unit.soldierID, soldierID) << where << ": soldierID does not name its own table row";
        // The collider switches of the unit act on the kind its colliderType names.
        const platform::Collider* own = nullptr;
        // A colliderType outside the three kinds leaves `own` null and so fails the assertion
        // below, the same as a unit whose collider is of another kind than the one it names.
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
        // Each pose must exist as a state by name. A value of 0 or more must also be the one that
        // selects the state through the shared parameter: "Walk" has to be bound to AnimState 1,
        // for example. "Shoot" carries -1, so its binding is left unchecked.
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

        // Counts the weapon slots that are filled. An empty slot is allowed, since a unit may
        // carry a gun on one side only, but the check after the loop requires at least one.
        int present = 0;
        for (const auto& [gun, muzzle] : guns) {
            if (!gun.Get()) continue;
            ++present;
            // The weapon must be found on the slot's object itself, because its weaponID is what
            // ties the model in the unit's hand to a row of WeaponConfig.
            const auto* weapon = gun->Get<MM_Weapon>();
            ASSERT_NE(weapon, nullptr) << where << ": weapon object " << gun->Name() << " has no MM_Weapon";
            EXPECT_NE(Weapon(weapon->weaponID), nullptr)
                << where << ": weapon " << gun->Name() << " names weapon id " << weapon->weaponID
                << ", which WeaponConfig does not have";
            // IsUnder gives false for a null muzzle, so this one line catches both a muzzle that
            // is not set and one that hangs on the other gun. A muzzle that is the gun object
            // itself passes.
            EXPECT_TRUE(IsUnder(muzzle.Get(), gun.Get()))
                << where << ": the muzzle of " << gun->Name() << " is missing or not on that weapon";
            EXPECT_TRUE(IsUnder(gun.Get(), &root)) << where << ": " << gun->Name() << " is not part of the unit";
        }
        EXPECT_GT(present, 0) << where << ": a unit without a weapon cannot fight";
    }

    // The slider is read through the MM_SoldierHP component on the bar object, so the bar and the
    // component are asserted first; without them the last line would read through null.
    void ExpectHealthBar(const platform::Ref<SceneObject>& bar, const std::string& where) {
        ASSERT_NE(bar.Get(), nullptr) << where << ": no health bar";
        const auto* hp = bar->Get<MM_SoldierHP>();
        ASSERT_NE(hp, nullptr) << where << ": the health bar has no MM_SoldierHP";
        EXPECT_NE(hp->m_HP_Slider.Get(), nullptr) << where << ": the health bar has no slider";
    }
};

TEST_F(Content, EveryCommanderTemplateIsACompleteCommander) {
    for (const PlayerLevelData& level : playerLevels.levelDatas) {
        // A commander level names two rows of the soldier table, soldierID and ridingID, and both
        // templates have to pass the same checks. Levels that share a row simply check it again.
        for (int id : {level.soldierID, level.ridingID}) {
            const SoldierData* row = Soldier(id);
            ASSERT_NE(row, nullptr) << "commander level " << level.level << " names soldier " << id;
            const Template* t = Load(row->prefab, "soldier " + std::to_string(id));
            if (!t) continue;
            const std::string where = row->prefab;
            const SceneObject& root = *t->Root();
            EXPECT_EQ(LayerName(root), "Player") << where;
            // The whole commander is read from this component: its weapon slots, health bar,
            // backpack node and detector are references held by MM_Player, so nothing further can
            // be checked when it is missing.
            const auto* player = root.Get<MM_Player>();
            ASSERT_NE(player, nullptr) << where << ": no MM_Player on the root";
            ExpectUnit(root, *player, id, where, player->animator,
                       {{player->m_LeftWeapon_Obj, player->m_LeftLaunchPos_Tra},
                        {player->m_RightWeapon_Obj, player->m_RightLaunchPos_Tra}});
            ExpectHealthBar(player->m_UI_Obj, where);
            EXPECT_TRUE(IsUnder(player->m_Backpack_Tra.Get(), &root)) << where << ": no backpack node";

            // The detector is the commander's only way to find a target.
            const SceneObject* detector = player->m_Collider_Obj.Get();
            // The comparison with the root is needed because IsUnder accepts the root itself. A
            // trigger sphere on the root would sit beside the unit's solid collider and share its
            // layer, while the detector needs an object and a layer of its own.
            ASSERT_TRUE(detector && detector != &root && IsUnder(detector, &root))
                << where << ": the detector must be a child object";
            const auto* sphere = detector->Get<platform::SphereCollider>();
            ASSERT_NE(sphere, nullptr) << where << ": the detector has no sphere";
            EXPECT_TRUE(sphere->isTrigger) << where << ": the detector must be a trigger, or it shoves enemies";
            // Being a trigger is not enough: two layers that the matrix keeps apart give no
            // contact at all, so the detector would report no enemies however large its sphere is.
            EXPECT_TRUE(Meets(LayerName(*detector), p->Layers().LayerOf("EnemySoldier")))
                << where << ": the detector's layer " << LayerName(*detector) << " never meets enemy soldiers";
        }
    }
}

TEST_F(Content, EverySoldierOfAnUpgradeLineIsAPlayerSoldier) {
    // Gathers the ids from the updateIDs lists of the whole table. The set removes repeats, so a
    // soldier that appears in several lines is loaded and checked once.
    std::set<int> lineIds;
    for (const SoldierData& s : soldiers.soldiers)
        for (std::string_view part : GameTools::Split(s.updateIDs))
            if (!part.empty()) lineIds.insert(std::stoi(std::string(part)));
    // Without this check an empty set would let the test pass, because the loop below would have
    // nothing to look at.
    ASSERT_FALSE(lineIds.empty()) << "no barracks could recruit anything";
    for (int id : lineIds) {
        const SoldierData* row = Soldier(id);
        ASSERT_NE(row, nullptr) << id;
        const Template* t = Load(row->prefab, "soldier " + std::to_string(id));
        if (!t) continue;
        const SceneObject& root = *t->Root();
        // The layer decides which areas and bullets a recruit meets, so a unit with the right
        // components on the wrong layer would still misbehave in a level.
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
        // A weapon is its own template here, while units carry weapon objects inside their trees.
        // ExpectUnit checks the ids on those, and this test checks that the standalone template
        // names the row that points to it.
        const auto* weapon = t->Root()->Get<MM_Weapon>();
        ASSERT_NE(weapon, nullptr) << w.prefab << ": no MM_Weapon on the root";
        EXPECT_EQ(weapon->weaponID, w.id) << w.prefab << ": weaponID does not name its own row";

        // The weapon row names its projectile by id and the bullet row holds the prefab path, so
        // the chain followed here is weapon, then bullet row, then projectile template.
        const BulletData* b = Bullet(w.bulletID);
        ASSERT_NE(b, nullptr) << w.prefab;
        const auto type = static_cast<AttackType>(w.type);
        // For other attack types the checks end here: the weapon template and its bullet row have
        // been verified, and no projectile template is loaded.
        if (type != AttackType::Bullet && type != AttackType::Cannon && type != AttackType::Missile) continue;
        const Template* shot = Load(b->prefab, "bullet " + std::to_string(b->id));
        if (!shot) continue;
        const SceneObject& root = *shot->Root();
        const std::string where = b->prefab + " (fired by " + w.prefab + ")";
        EXPECT_NE(root.Get<platform::Body>(), nullptr) << where << ": a projectile without a body reports nothing";
        // The cannon and missile branches store their explosion object here, so one set of checks
        // after the switch serves both. It stays empty for bullets, which leave before those
        // checks.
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
            // The filter above lets three attack types through, and two have their own case, so
            // the default branch is reached by Missile alone.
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
        // The blast must overlap units rather than push them. A solid sphere would collide with
        // what it touches instead of reporting who is inside.
        EXPECT_TRUE(sphere->isTrigger) << where << ": the explosion sphere must be a trigger";
    }
}

TEST_F(Content, EveryEnemyBaseIsAWinnableLevelObject) {
    const int enemySoldier = p->Layers().LayerOf("EnemySoldier");
    // One fixed turret anywhere in the campaign is enough, so the flag gathers over all bases and
    // is tested once after the loop.
    bool turret = false;
    ASSERT_FALSE(levels.levels.empty());
    // The first base is the first id in the first level's enemyIDs. That base gets tighter limits
    // below, because it is the fight a new player meets first. The assertion above must come
    // first, since levels[0] does not exist in an empty table.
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

        // The groups are the direct children of this anchor, and the soldiers are the direct
        // children of each group. The checks below follow the same two steps, so an extra object
        // at either depth is reported as a wrong child.
        const SceneObject* groups = level->m_EnemyManager_Tra.Get();
        ASSERT_NE(groups, nullptr) << where << ": no enemy-group anchor";
        EXPECT_GE(groups->Children().size(), 1u) << where;
        EXPECT_LE(groups->Children().size(), 10u) << where << ": more groups than a level can show";
        const bool firstBase = e.id == firstBaseId;
        if (firstBase) {
            // With at most four groups here and at most four soldiers in each, as checked further
            // down, the first base never holds more than 16 enemies.
            EXPECT_LE(groups->Children().size(), 4u) << where << ": the first base teaches small fights, a camp at a time";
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
            // These layers must stay apart from the area. If bullets met it, a shot passing
            // through could set the group off, and the group's own soldiers stand inside it from
            // the start.
            for (const char* other : {"PlayerBullet", "EnemyBullet", "EnemySoldier"})
                EXPECT_FALSE(Meets(other, group->Layer())) << at << ": its area meets " << other;

            int soldiersInGroup = 0;
            for (const SceneObject* child : group->Children()) {
                // The group counts every child as a soldier and saves deaths by child index.
                const auto* enemy = child->Get<MM_EnemySoldier>();
                // A child without the component ends the test at once, because the lines below
                // read its id, weapons and health bar through this pointer.
                ASSERT_NE(enemy, nullptr) << at << ": child " << child->Name() << " is not an enemy soldier";
                ++soldiersInGroup;
                const std::string unit = at + "/" + child->Name();
                EXPECT_EQ(child->Layer(), enemySoldier) << unit;
                // Enemies are not loaded from their table row here; they sit inside the base's
                // tree. The id each one carries is therefore looked up directly, to make sure a
                // row exists for it.
                ASSERT_NE(Soldier(enemy->soldierID), nullptr)
                    << unit << ": soldierID " << enemy->soldierID << " is not in SoldierConfig";
                ExpectUnit(*child, *enemy, enemy->soldierID, unit, enemy->animator,
                           {{enemy->m_LeftWeapon_Obj, enemy->m_LeftLaunchPos_Tra},
                            {enemy->m_RightWeapon_Obj, enemy->m_RightLaunchPos_Tra}});
                ExpectHealthBar(enemy->m_UI_Obj, unit);
                // A fixed turret is a soldier that can neither move nor rotate. One that stands
                // still but turns toward its target does not count.
                turret = turret || (!enemy->isCanMove && !enemy->isCanRotate);
            }
            EXPECT_GT(soldiersInGroup, 0) << at << ": a group without soldiers";
            if (firstBase) {
                // The limit applies to each group of the first base separately, not to the base as
                // a whole, so every one of its camps has three or four enemies.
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
    // The number in the path and the expected kind go together: Gold_1 must carry type 1 and
    // Gold_2 type 2. These are the same kind numbers that goldType uses on places and barracks.
    for (Piece piece : {Piece{"Prefabs/Gold/Gold_1", 1}, Piece{"Prefabs/Gold/Gold_2", 2}}) {
        const Template* t = Load(piece.path, "the game manager");
        if (!t) continue;
        const SceneObject& root = *t->Root();
        EXPECT_EQ(LayerName(root), "Gold") << piece.path;
        const auto* gold = root.Get<MM_Gold>();
        ASSERT_NE(gold, nullptr) << piece.path << ": no MM_Gold";
        EXPECT_EQ(gold->type, piece.type) << piece.path << ": a piece of the wrong kind pays the wrong balance";
        // The piece keeps direct references to its collider and body. They must point at the
        // components on its own root; a reference to another object's component would switch or
        // move the wrong thing.
        EXPECT_EQ(gold->boxCollider.Get(), root.Get<platform::BoxCollider>()) << piece.path;
        EXPECT_EQ(gold->rigidbody.Get(), root.Get<platform::Body>()) << piece.path;
        // Needed beside the equality above, which also holds when the reference and the root's
        // body are both null.
        EXPECT_NE(gold->rigidbody.Get(), nullptr) << piece.path << ": a dropped piece must fall";
    }
}

// Builds a scene the way a load does and hands its (held) roots to `inspect`.
void WithScene(platform::Platform& p, const std::string& name, const std::function<void(std::vector<SceneObject*>&)>& inspect) {
    // Roots are held here and not returned, so their life ends with this function. A callback may
    // copy values out, as the walls test does with the start position, but must not keep pointers
    // to the objects.
    std::vector<SceneObject*> roots;
    std::string error;
    // A scene that cannot be built leaves this function before `inspect` runs. The failure is
    // recorded, but the calling test continues after the call, so values the callback should have
    // filled keep their starting values.
    ASSERT_TRUE(p.Resources().BuildScene(name, roots, error)) << error;
    inspect(roots);
    // This also runs when an ASSERT fails inside `inspect`, because that returns from the callback
    // alone. Each scene is therefore gone before a test builds the next one.
    for (SceneObject* r : roots) p.Scene().Destroy(r);
}

// Returns the first match, trying the roots in scene order, or null when no root has one. Callers
// assert on the result before using it. It suits components a scene has once; where several may
// exist, the tests use GetAllInChildren.
template <class T>
T* FindIn(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots)
        if (T* t = r->GetInChildren<T>(true)) return t;
    return nullptr;
}

TEST_F(Content, EveryLevelSceneTheCampaignCanReachHasABase) {
    // Many levels can share a scene, so a set keeps each scene from being built twice. A level
    // with sceneType 0 adds its own sceneID; any other level adds the whole range of the draw,
    // both ends included. The division is between integers: a startLoadID of 250 would begin the
    // range at 2.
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
        // Failures raised in the callback or in a helper show their own place in the code; the
        // trace adds which scene was being looked at.
        SCOPED_TRACE(name);
        WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
            const MM_SceneTra* base = FindIn<MM_SceneTra>(roots);
            ASSERT_NE(base, nullptr) << name << ": no MM_SceneTra";
            EXPECT_NE(FindIn<MM_StartAttack>(roots), nullptr) << name << ": no start-attack pad";
            // The direct children of the base anchor are its items, and each must take part in
            // game events. A plain decoration placed directly under the anchor would fail here, so
            // scenery belongs elsewhere in the scene.
            for (const SceneObject* item : base->Object().Children())
                EXPECT_NE(item->Get<IGameEvent>(), nullptr)
                    << name << ": base item " << item->Name() << " answers no game event";
            // One root on the "Plane" layer is enough. The search covers the roots and does not go
            // down into their children, so the ground has to be a top-level object of the scene.
            bool ground = false;
            for (const SceneObject* r : roots) ground = ground || LayerName(*r) == "Plane";
            EXPECT_TRUE(ground) << name << ": nothing on the \"Plane\" layer to stand on";
        });
    }
}

// The levels that play in each level scene: a fixed scene, or every scene the draw can give.
std::map<int, std::vector<int>> LevelsByScene(const LevelConfig& levels) {
    // A drawn level is listed under each scene of the range. If level 1 were fixed to scene 1 and
    // level 4 drawn from scenes 2 to 3, the result would be 1: {1}, 2: {4}, 3: {4}. A key is
    // created together with its first entry, so no list in the map is empty.
    std::map<int, std::vector<int>> out;
    for (const LevelData& l : levels.levels) {
        if (l.sceneType == 0) out[l.sceneID].push_back(l.level);
        else
            for (int n = StaticData::startLoadID / 100; n <= StaticData::loadSum; ++n) out[n].push_back(l.level);
    }
    return out;
}

// A pay zone only works when the commander's body meets its trigger.
void ExpectPayZone(const Content& t, const SceneObject& zone, const std::string& where) {
    // The zone is the object that carries both the pay component and the trigger. The progress
    // image and the amount text are references held by the component, so those objects may sit
    // elsewhere in the tree.
    const auto* pay = zone.Get<MM_UpdateCollider>();
    ASSERT_NE(pay, nullptr) << where << ": no MM_UpdateCollider";
    const auto* area = zone.Get<platform::Collider>();
    ASSERT_NE(area, nullptr) << where << ": a pay zone without an area";
    EXPECT_TRUE(area->isTrigger) << where << ": a solid pay zone blocks the commander it should take gold from";
    EXPECT_TRUE(t.MeetsPlayer(zone)) << where << ": layer " << t.LayerNameOf(zone) << " never meets the commander";
    // Asserted rather than expected, because the next check reads the image's type through this
    // reference.
    ASSERT_NE(pay->m_Progress_Img.Get(), nullptr) << where << ": no progress bar";
    EXPECT_EQ(pay->m_Progress_Img->imageType, platform::UiImage::Type::Filled)
        << where << ": the progress bar is not a filled image, so it never shows progress";
    EXPECT_NE(pay->m_Progress_Text.Get(), nullptr) << where << ": no amount text";
}

TEST_F(Content, EveryBaseIsBuiltFromItemsThatCanBeBoughtAndStaffed) {
    for (const auto& [n, levelsHere] : LevelsByScene(levels)) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        // The lowest level played in the scene is the hardest case for the first barracks: if it
        // is on offer there, its level condition also holds at each higher level. The list always
        // has an entry, so the result of min_element can be read.
        const int lowestLevel = *std::min_element(levelsHere.begin(), levelsHere.end());
        WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
            MM_SceneTra* base = FindIn<MM_SceneTra>(roots);
            ASSERT_NE(base, nullptr);
            SceneObject& anchor = base->Object();
            // A copy of the child list, taken once so that indexOf works on a fixed order. The
            // order matters because items are initialised by their place under the anchor.
            const std::vector<SceneObject*> items = anchor.Children();
            // An object that is not a direct child gets the index items.size(), past each real
            // item. A manager nested too deep therefore also fails the order check below, besides
            // the check on its parent.
            auto indexOf = [&](const SceneObject* o) {
                return static_cast<int>(std::find(items.begin(), items.end(), o) - items.begin());
            };

            // Only the base anchor's own children are initialised: an item nested deeper never starts.
            for (IGameEvent* e : anchor.GetAllInChildren<IGameEvent>(true)) {
                // IGameEvent is an interface and gives no access to the scene object, so a cast
                // across to the Behaviour base of the same component is needed to find its parent.
                const auto* b = dynamic_cast<const platform::Behaviour*>(e);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->Object().Parent(), &anchor)
                    << b->Object().Name() << " answers game events but is not a base item";
            }

            std::set<int> managerIds;
            // Names are the keys under which managers save, so two managers with one name would
            // overwrite each other's progress. insert reports false for a name already in the set.
            std::set<std::string> managerNames;
            for (MM_SoldierPos_Manager* m : anchor.GetAllInChildren<MM_SoldierPos_Manager>(true)) {
                const std::string where = m->Object().Name();
                managerIds.insert(m->itemID);
                EXPECT_TRUE(managerNames.insert(m->itemName).second)
                    << where << ": two position managers save under " << m->itemName;
                // The three lists run in parallel, one entry per tier: the game level, the
                // commander level and the positions that the tier opens. Unequal lengths would
                // leave a tier without a condition or a condition without positions.
                ASSERT_EQ(m->unlockGameLevelList.size(), m->unlockPosTraList.size()) << where;
                ASSERT_EQ(m->unlockPlayerLevelList.size(), m->unlockPosTraList.size()) << where;
                ASSERT_FALSE(m->unlockPosTraList.empty()) << where << ": a barracks with nowhere to stand";
                // Spans the tiers of one manager, so a position listed in tier 0 and again in tier
                // 1 is caught at its second appearance.
                std::set<int> offered;
                for (size_t tier = 0; tier < m->unlockPosTraList.size(); ++tier) {
                    std::vector<int> numbers;
                    std::string error;
                    // A tier is stored as text, and the game's own parser turns it into position
                    // numbers. These numbers are child indices of the manager, so reordering its
                    // children changes which places a tier opens.
                    ASSERT_TRUE(ParseSoldierPosTier(m->unlockPosTraList[tier], numbers, error))
                        << where << " tier " << tier << ": " << error;
                    for (int number : numbers) {
                        EXPECT_TRUE(offered.insert(number).second)
                            << where << ": position " << number << " is offered by two tiers";
                        // The child count is cast to int so that the comparison stays signed. With
                        // five children the accepted numbers are 0 to 4. The assertion must stop
                        // here, because the next line uses the number as an index.
                        ASSERT_TRUE(number >= 0 && number < static_cast<int>(m->Object().ChildCount()))
                            << where << " tier " << tier << " names position " << number << ", which it lacks";
                        const SceneObject* place = m->Object().Children()[number];
                        const auto* item = place->Get<MM_SoldierPosItem>();
                        ASSERT_NE(item, nullptr) << where << "/" << place->Name() << ": no MM_SoldierPosItem";
                        // A place that is open from the start is never bought, so it needs no
                        // price, gold kind or pay zone.
                        if (item->isStartUnlock) continue;
                        const std::string at = where + "/" + place->Name();
                        EXPECT_GT(item->unlockGold, 0) << at << ": a bought position must cost something";
                        EXPECT_TRUE(item->goldType == 1 || item->goldType == 2) << at << ": no carried gold kind";
                        ASSERT_NE(item->subGoldCollider.Get(), nullptr) << at << ": bought, but no pay zone";
                        // The zone must hang under the place it sells. A reference to a
                        // neighbour's zone would take the gold in one spot and open another.
                        EXPECT_TRUE(IsUnder(&item->subGoldCollider->Object(), place)) << at;
                        ExpectPayZone(*this, item->subGoldCollider->Object(), at + "/zone");
                    }
                }
                // Tiers open in order: a later tier never asks for less than an earlier one.
                EXPECT_TRUE(std::is_sorted(m->unlockGameLevelList.begin(), m->unlockGameLevelList.end())) << where;
                // Equal neighbours are allowed, so two tiers may open at the same level. A list
                // such as 1, 3, 2 fails.
                EXPECT_TRUE(std::is_sorted(m->unlockPlayerLevelList.begin(), m->unlockPlayerLevelList.end())) << where;
            }
            // Saved soldiers find their barracks by the manager's index in the sorted list.
            int expectId = 0;
            // The set iterates in ascending order, so each id is compared with its rank. Ids 0, 1,
            // 2 pass; 0, 1, 3 fail at the third, where 3 meets the expected 2.
            for (int id : managerIds) EXPECT_EQ(id, expectId++) << "position manager ids must be 0, 1, 2, ...";

            // Set when one barracks meets the four conditions together: itemID of at most 1, shown
            // at the start, a first level open at the scene's lowest game level, and a commander
            // level that a new game already has. Two barracks that each meet half of them do not
            // count.
            bool firstBarracks = false;
            // The same rule as for position managers: itemName is the save key, so no two barracks
            // in a base may share it.
            std::set<std::string> barracksNames;
            for (MM_CreateSoldier* c : anchor.GetAllInChildren<MM_CreateSoldier>(true)) {
                const std::string where = c->Object().Name();
                EXPECT_TRUE(barracksNames.insert(c->itemName).second) << where << ": two barracks save as " << c->itemName;
                const SceneObject* manager = c->m_SoldierPosManager_Tra.Get();
                ASSERT_NE(manager, nullptr) << where << ": no position manager";
                ASSERT_NE(manager->Get<MM_SoldierPos_Manager>(), nullptr) << where << ": its manager has no MM_SoldierPos_Manager";
                EXPECT_EQ(manager->Parent(), &anchor) << where << ": the position manager must be a base item";
                if (c->isUnlockShowPos) {
                    // Items are handled in child order, so with the manager at index 2 the
                    // barracks must stand at 3 or later. The barracks then hides the positions
                    // after the manager has shown them, and its choice is the one that lasts.
                    EXPECT_LT(indexOf(manager), indexOf(&c->Object()))
                        << where << ": the base would show the hidden positions again after the barracks hid them";
                }

                // unlockLevels sets how many building levels there are. One index picks the level
                // condition, the price, the pay zone, the model and the recruit of the same
                // building level, so the lists must have the same length and order.
                const size_t count = c->unlockLevels.size();
                ASSERT_GT(count, 0u) << where;
                EXPECT_EQ(c->unlockPlayerLevels.size(), count) << where;
                EXPECT_EQ(c->unlockGolds.size(), count) << where;
                EXPECT_EQ(c->createSoldierIDs.size(), count) << where;
                ASSERT_EQ(c->m_UnlockCollider_Objs.size(), count) << where;
                ASSERT_EQ(c->m_Create_Objs.size(), count) << where;
                // A building level must not become available before the one below it, since the
                // levels are bought one after another.
                EXPECT_TRUE(std::is_sorted(c->unlockLevels.begin(), c->unlockLevels.end())) << where;
                EXPECT_TRUE(c->goldType == 1 || c->goldType == 2) << where;
                // An interval of zero or less would leave no time between two recruits, and the
                // production bar would have nothing to measure.
                EXPECT_GT(c->createInterval, 0.0f) << where;
                for (size_t level = 0; level < count; ++level) {
                    const std::string at = where + " level " + std::to_string(level);
                    EXPECT_GT(c->unlockGolds[level], 0) << at << ": a free level is built by merely walking past";
                    ASSERT_NE(c->m_UnlockCollider_Objs[level].Get(), nullptr) << at << ": no pay zone";
                    ExpectPayZone(*this, *c->m_UnlockCollider_Objs[level], at + " zone");
                    EXPECT_NE(c->m_Create_Objs[level].Get(), nullptr) << at << ": no building model";
                    const SoldierData* soldier = Soldier(c->createSoldierIDs[level]);
                    ASSERT_NE(soldier, nullptr) << at << ": soldier " << c->createSoldierIDs[level] << " is not in SoldierConfig";
                    // Load has already recorded a failure when it returns null, so the check on
                    // the unit is skipped without a second message.
                    if (const Template* unit = Load(soldier->prefab, at)) {
                        EXPECT_NE(unit->Root()->Get<MM_PlayerSoldier>(), nullptr) << at << ": recruits a non-soldier";
                    }
                }
                // The production bar uses the same component as the health bars, so it needs the
                // same chain: the object, MM_SoldierHP on it, and a slider that the component
                // refers to.
                ASSERT_NE(c->m_CreateTimeUI_Obj.Get(), nullptr) << where << ": no production bar";
                const auto* bar = c->m_CreateTimeUI_Obj->Get<MM_SoldierHP>();
                ASSERT_NE(bar, nullptr) << where << ": the production bar has no MM_SoldierHP";
                EXPECT_NE(bar->m_HP_Slider.Get(), nullptr) << where;
                EXPECT_NE(c->m_StartPos_Tra.Get(), nullptr) << where << ": no door for the recruits";
                EXPECT_NE(c->m_UnlockPlayerLevel_UI_Obj.Get(), nullptr) << where;
                EXPECT_NE(c->m_PlayerLevel_Text.Get(), nullptr) << where;

                // The level's game starts only when a first barracks, offered before the start, is built.
                firstBarracks = firstBarracks || (c->itemID <= 1 && c->isStartShow && c->unlockLevels[0] <= lowestLevel &&
                                                  c->unlockPlayerLevels[0] <= StaticData::startPlayerLevel);
            }
            EXPECT_TRUE(firstBarracks) << "no first barracks on offer at level " << lowestLevel
                                       << ": the level's game could never start";

            const std::vector<MM_StartGold*> piles = anchor.GetAllInChildren<MM_StartGold>(true);
            // The pile is reached through one static instance, so a second one in the base would
            // compete for it, and a base without one gives no gold to begin with.
            ASSERT_EQ(piles.size(), 1u) << "the start-gold pile is one instance";
            const SceneObject& pile = piles[0]->Object();
            ASSERT_NE(pile.Get<platform::Collider>(), nullptr) << "the start pile has no area";
            EXPECT_TRUE(pile.Get<platform::Collider>()->isTrigger);
            EXPECT_TRUE(MeetsPlayer(pile)) << "the commander can never walk into the start pile";
            EXPECT_TRUE(pile.Children().empty()) << "the start pile destroys its children when it is rebuilt";
            // The two kinds are added, so a pile that holds just one kind passes. Whether it
            // covers the first barracks is the subject of
            // TheFirstLevelCanBeStaffedWithTheStartGold.
            EXPECT_GT(piles[0]->goldNum_1 + piles[0]->goldNum_2, 0);

            // A base without an exchange passes, because the loop then has nothing to check. Where
            // there is one, its area is a separate object, and MM_CollisionEvent on it is what
            // passes the contacts on.
            for (MM_ChangeGold* change : anchor.GetAllInChildren<MM_ChangeGold>(true)) {
                const SceneObject* area = change->m_ChangeCollider_Obj.Get();
                ASSERT_NE(area, nullptr) << "the exchange has no area";
                EXPECT_NE(area->Get<MM_CollisionEvent>(), nullptr) << "the exchange area relays nothing";
                ASSERT_NE(area->Get<platform::Collider>(), nullptr);
                EXPECT_TRUE(area->Get<platform::Collider>()->isTrigger);
                EXPECT_TRUE(MeetsPlayer(*area)) << "the commander can never stand in the exchange";
                EXPECT_GE(change->goldVar, 1);
                EXPECT_GT(change->changeInterval, 0.0f);
            }
        });
    }
}

// Standing in two areas at once pays both, or pays a zone while the pad offers the attack: every
// area the commander can stand in has its own ground. The level zones of one barracks share a
// spot on purpose, since only one of them is offered at a time.
TEST_F(Content, NoTwoBaseAreasShareGround) {
    for (const auto& [n, levelsHere] : LevelsByScene(levels)) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
            MM_SceneTra* base = FindIn<MM_SceneTra>(roots);
            ASSERT_NE(base, nullptr);
            // Maps a zone object to a number shared by the zones of one item. Two areas with the
            // same number are not compared, so only zones that belong together may get the same
            // one.
            std::map<const SceneObject*, int> group;
            int groups = 0;
            // An item's level zones are offered one at a time, so they may share ground.
            auto levelZones = [&](const std::vector<platform::Ref<SceneObject>>& zones) {
                // Each call opens a new number, which keeps the zones of two different barracks
                // apart even though both lists come through the same lambda.
                ++groups;
                for (const auto& zone : zones)
                    if (zone.Get()) group[zone.Get()] = groups;
            };
            for (MM_CreateSoldier* c : base->Object().GetAllInChildren<MM_CreateSoldier>(true))
                levelZones(c->m_UnlockCollider_Objs);
            for (MM_SupportWeapon* w : base->Object().GetAllInChildren<MM_SupportWeapon>(true))
                levelZones(w->m_UnlockCollider_Objs);
            for (MM_UpgradeSoldier* u : base->Object().GetAllInChildren<MM_UpgradeSoldier>(true))
                levelZones(u->m_UnlockCollider_Objs);
            struct Area {
                const SceneObject* object;
                int group;
                glm::vec2 lo, hi;
            };
            std::vector<Area> areas;
            for (platform::BoxCollider* box : base->Object().GetAllInChildren<platform::BoxCollider>(true)) {
                const SceneObject& o = box->Object();
                // Solid boxes and boxes on layers that never meet the commander drop out, since
                // the commander cannot stand in them and trigger anything.
                if (!box->isTrigger || !MeetsPlayer(o)) continue;
                // Half the size in world units: a box of size 2 on an object scaled by 3 reaches 3
                // units to each side, so at x = 10 it covers 7 to 13. The footprint is built from
                // position, centre and scale alone, with its sides along the world axes.
                const glm::vec3 half = box->size * o.LossyScale() * 0.5f;
                const glm::vec3 at = o.Position() + box->center * o.LossyScale();
                const auto found = group.find(&o);
                // An area that is not a level zone gets a fresh number and is therefore compared
                // with all the others. The vec2 holds ground coordinates, so its y is the world's
                // z and height plays no part.
                areas.push_back({&o, found != group.end() ? found->second : ++groups, glm::vec2(at.x - half.x, at.z - half.z),
                                 glm::vec2(at.x + half.x, at.z + half.z)});
            }
            // Also guards the pair loop: with no areas, or just one, there would be nothing to
            // compare and the test would pass without having looked at anything.
            ASSERT_GE(areas.size(), 4u) << "fewer areas than a base needs";
            // Builds the name from the area upward and stops below the base anchor, giving for
            // example "Barracks/Zone". Zones in different items often have the same name, so the
            // bare name would not show which two overlap.
            auto path = [&](const SceneObject* o) {
                std::string s = o->Name();
                for (const SceneObject* up = o->Parent(); up && up != &base->Object(); up = up->Parent()) s = up->Name() + "/" + s;
                return s;
            };
            // Starting j after i visits each pair once and never pairs an area with itself: four
            // areas give six pairs.
            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j) {
                    const Area& a = areas[i];
                    const Area& b = areas[j];
                    if (a.group == b.group) continue;
                    // Two rectangles are apart as soon as one axis separates them. The comparison
                    // includes equality, so areas that merely touch are accepted: one ending at x
                    // = 3 beside one starting at x = 3 is fine.
                    const bool apart = a.hi.x <= b.lo.x || b.hi.x <= a.lo.x || a.hi.y <= b.lo.y || b.hi.y <= a.lo.y;
                    EXPECT_TRUE(apart) << path(a.object) << " and " << path(b.object) << " overlap";
                }
        });
    }
}

// From a fresh save the start pile must pay for the first barracks, and that barracks must have
// somewhere to put its recruits without buying anything else first.
TEST_F(Content, TheFirstLevelCanBeStaffedWithTheStartGold) {
    ASSERT_FALSE(levels.levels.empty());
    const LevelData& first = levels.levels[0];
    // The test needs one known scene to look at. A drawn scene would give a new player a different
    // base from one game to the next.
    ASSERT_EQ(first.sceneType, 0) << "the first level is played in a fixed scene";
    WithScene(*p, "GameScene_" + std::to_string(first.sceneID), [&](std::vector<SceneObject*>& roots) {
        const MM_StartGold* pile = FindIn<MM_StartGold>(roots);
        ASSERT_NE(pile, nullptr);
        MM_SceneTra* base = FindIn<MM_SceneTra>(roots);
        ASSERT_NE(base, nullptr);
        bool affordable = false;
        for (MM_CreateSoldier* c : base->Object().GetAllInChildren<MM_CreateSoldier>(true)) {
            // Passes over buildings that are not a first barracks on offer from the start. The
            // empty price list is skipped as well, because the first price is read below.
            if (c->itemID > 1 || !c->isStartShow || c->unlockGolds.empty()) continue;
            // Compares like with like: the pile holds two kinds of gold, and the barracks takes
            // the kind named by its goldType.
            const int have = c->goldType == 2 ? pile->goldNum_2 : pile->goldNum_1;
            const auto* m = c->m_SoldierPosManager_Tra.Get() ? c->m_SoldierPosManager_Tra->Get<MM_SoldierPos_Manager>() : nullptr;
            if (!m || m->unlockPosTraList.empty()) continue;
            std::vector<int> numbers;
            std::string error;
            // A tier that cannot be parsed is passed over here, because
            // EveryBaseIsBuiltFromItemsThatCanBeBoughtAndStaffed already reports it with the
            // parser's error.
            if (!ParseSoldierPosTier(m->unlockPosTraList[0], numbers, error)) continue;
            // Counts the places of the first tier that are open without buying. Places that cost
            // gold do not count, since the barracks may already take the whole pile. Numbers
            // outside the child range are left out before they are used as an index.
            int free = 0;
            for (int number : numbers)
                if (number >= 0 && number < static_cast<int>(m->Object().ChildCount()))
                    if (const auto* item = m->Object().Children()[number]->Get<MM_SoldierPosItem>())
                        free += item->isStartUnlock ? 1 : 0;
            EXPECT_GE(free, 3) << c->Object().Name() << ": " << free << " free places are too few to win the first fight";
            // Price and places must suit the same barracks; a cheap one without room and a roomy
            // one that costs too much do not add up to a playable start. A price equal to the pile
            // is affordable: 10 out of 10 passes.
            affordable = affordable || (c->unlockGolds[0] <= have && free >= 3);
        }
        EXPECT_TRUE(affordable) << "the start pile cannot pay for any first barracks of level 1";
    });
}

// Every enemy base is placed at the game manager's start point in whichever scene its level is
// played; a group or win point beyond that scene's walls could never be reached.
TEST_F(Content, EveryEnemyBaseLiesInsideTheWallsOfTheScenesItIsFoughtIn) {
    // Filled from the Start scene through the callback and used for each level below. The value is
    // copied, because the game manager it comes from is destroyed when WithScene returns.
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
            // The limits start reversed, the low one far above the high one, so the first wall
            // found sets both. If no wall is found they stay reversed and the assertion after the
            // scan fails.
            glm::vec2 lo(1e9f), hi(-1e9f);
            WithScene(*p, name, [&](std::vector<SceneObject*>& roots) {
                // Walks the whole tree with an explicit stack, since walls may be nested at any
                // depth. The visiting order does not matter, because only the smallest and largest
                // coordinates are kept.
                std::vector<SceneObject*> open(roots.begin(), roots.end());
                while (!open.empty()) {
                    SceneObject* o = open.back();
                    open.pop_back();
                    if (o->Layer() == wall && o->Get<platform::Collider>()) {
                        // Uses the position of each wall object and not its thickness, so the play
                        // area is taken to run between the wall positions. The second component is
                        // again the world's z.
                        lo = glm::min(lo, glm::vec2(o->Position().x, o->Position().z));
                        hi = glm::max(hi, glm::vec2(o->Position().x, o->Position().z));
                    }
                    for (SceneObject* c : o->Children()) open.push_back(c);
                }
            });
            // A single wall fails as well, because its position would be both the lowest and the
            // highest x.
            ASSERT_LT(lo.x, hi.x) << name << ": no walls around the play area";
            for (std::string_view part : GameTools::Split(l.enemyIDs)) {
                // A level can list several bases, and each must fit inside each scene the level
                // may be played in, so the check covers every pairing of the two.
                const int id = std::stoi(std::string(part));
                const EnemyData* e = nullptr;
                for (const EnemyData& r : enemies.enemies)
                    if (r.id == id) e = &r;
                ASSERT_NE(e, nullptr);
                const Template* t = Load(e->prefab, "enemy base " + std::to_string(id));
                if (!t) continue;
                const auto* level = t->Root()->Get<MM_LevelManager>();
                ASSERT_NE(level, nullptr) << e->prefab;
                // The win point and the enemy groups are the places the player's side has to
                // reach, so these stand for the whole base. Soldiers inside a group are not
                // measured one by one.
                std::vector<const SceneObject*> places = {level->m_GameWin_Obj.Get()};
                for (const SceneObject* g : level->m_EnemyManager_Tra->Children()) places.push_back(g);
                for (const SceneObject* place : places) {
                    // Held templates sit at the origin: the world position is relative to the root.
                    const glm::vec3 at = levelStart + place->Position() - t->Root()->Position();
                    // The comparison is strict, so a place exactly in line with a wall counts as
                    // outside: between walls at x = -10 and x = 10, a group at 9.9 passes and one
                    // at 10 does not.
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
        // The two checks before this one show that both templates are set, so equality here can
        // only mean that one piece was assigned twice.
        EXPECT_NE(game->m_Gold_Prefab_1, game->m_Gold_Prefab_2) << "both gold kinds drop the same piece";
        EXPECT_NE(game->m_CreateEffect_Prefab, nullptr);
        EXPECT_NE(game->m_PlayFlag_Prefab, nullptr);
        EXPECT_EQ(game->m_Gold_Sprites.size(), 3u) << "one icon per gold kind, ad gold last";
        ASSERT_NE(game->m_PassLevelAnim_Obj.Get(), nullptr);
        EXPECT_FALSE(game->m_PassLevelAnim_Obj->ActiveSelf()) << "the pass-level scene shows only between bases";

        const MM_GameTra* anchors = FindIn<MM_GameTra>(roots);
        ASSERT_NE(anchors, nullptr) << "no MM_GameTra";
        // Holds pointers to the references so that one loop can check the nine anchors alike. An
        // anchor added to MM_GameTra has to be added here too, or it goes unchecked.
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
        // A set keeps one entry per object, so nine separate anchors give nine. If two references
        // pointed at the same object the set would hold eight.
        EXPECT_EQ(distinct.size(), std::size(all)) << "two anchors share an object: clearing one clears both";

        const MM_CameraMove* rig = FindIn<MM_CameraMove>(roots);
        ASSERT_NE(rig, nullptr) << "no MM_CameraMove";
        ASSERT_NE(rig->m_Camera_Obj.Get(), nullptr);
        EXPECT_EQ(rig->m_Camera_Obj->Parent(), &rig->Object()) << "the camera must ride the rig";
        // Both lists must have an entry before the first camera position is read below.
        ASSERT_FALSE(rig->cameraPoss.empty());
        ASSERT_FALSE(rig->cameraRotates.empty());
        EXPECT_GT(rig->cameraPoss[0].y, 0.0f) << "the camera looks down from above";
        EXPECT_LT(rig->cameraPoss[0].z, 0.0f) << "the camera stands behind, looking toward +z";

        const UIManager* ui = FindIn<UIManager>(roots);
        ASSERT_NE(ui, nullptr) << "no UIManager";
        for (size_t id = 0; id < ui->m_UI_Prefabs.size(); ++id) {
            const Template* panel = ui->m_UI_Prefabs[id];
            // The list is indexed by UIID, and an entry may be empty. A filled entry must hold the
            // template whose path belongs to that id, so a panel put in the wrong slot is caught
            // even though it loads.
            if (panel) {
                EXPECT_EQ(panel->Path(), UIManager::PrefabPath(static_cast<UIID>(id))) << "entry " << id;
            }
        }
    });
}

// The whole shipped game, as a player starts it: boots, loads the first level and plays ten
// seconds without a single error line.
TEST(ContentRun, ShippedGamePlaysHeadless) {
    const testsupport::TempDir scratch("garrison-content-run");
    const std::filesystem::path dir = scratch.Path();
    // The run gets an empty data folder inside the temporary directory, so it starts like a new
    // player and neither reads nor writes the saves of whoever runs the test.
    std::filesystem::create_directories(dir / "data");
    // 600 frames make up the ten seconds, at 60 frames a second. The seed is fixed so that the run
    // is given the same starting value each time.
    const GameRun run =
        GameRun::Start(dir, "--headless --frames 600 --seed 3 --state --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.code, 0) << run.err;
    // The exit code alone is not enough: a run can log an error and still end normally, so the
    // error text is searched for the word too.
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    // The last argument turns exceptions off, so text that is not JSON comes back as a discarded
    // value and the assertion below can print what the game really wrote.
    const auto state = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << run.out;
    // The default is false, so a state without this key fails just like one that says the level
    // has not loaded.
    EXPECT_EQ(state.value("isloadeddone", false), true) << run.out;
}

// The first level fought with the shipped content: recruits walk from the base to the enemy
// base, find and shoot its soldiers over the ground, the last death opens the win point and the
// commander's touch wins. Its base outguns the first barracks' three recruits: each wave thins
// it, the dead stay dead, and fresh recruits finish it. A wrong layer, collider, muzzle or
// distance on the way leaves the level unwinnable.
class FirstLevel : public GameWorld {
protected:
    // Adds up the idList of each group. The test compares this sum before and after a wave, so it
    // depends on a soldier's entry leaving its group's list when the soldier dies.
    static size_t EnemiesAlive(MM_LevelManager& level) {
        size_t alive = 0;
        for (const SceneObject* group : level.m_EnemyManager_Tra->Children())
            alive += group->Get<MM_EnemyManager>()->idList.size();
        return alive;
    }
};

TEST_F(FirstLevel, WavesOfThreeRecruitsClearTheFirstBaseAndTheCommanderWinsAtItsPoint) {
    MM_GameManager* gm = nullptr;
    // The manager is fetched again on each check because it does not exist until the scene has
    // loaded. Waiting for soldierSum to rise above zero keeps the test from asking whether the
    // level is won before its enemies are there.
    ASSERT_TRUE(RunUntil([&] {
        gm = MM_GameManager::instance;
        return gm && gm->gameState == GameState::Playing && gm->m_Player_Obj.Get() && gm->LevelManager() &&
               gm->LevelManager()->soldierSum > 0;
    }, 30)) << "the first level never started";
    MM_LevelManager* level = gm->LevelManager();
    ASSERT_FALSE(level->IsGameWin()) << "the first base is won before a shot";

    // Waves of three of the first recruit kind, standing at home as a barracks leaves them.
    const SoldierData* recruit = UI_Config::GetSoldierData(101);
    ASSERT_NE(recruit, nullptr);
    const Template* t = UI_Config::LoadObj(recruit->prefab);
    ASSERT_NE(t, nullptr) << recruit->prefab;
    MM_GameTra* anchors = Find<MM_GameTra>();
    int waves = 0;
    while (!level->IsGameWin()) {
        // The counter starts at 0 and is tested before each wave, so six waves, or 18 recruits,
        // may set out. If the base still stands then, the seventh pass fails with the number of
        // enemies left instead of looping for ever.
        ASSERT_LT(waves, 6) << "six waves of recruits did not clear the first base; enemies alive: "
                            << EnemiesAlive(*level);
        ++waves;
        for (int i = 0; i < 3; ++i) {
            // Puts the three recruits side by side at x = -2, 0 and 2, all at z = 4, so that they
            // do not start inside one another.
            const glm::vec3 home(-2.0f + 2.0f * i, 0.0f, 4.0f);
            // The recruits are created under the same anchor that the barracks fills, so the
            // attack order picks them up like any others. No barracks is built in this test; it is
            // about the fight alone.
            SceneObject* o = Scene().Instantiate(*t, anchors->m_PlayerSoldier_Tra.Get());
            o->SetPosition(home);
            o->Get<MM_PlayerSoldier>()->Init(*recruit, home, home, 0, i, false);
        }
        Seconds(1);
        // Taken just before the order, so the comparison after the fight measures this wave and
        // not the kills of earlier ones.
        const size_t aliveBefore = EnemiesAlive(*level);
        gm->OnGoAttack();
        // Checked with no frame in between: the order itself moves the recruits to this anchor.
        // The count is exactly three because the wait below ends with the anchor empty unless the
        // level is won.
        ASSERT_EQ(anchors->m_GoAttack_Tra->Children().size(), 3u) << "wave " << waves << " did not set out";
        // A wave has two ways to end: the level is won, or no recruit is left under the attack
        // anchor. Waiting for just one of them would run into the time limit on the other.
        ASSERT_TRUE(RunUntil([&] { return level->IsGameWin() || anchors->m_GoAttack_Tra->ChildCount() == 0; }, 120))
            << "wave " << waves << " neither won nor fell; enemies alive: " << EnemiesAlive(*level);
        EXPECT_LT(EnemiesAlive(*level), aliveBefore) << "wave " << waves << " killed nobody";
        Seconds(1);
    }
    // Sets a lower bound on the difficulty, as the limit of six sets an upper one. A change that
    // makes the first base weaker or the recruits stronger can fail here.
    EXPECT_GE(waves, 2) << "three recruits take the whole first base: it teaches no rebuilding";

    // After the win point's camera show, the commander walks onto the point.
    ASSERT_TRUE(RunUntil([&] { return gm->gameState == GameState::Playing; }, 20));
    const int before = UserData::GetRecentLevel();
    // Starts 3 units short of the point and moves 0.1 units per frame. The point is reached after
    // 30 steps, and at most 60 are taken, which ends 3 units beyond it. Small steps matter,
    // because the win comes from contact and a jump could skip it.
    gm->m_Player_Obj->SetPosition(level->m_GameWin_Obj->Position() - glm::vec3(0, 0, 3.0f));
    for (int step = 0; step < 60 && gm->gameState != GameState::Result; ++step) {
        gm->m_Player_Obj->Translate(glm::vec3(0, 0, 0.1f));
        Frames(1);
    }
    EXPECT_EQ(gm->gameState, GameState::Result) << "touching the open win point did not win";
    // Compared with the value read before the walk, so a win counted twice would fail as well as
    // one not counted.
    EXPECT_EQ(UserData::GetRecentLevel(), before + 1);
}

}  // namespace

namespace {

// The first level as a new player plays it, on the shipped base: empty the start pile, build the
// first barracks with it and level the commander, let the barracks staff its places and send the
// army from the pad; it thins the enemy base out and falls. The gold its kills dropped buys a
// place of the second row, the barracks staffs four places, the second attack clears the base
// and the commander walks onto the open win point.
class FreshSave : public GameWorld {
protected:
    // The commander steps onto a spot and stands still there.
    void StandAt(const SceneObject& spot) {
        MM_GameManager* gm = MM_GameManager::instance;
        // The spot's height is dropped because a zone or pad object may sit above the ground, and
        // the commander has to stand on it.
        glm::vec3 at = spot.Position();
        at.y = 0.0f;
        gm->m_Player_Obj->SetPosition(at);
        // Two frames let the physics notice the new position before the caller starts to wait for
        // an effect.
        Frames(2);
    }
};

TEST_F(FreshSave, TheStartGoldBuildsTheFirstBarracksAndItsSecondAttackWinsTheFirstLevel) {
    MM_GameManager* gm = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        gm = MM_GameManager::instance;
        return gm && gm->gameState == GameState::Playing && gm->m_Player_Obj.Get() && MM_SceneTra::instance &&
               gm->LevelManager();
    }, 30)) << "the first level never started";
    // The sums and level numbers expected further down hold for a new save only, so the test stops
    // here if any progress has been carried over.
    ASSERT_EQ(UserData::GetRecentLevel(), 1);
    SceneObject& base = MM_SceneTra::instance->Object();

    MM_CreateSoldier* barracks = nullptr;
    // Uses the same condition on itemID as the content tests use for a first barracks. If several
    // matched, the last one would be taken.
    for (MM_CreateSoldier* c : base.GetAllInChildren<MM_CreateSoldier>(true))
        if (c->itemID <= 1) barracks = c;
    ASSERT_NE(barracks, nullptr);
    const SceneObject* zone = barracks->m_UnlockCollider_Objs.at(0).Get();
    ASSERT_TRUE(zone && zone->ActiveInHierarchy()) << "a fresh base does not offer its first barracks";
    EXPECT_FALSE(barracks->m_SoldierPosManager_Tra->ActiveInHierarchy()) << "places shown before the barracks exists";

    ASSERT_NE(MM_StartGold::instance, nullptr);
    StandAt(MM_StartGold::instance->Object());
    // Both kinds must arrive in full. The exact 10 and 10 are the starting point for the sums
    // below, so a change to the pile means changing those as well.
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 10 && UserData::GetGold(2) == 10; }, 10))
        << "the start pile handed over " << UserData::GetGold(1) << " gold and " << UserData::GetGold(2) << " gems";

    StandAt(*zone);
    // The purchase has to do two things: unlock the barracks and start the level's game. The
    // commander only stands in the zone, and the gold is taken while the frames run.
    ASSERT_TRUE(RunUntil([&] { return UserData::IsStartGame() && barracks->IsUnlock(); }, 30))
        << "the first barracks was not built; gold left " << UserData::GetGold(1);
    // The barracks takes the whole pile of the first kind, 10 out of 10. Any gold of this kind
    // counted later must therefore come from the fight.
    EXPECT_EQ(UserData::GetGold(1), 0);

    auto* manager = barracks->m_SoldierPosManager_Tra->Get<MM_SoldierPos_Manager>();
    ASSERT_TRUE(barracks->m_SoldierPosManager_Tra->ActiveInHierarchy());
    // The first tier offers three free places, at child indices 0 to 2. That is why the barracks
    // stops at three recruits until another place is bought.
    EXPECT_EQ(manager->posList.size(), 3u) << "the free places of the first tier";

    // The exchange comes later in the campaign: the start pile's second kind buys the
    // commander's next level instead.
    auto* change = Find<MM_ChangeGold>(true);
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(change->IsUnlock()) << "the exchange is offered in the first level";
    MM_UpgradePlayerLevel* levelUp = MM_UpgradePlayerLevel::instance;
    ASSERT_NE(levelUp, nullptr);
    ASSERT_EQ(levelUp->levelData.unlockGoldType, 2);
    // The price is copied before the purchase, because levelData may describe the following level
    // once this one is bought. The sum below needs the price that was paid.
    const int levelPrice = levelUp->levelData.unlockGold;
    ASSERT_LE(levelPrice, 10) << "the start pile cannot pay the commander's first level";
    StandAt(levelUp->Object());
    ASSERT_TRUE(RunUntil([] { return UserData::GetPlayerLevel() == 2; }, 20))
        << "the commander's level was not bought; gems left " << UserData::GetGold(2);
    // Shows that the price was taken once and in full: a price of 6, for example, would leave 4.
    EXPECT_EQ(UserData::GetGold(2), 10 - levelPrice);

    // Index 3 is the first place after the three free ones. It must be closed but already offered
    // with a visible pay zone, since the gold from the first attack is meant to buy it.
    auto* place = manager->Object().Children().at(3)->Get<MM_SoldierPosItem>();
    ASSERT_TRUE(place && !place->isUnlock && place->subGoldCollider->Object().ActiveInHierarchy())
        << "the second row is not on sale";

    MM_GameTra* anchors = Find<MM_GameTra>();
    // Waits for the barracks to fill its free places by itself. The saved list checked next must
    // agree with the living recruits, or a reload would bring back a different army.
    ASSERT_TRUE(RunUntil([&] { return anchors->m_PlayerSoldier_Tra->ChildCount() == 3; }, 30))
        << "the barracks made " << anchors->m_PlayerSoldier_Tra->ChildCount() << " of 3 recruits";
    EXPECT_EQ(UserData::GetHasPlayerSoldier().size(), 3u);
    Seconds(4);  // the last recruit walks to its place
    for (size_t i = 0; i < manager->posList.size(); ++i) {
        const glm::vec3 home = manager->posList[i]->Position();
        bool taken = false;
        // A place is taken when some recruit stands within 0.6 units on the ground; height is
        // ignored. An offset of 0.3 by 0.4 is a distance of 0.5 and counts.
        for (const SceneObject* s : anchors->m_PlayerSoldier_Tra->Children())
            taken = taken || glm::length(glm::vec2(s->Position().x - home.x, s->Position().z - home.z)) < 0.6f;
        EXPECT_TRUE(taken) << "nobody stands at place " << i;
    }

    ASSERT_NE(MM_StartAttack::instance, nullptr);
    // The attack goes the way a player sends it: stepping on the pad makes the button appear, and
    // tapping the button gives the order. FirstLevel calls the order directly and so does not test
    // this path.
    StandAt(MM_StartAttack::instance->Object());
    UI_Main* hud = UI_Main::instance;
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(RunUntil([&] { return hud->m_StartAttack_Obj->ActiveInHierarchy(); }, 3))
        << "the pad does not offer the attack";
    Tap(*hud->m_StartAttack_Obj);
    ASSERT_TRUE(gm->isAttack) << "the attack button did not send the army";

    MM_LevelManager* level = gm->LevelManager();
    ASSERT_TRUE(RunUntil([&] { return level->IsGameWin() || anchors->m_GoAttack_Tra->ChildCount() == 0; }, 120))
        << "the first attack neither won nor fell";
    // The first attack must fall short, otherwise the rest of the test, buying a place and
    // attacking again, would have no purpose.
    ASSERT_FALSE(level->IsGameWin()) << "three recruits took the whole first base: it teaches no rebuilding";

    // The kills' gold, picked up where it fell.
    std::vector<glm::vec3> drops;
    // The positions are copied before the walk begins, because picking up a piece removes it from
    // this anchor and would change the list while it is being read.
    for (const SceneObject* piece : anchors->m_Gold_Tra->Children()) drops.push_back(piece->Position());
    ASSERT_FALSE(drops.empty()) << "the kills dropped no gold";
    for (const glm::vec3& at : drops) {
        gm->m_Player_Obj->SetPosition({at.x, 0.0f, at.z});
        // Gives each spot a few frames for the pick-up to begin. Gold still on its way is covered
        // by the wait after the loop.
        Frames(6);
    }
    // The balance was 0 after the barracks was paid for, so reaching the price here proves that
    // the first attack's drops alone pay for the place.
    ASSERT_TRUE(RunUntil([&] { return UserData::GetGold(1) >= place->unlockGold; }, 10))
        << "picked up " << UserData::GetGold(1) << " gold of the " << drops.size() << " pieces dropped";
    StandAt(place->subGoldCollider->Object());
    ASSERT_TRUE(RunUntil([&] { return place->isUnlock; }, 20)) << "the place was not bought; gold " << UserData::GetGold(1);
    // The new place is the only thing that changed, so a fourth recruit shows that the barracks
    // noticed it and went back to work.
    ASSERT_TRUE(RunUntil([&] { return anchors->m_PlayerSoldier_Tra->ChildCount() == 4; }, 40))
        << "the barracks made " << anchors->m_PlayerSoldier_Tra->ChildCount() << " of 4 recruits";
    // As before the first attack, this gives the last recruit time to walk to its place before the
    // army is sent.
    Seconds(4);

    StandAt(MM_StartAttack::instance->Object());
    ASSERT_TRUE(RunUntil([&] { return hud->m_StartAttack_Obj->ActiveInHierarchy(); }, 3))
        << "the pad does not offer the second attack";
    Tap(*hud->m_StartAttack_Obj);
    ASSERT_TRUE(gm->isAttack) << "the attack button did not send the second army";
    // This time only a win ends the wait. An army of four that falls runs into the time limit and
    // fails, so the balance of the first base rests on this line.
    ASSERT_TRUE(RunUntil([&] { return level->IsGameWin(); }, 120)) << "the second attack did not clear the first base";
    ASSERT_TRUE(RunUntil([&] { return gm->gameState == GameState::Playing; }, 20));
    // The same approach as in FirstLevel: 3 units short of the point, then 0.1 per frame until the
    // result screen or 60 steps.
    gm->m_Player_Obj->SetPosition(level->m_GameWin_Obj->Position() - glm::vec3(0, 0, 3.0f));
    for (int step = 0; step < 60 && gm->gameState != GameState::Result; ++step) {
        gm->m_Player_Obj->Translate(glm::vec3(0, 0, 0.1f));
        Frames(1);
    }
    EXPECT_EQ(gm->gameState, GameState::Result) << "touching the open win point did not win";
    // The save began at level 1, so a single win must leave it at exactly 2.
    EXPECT_EQ(UserData::GetRecentLevel(), 2);
}

}  // namespace
