/*
 * Boots the game from seeded saves, moves the commander or a soldier to the station, and compares
 * the result in the station's own counters, the saved values and what is on show, which have to
 * agree. Gold runs one way: carried pieces fill the store, the store turns into charges, and a
 * charge is spent on a soldier walking in. Deposit tests therefore seed 40 charges, which stops
 * the conversion and keeps the store readable. Where rows of a table need different saves, each
 * row boots again, so objects fetched before a boot must not be used after it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "economy/UpgradeWorld.h"
#include "platform/ui/UiText.h"

// The soldier-upgrade station on the real base: the store, the charges and their tokens,
// deposits, soldiers raised along their line, the barracks' detour and the level reset.
class UpgradeSoldierTest : public UpgradeWorld {
protected:
    // Reads as store and capacity, such as "4/20", so comparing the whole string also pins the
    // capacity at 20.
    std::string StoreText() { return Station()->m_CurGold_Text->text; }
    // Both positions are read from the live scene, so call them only after the boot whose station
    // is meant.
    glm::vec3 DepositPos() { return Station()->m_AddGoldCollider_Obj->Position(); }
    glm::vec3 UpgradePos() { return Station()->m_UpgradePos_Tra->Position(); }
};

TEST_F(UpgradeSoldierTest, TheStoreBecomesChargesUpToTheCapAndEachChargeIsAToken) {
    // Row 39/5 traced: 39 is under the cap of 40, so one unit is converted, giving 41 charges and
    // a store of 4; the next test finds 41 and stops. Row 40/3 never starts.
    struct Case {
        int charges, store;
        int wantCharges, wantStore;
    };
    // Two charges per stored unit; the cap is tested before each conversion, so 39 ends at 41.
    const Case cases[] = {{0, 5, 10, 0}, {39, 5, 41, 4}, {40, 3, 40, 3}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("charges " + std::to_string(c.charges) + " store " + std::to_string(c.store));
        BootWith(BuiltStation(c.charges, c.store));
        ASSERT_TRUE(Station()->IsUnlock());
        // Long enough for the five conversions of the first row, and it gives the capped rows time
        // to show a conversion that should not happen.
        Seconds(8);
        EXPECT_EQ(Station()->GetCurUpgradeNum(), c.wantCharges);
        EXPECT_EQ(UserData::GetUpgradeNum("UpgradeSoldier"), c.wantCharges);
        EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), c.wantStore);
        EXPECT_EQ(StoreText(), std::to_string(c.wantStore) + "/20");
        EXPECT_EQ(ActiveTokens(), c.wantCharges);
    }
}

TEST_F(UpgradeSoldierTest, TokensFillAThreeByThreeLayerThenStackUpwards) {
    // Twelve charges fill one layer of nine and put three tokens on the next; the empty store
    // keeps the count from changing during the test.
    BootWith(BuiltStation(12, 0));
    // Hidden tokens remain children, so an index still names the same token after charges are
    // spent.
    const auto& tokens = Station()->m_UpgradeNum_Tra->Children();
    ASSERT_EQ(ActiveTokens(), 12);
    const glm::vec3 step = Station()->numPosInterval;
    struct Case {
        int index;
        glm::vec3 want;  // in steps: column, layer, row (rows run towards the camera)
    };
    // Column is index % 3, row is index / 3 % 3 counted in negative z, and layer is index / 9.
    // Index 11 gives column 2, row 0, layer 1.
    const Case cases[] = {{0, {0, 0, 0}},  {2, {2, 0, 0}}, {4, {1, 0, -1}},
                          {8, {2, 0, -2}}, {9, {0, 1, 0}}, {11, {2, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const glm::vec3 at = tokens[static_cast<size_t>(c.index)]->LocalPosition();
        EXPECT_NEAR(at.x, c.want.x * step.x, 1e-4);
        EXPECT_NEAR(at.y, c.want.y * step.y, 1e-4);
        EXPECT_NEAR(at.z, c.want.z * step.z, 1e-4);
    }
    // Spent charges hide their tokens from the top down.
    UserData::SetUpgradeNum("UpgradeSoldier", 5);
    // The count was changed directly in the save, so this call brings the tokens into line with
    // it: indexes 0 to 4 stay active.
    Station()->OnShowUpdateNum();
    EXPECT_EQ(ActiveTokens(), 5);
    EXPECT_TRUE(tokens[4]->ActiveSelf());
    EXPECT_FALSE(tokens[5]->ActiveSelf());
}

TEST_F(UpgradeSoldierTest, ANewLevelGameStartsTheStoreAtStartGold) {
    auto save = StationLevel();
    // These keys come after the base save and win over it. The price is already paid, so it is the
    // level's game not having started that keeps the station locked, and the leftover 17 must give
    // way to 5.
    for (auto e : {SavedInt("IsStartGame", 0), SavedInt("UnlockProgress_UpgradeSoldier0", 999),
                   SavedInt("ItemHasGold_UpgradeSoldier_1", 17)})
        save.push_back(e);
    BootWith(save);
    EXPECT_FALSE(Station()->IsUnlock());
    EXPECT_FALSE(Shown(Station()->m_Upgrade_Objs[0]));
    EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), 5);

    // The first barracks starts the game and every base item re-evaluates.
    UserData::SetIsStartGame(1);
    // Setting the flag is followed by this call, which makes the station look at it again.
    Manager()->OnGame_IsUnlock();
    ASSERT_TRUE(Station()->IsUnlock());
    EXPECT_TRUE(Shown(Station()->m_Upgrade_Objs[0]));
    EXPECT_TRUE(Shown(Station()->m_AddGoldCollider_Obj));
    EXPECT_EQ(StoreText(), "5/20");
    // Five stored units at two charges each give 10.
    ASSERT_TRUE(RunUntil([&] { return Station()->GetCurUpgradeNum() == 10; }, 6));
    EXPECT_EQ(StoreText(), "0/20");
}

TEST_F(UpgradeSoldierTest, StandingInTheDepositAreaFillsTheStoreWithWhatHeCarries) {
    struct Case {
        int store, gold;
        int wantStore, wantGold;
    };
    // In the second row 17 leaves room for 3, so 3 of the 6 pieces go in and 3 stay with him.
    const Case cases[] = {{0, 6, 6, 0}, {17, 6, 20, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("store " + std::to_string(c.store) + " gold " + std::to_string(c.gold));
        // At the charge cap nothing is converted, so the store only grows.
        auto save = BuiltStation(40, c.store);
        save.push_back(SavedInt("Gold_1", c.gold));
        BootWith(save);
        Stand(DepositPos());
        // Allows half a second for each unit expected plus 1.5 seconds of slack: 4.5 seconds for
        // the first row, 3 for the second.
        Seconds(0.5 * (c.wantStore - c.store) + 1.5);
        EXPECT_EQ(Station()->GetCurGold(), c.wantStore);
        EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), c.wantStore);
        EXPECT_EQ(UserData::GetGold(1), c.wantGold);
        // The pieces on his back must match the saved count.
        EXPECT_EQ(static_cast<int>(Player()->goldList_1.size()), c.wantGold);
        EXPECT_EQ(StoreText(), std::to_string(c.wantStore) + "/20");
        // Leaving stops it; nothing more leaves him.
        Stand(Far());
        Seconds(2);
        EXPECT_EQ(UserData::GetGold(1), c.wantGold);
    }
}

TEST_F(UpgradeSoldierTest, AStopWhileAPieceFliesKeepsItInTheStore) {
    auto save = BuiltStation(40, 2);
    save.push_back(SavedInt("Gold_1", 4));
    BootWith(save);
    Stand(DepositPos());
    // Stops on the frame where the save shows one piece paid. The store must be credited in that
    // same save, not when the piece lands: 4 carried and 2 stored become 3 and 3.
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(1) == 3; }, 3));
    Reopen();  // the same save, as the game left it this frame
    EXPECT_EQ(UserData::GetGold(1), 3);
    EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), 3);
    EXPECT_EQ(StoreText(), "3/20");
}

TEST_F(UpgradeSoldierTest, ARefusedPaymentPutsNothingInTheStore) {
    auto save = BuiltStation(40, 0);
    save.push_back(SavedInt("Gold_1", 5));
    BootWith(save);
    // The save says he carries gold, but he has no piece to hand over: every payment is refused.
    Player()->goldList_1.clear();
    Stand(DepositPos());
    Seconds(4);
    EXPECT_EQ(Station()->GetCurGold(), 0);
    EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), 0);
    EXPECT_EQ(UserData::GetGold(1), 5);
    EXPECT_EQ(StoreText(), "0/20");
    // A refused payment must not use up the first-deposit event either.
    EXPECT_TRUE(EventValues("FirstEvent", "UpgradeSoldier_AddGold").empty());
}

TEST_F(UpgradeSoldierTest, FirstTimeEventsAreSentOncePerInstallation) {
    auto save = BuiltStation(40, 0);
    save.push_back(SavedInt("Gold_1", 8));
    BootWith(save);
    Manager()->OnGame_IsUnlock();  // re-evaluating again reports nothing new
    Stand(DepositPos());
    // Waits for several deposits, so that the single event expected below proves the later ones
    // sent nothing.
    ASSERT_TRUE(RunUntil([&] { return UserData::GetItemHasGold("UpgradeSoldier", 1) >= 3; }, 5));
    // Counts this station's level 0 entry alone, since other values may be reported under the same
    // key.
    const auto unlocked = [&] {
        int n = 0;
        for (const std::string& v : EventValues("FirstEvent", "UnlockBarrack")) n += v == "UpgradeSoldier*0";
        return n;
    };
    EXPECT_EQ(unlocked(), 1);
    EXPECT_EQ(EventValues("FirstEvent", "UpgradeSoldier_AddGold"), std::vector<std::string>{"1"});

    Reopen();
    Stand(DepositPos());
    // The store reopens with the first run's units, so reaching 5 takes new deposits, and these
    // must stay silent.
    ASSERT_TRUE(RunUntil([&] { return UserData::GetItemHasGold("UpgradeSoldier", 1) >= 5; }, 5));
    EXPECT_EQ(unlocked(), 0);
    EXPECT_TRUE(EventValues("FirstEvent", "UpgradeSoldier_AddGold").empty());
}

TEST_F(UpgradeSoldierTest, ASoldierWalkingInBecomesTheStationsKindOfHisLine) {
    struct Case {
        const char* name;
        // In these rows the last digit is the step within a line. A level 0 station raises to step
        // 2 and level 1 to step 3, for one charge however many steps are gained: 101 becomes 103
        // and charges go from 3 to 2.
        int stationLevel, charges, kind;
        int wantKind, wantCharges;
    };
    const Case cases[] = {
        {"level 0 raises the first kind", 0, 3, 101, 102, 2},
        {"level 1 raises the first kind two steps", 1, 3, 101, 103, 2},
        {"level 1 raises the second kind", 1, 1, 112, 113, 0},
        {"no charge: home unchanged", 0, 0, 101, 101, 0},
        {"already the station's kind: home, charge kept", 0, 3, 102, 102, 3},
        {"past the station's kind: home, charge kept", 0, 3, 103, 103, 3},
        {"top of the line: home, charge kept", 1, 2, 123, 123, 2},
    };
    const glm::vec3 home(-6, 0, -3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto save = BuiltStation(c.charges, 0);
        if (c.stationLevel == 1) {
            // Level 1 asks for a later campaign level and commander level 3.
            for (auto e : {SavedInt("recentlevel", 9), SavedInt("PlayerLevel", 3),
                           SavedInt("UnlockLevel_UpgradeSoldier", 1), SavedInt("UnlockProgress_UpgradeSoldier1", 999)})
                save.push_back(e);
        }
        BootWith(save);
        ASSERT_EQ(Station()->GetCurLevel(), c.stationLevel);
        MM_PlayerSoldier* soldier = MakeSoldier(c.kind, UpgradePos(), home, 0, 7);
        ASSERT_NE(soldier, nullptr);
        // An upgrade replaces the object, which leaves the raw soldier pointer dangling. This
        // reference tells when that has happened, so it must be tested before soldier is read in
        // the wait below.
        const platform::Ref<platform::SceneObject> first(&soldier->Object());
        // Ends in either of two ways: the old soldier is gone because he was raised, or he was
        // left as he is and sent home.
        ASSERT_TRUE(RunUntil([&] { return !first || first->IsDestroying() || soldier->endPos == home; }, 10));

        const std::vector<MM_PlayerSoldier*> all = Soldiers();
        ASSERT_EQ(all.size(), 1u);
        MM_PlayerSoldier* now = all[0];
        EXPECT_EQ(now->soldierID, c.wantKind);
        EXPECT_EQ(SavedKind(0, 7), c.wantKind);
        EXPECT_EQ(UserData::GetUpgradeNum("UpgradeSoldier"), c.wantCharges);
        EXPECT_EQ(ActiveTokens(), c.wantCharges);
        // A replacement takes over the home position and the (itemID, posID) slot, so the save
        // still holds one entry for him.
        EXPECT_EQ(now->itemPos, home);
        EXPECT_EQ(now->endPos, home);
        EXPECT_EQ(now->itemID, 0);
        EXPECT_EQ(now->posID, 7);
        const bool upgraded = c.wantKind != c.kind;
        EXPECT_EQ(now->isUpgrade, upgraded);
        if (upgraded) {
            EXPECT_LT(glm::distance(now->Object().Position(), Station()->m_CreatePos_Tra->Position()), 0.5f);
        }
        // He walks home and stays what he is.
        ASSERT_TRUE(RunUntil(
            [&] {
                // Height is dropped so that only the distance on the ground counts.
                glm::vec3 d = now->Object().Position() - home;
                d.y = 0;
                return glm::length(d) < 0.6f;
            },
            10));
        ASSERT_EQ(Soldiers().size(), 1u);
        EXPECT_EQ(Soldiers()[0]->soldierID, c.wantKind);
        EXPECT_EQ(UserData::GetUpgradeNum("UpgradeSoldier"), c.wantCharges);
    }
}

TEST_F(UpgradeSoldierTest, BarracksSendRecruitsThroughTheStationWhileItHasCharges) {
    auto save = BuiltStation(1, 0);
    save.push_back(SavedInt("UnlockProgress_CreateSoldier_10", 999));
    BootWith(save);
    // Three free positions: the first recruit takes the one charge, the others go straight home.
    ASSERT_TRUE(RunUntil([&] { return UserData::GetHasPlayerSoldier().size() == 3; }, 20));
    // The saved list can reach three before the detour is over, so the raised soldier is waited
    // for separately.
    ASSERT_TRUE(RunUntil(
        [&] {
            int upgraded = 0;
            for (MM_PlayerSoldier* s : Soldiers()) upgraded += s->soldierID == 102;
            return upgraded == 1;
        },
        15));
    // Extra time in which a second upgrade or a fourth recruit would show up.
    Seconds(3);
    std::vector<int> kinds;
    for (const SoldierPosData& e : UserData::GetHasPlayerSoldier()) kinds.push_back(e.soldierID);
    // Sorted because the order of the saved entries is not part of what is tested.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{101, 101, 102}));
    EXPECT_EQ(UserData::GetUpgradeNum("UpgradeSoldier"), 0);
    EXPECT_EQ(Soldiers().size(), 3u);
}

TEST_F(UpgradeSoldierTest, AWonLevelTakesTheStationBackToNothingButKeepsTheCommanderLevel) {
    auto save = BuiltStation(7, 9);
    for (auto e :
         {SavedInt("recentlevel", 9), SavedInt("PlayerLevel", 3), SavedInt("UnlockLevel_UpgradeSoldier", 1),
          SavedInt("UnlockProgress_UpgradeSoldier1", 999)})
        save.push_back(e);
    BootWith(save);
    ASSERT_EQ(Station()->GetCurLevel(), 1);
    static_cast<IGameEvent*>(Station())->OnGame_Win();
    EXPECT_FALSE(Station()->IsUnlock());
    EXPECT_FALSE(Station()->IsHasUpgradeNum());
    EXPECT_EQ(UserData::GetUnlockLevel("UpgradeSoldier"), 0);
    EXPECT_EQ(UserData::GetUpgradeNum("UpgradeSoldier"), 0);
    // The store returns to its starting 5, not to zero and not to the 9 it held.
    EXPECT_EQ(UserData::GetItemHasGold("UpgradeSoldier", 1), 5);
    // Progress of both levels has to be cleared; a paid price left in the save would unlock the
    // station again once the next game starts.
    EXPECT_EQ(UserData::GetUnlockProgress("UpgradeSoldier0"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("UpgradeSoldier1"), 0);
    EXPECT_EQ(ActiveTokens(), 0);
    EXPECT_EQ(UserData::GetPlayerLevel(), 3);
}
