#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZoneWorld.h"

namespace {

class StartGoldTest : public ZoneWorld {
protected:
    static constexpr glm::vec3 kPilePos{0, 0, 20};

    // The kinds handed over during the next `seconds`, with the time of each, read from
    // the commander's saved counts; checks at every frame that pile and stack together
    // still hold every unit of the save.
    struct Handed {
        std::vector<int> kinds;
        std::vector<double> times;
    };
    Handed Watch(double seconds, int total) {
        Handed h;
        int had[2] = {UserData::GetGold(1), UserData::GetGold(2)};
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            Steps(1);
            const int now[2] = {UserData::GetGold(1), UserData::GetGold(2)};
            EXPECT_EQ(now[0] + now[1] + UserData::GetItemHasGold("StartGold", 1) + UserData::GetItemHasGold("StartGold", 2),
                      total);
            for (int k = 0; k < 2; ++k)
                for (; had[k] < now[k]; ++had[k]) {
                    h.kinds.push_back(k + 1);
                    h.times.push_back(Scene().GetClock().Time());
                }
        }
        return h;
    }
    static std::vector<float> Heights(const std::vector<platform::Ref<platform::SceneObject>>& list) {
        std::vector<float> out;
        for (const auto& ref : list) out.push_back(ref->LocalPosition().y);
        return out;
    }
};

TEST_F(StartGoldTest, AFreshPileHandsOverGold2FirstOneEveryTenthOfASecond) {
    MM_Player* player = Commander(kOutside);
    MM_StartGold* pile = Pile(3, 2, kPilePos);
    EXPECT_EQ(MM_StartGold::instance, pile);
    EXPECT_EQ(UserData::GetItemHasGold("StartGold", 1), 3);
    EXPECT_EQ(UserData::GetItemHasGold("StartGold", 2), 2);
    EXPECT_FALSE(UserData::IsFirstUnlock("StartGold"));
    pile->OnInit();

    // Gold_2 sits above a full Gold_1 part.
    const std::vector<float> low = Heights(pile->goldList_1), high = Heights(pile->goldList_2);
    ASSERT_EQ(low.size(), 3u);
    ASSERT_EQ(high.size(), 2u);
    const float expectLow[] = {0.01f, 0.03f, 0.05f}, expectHigh[] = {0.07f, 0.09f};
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(low[i], expectLow[i], 1e-5f);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(high[i], expectHigh[i], 1e-5f);

    platform::SceneObject* top = pile->goldList_2.back().Get();
    Walk(player, kPilePos);  // walking: the pile does not wait for him to stand still
    player->SetSoldierState(SoldierState::Move, 0);
    const double entered = Scene().GetClock().Time();
    const Handed h = Watch(1.5, 5);
    EXPECT_EQ(h.kinds, (std::vector<int>{2, 2, 1, 1, 1}));
    ASSERT_EQ(h.times.size(), 5u);
    EXPECT_NEAR(h.times[0] - entered, 0.1, 0.03);
    for (size_t i = 1; i < h.times.size(); ++i) EXPECT_NEAR(h.times[i] - h.times[i - 1], 0.1, 0.03);

    EXPECT_EQ(player->goldList_2.front().Get(), top);  // pieces leave from the top
    EXPECT_TRUE(UserData::IsDrawStartGold());
    EXPECT_FALSE(pile->IsSub());
    EXPECT_TRUE(pile->goldList_1.empty());
    EXPECT_TRUE(pile->goldList_2.empty());
    EXPECT_EQ(LiveChildren(&pile->Object()), 0);

    // An emptied pile stays empty when the base is initialised again.
    pile->OnInit();
    Walk(player, kOutside);
    Steps(2);
    Walk(player, kPilePos);
    Seconds(0.5);
    EXPECT_EQ(UserData::GetGold(1) + UserData::GetGold(2), 5);
}

TEST_F(StartGoldTest, ALeftPileIsRebuiltFromWhatIsLeftAfterARestart) {
    MM_Player* player = Commander(kOutside);
    MM_StartGold* pile = Pile(3, 2, kPilePos);
    pile->OnInit();
    Walk(player, kPilePos);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(2) == 2; }, 1));
    Walk(player, kOutside);
    Seconds(0.5);
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_FALSE(pile->IsSub());

    // The app starts again: a new pile over the same save keeps its counts.
    Scene().Destroy(&pile->Object());
    Steps(1);
    MM_StartGold* again = Pile(3, 2, kPilePos);
    again->OnInit();
    EXPECT_EQ(again->GetCurGold(1), 3);
    EXPECT_EQ(again->GetCurGold(2), 0);
    EXPECT_EQ(again->goldList_1.size(), 3u);
    EXPECT_TRUE(again->goldList_2.empty());

    Walk(player, kPilePos);
    const Handed h = Watch(1, 5);
    EXPECT_EQ(h.kinds, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(UserData::GetGold(1), 3);
    EXPECT_EQ(UserData::GetGold(2), 2);
}

TEST_F(StartGoldTest, ANewStageOrAWonLevelRefillsThePile) {
    struct Case {
        const char* what;
        bool emptyFirst;    // the player took the whole pile before
        bool won;           // a won level instead of the next enemy group
        int pile_1, pile_2;  // counts the pile is rebuilt with
    };
    const Case cases[] = {
        {"next group after an emptied pile", true, false, 4, 1},
        {"next group keeps what was not taken", false, false, 3 + 4, 2 + 1},
        {"won level after an emptied pile", true, true, 3, 2},
        {"won level with gold left", false, true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData::SetIsFirstUnlock("StartGold", 0);
        UserData::SetGold(1, 0);
        UserData::SetGold(2, 0);
        MM_Player* player = Commander(kOutside);
        MM_StartGold* pile = Pile(3, 2, kPilePos);
        pile->OnInit();
        if (c.emptyFirst) {
            Walk(player, kPilePos);
            ASSERT_TRUE(RunUntil([] { return UserData::IsDrawStartGold(); }, 2));
            Walk(player, kOutside);
            Steps(2);
        }
        if (c.won) pile->OnGame_Win();
        else pile->SetNextLevelGold(4, 1);
        EXPECT_FALSE(UserData::IsDrawStartGold());
        if (c.won) {
            EXPECT_EQ(LiveChildren(&pile->Object()), 0);
        }
        pile->OnInit();
        EXPECT_EQ(pile->GetCurGold(1), c.pile_1);
        EXPECT_EQ(pile->GetCurGold(2), c.pile_2);
        EXPECT_EQ(static_cast<int>(pile->goldList_1.size()), c.pile_1);
        EXPECT_EQ(static_cast<int>(pile->goldList_2.size()), c.pile_2);
        EXPECT_EQ(LiveChildren(&pile->Object()), c.pile_1 + c.pile_2);
        Scene().Destroy(&pile->Object());
        Scene().Destroy(&player->Object());
        Steps(1);
    }
}

// A commander who falls on the pile takes nothing more: the gold waits for the next one.
TEST_F(StartGoldTest, AFallenCommanderTakesNothingFromThePile) {
    MM_Player* player = Commander(kOutside);
    MM_StartGold* pile = Pile(3, 2, kPilePos);
    pile->OnInit();
    Walk(player, kPilePos);
    ASSERT_TRUE(RunUntil([] { return UserData::GetGold(2) == 1; }, 1));
    player->SetSoldierState(SoldierState::Death, 0);
    Seconds(1);
    EXPECT_EQ(UserData::GetItemHasGold("StartGold", 2) + UserData::GetItemHasGold("StartGold", 1), 4);
    EXPECT_EQ(UserData::GetGold(1) + UserData::GetGold(2), 0);  // his one piece lies on the ground
    EXPECT_EQ(LooseGold().size(), 1u);
}

}  // namespace
