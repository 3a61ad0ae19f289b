#include <gtest/gtest.h>

#include <cmath>

#include "SoldierWorld.h"
#include "platform/core/MathUtil.h"
#include "platform/services/PlatformPool.h"

namespace {

class PlayerTest : public SoldierWorld {
protected:
    float Yaw(const MM_Player* p) { return platform::QuatToEuler(p->Object().Rotation()).y; }
    // The HUD's drag: every frame the finger is held.
    void Drag(MM_Player* p, glm::vec3 drag, double seconds) {
        p->SetSoldierState(SoldierState::Move, 0);
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            p->SetMoveDir(drag, 1);
            Steps(1);
        }
    }
    void Lift(MM_Player* p) {
        p->isMove = false;
        p->SetSoldierState(SoldierState::Idle, 0);
    }
};

// ---------------------------------------------------------------- steering

TEST_F(PlayerTest, ATouchWithoutDragWalksAlongTheFacingAtFullSpeed) {
    MM_Player* player = Commander();
    Drag(player, glm::vec3(0.0f), 1.0);
    const glm::vec3 pos = player->Object().Position();
    EXPECT_NEAR(pos.z, 4.0f, 0.1f);  // moveSpeed 4 from the row
    EXPECT_NEAR(pos.x, 0.0f, 1e-3f);
    EXPECT_TRUE(player->IsMove());
    Lift(player);
    Steps(10);
    EXPECT_NEAR(player->Object().Position().z, pos.z, 1e-4f);
}

TEST_F(PlayerTest, DraggingRightTurnsTowardYaw90WhileWalkingAlongTheFacing) {
    MM_Player* player = Commander();
    Drag(player, glm::vec3(200, 0, 0), 0.2);
    const float early = Yaw(player);
    EXPECT_GT(early, 1.0f);
    EXPECT_LT(early, 89.0f);  // a fraction of the turn per frame, not a snap
    Drag(player, glm::vec3(200, 0, 0), 2.0);
    EXPECT_NEAR(Yaw(player), 90.0f, 1.5f);
    const glm::vec3 pos = player->Object().Position();
    EXPECT_GT(pos.x, 3.0f);  // curved: walked forward first, then right
    EXPECT_GT(pos.z, 0.2f);
}

TEST_F(PlayerTest, StopsShortOfAWallInsteadOfWalkingThrough) {
    MM_Player* player = Commander();
    Wall(glm::vec3(0, 1, 3.5f), glm::vec3(10, 2, 1));  // its near face at z = 3
    Drag(player, glm::vec3(0.0f), 3.0);
    const float z = player->Object().Position().z;
    EXPECT_LE(z, 3.0f - player->wallDistance + 1e-3f);
    EXPECT_GT(z, 2.0f);
    // Turned away from the wall he walks on.
    Drag(player, glm::vec3(0, -200, 0), 3.0);
    EXPECT_LT(player->Object().Position().z, 0.0f);
}

// ---------------------------------------------------------------- fighting

TEST_F(PlayerTest, FirstShotComesAFullIntervalAfterStoppingNeverWhileWalking) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 20), {glm::vec3(0, 0, 3)}, 0.5f}});
    MM_Player* player = Commander();
    player->OnIsCanAttack_True();
    ASSERT_TRUE(RunUntil([&] { return player->enemyObj.Get() != nullptr; }, 2.0));
    EXPECT_EQ(player->enemyObj.Get(), &Enemy(level, 0, 0)->Object());
    EXPECT_FALSE(player->m_Collider_Obj->ActiveSelf());  // the detector is put away

    // Walking (here on the spot) never fires.
    Drag(player, glm::vec3(0.0f), 0.0);
    player->SetMoveDir(glm::vec3(0.0f), 0);
    EXPECT_TRUE(ShotTimes([&] { return player->IsAttack(); }, 3.0).empty());

    Lift(player);
    const auto shots = ShotTimes([&] { return player->IsAttack(); }, 2.6);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NEAR(shots[0], 1.0, 0.03);  // attackInterval of the row
    // The shoot animation (0.5 s) holds the timer before the next interval starts.
    EXPECT_NEAR(shots[1], 2.5, 0.08);  // each wait ends on a frame boundary
}

TEST_F(PlayerTest, WithoutLeaveToAttackTheDetectorStaysHiddenAndNoTargetIsTaken) {
    Level({{glm::vec3(0, 0, 20), {glm::vec3(0, 0, 2)}, 0.5f}});
    MM_Player* player = Commander();
    Seconds(2);
    EXPECT_FALSE(player->m_Collider_Obj->ActiveSelf());
    EXPECT_FALSE(player->enemyObj);
}

TEST_F(PlayerTest, ATargetOutOfRangeIsDroppedAndTheSearchStartsAgain) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 20), {glm::vec3(0, 0, 3)}, 0.5f}});
    MM_Player* player = Commander();
    player->OnIsCanAttack_True();
    ASSERT_TRUE(RunUntil([&] { return player->enemyObj.Get() != nullptr; }, 2.0));
    Enemy(level, 0, 0)->Object().SetPosition(glm::vec3(0, 0, 9));  // beyond attackScope 6
    Steps(1);
    EXPECT_FALSE(player->enemyObj);
    EXPECT_TRUE(player->m_Collider_Obj->ActiveSelf());
    EXPECT_LE(player->curScale, 0.1f + 1e-4f);  // regrowing from 0 in the same frame
}

// ---------------------------------------------------------------- health

TEST_F(PlayerTest, RegenerationStartsMoreThanTwoSecondsAfterTheLastHitAndStopsAtFull) {
    MM_Player* player = Commander();
    EXPECT_FALSE(player->m_UI_Obj->ActiveSelf());
    player->OnAddHarm(3);
    EXPECT_TRUE(player->m_UI_Obj->ActiveSelf());
    EXPECT_EQ(player->GetRecoverState(), RecoverState::Harm);
    Seconds(1.5);
    player->OnAddHarm(1);  // a later hit restarts the wait
    Seconds(2.0);
    EXPECT_FLOAT_EQ(player->curBlood, 96);
    EXPECT_EQ(player->GetRecoverState(), RecoverState::Harm);
    Steps(2);
    EXPECT_EQ(player->GetRecoverState(), RecoverState::Recover);
    Seconds(1.0);  // recover 1 every 0.5 s
    EXPECT_NEAR(player->curBlood, 98, 0.01);
    Seconds(3.0);
    EXPECT_FLOAT_EQ(player->curBlood, 100);
    EXPECT_EQ(player->GetRecoverState(), RecoverState::FullBlood);
    EXPECT_FALSE(player->m_UI_Obj->ActiveSelf());
}

// ---------------------------------------------------------------- gold stack

class PlayerGoldTest : public PlayerTest {
protected:
    std::vector<float> Heights(const std::vector<platform::Ref<platform::SceneObject>>& list) {
        std::vector<float> h;
        for (const auto& r : list) h.push_back(r ? r->LocalPosition().y : -1);
        return h;
    }
};

TEST_F(PlayerGoldTest, TheStackIsOneColumnTypeOneBelowTypeTwo) {
    UserData::SetGold(1, 3);
    UserData::SetGold(2, 2);
    MM_Player* player = Commander();
    const std::vector<float> one = Heights(player->goldList_1), two = Heights(player->goldList_2);
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(two.size(), 2u);
    const float expected[] = {0, 0.02f, 0.04f, 0.06f, 0.08f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(one[i], expected[i], 1e-5f);
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(two[j], expected[3 + j], 1e-5f);
    for (const auto& r : player->goldList_2) {
        EXPECT_EQ(r->Parent(), player->m_Backpack_Tra.Get());
        EXPECT_TRUE(r->ActiveSelf());
        EXPECT_EQ(r->Get<MM_Gold>()->type, 2);
    }
}

TEST_F(PlayerGoldTest, AnAwardOfFiveAddsOnePieceAndTheLayoutTheRest) {
    MM_Player* player = Commander();
    player->OnAddGold(2, 5);
    EXPECT_EQ(UserData::GetGold(2), 5);
    EXPECT_EQ(player->goldList_2.size(), 5u);
    player->OnAddGold(3, 4);  // ad gold has no pieces
    EXPECT_EQ(player->goldList_1.size() + player->goldList_2.size(), 5u);
    EXPECT_EQ(UserData::GetGold(3), 0);
}

TEST_F(PlayerGoldTest, PayingFromAnEmptyOrTooSmallStackIsRefused) {
    UserData::SetGold(2, 1);
    MM_Player* player = Commander();
    bool ran = false;
    EXPECT_FALSE(player->OnSubGold(1, 1, glm::vec3(5, 0, 0), [&] { ran = true; }));
    EXPECT_FALSE(player->OnSubGold(2, 2, glm::vec3(5, 0, 0), [&] { ran = true; }));
    EXPECT_EQ(UserData::GetGold(2), 1);
    EXPECT_EQ(player->goldList_2.size(), 1u);
    Seconds(0.5);
    EXPECT_FALSE(ran);
}

TEST_F(PlayerGoldTest, APaidPieceFliesToTheTargetThenTheCallbackRuns) {
    UserData::SetGold(1, 2);
    MM_Player* player = Commander();
    platform::SceneObject* top = player->goldList_1.back().Get();
    int stackWhenPaid = -1;
    glm::vec3 landed(0.0f);
    ASSERT_TRUE(player->OnSubGold(1, 1, glm::vec3(5, 0, 0), [&] {
        stackWhenPaid = static_cast<int>(player->goldList_1.size());
        landed = top->Position();
    }));
    EXPECT_EQ(UserData::GetGold(1), 1);
    EXPECT_EQ(top->Parent(), tra->m_Gold_Tra.Get());
    Seconds(0.2);
    EXPECT_EQ(stackWhenPaid, -1);
    Seconds(0.2);
    EXPECT_EQ(stackWhenPaid, 1);
    EXPECT_LT(glm::distance(landed, glm::vec3(5, 0, 0)), 0.05f);  // the last tween step may follow
    EXPECT_FALSE(top->ActiveSelf());
    // Landed, it goes back to the pool instead of piling up under the gold anchor.
    EXPECT_NE(top->Parent(), tra->m_Gold_Tra.Get());
    EXPECT_EQ(Ctx().Pool().FreeCount(gm->m_Gold_Prefab_1->Name()), 1);
    EXPECT_EQ(Ctx().Pool().LiveCount(gm->m_Gold_Prefab_1->Name()), 1);  // the one still carried
}

TEST_F(PlayerGoldTest, TouchingALoosePiecePicksItUpAndForgetsItsDropPosition) {
    MM_Player* player = Commander();
    gm->OnCreateFallGold(1, glm::vec3(0, 0.2f, 0));  // lands on the commander at once
    ASSERT_EQ(gm->goldPosList_1.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return UserData::GetGold(1) == 1; }, 1.0));
    EXPECT_TRUE(gm->goldPosList_1.empty());
    EXPECT_TRUE(UserData::GetFallGoldPosList(1).empty());
    ASSERT_EQ(player->goldList_1.size(), 1u);
    Seconds(0.4);
    EXPECT_EQ(player->goldList_1[0]->Parent(), player->m_Backpack_Tra.Get());
    EXPECT_EQ(UserData::GetGold(1), 1);  // touching it again while carried adds nothing
}

TEST_F(PlayerGoldTest, DeathDropsTheWholeStackAsSavedFallenGold) {
    UserData::SetGold(1, 4);
    MM_Player* player = Commander(glm::vec3(2, 0, 1));
    player->OnAddHarm(500);
    EXPECT_EQ(player->state, SoldierState::Death);
    EXPECT_EQ(gm->gameState, GameState::Result);
    EXPECT_EQ(UserData::GetPlayerDeathNum(), 1);
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_EQ(UserData::GetGold(2), 0);
    EXPECT_TRUE(player->goldList_1.empty());
    const auto saved = UserData::GetFallGoldPosList(1);
    ASSERT_EQ(saved.size(), 4u);
    for (const glm::vec3& at : saved) EXPECT_EQ(at, glm::vec3(2, 0, 1));
    const auto loose = LooseGold();
    ASSERT_EQ(loose.size(), 4u);
    for (MM_Gold* g : loose) {
        EXPECT_TRUE(g->boxCollider->Enabled());
        EXPECT_FALSE(g->boxCollider->isTrigger);
        EXPECT_GT(g->rigidbody->Velocity().y, 0.0f);
    }
    player->OnAddHarm(10);  // hits on the dead change nothing
    EXPECT_EQ(UserData::GetPlayerDeathNum(), 1);
    EXPECT_EQ(UserData::GetFallGoldPosList(1).size(), 4u);
}

// A stack whose list lost pieces (destroyed by an anchor reset, or shorter than the saved
// count) still drops every saved unit, each as a visible piece.
TEST_F(PlayerGoldTest, DeathWithDestroyedOrMissingPiecesStillDropsEveryUnit) {
    UserData::SetGold(1, 3);
    UserData::SetGold(2, 1);
    MM_Player* player = Commander();
    Scene().Destroy(player->goldList_1[1].Get());
    Steps(1);
    ASSERT_FALSE(player->goldList_1[1]);
    player->goldList_1.pop_back();  // the list is now shorter than the count
    // The piece that just flew in is hidden until a re-layout: it drops visible too.
    player->goldList_2[0]->SetActive(false);
    player->OnAddHarm(500);
    EXPECT_EQ(UserData::GetFallGoldPosList(1).size(), 3u);
    EXPECT_EQ(UserData::GetFallGoldPosList(2).size(), 1u);
    EXPECT_EQ(LooseGold().size(), 4u);
}

TEST_F(PlayerGoldTest, WinningLosesTheGoldStillCarried) {
    UserData::SetGold(1, 2);
    UserData::SetGold(2, 3);
    UserData::SetPlayerDeathNum(2);
    MM_Player* player = Commander();
    player->isMove = true;
    player->OnGame_Win();
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_EQ(UserData::GetGold(2), 0);
    EXPECT_FALSE(player->IsMove());
    EXPECT_EQ(player->state, SoldierState::Idle);
    EXPECT_EQ(UserData::GetPlayerDeathNum(), 0);
}

}  // namespace
