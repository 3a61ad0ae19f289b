#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZoneWorld.h"

namespace {

class ZoneTest : public ZoneWorld {
protected:
    int ownerCalls = 0;
    double ownerTime = -1;

    MM_UpdateCollider* OwnedZone(const std::string& name, int target, int kind, float interval = 0.5f, int addPro = 1) {
        MM_UpdateCollider* zone = Zone(name);
        zone->addInterval = interval;
        zone->addPro = addPro;
        zone->Init(name, target, kind, [this] {
            ++ownerCalls;
            ownerTime = Scene().GetClock().Time();
        });
        return zone;
    }
    static int Saved(const std::string& name) { return UserData::GetUnlockProgress(name); }
    float Fill(MM_UpdateCollider* zone) { return zone->m_Progress_Img->FillAmount(); }
    std::string Number(MM_UpdateCollider* zone) { return zone->m_Progress_Text->text; }
};

// Stands the commander in a zone of ten and records each departure (the carried count drops)
// and each landing (the shown progress rises), checking at every frame that the gold that
// left the stack is already in the zone's save: a quit at any frame loses nothing.
TEST_F(ZoneTest, PaysInTheRhythmAndCallsTheOwnerWhenTheLastPieceLands) {
    UserData::SetGold(1, 12);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* zone = OwnedZone("CreateSoldier_10", 10, 1);
    EXPECT_EQ(ownerCalls, 0);
    EXPECT_EQ(Number(zone), "10");
    EXPECT_FLOAT_EQ(Fill(zone), 0.0f);

    Steps(2);
    Walk(player, kZonePos);
    const double entered = Scene().GetClock().Time();
    std::vector<double> departures, landings;
    int gold = UserData::GetGold(1), shown = 0;
    for (int frame = 0; frame < 600 && ownerCalls == 0; ++frame) {
        Steps(1);
        const double now = Scene().GetClock().Time();
        ASSERT_EQ(UserData::GetGold(1) + Saved("CreateSoldier_10"), 12) << "at " << now;
        for (; gold > UserData::GetGold(1); --gold) departures.push_back(now);
        for (; shown < zone->GetShownProgress(); ++shown) landings.push_back(now);
        if (shown == 5) {
            EXPECT_FLOAT_EQ(Fill(zone), 0.5f);
            EXPECT_EQ(Number(zone), "5");
        }
    }
    ASSERT_EQ(departures.size(), 10u);
    ASSERT_EQ(landings.size(), 10u);
    EXPECT_NEAR(departures[0] - entered, 0.5, 0.05);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(landings[i] - departures[i], 0.3, 0.03) << "piece " << i;
        if (i > 0) {
            EXPECT_NEAR(departures[i] - departures[i - 1], 0.8, 0.05) << "piece " << i;
        }
    }
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_DOUBLE_EQ(ownerTime, landings.back());
    EXPECT_GT(ownerTime, departures.back());
    EXPECT_EQ(UserData::GetGold(1), 2);
    EXPECT_EQ(Saved("CreateSoldier_10"), 10);
    EXPECT_EQ(Number(zone), "0");
    EXPECT_FLOAT_EQ(Fill(zone), 1.0f);

    Seconds(3);  // complete: nothing more is taken
    EXPECT_EQ(UserData::GetGold(1), 2);
}

TEST_F(ZoneTest, AZoneAlreadyPaidCallsItsOwnerAtOnceAndTakesNothing) {
    struct Case {
        int saved;
        int target;
    };
    // The second save holds more than the target (an old build, a changed price): clamped.
    for (const Case c : {Case{10, 10}, Case{14, 10}, Case{3, 0}}) {
        SCOPED_TRACE(c.saved);
        ownerCalls = 0;
        const std::string name = "Paid_" + std::to_string(c.saved);
        UserData::SetUnlockProgress(name, c.saved);
        UserData::SetGold(1, 5);
        MM_Player* player = Commander(kOutside);
        MM_UpdateCollider* zone = OwnedZone(name, c.target, 1);
        EXPECT_EQ(ownerCalls, 1);
        EXPECT_EQ(Number(zone), "0");
        EXPECT_FLOAT_EQ(Fill(zone), 1.0f);
        EXPECT_EQ(zone->curPro, c.target);

        Walk(player, kZonePos);
        Seconds(2);
        EXPECT_EQ(ownerCalls, 2);  // entering a complete zone calls the owner again
        EXPECT_EQ(UserData::GetGold(1), 5);
        player->Object().SetActive(false);
        zone->Object().SetActive(false);
    }
}

TEST_F(ZoneTest, WalkingThroughPaysNothingButPayingGoesOnOnceStarted) {
    UserData::SetGold(1, 10);
    MM_Player* player = Commander(kOutside);
    OwnedZone("Walk", 10, 1);
    player->SetSoldierState(SoldierState::Move, 0);
    Walk(player, kZonePos);
    Seconds(2);
    EXPECT_EQ(UserData::GetGold(1), 10);

    player->SetSoldierState(SoldierState::Idle, 0);
    Steps(1);  // one physics step standing still
    player->SetSoldierState(SoldierState::Move, 0);
    Walk(player, kZonePos + glm::vec3(0.5f, 0, 0.5f));  // still inside
    Seconds(2);
    EXPECT_EQ(UserData::GetGold(1), 8);
}

TEST_F(ZoneTest, LeavingWithPiecesInFlightLosesAndRepaysNothing) {
    UserData::SetGold(1, 10);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* zone = OwnedZone("Leave", 5, 1, 0.1f);
    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 8; }, 3));
    ASSERT_EQ(zone->GetShownProgress(), 0);  // both still flying
    EXPECT_EQ(zone->GetFlyingPro(), 2);

    // A fresh zone of the same name (the app started again now) already has both pieces.
    MM_UpdateCollider* reloaded = Zone("Reloaded", glm::vec3(0, 0, 40));
    reloaded->Init("Leave", 5, 1, nullptr);
    EXPECT_EQ(reloaded->GetShownProgress(), 2);
    EXPECT_EQ(reloaded->curPro, 2);

    Walk(player, kOutside);
    Steps(1);
    EXPECT_FALSE(zone->IsAdd());
    EXPECT_EQ(zone->curPro, 2);
    Seconds(0.5);
    EXPECT_EQ(zone->GetShownProgress(), 2);
    EXPECT_EQ(Saved("Leave"), 2);
    EXPECT_EQ(UserData::GetGold(1), 8);

    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([&] { return ownerCalls > 0; }, 10));
    Seconds(1);
    EXPECT_EQ(Saved("Leave"), 5);
    EXPECT_EQ(UserData::GetGold(1), 5);  // exactly the price
}

TEST_F(ZoneTest, EachPieceIsCreditedWithWhatItTook) {
    struct Case {
        int addPro;
        int target;
        int gold;
        int progress;  // saved progress once nothing more happens
        int goldLeft;
        int saved = 0;  // progress in the save before
    };
    const Case cases[] = {
        {1, 3, 5, 3, 2},
        {3, 10, 20, 10, 10},    // 3 + 3 + 3, then only the 1 still needed
        {5, 10, 7, 5, 2},       // the second payment needs 5: refused, he stands without effect
        {1, 2, 5, 2, 3, -4},    // a damaged save below 0 counts as nothing paid
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addPro);
        const std::string name = "Credit_" + std::to_string(n++);
        UserData::SetUnlockProgress(name, c.saved);
        UserData::SetGold(1, c.gold);
        MM_Player* player = Commander(kOutside);
        MM_UpdateCollider* zone = OwnedZone(name, c.target, 1, 0.5f, c.addPro);
        Walk(player, kZonePos);
        Seconds(12);
        EXPECT_EQ(Saved(name), c.progress);
        EXPECT_EQ(zone->GetShownProgress(), c.progress);
        EXPECT_EQ(UserData::GetGold(1), c.goldLeft);
        player->Object().SetActive(false);
        zone->Object().SetActive(false);
    }
}

TEST_F(ZoneTest, ACommanderWithoutGoldOfTheZonesKindStandsWithoutEffect) {
    UserData::SetGold(1, 4);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* zone = OwnedZone("Kind2", 3, 2);
    Walk(player, kZonePos);
    Seconds(3);
    EXPECT_EQ(UserData::GetGold(1), 4);
    EXPECT_EQ(Saved("Kind2"), 0);
    EXPECT_EQ(zone->curPro, 0);
    EXPECT_EQ(player->goldList_1.size(), 4u);
}

// The owner hides the zone when it completes: the last landing still reaches it, and a
// zone destroyed while a piece flies is skipped without harm (the save already has it).
TEST_F(ZoneTest, ALandingReachesAHiddenZoneAndSkipsADestroyedOne) {
    UserData::SetGold(1, 5);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* zone = Zone("Hide");
    zone->addInterval = 0.1f;
    zone->Init("Hide", 2, 1, [&] { zone->Object().SetActive(false); ++ownerCalls; });
    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([&] { return ownerCalls > 0; }, 5));
    EXPECT_FALSE(zone->Object().ActiveSelf());
    EXPECT_EQ(Saved("Hide"), 2);

    MM_UpdateCollider* doomed = OwnedZone("Doomed", 5, 1, 0.1f);
    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 2; }, 3));
    Scene().Destroy(&doomed->Object());
    Seconds(0.5);
    EXPECT_EQ(Saved("Doomed"), 1);
    EXPECT_EQ(UserData::GetGold(1), 2);
}

// The base is rebuilt while a piece flies (its anchor is cleared): the piece never lands, but
// the save has it, and the owner showing the zone again finds it complete.
TEST_F(ZoneTest, APieceLostInFlightIsStillPaidWhenTheZoneIsShownAgain) {
    UserData::SetGold(1, 3);
    MM_Player* player = Commander(kOutside);
    MM_UpdateCollider* zone = OwnedZone("Lost", 1, 1);
    Walk(player, kZonePos);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 2; }, 2));
    Scene().DestroyChildren(tra->m_Gold_Tra.Get());
    Seconds(1);
    EXPECT_EQ(ownerCalls, 0);
    EXPECT_EQ(UserData::GetGold(1), 2);
    zone->Init("Lost", 1, 1, [this] { ++ownerCalls; });
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(Number(zone), "0");
}

}  // namespace
