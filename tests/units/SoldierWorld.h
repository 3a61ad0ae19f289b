/*
 * The constructor builds everything in a fixed order: template files, the Platform, the scene
 * objects, the soldier rows, then one frame that runs the starts. After that a test places units
 * with Commander, Level, Soldier or Attacker and moves time on with RunUntil, ShotTimes or the
 * base class's Steps. The builders share tra for parents and gm for the current player and level,
 * so a unit ends up where the game code and LooseGold look for it. Group and Enemy find their way
 * back into what Level built.
 */
#pragma once
// SoldierWorld: a small hand-built battlefield for the unit tests. A step world (see
// StepWorld.h) with the two gold-piece templates written here, the pool, the scene anchors,
// the real game manager holding the gold templates, and soldier rows set straight into the
// table. Units are built in code with kinematic capsules.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "data/ObjPool.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_Gold.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_SoldierHP.h"
#include "units/StepWorld.h"

// GoogleTest makes a new fixture object for each test, so the Platform, scene and temporary folder
// start afresh. The soldier table is static and outlives the fixture, which is why the destructor
// has to empty it.
class SoldierWorld : public StepWorld {
protected:
    // Soldier rows: the commander, a rifleman of the player, an enemy guard, a turret.
    enum SoldierId { kCommander = 1, kRifleman = 2, kGuard = 3, kTurret = 4 };

    SoldierWorld() : StepWorld("garrison-soldier") {
        // Paths here are relative to the temporary root and carry the .json ending, while
        // LoadTemplate below names the same files without it. Both files must exist before those
        // calls.
        Write("Prefabs/Test/Gold_1.json", GoldTemplate("TestGold_1", 1));
        Write("Prefabs/Test/Gold_2.json", GoldTemplate("TestGold_2", 2));
        // Scene() and Ctx() dereference p, which is null until Open fills it, so nothing above
        // this line may use them. The fixed seed makes random draws repeat from run to run.
        Open(root, 5);

        Scene().CreateObject("Pool")->Add<ObjPool>();
        platform::SceneObject* traObj = Scene().CreateObject("GameTra");
        tra = traObj->Add<MM_GameTra>();
        // Later helpers depend on these anchors: Soldier parents to m_PlayerSoldier_Tra, Level to
        // m_Level_Tra, and LooseGold reads the children of m_Gold_Tra.
        tra->m_PlayerSoldier_Tra = Scene().CreateObject("PlayerSoldiers", traObj);
        tra->m_GoAttack_Tra = Scene().CreateObject("GoAttack", traObj);
        tra->m_DeathSoldier_Tra = Scene().CreateObject("DeathSoldiers", traObj);
        tra->m_Gold_Tra = Scene().CreateObject("Gold", traObj);
        tra->m_Level_Tra = Scene().CreateObject("Level", traObj);
        tra->m_Bullet_Tra = Scene().CreateObject("Bullets", traObj);
        tra->m_Effect_Tra = Scene().CreateObject("Effects", traObj);

        // The gold templates have to be assigned before the first frame below, because that is
        // when the pools are made from them.
        gm = Scene().CreateObject("GameManager")->Add<MM_GameManager>();
        gm->m_Gold_Prefab_1 = LoadTemplate("Prefabs/Test/Gold_1");
        gm->m_Gold_Prefab_2 = LoadTemplate("Prefabs/Test/Gold_2");
        gm->gameState = GameState::Playing;

        // The commander's speed of 4 is repeated as kSpeed in WallSlideTest, so the two must
        // change together.
        UI_Config::soldierConfig.soldiers = {Row(kCommander, 100, 4, 6, 1.0), Row(kRifleman, 50, 3, 4, 0.5),
                                             Row(kGuard, 40, 2, 3, 0.6), Row(kTurret, 80, 0, 8, 0.4)};
        // This indexes by position, not by id: entry 1 is the rifleman, whose id is 2.
        UI_Config::soldierConfig.soldiers[1].updateIDs = "5/6";
        UserData::SetRecentLevel(3);
        UserData::SetRecentLevelEnemyID(3, 0);
        Steps(1);  // starts: the game manager registers the gold pools
    }

    // The Platform goes first, so components torn down with it still find their rows. Only then is
    // the static table emptied, which keeps these rows out of the next test.
    ~SoldierWorld() override {
        p.reset();
        UI_Config::soldierConfig = {};
    }

    // Fields not set here keep the defaults of SoldierData.
    static SoldierData Row(int id, int blood, double speed, double scope, double interval) {
        SoldierData s;
        s.id = id;
        s.blood = blood;
        s.moveSpeed = speed;
        s.attackScope = scope;
        s.attackInterval = interval;
        s.attackAnimSpeed = 1.5;
        return s;
    }
    static std::string GoldTemplate(const std::string& name, int type) {
        // In each raw string the quote next to the delimiter belongs to the JSON, so name lands
        // between quotes and type as a bare number. The name is not escaped and must hold no quote
        // or backslash.
        return R"({"name": ")" + name + R"(", "layer": "Gold", "components": [
            {"type": "Body", "mass": 0.1},
            {"type": "BoxCollider", "size": [0.3, 0.1, 0.3]},
            {"class": "MM_Gold", "type": )" + std::to_string(type) + R"(, "boxCollider": "@#BoxCollider", "rigidbody": "@#Body"}]})";
    }

    // ---- building ----
    // A controller with the poses the units use, so animation calls have something to drive.
    static void AddAnimator(platform::SceneObject* o) {
        auto* a = o->Add<platform::AnimationController>();
        a->AddState({"Idle", 1, true, "AnimState", 0});
        a->AddState({"Walk", 1, true, "AnimState", 1});
        a->AddState({"Dying", 1, false, "AnimState", 5});
        a->AddState({"Shoot", 0.5f, false, "", 0});
        a->AddState({"Death", 1, false, "", 0});
    }
    platform::SceneObject* Body(const std::string& name, const std::string& layer, glm::vec3 pos,
                                platform::SceneObject* parent = nullptr) {
        platform::SceneObject* o = Scene().CreateObject(name, parent);
        o->SetLayer(Ctx().Layers().LayerOf(layer));
        o->SetPosition(pos);
        o->Add<platform::CapsuleCollider>();
        // A kinematic body is not moved by gravity or contacts, so a unit goes only where its own
        // code puts it.
        o->Add<platform::Body>()->SetKinematic(true);
        AddAnimator(o);
        return o;
    }

    // The commander at `pos`, built and initialised as the game manager does.
    MM_Player* Commander(glm::vec3 pos = glm::vec3(0.0f)) {
        // The parent is that of GameTra, which makes the commander its sibling and not a child of
        // any anchor.
        platform::SceneObject* o = Body("Player", StaticData::PLAYER, pos, tra->Object().Parent());
        MM_Player* player = o->Add<MM_Player>();
        player->soldierID = kCommander;
        player->animator = o->Get<platform::AnimationController>();
        player->m_Backpack_Tra = Scene().CreateObject("Backpack", o);
        platform::SceneObject* detector = Scene().CreateObject("Detector", o);
        detector->SetLayer(o->Layer());
        auto* sphere = detector->Add<platform::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1;
        player->m_Collider_Obj = detector;
        platform::SceneObject* bar = Scene().CreateObject("HP", o);
        bar->Add<MM_SoldierHP>();
        player->m_UI_Obj = bar;
        gm->m_Player_Obj = o;
        // Called by hand and last, once the id, animator, backpack, detector and bar are wired. No
        // frame is stepped here.
        player->OnInit();
        return player;
    }

    // A level object with one group per entry; each group holds soldiers at the given points.
    struct GroupLayout {
        // Giving just pos and soldiers yields a group of guards with a trigger radius of 6.
        glm::vec3 pos;
        std::vector<glm::vec3> soldiers;
        float area = 6;
        int soldierID = kGuard;
    };
    platform::SceneObject* Level(const std::vector<GroupLayout>& groups) {
        platform::SceneObject* level = Scene().CreateObject("LevelObj", tra->m_Level_Tra.Get());
        platform::SceneObject* holder = Scene().CreateObject("Groups", level);
        MM_LevelManager* manager = level->Add<MM_LevelManager>();
        // Set after Add, which works because the manager's start waits for the next frame. Groups
        // and soldiers must likewise all be in place before the Steps call below.
        manager->m_EnemyManager_Tra = holder;
        for (size_t g = 0; g < groups.size(); ++g) {
            platform::SceneObject* group = Scene().CreateObject("Group_" + std::to_string(g), holder);
            group->SetLayer(Ctx().Layers().LayerOf(StaticData::ENEMY));
            group->SetPosition(groups[g].pos);
            auto* area = group->Add<platform::SphereCollider>();
            area->isTrigger = true;
            area->radius = groups[g].area;
            group->Add<MM_EnemyManager>();
            for (size_t i = 0; i < groups[g].soldiers.size(); ++i) {
                // Names count from zero: the third soldier of the second group is Enemy_1_2.
                platform::SceneObject* s = Body("Enemy_" + std::to_string(g) + "_" + std::to_string(i),
                                                StaticData::ENEMYSOLDIER, groups[g].soldiers[i], group);
                MM_EnemySoldier* enemy = s->Add<MM_EnemySoldier>();
                enemy->soldierID = groups[g].soldierID;
                enemy->animator = s->Get<platform::AnimationController>();
                if (groups[g].soldierID == kTurret) enemy->isCanMove = enemy->isCanRotate = false;
            }
        }
        gm->m_Level_Obj = level;
        // This frame also advances any unit already in the scene by 0.02 s.
        Steps(1);  // the level manager's start sets up every group
        return level;
    }
    // The index follows the order of the layouts passed to Level and must be below their number.
    MM_EnemyManager* Group(platform::SceneObject* level, int index) {
        return level->Get<MM_LevelManager>()->m_EnemyManager_Tra->Child(index)->Get<MM_EnemyManager>();
    }
    // Level does not fill objList itself, so this relies on the group set-up run by its closing
    // frame.
    MM_EnemySoldier* Enemy(platform::SceneObject* level, int group, int index) {
        return Group(level, group)->objList[index]->Get<MM_EnemySoldier>();
    }

    // A player soldier created at `pos` that walks to its barracks position `home`.
    MM_PlayerSoldier* Soldier(glm::vec3 pos, glm::vec3 home) {
        platform::SceneObject* o = Body("Soldier", StaticData::PLAYERSOLDIER, pos, tra->m_PlayerSoldier_Tra.Get());
        MM_PlayerSoldier* s = o->Add<MM_PlayerSoldier>();
        s->animator = o->Get<platform::AnimationController>();
        s->goldNum = 2;
        // The lookup result is dereferenced, so the rifleman's row must still be in the table.
        // Unlike Commander, no soldierID is assigned here; the row is passed in instead.
        s->Init(*UI_Config::GetSoldierData(kRifleman), home, home, 0, 0, false);
        return s;
    }
    // A soldier already out on the attack at `pos`, sent against `group`.
    MM_PlayerSoldier* Attacker(glm::vec3 pos, platform::SceneObject* group) {
        // Home equals the starting point, so there is no walk to the barracks to finish, and the
        // attack order follows with no frame between.
        MM_PlayerSoldier* s = Soldier(pos, pos);
        s->OnStart_GoAttack(group);
        return s;
    }

    // ---- time ----
    // Steps until the condition holds; false if it did not within `maxSeconds`.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        // The condition is tested before each step, so one that already holds costs no time.
        // Adding 0.5 rounds to the nearest frame: 0.1 s gives 5, and i runs from 0 to 5, so a
        // condition that comes true exactly at 0.1 s still counts.
        for (int i = 0; i <= static_cast<int>(maxSeconds / kStep + 0.5); ++i) {
            if (done()) return true;
            Steps(1);
        }
        return false;
    }
    // The simulated times at which `attacking` turned true during the next `seconds`.
    std::vector<double> ShotTimes(const std::function<bool()>& attacking, double seconds) {
        std::vector<double> times;
        // Sampled before the first step, so an attack already under way is not counted until it
        // ends and another begins.
        bool was = attacking();
        const double start = Scene().GetClock().Time();
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            Steps(1);
            const bool now = attacking();
            // Only a change from false to true is recorded. If the five frames after the start
            // read false, true, true, false, true, the times are about 0.04 and 0.10.
            if (now && !was) times.push_back(Scene().GetClock().Time() - start);
            was = now;
        }
        return times;
    }

    // ---- looking ----
    std::vector<MM_Gold*> LooseGold() {
        // Objects being destroyed can still be listed under the anchor, so they are skipped, as
        // are inactive ones.
        std::vector<MM_Gold*> found;
        for (platform::SceneObject* c : tra->m_Gold_Tra->Children())
            if (!c->IsDestroying() && c->ActiveSelf())
                if (MM_Gold* g = c->Get<MM_Gold>()) found.push_back(g);
        return found;
    }

    // Both point into the scene owned by p and are not to be used once p is reset.
    MM_GameTra* tra = nullptr;
    MM_GameManager* gm = nullptr;
};
