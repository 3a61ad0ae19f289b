/*
 * Takes gold pieces through their loose, held and flying states and checks physics, placement and
 * callbacks. A piece comes from the object pool, gets its mode from Init and may then be flown by
 * OnAddGoldAnim; Steps and Seconds advance the world before results are read. The sub-flight case
 * goes through the commander's OnSubGold and reads his stack instead.
 */
#include <gtest/gtest.h>

#include "SoldierWorld.h"
#include "data/ObjPool.h"

namespace {

class GoldTest : public SoldierWorld {
protected:
    // Type 2 takes the second prefab, any other value the first.
    MM_Gold* Piece(int type = 1) {
        platform::SceneObject* o =
            ObjPool::instance->GetPoolObj(type == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1, tra->m_Gold_Tra.Get(), false);
        return o->Get<MM_Gold>();
    }
};

TEST_F(GoldTest, InitSetsTheLooseOrHeldPhysicsMode) {
    // The launch velocity is checked against ranges, so one piece could fall inside them by luck;
    // twenty are sampled.
    for (int i = 0; i < 20; ++i) {
        MM_Gold* g = Piece();
        g->Init(glm::vec3(1, 2, 3), 1);
        const glm::vec3 v = g->rigidbody->Velocity();
        EXPECT_GE(v.y, 1.0f);
        EXPECT_LE(v.y, 5.0f);
        EXPECT_LE(std::abs(v.x), 5.0f);
        EXPECT_LE(std::abs(v.z), 5.0f);
        EXPECT_TRUE(g->rigidbody->useGravity);
        EXPECT_TRUE(g->boxCollider->Enabled());
        EXPECT_FALSE(g->boxCollider->isTrigger);
        EXPECT_EQ(g->startPos, glm::vec3(1, 2, 3));
    }

    MM_Gold* held = Piece();
    held->Init(glm::vec3(0, 0.5f, 0), 0);
    EXPECT_EQ(held->rigidbody->Velocity(), glm::vec3(0.0f));
    EXPECT_FALSE(held->rigidbody->useGravity);
    EXPECT_FALSE(held->boxCollider->Enabled());
    EXPECT_TRUE(held->boxCollider->isTrigger);

    // Any other mode leaves the physics as it was and only places the piece.
    MM_Gold* other = Piece();
    // Mode 1 first gives a velocity of at least 1 upward, so an unchanged value below can't be
    // mistaken for a reset to zero.
    other->Init(glm::vec3(0.0f), 1);
    const glm::vec3 before = other->rigidbody->Velocity();
    other->Object().SetLocalScale(glm::vec3(3));
    other->Init(glm::vec3(4, 0, 4), 2);
    EXPECT_EQ(other->rigidbody->Velocity(), before);
    EXPECT_TRUE(other->boxCollider->Enabled());
    EXPECT_EQ(other->startPos, glm::vec3(4, 0, 4));
    EXPECT_EQ(other->Object().LocalPosition(), glm::vec3(4, 0, 4));
    EXPECT_EQ(other->Object().LocalScale(), glm::vec3(1));
}

TEST_F(GoldTest, AnAddFlightRunsItsCallbackBeforeTheSecondRequestOrTheDeactivation) {
    MM_Gold* g = Piece();
    g->Init(glm::vec3(5, 0, 0), 0);
    platform::SceneObject* target = Scene().CreateObject("Backpack");
    target->SetPosition(glm::vec3(0, 2, 0));
    int first = 0, second = 0;
    bool activeInCallback = false;
    g->OnAddGoldAnim(glm::vec3(0.0f), target, [&] {
        ++first;
        activeInCallback = g->Object().ActiveSelf();
    });
    EXPECT_TRUE(g->isAnim);
    EXPECT_EQ(g->Object().Parent(), target);
    // Leaves the piece in mid-flight, so the second request meets a running one.
    Steps(5);
    g->OnAddGoldAnim(glm::vec3(0, 1, 0), target, [&] { ++second; });  // ignored
    Seconds(0.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(activeInCallback);
    EXPECT_FALSE(g->Object().ActiveSelf());
    EXPECT_FALSE(g->isAnim);
    // The position is local to the target: the ignored request aimed at (0, 1, 0) and would give a
    // length of 1.
    EXPECT_NEAR(glm::length(g->Object().LocalPosition()), 0.0f, 1e-4f);
}

TEST_F(GoldTest, ASubFlightLaysTheStackOutBeforeItsCallback) {
    UserData::SetGold(1, 2);
    MM_Player* player = Commander();
    size_t stackInCallback = 0;
    ASSERT_TRUE(player->OnSubGold(1, 1, glm::vec3(3, 0, 3), [&] { stackInCallback = player->goldList_1.size(); }));
    // Paying left 1 of 2, so the callback sees 4 only if the stack was laid out again first.
    UserData::SetGold(1, 4);  // gold arrives while the piece flies
    Seconds(0.4);
    EXPECT_EQ(stackInCallback, 4u);
}

// A carried piece can be dropped while it is still flying in (the commander dies): the
// drop stops the flight, so the loose piece is not yanked away and hidden.
TEST_F(GoldTest, DroppingAPieceStopsItsFlight) {
    MM_Gold* g = Piece();
    g->Init(glm::vec3(0.0f), 0);
    platform::SceneObject* target = Scene().CreateObject("Backpack");
    target->SetPosition(glm::vec3(0, 5, 0));
    bool ran = false;
    g->OnAddGoldAnim(glm::vec3(0.0f), target, [&] { ran = true; });
    Steps(5);
    // Init sets the local position, so the piece must leave the target first or (2, 1, 2) would
    // count from there.
    g->Object().SetParent(tra->m_Gold_Tra.Get(), true);
    g->Init(glm::vec3(2, 1, 2), 1);
    // Long enough for an unstopped flight to land, run its callback and hide the piece.
    Seconds(0.5);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(g->Object().ActiveSelf());
    EXPECT_FALSE(g->isAnim);
    EXPECT_GT(glm::distance(g->Object().Position(), glm::vec3(0, 5, 0)), 1.0f);
}

}  // namespace
