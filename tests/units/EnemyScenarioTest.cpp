/*
 * Plays the real content up to a running level, kills an enemy or the commander there, and
 * restarts to compare the save with what the new level shows. Tests reach the game through its
 * instance pointers, and after Restart they wait for play again and fetch their objects anew. Gold
 * is followed in two places at once, the saved lists and the objects lying in the level, and the
 * two must agree.
 */
#include <gtest/gtest.h>

#include "economy/MM_Gold.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"

// Deaths on the real content: what a kill leaves in the save and what a reload rebuilds.
class EnemyScenarioTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(WaitForPlay());
    }
    bool WaitForPlay() {
        // The conditions are ordered so that each pointer is tested before it is used, because
        // most are still null while the level loads. The wait gives up after 20 s.
        return RunUntil(
            [&] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->LevelManager() && gm->LevelManager()->IsStarted() && gm->m_Player_Obj &&
                       gm->gameState == GameState::Playing && UI_Main::instance &&
                       UI_Main::instance->Object().ActiveInHierarchy();
            },
            20);
    }
    MM_EnemyManager* FirstGroup() {
        MM_LevelManager* level = MM_GameManager::instance->LevelManager();
        return level->m_EnemyManager_Tra->Child(0)->Get<MM_EnemyManager>();
    }
    MM_Player* Player() { return MM_GameManager::instance->m_Player_Obj->Get<MM_Player>(); }
    int LooseGold() {
        int n = 0;
        // Gold that is being destroyed or is hidden does not count, so pieces just picked up are
        // not taken for gold still on the ground.
        for (platform::SceneObject* c : MM_GameTra::instance->m_Gold_Tra->Children())
            if (!c->IsDestroying() && c->ActiveInHierarchy() && c->Get<MM_Gold>()) ++n;
        return n;
    }
};

TEST_F(EnemyScenarioTest, AKilledEnemyIsSavedDeadDropsItsGoldOnceAndStaysDeadAfterAReload) {
    MM_EnemyManager* group = FirstGroup();
    ASSERT_GE(group->idList.size(), 2u);
    // idList holds the ids of living soldiers, while objList is indexed by id. Having at least two
    // ids also leaves a survivor in the group.
    const int id = group->idList[1];
    MM_EnemySoldier* enemy = group->objList[id]->Get<MM_EnemySoldier>();
    const int drops = enemy->goldNum;
    ASSERT_GT(drops, 0);
    const size_t before = MM_GameManager::instance->goldPosList_1.size() + MM_GameManager::instance->goldPosList_2.size();
    const int looseBefore = LooseGold();
    platform::Ref<platform::SceneObject> body(&enemy->Object());

    enemy->OnAddHarm(1e6f);
    // The second hit lands on a soldier already dying and must not drop the gold again.
    enemy->OnAddHarm(1e6f);
    const std::string key = group->SaveName() + "_" + std::to_string(id);
    EXPECT_TRUE(UserData::IsEnemyDeath(key)) << key;
    // Both lists are summed because the check is about the number of pieces, whichever kind they
    // are.
    EXPECT_EQ(MM_GameManager::instance->goldPosList_1.size() + MM_GameManager::instance->goldPosList_2.size(),
              before + drops);
    EXPECT_EQ(LooseGold(), looseBefore + drops);
    Seconds(1.2);
    EXPECT_FALSE(body);

    Restart();
    ASSERT_TRUE(WaitForPlay());
    MM_EnemyManager* again = FirstGroup();
    EXPECT_EQ(std::count(again->idList.begin(), again->idList.end(), id), 0);
    ASSERT_GT(static_cast<int>(again->objList.size()), id);
    // The dead soldier keeps its place in the list and is only inactive, so the ids of the others
    // do not shift.
    EXPECT_FALSE(again->objList[id]->ActiveSelf());
    // soldierSum counts the dead as well: the survivors plus the one killed here.
    EXPECT_EQ(again->soldierSum, static_cast<int>(again->idList.size()) + 1);
    // The dropped gold lies there again.
    EXPECT_GE(LooseGold(), drops);
}

TEST_F(EnemyScenarioTest, TheCommandersCarriedGoldFallsAndIsThereAfterARestart) {
    UserData::SetGold(1, 4);
    UserData::SetGold(2, 1);
    // The carried gold is rebuilt from the save, so the amounts must be set before this call and
    // the player fetched after it.
    MM_GameManager::instance->OnInit_Player();
    Frames(2);
    MM_Player* player = Player();
    ASSERT_EQ(player->goldList_1.size(), 4u);
    const int looseBefore = LooseGold();
    player->OnAddHarm(1e6f);
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_EQ(UserData::GetGold(2), 0);
    EXPECT_EQ(LooseGold(), looseBefore + 5);
    const size_t saved1 = UserData::GetFallGoldPosList(1).size(), saved2 = UserData::GetFallGoldPosList(2).size();
    // These are lower bounds, since other fallen gold may already be in the save. The exact totals
    // are kept and compared after the restart.
    EXPECT_GE(saved1, 4u);
    EXPECT_GE(saved2, 1u);

    // Every unit is still there: lying on the ground, or picked up again by the new
    // commander standing where the old one fell.
    Restart();
    ASSERT_TRUE(WaitForPlay());
    Seconds(1);
    EXPECT_EQ(UserData::GetFallGoldPosList(1).size() + UserData::GetGold(1), saved1);
    EXPECT_EQ(UserData::GetFallGoldPosList(2).size() + UserData::GetGold(2), saved2);
    EXPECT_EQ(LooseGold() + static_cast<int>(Player()->goldList_1.size() + Player()->goldList_2.size()),
              static_cast<int>(saved1 + saved2));
}
