/*
 * Boots a fresh platform for every test over a temporary folder of small JSON configs, prefabs and
 * a scene, and gives tests helpers to drive and inspect the running game. The folder is filled
 * once per fixture, while the platform can be opened over it many times. Booting installs the
 * save, loads the scene, runs one frame and then caches the three singletons the helpers use.
 * Tests usually call StartLevel next, since Groups and the kill helpers find nothing until a level
 * object is built. Time moves only when a helper runs frames, at a fixed sixtieth of a second
 * each.
 */
#pragma once
// A small world for the game-flow tests: the real engine and game behaviours over a
// temporary asset folder holding five short levels, three tiny enemy bases, a bare
// commander, gold pieces and a start scene with the manager, the anchors, the camera rig
// and the pass-level scene. No panels: the panel calls find no panel manager and do nothing.
// Enemy soldiers are plain objects; tests kill them through their group.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/ISoldierPosManager.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_SceneTra.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/services/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"

// A barracks' standing positions for the base-anchor tests: slot i stands at (itemID, 0, i).
class FlowPosManager : public platform::Behaviour, public ISoldierPosManager {
public:
    int itemID = 0;
    int slots = 3;
    // Next slot to hand out. It may run past the last slot, as nothing here caps it; GetCurItemPos
    // deals with that case.
    int curPosID = 0;
    int GetItemID() const override { return itemID; }
    int GetPosCount() const override { return slots; }
    // With itemID 2 and three slots, curPosID 1 gives (2, 0, 1). Once curPosID reaches 3 the
    // answer is the origin, which for itemID 0 is also where slot 0 stands, so a full barracks
    // cannot be told from its first slot by position alone.
    glm::vec3 GetCurItemPos() const override {
        return curPosID < slots ? glm::vec3(static_cast<float>(itemID), 0, static_cast<float>(curPosID)) : glm::vec3(0);
    }
    void SetCurPosID(int id) override { curPosID = id; }
    void OnAddPosID() override { ++curPosID; }
};

class FlowWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    // The members are already initialised here, so root points into the new folder. Content goes
    // in before any Boot, because opening the platform and loading the scene read from it. A
    // derived fixture can overwrite single files in its own constructor, which runs after this one
    // and still before SetUp.
    FlowWorld() {
        for (const char* folder : {"Settings", "Language", "Sprites"}) dir.CopyAssets(folder);
        WriteContent();
    }
    ~FlowWorld() override { Shutdown(); }

    void SetUp() override { Boot(); }

    // A failed ASSERT leaves this function early, so gm, tra and camera stay null from the
    // Shutdown at the top. Without a save argument the store starts empty, which is how a test
    // gets a first run of the game.
    void Boot(const std::vector<platform::PrefsEntry>& save = {}) {
        Shutdown();
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPlatform(p, root, 7));
        auto store = std::make_unique<platform::MemoryPrefs>();
        for (const platform::PrefsEntry& e : save) store->Put(e);
        // The store must be in place before the scene loads, so that behaviours that read saved
        // values while starting see this save.
        p->SetPrefs(std::move(store));
        std::string error;
        ASSERT_TRUE(p->Scene().LoadStartScene("Flow", error)) << error;
        ASSERT_TRUE(UI_Config::loadError.empty()) << UI_Config::loadError;
        Frames(1);  // start steps: the gold pools are registered
        gm = MM_GameManager::instance;
        tra = MM_GameTra::instance;
        camera = MM_CameraMove::instance;
        ASSERT_TRUE(gm && tra && camera);
    }
    // The same device again: a new context over the saved store.
    void Restart() { Boot(p->Prefs().Entries()); }
    // Can be called at any time, also twice or before the first Boot. The cached pointers go first
    // because the objects behind them belong to the platform being reset. StaticData::deleteall is
    // static and outlives the platform, so it is zeroed by hand to keep one boot from affecting
    // the next.
    void Shutdown() {
        gm = nullptr;
        tra = nullptr;
        camera = nullptr;
        p.reset();
        StaticData::deleteall = 0;
    }

    // What the main HUD does when it opens.
    void OpenHud() {
        gm->Init();
        gm->OnInit_Player();
        gm->gameState = GameState::Playing;
    }
    // Builds and starts the level object of the saved level and base.
    MM_LevelManager* StartLevel(int level, int base = 0) {
        // The save is written before OpenHud because gm->Init chooses what to build from it. The
        // base is an index into the level's enemyIDs, not an enemy id: level 2 with base 1 picks
        // the second entry of "2/3", which is Base_3. The frame afterwards lets the new objects
        // run their start steps before a test touches them.
        UserData::SetRecentLevel(level);
        UserData::SetRecentLevelEnemyID(level, base);
        OpenHud();
        Frames(1);
        return gm->LevelManager();
    }
    // Groups of the current level object, in child order.
    std::vector<MM_EnemyManager*> Groups() {
        // Empty when no level is built. The order matches the list passed to Base, so for Base_1
        // index 0 is the group at x = 5 and index 1 the one at x = -5.
        std::vector<MM_EnemyManager*> out;
        if (MM_LevelManager* level = gm->LevelManager())
            for (platform::SceneObject* c : level->m_EnemyManager_Tra->Children()) out.push_back(c->Get<MM_EnemyManager>());
        return out;
    }
    void KillAll(MM_EnemyManager* group) {
        // The loop runs over a copy of the ids, so it stays valid even if a death changes idList.
        const std::vector<int> ids = group->idList;
        for (int id : ids) group->OnEnemySoldierDeath(id);
    }
    void KillEveryEnemy() {
        for (MM_EnemyManager* g : Groups()) KillAll(g);
    }

    // A level-scene base anchor whose children are position managers with these item ids.
    MM_SceneTra* BuildBase(const std::vector<int>& itemIDs, int slots = 3) {
        // The position managers are attached and filled in before MM_SceneTra is added to the
        // parent, so they are in place whenever it first looks for them.
        platform::SceneObject* base = p->Scene().CreateObject("Base");
        for (int id : itemIDs) {
            platform::SceneObject* m = p->Scene().CreateObject("PosManager_" + std::to_string(id), base);
            FlowPosManager* pm = m->Add<FlowPosManager>();
            pm->itemID = id;
            pm->slots = slots;
        }
        return base->Add<MM_SceneTra>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kFrame);
    }
    // Adding 0.5 rounds to the nearest whole frame; plain truncation could lose one to
    // floating-point error. 10.5 seconds is 630 frames.
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
    // The condition is tested before the first frame and again after each one, so a condition that
    // already holds costs no time. False means the limit passed without it; a limit of 0 runs no
    // frame at all.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        if (done()) return true;
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame + 0.5); ++i) {
            p->Frame(kFrame);
            if (done()) return true;
        }
        return false;
    }
    double Now() const { return p->Scene().GetClock().Time(); }

    // Only string events are counted, and both the event name and the parameter name must match.
    // The cast relies on the test platform being opened with the recording analytics service.
    int CountEvents(const std::string& name, const std::string& param) {
        int n = 0;
        auto* rec = dynamic_cast<platform::RecordingAnalytics*>(&p->Analytics());
        for (const platform::AnalyticsCall& c : rec->CallsOf(platform::AnalyticsCallKind::LogString))
            if (c.name == name && c.param == param) ++n;
        return n;
    }
    // Values come in the order they were logged with repeats kept, so a test can compare the whole
    // history and not just the last value.
    std::vector<std::string> EventValues(const std::string& name, const std::string& param) {
        std::vector<std::string> out;
        auto* rec = dynamic_cast<platform::RecordingAnalytics*>(&p->Analytics());
        for (const platform::AnalyticsCall& c : rec->CallsOf(platform::AnalyticsCallKind::LogString))
            if (c.name == name && c.param == param) out.push_back(c.value);
        return out;
    }
    // Live (not being destroyed) children of an anchor.
    static int Live(const platform::Ref<platform::SceneObject>& anchor) {
        // A destroyed object can still be listed under its anchor for a while, so the flag is
        // checked instead of trusting the child count.
        int n = 0;
        for (platform::SceneObject* c : anchor->Children()) n += c->IsDestroying() ? 0 : 1;
        return n;
    }
    int Commanders() { return static_cast<int>(AllOf<MM_Player>().size()); }
    // Searches the whole scene from its roots, so an object is found whichever anchor it hangs
    // from. Commanders depends on this to notice a second commander left anywhere after a rebuild.
    template <class T>
    std::vector<T*> AllOf() {
        std::vector<T*> out;
        for (platform::SceneObject* r : p->Scene().AllRoots())
            for (T* t : r->GetAllInChildren<T>(true))
                if (!t->Object().IsDestroying()) out.push_back(t);
        return out;
    }

    void Write(const std::string& relative, const std::string& text) { testsupport::WriteFile(root, relative, text); }

    // The commander, the rifleman and the rider; a fixture that adds kinds lists these first.
    static constexpr const char* kSoldierRows = R"(
            {"id": 1, "blood": 100, "moveSpeed": 5, "attackScope": 8, "attackInterval": 0.5,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Flow/Commander"},
            {"id": 2, "blood": 50, "moveSpeed": 4, "attackScope": 6, "attackInterval": 1,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Flow/Soldier"},
            {"id": 3, "blood": 150, "moveSpeed": 7, "attackScope": 8, "attackInterval": 0.5,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Flow/Rider"})";
    // Commander levels 1..count, alike but for their number: each costs 20 and keeps the same units.
    static std::string PlayerLevels(int count) {
        // Rows after the first begin with a comma, which keeps the array valid for any count; a
        // count of 0 gives an empty levelDatas.
        std::string rows;
        for (int level = 1; level <= count; ++level)
            rows += std::string(level > 1 ? "," : "") + R"(
            {"level": )" + std::to_string(level) +
                    R"(, "unlockLevel": 1, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 1, "ridingID": 3})";
        return R"({"levelDatas": [)" + rows + "]}";
    }

    // These files refer to each other by id and path: a level's enemyIDs name rows of EnemyConfig,
    // and those rows name prefabs. Prefab paths leave off the .json extension that the files are
    // written with, so a renamed prefab must be changed in both forms.
    void WriteContent() {
        // Five levels: one base, two bases, one base, one base, and a second one-base level.
        Write("Config/LevelConfig.json", R"({"levels": [
            {"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1},
            {"level": 2, "enemyIDs": "2/3", "sceneType": 0, "sceneID": 1},
            {"level": 3, "enemyIDs": "1", "sceneType": 0, "sceneID": 1},
            {"level": 4, "enemyIDs": "3", "sceneType": 0, "sceneID": 1},
            {"level": 5, "enemyIDs": "2", "sceneType": 0, "sceneID": 1}]})");
        Write("Config/EnemyConfig.json", R"({"enemies": [
            {"id": 1, "prefab": "Prefabs/Flow/Base_1"}, {"id": 2, "prefab": "Prefabs/Flow/Base_2"},
            {"id": 3, "prefab": "Prefabs/Flow/Base_3"}]})");
        Write("Config/WeaponConfig.json", R"({"weapons": [
            {"id": 1, "type": 0, "eachBulletNum": 1, "deflectionType": 1, "deflection": 0, "bulletID": 1}]})");
        Write("Config/BulletConfig.json", R"({"bullets": [
            {"id": 1, "physicalATK": 10, "speed": 30, "lifeTime": 2, "prefab": "Prefabs/Flow/Effect"}]})");
        Write("Config/SoldierConfig.json", std::string(R"({"soldiers": [)") + kSoldierRows + "]}");
        Write("Config/PlayerLevelConfig.json", PlayerLevels(1));

        Write("Prefabs/Flow/Commander.json", R"({"name": "Commander", "layer": "Player",
            "components": [{"type": "Body", "isKinematic": true, "useGravity": false},
                           {"type": "CapsuleCollider"}, {"type": "MM_Player", "soldierID": 1}]})");
        Write("Prefabs/Flow/Rider.json", R"({"name": "Rider", "layer": "Player",
            "components": [{"type": "Body", "isKinematic": true, "useGravity": false},
                           {"type": "CapsuleCollider"}, {"type": "MM_Player", "soldierID": 3}]})");
        Write("Prefabs/Flow/Soldier.json", R"({"name": "Soldier", "layer": "PlayerSoldier",
            "components": [{"type": "MM_PlayerSoldier", "soldierID": 2}]})");
        // The gold component is named with "class" where the other prefabs use "type", because
        // MM_Gold has a field called type of its own and that key holds the gold kind here.
        for (int type = 1; type <= 2; ++type)
            Write("Prefabs/Flow/Gold_" + std::to_string(type) + ".json",
                  R"({"name": "Gold_)" + std::to_string(type) + R"(", "layer": "Gold",
                "components": [{"type": "Body", "mass": 1}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]},
                               {"class": "MM_Gold", "type": )" + std::to_string(type) +
                      R"(, "boxCollider": "@#BoxCollider", "rigidbody": "@#Body"}]})");
        Write("Prefabs/Flow/Effect.json", R"({"name": "Effect"})");
        // Base_1: two groups level with each other on either side of x = 0 (two and one soldiers).
        Write("Prefabs/Flow/Base_1.json", Base("Base_1", {{5, 2}, {-5, 1}}));
        // Base_2 has one soldier and Base_3 two, so the bases of level 2 also differ in their
        // enemy count.
        Write("Prefabs/Flow/Base_2.json", Base("Base_2", {{0, 1}}));
        Write("Prefabs/Flow/Base_3.json", Base("Base_3", {{0, 2}}));

        // Strings starting with @ point at objects of this scene by path, so renaming an object
        // means changing its references too. Levels are placed at levelStartPos, z = 30: a group
        // at z = 10 in its base therefore stands at z = 40 in the world, and the win point at z =
        // 50. Tests use these world positions directly.
        Write("Scenes/Flow.json", R"([
  {"name": "UI_Config", "components": [{"type": "UI_Config"}]},
  {"name": "ObjPool", "components": [{"type": "ObjPool", "objTra_List": []}]},
  {"name": "Camera Rig", "components": [{"type": "MM_CameraMove", "m_Camera_Obj": "@Camera Rig/Main Camera",
      "cameraPoss": [[0, 14, -11]], "cameraRotates": [[52, 0, 0]], "moveSpeed": 10}],
   "children": [{"name": "Main Camera"}]},
  {"name": "GameTra", "components": [{"type": "MM_GameTra",
      "m_PlayerStartPos_Tra": "@GameTra/PlayerStart", "m_Level_Tra": "@GameTra/Level",
      "m_PlayerSoldier_Tra": "@GameTra/PlayerSoldier", "m_GoAttack_Tra": "@GameTra/GoAttack",
      "m_Enemy_Tra": "@GameTra/Enemy", "m_Bullet_Tra": "@GameTra/Bullet",
      "m_DeathSoldier_Tra": "@GameTra/DeathSoldier", "m_Gold_Tra": "@GameTra/Gold", "m_Effect_Tra": "@GameTra/Effect"}],
   "children": [{"name": "PlayerStart", "position": [0, 0, -5]}, {"name": "Level"}, {"name": "PlayerSoldier"},
                {"name": "GoAttack"}, {"name": "Enemy"}, {"name": "Bullet"}, {"name": "DeathSoldier"},
                {"name": "Gold"}, {"name": "Effect"}]},
  {"name": "GameManager", "components": [{"type": "MM_GameManager", "levelStartPos": [0, 0, 30],
      "m_PassLevelAnim_Obj": "@PassLevel", "m_Gold_Prefab_1": "Prefabs/Flow/Gold_1",
      "m_Gold_Prefab_2": "Prefabs/Flow/Gold_2", "m_CreateEffect_Prefab": "Prefabs/Flow/Effect",
      "m_PlayFlag_Prefab": "Prefabs/Flow/Effect"}]},
  {"name": "PassLevel", "active": false, "position": [0, 0, 60],
   "components": [{"type": "MM_PassLevelAnim", "m_Settlers_Obj": "@PassLevel/Settlers",
      "m_StartPos_Tra_1": "@PassLevel/Start", "m_EndPos_Tra_1": "@PassLevel/End", "moveSpeed": 2}],
   "children": [{"name": "Settlers", "children": [{"name": "Settler", "components": [{"type": "MM_Settler"}]}]},
                {"name": "Start", "position": [-3, 0, 0]}, {"name": "End", "position": [3, 0, 0]}]}
])");
    }

    // An enemy base: groups at (x, 0, 10) relative to the base, each with `count` plain soldiers.
    static std::string Base(const std::string& name, const std::vector<std::pair<int, int>>& groups) {
        // Built from the inside out: soldiers, then groups, then the base around them. {{5, 2},
        // {-5, 1}} gives Group_0 at x = 5 holding E0 and E1, and Group_1 at x = -5 holding its own
        // E0, so soldier names are unique only within a group.
        std::string g;
        for (size_t i = 0; i < groups.size(); ++i) {
            std::string soldiers;
            for (int s = 0; s < groups[i].second; ++s)
                soldiers += std::string(s ? "," : "") + R"({"name": "E)" + std::to_string(s) + R"("})";
            g += std::string(i ? "," : "") + R"({"name": "Group_)" + std::to_string(i) + R"(", "position": [)" +
                 std::to_string(groups[i].first) + R"(, 0, 10],
                "components": [{"type": "MM_EnemyManager", "itemName": "G"}], "children": [)" + soldiers + "]}";
        }
        return R"({"name": ")" + name + R"(", "components": [{"type": "MM_LevelManager",
            "m_GameWin_Obj": "@WinPoint", "m_GameWinUI_Obj": "@Marker", "m_EnemyManager_Tra": "@Groups"}],
            "children": [
              {"name": "WinPoint", "layer": "GameWin", "position": [0, 0, 20],
               "components": [{"type": "BoxCollider", "size": [2, 1, 2]}]},
              {"name": "Marker", "position": [0, 3, 20]},
              {"name": "Groups", "children": [)" + g + "]}]}";
    }

    // The order of these members matters. root is initialised from dir, so dir comes first; p
    // comes after both, so it is destroyed before the folder is.
    testsupport::TempDir dir{"garrison-flow"};
    std::filesystem::path root = dir.Path();
    std::unique_ptr<platform::Platform> p;
    // Borrowed from the running scene and not owned. They are valid between a successful Boot and
    // the next Shutdown, and a Restart replaces them, so tests must not keep copies across one.
    MM_GameManager* gm = nullptr;
    MM_GameTra* tra = nullptr;
    MM_CameraMove* camera = nullptr;
};
