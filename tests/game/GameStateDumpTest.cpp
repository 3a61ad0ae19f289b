#include "app/GameApp.h"
#include "game/FlowWorld.h"
#include "game/GameStateDump.h"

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

// What `garrison --state` prints, from a real headless run on the shipped content.
TEST(StateCommand, TheGameObjectDescribesTheRunningLevel) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("garrison-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        AppOptions options;
        options.headless = true;
        options.assetDir = GARRISON_ASSET_DIR;
        options.dataDir = dir.string();
        options.seed = 3;
        GameApp app(options);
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
        for (const char* key : {"carriedGold", "soldiersHome", "soldiersAttacking"}) EXPECT_TRUE(game.contains(key)) << key;
    }
    std::filesystem::remove_all(dir);
}
