#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/FlowWorld.h"

namespace {

// The level win draws the scene of the coming level; a draw of a scene that is not there
// would leave the loading panel up for good.
class LevelSceneDraw : public FlowWorld {
protected:
    void TearDown() override {
        StaticData::startLoadID = 1;
        StaticData::loadSum = 3;
    }
    void SetScenes(const std::vector<int>& present) {
        for (int n = 0; n <= 5; ++n) std::filesystem::remove(root / ("Scenes/GameScene_" + std::to_string(n) + ".json"));
        for (int n : present) Write("Scenes/GameScene_" + std::to_string(n) + ".json", "[]");
    }
    // The scene numbers drawn by `wins` level wins of a one-base level.
    std::set<int> Draws(int wins) {
        std::set<int> drawn;
        for (int i = 0; i < wins; ++i) {
            StartLevel(1);
            gm->OnGame_Win();
            drawn.insert(UserData::GetRecentLoadID());
            EXPECT_TRUE(RunUntil([&] { return !gm->m_Level_Obj; }, 10)) << "win " << i << " played out";
        }
        return drawn;
    }
};

TEST_F(LevelSceneDraw, ALevelWinDrawsOnlyAmongTheLevelScenesThatExist) {
    struct Case {
        const char* name;
        std::vector<int> present;
        int loadSum;
        std::set<int> drawn;
    };
    const std::vector<Case> cases = {
        {"every scene of the range", {1, 2, 3}, 3, {1, 2, 3}},
        {"scene 0 lies below the range", {0, 1, 2, 3}, 3, {1, 2, 3}},
        {"a missing scene is never drawn", {1, 3}, 3, {1, 3}},
        {"scenes past loadSum are not drawn", {1, 2, 3}, 2, {1, 2}},
        {"a range naming more scenes than exist", {1, 2, 3}, 5, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScenes(c.present);
        StaticData::loadSum = c.loadSum;
        EXPECT_EQ(Draws(30), c.drawn);
    }
}

TEST_F(LevelSceneDraw, WithNoLevelSceneInTheRangeTheSavedDrawIsKept) {
    SetScenes({0});
    UserData::SetRecentLoadID(2);
    EXPECT_EQ(Draws(3), std::set<int>{2});
    EXPECT_EQ(UserData::GetRecentLevel(), 2) << "the win itself still advances the level";
}

}  // namespace
