// The autoplay player in process, on the real game: what it does about panels and deaths,
// with nothing but the pointer.
#include <gtest/gtest.h>

#include <memory>

#include "app/AutoPlayer.h"
#include "data/UserData.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "support/GameWorld.h"
#include "ui/UIID.h"
#include "ui/UIManager.h"
#include "units/MM_Player.h"
#include "units/SoldierState.h"

class AutoplayPlayer : public GameWorld {
protected:
    void UsePlayer() {
        player = std::make_unique<AutoPlayer>(Ctx());
        Ctx().Input().SetSource(player.get());
    }
    void TearDown() override {
        if (p) p->Input().SetSource(nullptr);
        player.reset();
        GameWorld::TearDown();
    }
    bool PanelOpen(UIID id) {
        UIManager* ui = UIManager::instance;
        if (!ui) return false;
        platform::SceneObject* panel = ui->Uis[static_cast<size_t>(id)].Get();
        return panel && panel->ActiveInHierarchy();
    }
    bool Playing() {
        MM_GameManager* gm = MM_GameManager::instance;
        return gm && gm->gameState == GameState::Playing && MM_Player::instance &&
               MM_Player::instance->state != SoldierState::Death;
    }

    std::unique_ptr<AutoPlayer> player;
};

TEST_F(AutoplayPlayer, AfterADeathItTapsRestartAndPlaysOn) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    UsePlayer();
    Seconds(1);
    platform::SceneObject* first = &MM_Player::instance->Object();
    MM_Player::instance->OnAddHarm(1e9f);
    ASSERT_TRUE(RunUntil([&] { return PanelOpen(UIID::UI_Result); }, 10)) << "no result panel after the death";
    ASSERT_TRUE(RunUntil([&] { return !PanelOpen(UIID::UI_Result) && Playing(); }, 10))
        << "the player did not restart: " << player->Activity();
    EXPECT_EQ(player->Restarts(), 1);
    EXPECT_NE(&MM_Player::instance->Object(), first);  // a new commander at the start
    EXPECT_EQ(UserData::GetRecentLevel(), 1);
}

TEST_F(AutoplayPlayer, APanelThatCoversPlayIsClosedWithItsCloseButton) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    ASSERT_NE(UIManager::OpenUI(UIID::UI_Setting, UIID::UI_Main), nullptr);
    Seconds(2);
    ASSERT_TRUE(PanelOpen(UIID::UI_Setting)) << "the settings panel closes by itself";
    UsePlayer();
    ASSERT_TRUE(RunUntil([&] { return !PanelOpen(UIID::UI_Setting); }, 5)) << player->Activity();
    EXPECT_TRUE(RunUntil([&] { return Playing(); }, 5));
}

// Gold that cannot be reached (outside the walls) is given up after a while: the player goes
// on to pay for the barracks with what it picked up instead of pushing at the wall.
TEST_F(AutoplayPlayer, GoldItCannotReachDoesNotStopIt) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    MM_GameManager::instance->OnCreateFallGold(1, glm::vec3(30, 1, 2));  // beyond the east wall
    UsePlayer();
    EXPECT_TRUE(RunUntil([&] { return UserData::GetUnlockProgress("CreateSoldier_10") >= 10; }, 120))
        << "stuck at '" << player->Activity() << "' with progress " << UserData::GetUnlockProgress("CreateSoldier_10");
}
