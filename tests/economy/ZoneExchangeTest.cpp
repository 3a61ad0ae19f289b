/*
 * Drives the exchange zone that turns carried Gold_2 into Gold_1, checking when it is offered,
 * what it pays out and how fast. The tests write level, player level, start flag and gold into
 * UserData first, then create the commander and the exchange, and call OnInit last, since the
 * result depends on all of these. After that they step the physics and compare the save, the
 * commander's gold lists and the pool. The cases share one scene and one save, so a looping test
 * destroys its objects before the next case.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZoneWorld.h"

namespace {

class ZoneExchangeTest : public ZoneWorld {};

TEST_F(ZoneExchangeTest, IsOfferedOnlyFromItsLevelsOn) {
    struct Case {
        int level;
        int playerLevel;
        bool started;    // the level's first barracks is built
        bool startShow;  // offered before that
        bool offered;
    };
    // The first two rows set the lower bounds: level 3 with player level 2 is offered, while 3
    // with 1 and 2 with 5 are not. The last two rows differ in isStartShow alone, which stands in
    // for the missing start flag.
    const Case cases[] = {
        {3, 2, true, false, true},   {5, 3, true, false, true},
        {2, 5, true, false, false},  // levels 1 and 2 whatever the commander's level
        {1, 5, true, false, false},  {3, 1, true, false, false},
        {3, 2, false, false, false}, {3, 2, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << "/" << c.playerLevel << " started " << c.started << " show "
                                          << c.startShow);
        UserData::SetRecentLevel(c.level);
        UserData::SetPlayerLevel(c.playerLevel);
        UserData::SetIsStartGame(c.started ? 1 : 0);
        MM_ChangeGold* change = Exchange();
        // Must be set before OnInit, because the offer is checked straight after that call.
        change->isStartShow = c.startShow;
        change->OnInit();
        EXPECT_EQ(change->IsUnlock(), c.offered);
        EXPECT_EQ(change->m_ChangeCollider_Obj->ActiveSelf(), c.offered);
        Scene().Destroy(&change->Object());
        // One step lets the destruction finish, so the old exchange does not share the spot with
        // the next one.
        Steps(1);
    }
}

TEST_F(ZoneExchangeTest, TurnsEachGold2IntoGoldVarGold1WhileHeStandsStill) {
    struct Case {
        int goldVar;
        int gold2;
    };
    for (const Case c : {Case{1, 3}, Case{3, 2}}) {
        SCOPED_TRACE(c.goldVar);
        UserData::SetRecentLevel(3);
        UserData::SetPlayerLevel(2);
        UserData::SetIsStartGame(1);
        // One Gold_1 is there from the start, so the totals below show that the exchange adds to
        // what is carried instead of replacing it. That is where the 1 + in the expected counts
        // comes from.
        UserData::SetGold(1, 1);
        UserData::SetGold(2, c.gold2);
        MM_Player* player = Commander(kOutside);
        MM_ChangeGold* change = Exchange();
        change->goldVar = c.goldVar;
        change->OnInit();

        // Walking through changes nothing.
        player->SetSoldierState(SoldierState::Move, 0);
        Walk(player, kZonePos);
        Seconds(1);
        EXPECT_EQ(UserData::GetGold(2), c.gold2);
        EXPECT_FALSE(change->IsChange());

        // Every frame the save holds the change of every Gold_2 that has left: a quit loses nothing.
        player->SetSoldierState(SoldierState::Idle, 0);
        // The value that must stay constant, counted in Gold_1. For goldVar 3 and two Gold_2 it is
        // 1 + 3 * 2 = 7; after one exchange the save must hold 4 and 1, which is again 7.
        const int worth = UserData::GetGold(1) + c.goldVar * UserData::GetGold(2);
        // Allows 0.2 s for each Gold_2 plus one spare second for the start and the last flights.
        // Three pieces give 1.6 s, about 80 steps of 0.02 s.
        for (int i = 0; i < static_cast<int>((0.2 * c.gold2 + 1) / kStep); ++i) {
            Steps(1);
            ASSERT_EQ(UserData::GetGold(1) + c.goldVar * UserData::GetGold(2), worth) << "frame " << i;
        }
        EXPECT_EQ(UserData::GetGold(2), 0);  // stops when no Gold_2 is left
        EXPECT_EQ(UserData::GetGold(1), 1 + c.goldVar * c.gold2);
        EXPECT_EQ(static_cast<int>(player->goldList_1.size()), 1 + c.goldVar * c.gold2);
        EXPECT_TRUE(player->goldList_2.empty());
        EXPECT_EQ(PoolLive(2), 0);  // paid-in pieces went back to the pool
        EXPECT_EQ(PoolLive(1), 1 + c.goldVar * c.gold2);
        for (const auto& piece : player->goldList_1) {
            EXPECT_TRUE(piece->ActiveSelf());
            EXPECT_EQ(piece->Parent(), player->m_Backpack_Tra.Get());
        }

        // Leaving stops it; gold brought back in is not changed until he stands inside again.
        Walk(player, kOutside);
        // The commander is teleported, so the physics needs to step before the exchange can notice
        // that he has left.
        Steps(2);
        EXPECT_FALSE(change->IsChange());
        player->OnAddGold(2, 1);
        Seconds(1);
        EXPECT_EQ(UserData::GetGold(2), 1);
        Scene().Destroy(&change->Object());
        Scene().Destroy(&player->Object());
        Steps(1);
    }
}

TEST_F(ZoneExchangeTest, KeepsItsRhythmOfOnePieceEveryIntervalAcrossAReinit) {
    UserData::SetRecentLevel(3);
    UserData::SetPlayerLevel(2);
    UserData::SetIsStartGame(1);
    UserData::SetGold(2, 5);
    MM_Player* player = Commander(kZonePos);
    MM_ChangeGold* change = Exchange();
    change->OnInit();
    std::vector<double> paid;
    int left = 5;
    bool flewFromTheExchange = false;  // the change starts its flight at the exchange
    // Five pieces at 0.2 s need about one second; 100 steps give two, so a stalled exchange ends
    // the loop and fails the size check below.
    for (int i = 0; i < 100 && left > 0; ++i) {
        Steps(1);
        // The exchange object stands 3 units from the area where the commander is, so a flying
        // piece within 0.6 of it can't be one that is already near his stack.
        for (const auto& piece : player->goldList_1)
            if (piece->Get<MM_Gold>()->isAnim &&
                glm::distance(piece->Position(), change->Object().Position()) < 0.6f)
                flewFromTheExchange = true;
        // Falls about 0.4 s into the run, between payments, so a timer restarted by OnInit would
        // show up as a gap that is too long or too short.
        if (i == 20) change->OnInit();  // the first barracks is built: the base re-initialises
        // Stores one time per piece, even when several leave in the same frame. Two pieces at once
        // would give a gap of 0 and fail the check against 0.2.
        for (; left > UserData::GetGold(2); --left) paid.push_back(Scene().GetClock().Time());
    }
    ASSERT_EQ(paid.size(), 5u);
    for (size_t i = 1; i < paid.size(); ++i) EXPECT_NEAR(paid[i] - paid[i - 1], 0.2, 0.03) << i;
    Seconds(0.5);
    EXPECT_TRUE(flewFromTheExchange);
    EXPECT_EQ(UserData::GetGold(1), 5);
    EXPECT_EQ(player->goldList_1.size(), 5u);
}

}  // namespace
