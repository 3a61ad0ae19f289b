#include "app/GameApp.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpdateCollider.h"
#include "game/FlowWorld.h"
#include "game/GameStateDump.h"
#include "support/HeadlessGame.h"
#include "support/TempDir.h"

class StateDump : public FlowWorld {};

TEST_F(StateDump, AbsentPartsReadAsZeroOrEmpty) {
    const nlohmann::json before = GameStateDump::Build();  // manager and anchors, nothing built
    EXPECT_EQ(before["gameState"], 0);
    EXPECT_EQ(before["level"], 1);
    EXPECT_EQ(before["carriedGold"], nlohmann::json({{"1", 0}, {"2", 0}}));
    EXPECT_EQ(before["enemiesAlive"], nlohmann::json::array());
    EXPECT_EQ(before["commanderHp"], 0);
    EXPECT_EQ(before["winPointOpen"], false);

    Shutdown();  // no context at all
    const nlohmann::json none = GameStateDump::Build();
    for (const char* key : {"gameState", "level", "curLevel", "curEnemyID", "soldiersHome", "soldiersAttacking"})
        EXPECT_EQ(none[key], 0) << key;
    EXPECT_EQ(none["gameSeconds"], 0.0);
}

TEST_F(StateDump, FollowsTheRunningLevel) {
    UserData::SetHasPlayerSoldier({{0, 0, 2}, {0, 1, 2}});
    StartLevel(2);
    BuildBase({0});
    MM_Player* player = gm->m_Player_Obj->Get<MM_Player>();
    player->OnAddGold(1, 1);
    player->OnAddGold(2, 1);
    player->OnAddGold(2, 1);
    player->OnAddHarm(30);
    Frames(1);
    nlohmann::json s = GameStateDump::Build();
    EXPECT_EQ(s["gameState"], 1);
    EXPECT_EQ(s["level"], 2);
    EXPECT_EQ(s["curLevel"], 2);
    EXPECT_EQ(s["curEnemyID"], 0);
    EXPECT_EQ(s["carriedGold"], nlohmann::json({{"1", 1}, {"2", 2}}));
    EXPECT_EQ(s["soldiersHome"], 2);
    EXPECT_EQ(s["soldiersAttacking"], 0);
    EXPECT_EQ(s["enemiesAlive"], nlohmann::json::array({1}));
    EXPECT_EQ(s["commanderHp"], 70);
    EXPECT_EQ(s["winPointOpen"], false);
    EXPECT_NEAR(s["gameSeconds"].get<double>(), Now(), 1e-9);

    gm->OnGoAttack();
    KillEveryEnemy();
    Frames(1);
    s = GameStateDump::Build();
    EXPECT_EQ(s["soldiersHome"], 0);
    EXPECT_EQ(s["soldiersAttacking"], 2);
    EXPECT_EQ(s["enemiesAlive"], nlohmann::json::array({0}));
    EXPECT_EQ(s["winPointOpen"], true);
    EXPECT_EQ(s["gameState"], 2);  // the camera is showing the win point
}

// The base as the state shows it: each named pay zone with its saved progress (hidden ones
// too, unnamed ones not), each barracks with its saved level, and the standing positions that
// are bought split into held and free.
TEST_F(StateDump, DescribesZonesBarracksAndPositions) {
    platform::PlatformScene& scene = p->Scene();
    auto zone = [&](const std::string& name, int target, bool shown) {
        platform::SceneObject* o = scene.CreateObject("Zone_" + name);
        MM_UpdateCollider* z = o->Add<MM_UpdateCollider>();
        if (!name.empty()) z->Init(name, target, 1, nullptr);
        o->SetActive(shown);
    };
    UserData::SetUnlockProgress("SoldierPos_Manager_1_3", 4);
    UserData::SetUnlockProgress("CreateSoldier_10", 10);
    zone("SoldierPos_Manager_1_3", 10, true);
    zone("CreateSoldier_10", 10, false);
    zone("", 10, true);

    platform::SceneObject* barracks = scene.CreateObject("Barracks");
    barracks->SetActive(false);  // listed without being run
    barracks->Add<MM_CreateSoldier>()->itemName = "CreateSoldier_2";
    UserData::SetUnlockLevel("CreateSoldier_2", 1);

    platform::SceneObject* managerObj = scene.CreateObject("SoldierPos");
    MM_SoldierPos_Manager* manager = managerObj->Add<MM_SoldierPos_Manager>();
    manager->unlockPlayerLevelList = {0};
    manager->unlockGameLevelList = {0};
    manager->unlockPosTraList = {SoldierPosTier("0/1/2")};
    for (int i = 0; i < 4; ++i) scene.CreateObject("Pos_" + std::to_string(i), managerObj)->Add<MM_SoldierPosItem>();
    Frames(1);
    manager->OnInit_Unlock();  // tier 0 offers slots 0 to 2, free from the start
    manager->OnAddPosID();

    const nlohmann::json s = GameStateDump::Build();
    EXPECT_EQ(s["zones"], nlohmann::json::parse(R"([
        {"name": "CreateSoldier_10", "progress": 10, "target": 10, "shown": false},
        {"name": "SoldierPos_Manager_1_3", "progress": 4, "target": 10, "shown": true}])"));
    EXPECT_EQ(s["barracks"], nlohmann::json::parse(R"([{"name": "CreateSoldier_2", "level": 1, "built": false}])"));
    EXPECT_EQ(s["positionsTaken"], 1);
    EXPECT_EQ(s["positionsFree"], 2);
    EXPECT_EQ(s["curUIID"], 1);  // no panel manager: the HUD's id, as the manager reports by default

    managerObj->SetActive(false);  // a hidden set of positions offers nothing
    const nlohmann::json hidden = GameStateDump::Build();
    EXPECT_EQ(hidden["positionsTaken"], 0);
    EXPECT_EQ(hidden["positionsFree"], 0);
}

// What `garrison --state` prints, from a real headless run on the shipped content.
TEST(StateCommand, TheGameObjectDescribesTheRunningLevel) {
    const testsupport::TempDir dir{"garrison-state"};
    {
        GameApp app(testsupport::HeadlessGame(dir.Path(), 3));
        std::string error;
        ASSERT_TRUE(app.Boot(error)) << error;
        app.RunFrames(300);
        const nlohmann::json game = app.State()["game"];
        EXPECT_EQ(game["gameState"], 1);
        EXPECT_EQ(game["level"], 1);
        EXPECT_EQ(game["curLevel"], 1);
        EXPECT_EQ(game["curEnemyID"], 0);
        ASSERT_TRUE(game["enemiesAlive"].is_array());
        EXPECT_FALSE(game["enemiesAlive"].empty());
        EXPECT_GT(game["commanderHp"].get<double>(), 0);
        EXPECT_EQ(game["winPointOpen"], false);
        EXPECT_NEAR(game["gameSeconds"].get<double>(), 5.0, 1e-6);
        const int panel = game["curUIID"].get<int>();
        EXPECT_TRUE(panel == 1 || panel == 2) << panel;  // the main HUD or its top bar, opened with it
        for (const char* key : {"zones", "barracks"}) EXPECT_TRUE(game[key].is_array()) << key;
        EXPECT_GE(game["positionsFree"].get<int>(), 0);
        for (const char* key : {"carriedGold", "soldiersHome", "soldiersAttacking"}) EXPECT_TRUE(game.contains(key)) << key;
    }
}
