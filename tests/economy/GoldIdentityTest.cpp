#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ZoneWorld.h"

namespace {

class GoldIdentityTest : public ZoneWorld {
protected:
    // A piece lying on the ground near `at`, as a dropped one does.
    platform::SceneObject* GroundPiece(int type, glm::vec3 at) {
        platform::SceneObject* o = ObjPool::instance->GetPoolObj(type == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1,
                                                                 tra->m_Gold_Tra.Get(), false);
        o->Get<MM_Gold>()->Init(at, 1);
        return o;
    }

    // A piece is in one place only: every carried entry sits in the backpack (flying in or
    // stacked) and is in one list once; nothing under the gold anchor or in the pool is
    // carried; the pile's pieces are not carried.
    void ExpectOnePlacePerPiece(MM_Player* player, MM_StartGold* pile = nullptr) {
        std::set<const platform::SceneObject*> carried;
        for (int type = 1; type <= 2; ++type)
            for (const auto& ref : type == 1 ? player->goldList_1 : player->goldList_2) {
                const platform::SceneObject* piece = ref.Get();
                if (!piece || piece->IsDestroying()) continue;
                EXPECT_TRUE(carried.insert(piece).second) << "carried twice";
                EXPECT_EQ(piece->Parent(), player->m_Backpack_Tra.Get()) << "carried piece outside the backpack";
                EXPECT_EQ(piece->Get<MM_Gold>()->type, type);
            }
        for (const platform::SceneObject* c : tra->m_Gold_Tra->Children()) {
            EXPECT_FALSE(carried.count(c)) << "carried and on the ground";
        }
        if (!pile) return;
        for (const auto* list : {&pile->goldList_1, &pile->goldList_2}) {
            for (const auto& ref : *list) EXPECT_FALSE(carried.count(ref.Get())) << "carried and in the pile";
        }
    }
    int ActiveCarried(MM_Player* player) {
        int n = 0;
        for (const auto* list : {&player->goldList_1, &player->goldList_2})
            for (const auto& ref : *list) n += ref && ref->ActiveSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(GoldIdentityTest, PiecesPaidIntoAZoneGoBackToThePool) {
    UserData::SetGold(1, 6);
    UserData::SetGold(2, 4);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* first = Zone("First");
    first->addInterval = 0.1f;
    first->Init("First", 6, 1, nullptr);
    MM_UpdateCollider* second = Zone("Second", kZonePos + glm::vec3(0, 0, 10));
    second->addInterval = 0.1f;
    second->Init("Second", 4, 2, nullptr);

    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([&] { return first->GetShownProgress() == 6; }, 10));
    Walk(player, kZonePos + glm::vec3(0, 0, 10));
    ASSERT_TRUE(RunUntil([&] { return second->GetShownProgress() == 4; }, 10));
    Steps(1);

    // Nothing paid stays behind under the gold anchor, and the pool has every piece back.
    EXPECT_EQ(LiveChildren(tra->m_Gold_Tra.Get()), 0);
    EXPECT_EQ(PoolLive(1), 0);
    EXPECT_EQ(PoolLive(2), 0);
    EXPECT_TRUE(player->goldList_1.empty());
    EXPECT_TRUE(player->goldList_2.empty());

    // The returned pieces serve again and the stack shows exactly what is carried.
    player->OnAddGold(1, 3);
    Steps(1);
    EXPECT_EQ(PoolLive(1), 3);
    EXPECT_EQ(ActiveCarried(player), 3);
    ExpectOnePlacePerPiece(player);
}

// A piece picked up and paid out again before its flight into the backpack ended: the late
// end of that first flight must neither hide it mid-air nor stop its landing in the zone.
TEST_F(GoldIdentityTest, APiecePaidOutWhileFlyingInStillLandsAndReturns) {
    MM_Player* player = Commander(kZonePos);
    MM_UpdateCollider* zone = Zone("Quick");
    zone->addInterval = 0.1f;
    zone->Init("Quick", 3, 1, nullptr);
    Steps(2);  // the commander stands inside

    platform::SceneObject* piece = GroundPiece(1, kZonePos + glm::vec3(1, 0, 1));
    player->OnAddGold(1, 1, piece);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 0; }, 0.25));  // paid out mid-flight
    EXPECT_TRUE(piece->Get<MM_Gold>()->isAnim);
    EXPECT_EQ(piece->Parent(), tra->m_Gold_Tra.Get());
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        ExpectOnePlacePerPiece(player);
        if (zone->GetShownProgress() == 0) {
            EXPECT_TRUE(piece->ActiveSelf()) << "hidden while still flying to the zone";
        }
    }
    EXPECT_EQ(zone->GetShownProgress(), 1);
    EXPECT_EQ(PoolLive(1), 0);
    EXPECT_FALSE(piece->ActiveSelf());
}

// Pieces picked up, handed over by the pile and paid out in turn: no piece is ever both
// carried and lying, flying or piled elsewhere, and every carried piece is shown once its
// flight has ended.
TEST_F(GoldIdentityTest, NoPieceIsEverCarriedAndElsewhere) {
    UserData::SetGold(1, 2);
    MM_Player* player = Commander(kOutside);
    MM_StartGold* pile = Pile(3, 3, kZonePos + glm::vec3(0, 0, 20));
    pile->OnInit();
    MM_UpdateCollider* zone = Zone("Mixed");
    zone->addInterval = 0.3f;
    zone->Init("Mixed", 4, 1, nullptr);

    std::vector<platform::SceneObject*> ground;
    for (int i = 0; i < 3; ++i) ground.push_back(GroundPiece(i == 1 ? 2 : 1, kOutside + glm::vec3(i, 0, 2)));
    Steps(10);
    for (platform::SceneObject* g : ground) {
        player->OnAddGold(g->Get<MM_Gold>()->type, 1, g);
        player->OnAddGold(g->Get<MM_Gold>()->type, 1, g);  // the same piece twice adds it once
        Steps(3);
        ExpectOnePlacePerPiece(player, pile);
    }
    Seconds(0.5);
    EXPECT_EQ(UserData::GetGold(1), 4);
    EXPECT_EQ(UserData::GetGold(2), 1);
    EXPECT_EQ(ActiveCarried(player), 5) << "every carried piece is shown in the stack";

    Walk(player, kZonePos + glm::vec3(0, 0, 20));
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        ExpectOnePlacePerPiece(player, pile);
    }
    EXPECT_EQ(UserData::GetGold(1), 7);
    EXPECT_EQ(UserData::GetGold(2), 4);

    Walk(player, kZonePos);
    for (int i = 0; i < 250 && zone->GetShownProgress() < 4; ++i) {
        Steps(1);
        ExpectOnePlacePerPiece(player, pile);
    }
    Seconds(0.5);
    EXPECT_EQ(zone->GetShownProgress(), 4);
    EXPECT_EQ(UserData::GetGold(1), 3);
    EXPECT_EQ(ActiveCarried(player), 3 + 4);
    EXPECT_EQ(PoolLive(1) + PoolLive(2), 3 + 4);  // nothing but the stack is out of the pool

    // Death drops every carried piece: they leave the lists as they reach the ground.
    player->SetSoldierState(SoldierState::Death, 0);
    ExpectOnePlacePerPiece(player, pile);
    EXPECT_EQ(static_cast<int>(LooseGold().size()), 7);
}

// Pieces picked up one after another each fly their whole way in: the landing of the first
// does not snap the others into the stack mid-air, and all end up shown in their slots.
TEST_F(GoldIdentityTest, APieceFlyingInKeepsItsFlightWhenAnotherLands) {
    MM_Player* player = Commander(kOutside);
    platform::SceneObject* first = GroundPiece(1, kOutside + glm::vec3(3, 0, 0));
    platform::SceneObject* second = GroundPiece(1, kOutside + glm::vec3(0, 0, 3));
    Steps(5);
    player->OnAddGold(1, 1, first);
    Steps(5);
    player->OnAddGold(1, 1, second);
    ASSERT_TRUE(RunUntil([&] { return !first->Get<MM_Gold>()->isAnim; }, 0.5));
    EXPECT_TRUE(second->Get<MM_Gold>()->isAnim);
    EXPECT_GT(glm::length(second->LocalPosition()), 0.2f) << "snapped into the stack mid-air";
    Seconds(0.5);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_NEAR(first->LocalPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(second->LocalPosition().y, 0.02f, 1e-5f);
}

// The gold still carried at a win is lost: the stack on his back goes with the counts.
TEST_F(GoldIdentityTest, AWonLevelLeavesNoPieceOnHisBack) {
    UserData::SetGold(1, 2);
    UserData::SetGold(2, 3);
    MM_Player* player = Commander(kOutside);
    ASSERT_EQ(ActiveCarried(player), 5);
    player->OnGame_Win();
    Steps(1);
    EXPECT_EQ(ActiveCarried(player), 0);
    EXPECT_EQ(LiveChildren(player->m_Backpack_Tra.Get()), 0);
    ExpectOnePlacePerPiece(player);
}

}  // namespace
