/*
 * Plays the opening of the first level through the real scene, checking that gold is neither lost
 * nor doubled on its way from the pile to the commander and on to the pay zone. SetUp waits until
 * play is on, and the tests then walk the commander with a goal that ends each walk. The sums are
 * read from UserData, which runs ahead of what is seen, so shown pieces are counted after a short
 * wait. Objects are looked up again after a restart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/geometric.hpp>

#include "economy/MM_StartGold.h"
#include "economy/MM_UpdateCollider.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

// The first level on the real content from a fresh save: the start pile, then the first
// barracks' pay zone, walked with the scripted finger.
class ZoneScenarioTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on play
        // being on.
        ASSERT_TRUE(WaitForPlay());
    }
    bool WaitForPlay() {
        return RunUntil(PlayIsOn, 20);
    }
    // Reads the instance on every call, so it also gives the right commander after Restart.
    MM_Player* Player() { return MM_Player::instance; }

    // The search includes inactive children, so the active check is what keeps a hidden zone of
    // the same name from being returned. Gives null when no shown zone matches.
    MM_UpdateCollider* ZoneNamed(const std::string& name) {
        for (platform::SceneObject* root : Scene().AllRoots())
            for (MM_UpdateCollider* z : root->GetAllInChildren<MM_UpdateCollider>(true))
                if (z->updateName == name && z->Object().ActiveInHierarchy()) return z;
        return nullptr;
    }
    // Takes the rest of the pile from the save, not from the pieces in the scene.
    static int Pile() { return UserData::GetItemHasGold("StartGold", 1) + UserData::GetItemHasGold("StartGold", 2); }
    static int Carried() { return UserData::GetGold(1) + UserData::GetGold(2); }
    // Counts what is visible on the commander's stack; empty references and hidden pieces add
    // nothing, so a piece that is listed but not shown makes the count too low.
    int ShownPieces() {
        int n = 0;
        for (const auto* list : {&Player()->goldList_1, &Player()->goldList_2})
            for (const auto& piece : *list) n += piece && piece->ActiveInHierarchy() ? 1 : 0;
        return n;
    }
};

TEST_F(ZoneScenarioTest, TheStartPileThenTheFirstBarracksFromAFreshSave) {
    MM_StartGold* pile = MM_StartGold::instance;
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->goldList_1.size() + pile->goldList_2.size(), 20u);
    const glm::vec3 pilePos = pile->Object().Position();

    // Pile and stack must add up to 20 during the walk, for example 14 left and 6 carried. A
    // failed ASSERT inside the lambda leaves just the lambda, but the test is still marked as
    // failed.
    ASSERT_TRUE(Walk(pilePos, [] { return UserData::IsDrawStartGold(); },
                     [] { ASSERT_EQ(Pile() + Carried(), 20); }));
    Seconds(0.5);
    EXPECT_EQ(UserData::GetGold(1), 10);
    EXPECT_EQ(UserData::GetGold(2), 10);
    EXPECT_EQ(ShownPieces(), 20);

    MM_UpdateCollider* zone = ZoneNamed("CreateSoldier_10");
    ASSERT_NE(zone, nullptr);
    const std::string name = zone->updateName;
    const glm::vec3 zonePos = zone->Object().Position();
    ASSERT_TRUE(Walk(zonePos, [&] { return glm::distance(Player()->Object().Position(), zonePos) < 0.6f; }));
    // Standing still now; every frame of the payment, the gold that left is in the zone's save.
    ASSERT_TRUE(RunUntil(
        [&] {
            // Gold_1 that has left the stack must already count as progress: with 7 still carried,
            // the save has to show 3.
            EXPECT_EQ(UserData::GetGold(1) + UserData::GetUnlockProgress(name), 10);
            // Saved progress reaches 10 before the last piece lands, so the wait is for the shown
            // progress and for the start flag.
            return zone->GetShownProgress() == 10 && UserData::IsStartGame();
        },
        15))
        << "gold " << UserData::GetGold(1) << " progress " << UserData::GetUnlockProgress(name) << " add "
        << zone->IsAdd() << " player " << zone->HasPlayer() << " state " << static_cast<int>(Player()->state)
        << " at " << Player()->Object().Position().x << "," << Player()->Object().Position().z << " zone "
        << zonePos.x << "," << zonePos.z << " time " << GameTime();
    EXPECT_EQ(UserData::GetGold(1), 0);
    // The zone is paid in Gold_1, so the ten Gold_2 stay, and they are the ten pieces still shown
    // at the end.
    EXPECT_EQ(UserData::GetGold(2), 10);
    Seconds(0.5);
    EXPECT_EQ(ShownPieces(), 10);
}

TEST_F(ZoneScenarioTest, ALeftPileResumesAfterARestart) {
    const glm::vec3 pilePos = MM_StartGold::instance->Object().Position();
    ASSERT_TRUE(Walk(pilePos, [] { return UserData::GetGold(2) >= 5; }));
    // Away from the pile again before more is handed over.
    ASSERT_TRUE(Walk(pilePos + glm::vec3(0, 0, -4), [&] {
        return glm::distance(Player()->Object().Position(), pilePos) > 3.0f;
    }));
    // Read after the commander is out of reach, because more pieces may be handed over while he
    // walks off. The split is therefore not fixed, say 6 carried and 4 left; the sum of 10 is.
    const int left_1 = UserData::GetItemHasGold("StartGold", 1), left_2 = UserData::GetItemHasGold("StartGold", 2);
    const int carried_2 = UserData::GetGold(2);
    // No Gold_1 has moved yet, which shows that the pile hands over its Gold_2 first.
    EXPECT_EQ(left_1, 10);
    EXPECT_EQ(left_2 + carried_2, 10);
    EXPECT_LT(left_2, 10);

    Restart();
    ASSERT_TRUE(WaitForPlay());
    MM_StartGold* pile = MM_StartGold::instance;
    EXPECT_EQ(pile->GetCurGold(1), left_1);
    EXPECT_EQ(pile->GetCurGold(2), left_2);
    // The pile must be rebuilt with the pieces that were left, not with its full ten.
    EXPECT_EQ(static_cast<int>(pile->goldList_2.size()), left_2);
    EXPECT_EQ(UserData::GetGold(2), carried_2);
    // No Gold_1 was carried before the restart, so the rebuilt stack consists of the Gold_2 alone.
    EXPECT_EQ(ShownPieces(), carried_2);

    ASSERT_TRUE(Walk(pilePos, [] { return UserData::IsDrawStartGold(); }));
    EXPECT_EQ(UserData::GetGold(1), 10);
    EXPECT_EQ(UserData::GetGold(2), 10);
}
