/*
 * Checks the saved player data by calling UserData and then looking at the outcome both through
 * its readers and directly in the key-value store behind Prefs(). That store is the state the
 * calls of a test share, so a case that reuses a key overwrites it or clears the store first. The
 * current day comes from App() and the volume from World().Audio(), which lets a test move the
 * calendar without going through UserData. Tables of cases pin down balances, key texts, flag
 * rules, daily counts and the slash-separated list texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/UserData.h"

namespace {

using UserDataTest = DataWorld;

// Runs against a store with no entries, so the values seen are the fallbacks built into the
// readers. They are not uniformly zero: levels start at 1, the temporary level at 4, and sound and
// vibration start switched on.
TEST_F(UserDataTest, EmptyStoreGivesTheDefaults) {
    struct Case {
        const char* what;
        // Filled while the vector is being built, so the readers have all run before the first
        // comparison. Readers that answer true or false are widened to 1 or 0 here.
        int value;
        int expected;
    };
    const std::vector<Case> cases = {
        {"recent level", UserData::GetRecentLevel(), 1},
        {"commander level", UserData::GetPlayerLevel(), 1},
        {"enemy-base index", UserData::GetRecentLevelEnemyID(1), 0},
        {"temporary level", UserData::GetTemporaryLevel(), 4},
        {"scene number", UserData::GetRecentLoadID(), 1},
        {"language", UserData::GetLang(), 1},
        {"first login", UserData::GetFirstLoginGame(), 0},
        {"sound", UserData::IsOpenSound(), 1},
        {"vibration", UserData::IsOpenShake(), 1},
        {"gold 1", UserData::GetGold(1), 0},
        {"gold 2", UserData::GetGold(2), 0},
        {"ad gold", UserData::GetGold(GoldType::ADsGold), 0},
        {"login days", UserData::GetLoginDays(), 0},
        {"play days", UserData::GetFirstGame(), 0},
        {"game started", UserData::IsStartGame(), 0},
        {"deaths", UserData::GetPlayerDeathNum(), 0},
        {"rated", UserData::IsRate(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(UserData::GetCoolTime("SupportWeapon"), 3600.0f);
    EXPECT_EQ(UserData::GetToday(), "");
    // The named day falls back to a fixed past date while the plain one falls back to no text.
    // Either differs from the current day, so an unwritten day counts as passed.
    EXPECT_EQ(UserData::GetToday_1("AD_Gold"), "2017-1-1");
    EXPECT_TRUE(UserData::GetFallGoldPosList(1).empty());
    EXPECT_TRUE(UserData::GetHasPlayerSoldier().empty());
    // Stays last so that it covers the reads above: a reader that saved its fallback would leave
    // an entry behind.
    EXPECT_TRUE(Prefs().Entries().empty()) << "reading never writes";
}

// SubGold refuses when the balance is smaller than the amount, and a refusal must leave the
// balance as it was. Both ways of naming a gold type, by number and by GoldType, have to obey the
// same rule.
TEST_F(UserDataTest, SubGoldTakesOnlyWhatIsThere) {
    struct Case {
        int carried;
        int take;
        bool ok;
        int left;
    };
    // Taking 5 from 3 fails and leaves 3, while taking 5 from 5 succeeds and leaves 0, so the
    // limit is inclusive. A negative amount passes the check and raises the balance: 2 - (-3) = 5.
    const std::vector<Case> cases = {{3, 5, false, 3}, {5, 5, true, 0},  {5, 2, true, 3},
                                     {0, 0, true, 0},  {2, -3, true, 5}, {0, 1, false, 0}};
    for (const Case& c : cases) {
        UserData::SetGold(1, c.carried);
        EXPECT_EQ(UserData::SubGold(1, c.take), c.ok) << c.carried << " - " << c.take;
        EXPECT_EQ(UserData::GetGold(1), c.left) << c.carried << " - " << c.take;
        UserData::SetGold(GoldType::ADsGold, c.carried);
        EXPECT_EQ(UserData::SubGold(GoldType::ADsGold, c.take), c.ok) << "name form";
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), c.left) << "name form";
    }
    UserData::SetGold(2, 4);
    // AddGold has no check against the balance, unlike SubGold: 4 + (-6) is stored as -2.
    UserData::AddGold(2, -6);
    EXPECT_EQ(UserData::GetGold(2), -2) << "adding has no limit";
    // One below the largest int, so adding 5 would overflow by 4. The sum has to be clamped before
    // it is stored.
    UserData::SetGold(2, std::numeric_limits<int>::max() - 1);
    UserData::AddGold(2, 5);
    EXPECT_EQ(UserData::GetGold(2), std::numeric_limits<int>::max())
        << "saturates instead of wrapping negative";
}

// The number form appends the number to "Gold_", the name form appends the whole name. Gold_2 as a
// name therefore lands in "Gold_Gold_2" and does not share a balance with number 2, so code that
// writes in one form must read in the same form.
TEST_F(UserDataTest, NumberAndNameFormsUseSeparateKeys) {
    UserData::SetGold(2, 7);
    UserData::SetGold(GoldType::Gold_2, 70);
    UserData::SetGold(3, 3);
    UserData::AddGold(GoldType::ADsGold, 30);
    EXPECT_EQ(Prefs().GetInt("Gold_2"), 7);
    EXPECT_EQ(Prefs().GetInt("Gold_Gold_2"), 70);
    EXPECT_EQ(Prefs().GetInt("Gold_3"), 3);
    EXPECT_EQ(Prefs().GetInt("Gold_ADsGold"), 30);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 30);
    EXPECT_EQ(UserData::GetGold(3), 3);
}

// The key texts are the save format: a rename would lose every player's progress.
TEST_F(UserDataTest, WritersUseTheSaveKeys) {
    struct Case {
        // Held as a function so that the write happens inside the loop, after the store is
        // cleared, and not while the table is built.
        std::function<void()> write;
        const char* key;
        // The stored type belongs to the format as well as the key: a cool time is a float, days
        // and lists are strings, and the other entries here are ints.
        platform::PrefsType type;
    };
    using T = platform::PrefsType;
    const std::vector<Case> cases = {
        {[] { UserData::CloseSound(); }, "sound", T::Int},
        {[] { UserData::CloseShake(); }, "Shake", T::Int},
        {[] { UserData::SetLang(0); }, "lang", T::Int},
        {[] { UserData::SetFirstLoginGame(1); }, "FirstLoginGame", T::Int},
        {[] { UserData::SetToday(); }, "today", T::String},
        {[] { UserData::SetFirstGame(); }, "firstGame", T::Int},
        {[] { UserData::SetLoginDays(3); }, "LoginDays", T::Int},
        {[] { UserData::SetRecentLevel(7); }, "recentlevel", T::Int},
        {[] { UserData::SetRecentLevelEnemyID(-3, 1); }, "RecentLevelEnemy_-3", T::Int},
        {[] { UserData::SetTemporaryLevel(5); }, "TemporaryLevel", T::Int},
        {[] { UserData::SetRecentLoadID(2); }, "RecentLoadID", T::Int},
        {[] { UserData::SetIsStartGame(1); }, "IsStartGame", T::Int},
        {[] { UserData::SetPlayerLevel(2); }, "PlayerLevel", T::Int},
        {[] { UserData::SetPlayerDeathNum(1); }, "PlayerDeathNum", T::Int},
        {[] {
             UserData::SetFallGoldPosList(2, {{1, 2, 3}});
         },
         "FallGoldPos_2", T::String},
        {[] { UserData::SetItemHasGold("StartGold", 1, 4); }, "ItemHasGold_StartGold_1", T::Int},
        {[] { UserData::SetIsDrawStartGold(1); }, "IsDrawStartGold", T::Int},
        {[] {
             UserData::SetHasPlayerSoldier({{0, 1, 101}});
         },
         "HasPlayerSoldier", T::String},
        {[] { UserData::SetIsEnemyDeath("1_0_A_0_2", 1); }, "IsEnemyDeath_1_0_A_0_2", T::Int},
        {[] { UserData::SetUnlockProgress("Barrack_11", 5); }, "UnlockProgress_Barrack_11", T::Int},
        {[] { UserData::SetUnlockLevel("Barrack_1", 2); }, "UnlockLevel_Barrack_1", T::Int},
        {[] { UserData::SetUpgradeNum("Upgrade_1", 2); }, "UpgradeNum_Upgrade_1", T::Int},
        {[] { UserData::SetCoolTime("Nbomb", 1.5f); }, "CoolTime_Nbomb", T::Float},
        {[] { UserData::SetIsFirstUnlock("GameWin3", 1); }, "IsFirstUnlock_GameWin3", T::Int},
        {[] { UserData::SetFirstUnlockBarrack("Barrack_1", 1); }, "FirstUnlockBarrack_Barrack_1", T::Int},
        {[] { UserData::SetIsRate(1); }, "IsRate", T::Int},
        {[] { UserData::SetIsOpenRate(4, 1); }, "IsOpenRate_4", T::Int},
        {[] { UserData::SetToday_1("AD_Gold"); }, "today_AD_Gold", T::String},
        {[] { UserData::SetDayLookADSum("Gold", 2); }, "DayLookADSum_Gold", T::Int},
        {[] { UserData::AddIsStatisticADSum("Gold"); }, "IsStatisticADSum_Gold", T::Int},
    };
    for (const Case& c : cases) {
        // An empty store before the write means the entry found afterwards can only come from this
        // case.
        Prefs().DeleteAll();
        c.write();
        const auto entries = Prefs().Entries();
        // Exactly one entry also proves that the writer has no side entries. This has to stop the
        // test when it fails, because entries[0] is read next.
        ASSERT_EQ(entries.size(), 1u) << c.key;
        EXPECT_EQ(entries[0].key, c.key);
        EXPECT_EQ(entries[0].type, c.type) << c.key;
    }
}

// The flags do not share one idea of true, so swapping one comparison for another changes
// behaviour for values other than 0 and 1. The cases use 2 and -1 to tell "equals 1", "above 0",
// "0 or less" and "not 1" apart.
TEST_F(UserDataTest, FlagReadersUseTheirOwnRules) {
    EXPECT_TRUE(UserData::IsFirstUnlock("GameWin1")) << "never written";
    UserData::SetIsFirstUnlock("GameWin1", 1);
    EXPECT_FALSE(UserData::IsFirstUnlock("GameWin1"));
    EXPECT_TRUE(UserData::IsOpenRate(3)) << "never written";
    UserData::SetIsOpenRate(3, 1);
    EXPECT_FALSE(UserData::IsOpenRate(3));
    UserData::SetIsOpenRate(3, -1);
    EXPECT_TRUE(UserData::IsOpenRate(3)) << "0 or less";
    UserData::SetFirstUnlockBarrack("B", 2);
    EXPECT_TRUE(UserData::IsFirstUnlockBarrack("B")) << "true while not 1";
    UserData::SetFirstUnlockBarrack("B", 1);
    EXPECT_FALSE(UserData::IsFirstUnlockBarrack("B"));
    UserData::SetIsEnemyDeath("e", 2);
    EXPECT_TRUE(UserData::IsEnemyDeath("e")) << "above 0";
    UserData::SetIsStartGame(2);
    EXPECT_FALSE(UserData::IsStartGame()) << "exactly 1";
    // Written straight to the store because the sound switches take no value and so cannot produce
    // a 2.
    Prefs().SetInt("sound", 2);
    EXPECT_FALSE(UserData::IsOpenSound()) << "exactly 1";
}

// A switch has two effects that must agree: the saved flag, and the volume applied at once as 0 or
// 1.
TEST_F(UserDataTest, SoundSwitchesAlsoSetTheGlobalVolume) {
    UserData::CloseSound();
    EXPECT_FALSE(UserData::IsOpenSound());
    EXPECT_EQ(World().Audio().GlobalVolume(), 0.0f);
    UserData::OpenSound();
    EXPECT_TRUE(UserData::IsOpenSound());
    EXPECT_EQ(World().Audio().GlobalVolume(), 1.0f);
}

// A day has passed when the stored text differs from the current day. Asking does not store
// anything, so the answer stays true until SetToday or SetToday_1 saves the new day.
TEST_F(UserDataTest, DaysAreStoredOnlyWhenTheyChange) {
    EXPECT_TRUE(UserData::IsPassDay());
    UserData::SetToday();
    EXPECT_EQ(UserData::GetToday(), "2024-03-07");
    EXPECT_FALSE(UserData::IsPassDay());
    // Moves only the calendar. The stored text is still 2024-03-07, which is what makes the next
    // check true.
    App().SetToday("2024-03-08");
    EXPECT_TRUE(UserData::IsPassDay());

    EXPECT_TRUE(UserData::IsPassDay_1("AD_Gold"));
    UserData::SetToday_1("AD_Gold");
    EXPECT_EQ(UserData::GetToday_1("AD_Gold"), "2024-03-08");
    EXPECT_FALSE(UserData::IsPassDay_1("AD_Gold"));
    EXPECT_TRUE(UserData::IsPassDay_1("AD_Other")) << "each name keeps its own day";
}

TEST_F(UserDataTest, DailyAdTallyStopsAtThreeAndRestartsNextDay) {
    struct Step {
        const char* day;
        // The count and the flag expected after this step's call, not before it.
        int sum;
        int flag;
    };
    // The third reward brings the count to 3 and raises the flag; a fourth on the same day changes
    // neither. The first reward of the next day starts again at 1 with the flag back at 0, so the
    // reset happens inside AddDayLookADSum, as the loop makes no separate call for it.
    const std::vector<Step> steps = {{"2024-03-07", 1, 0}, {"2024-03-07", 2, 0}, {"2024-03-07", 3, 1},
                                     {"2024-03-07", 3, 1}, {"2024-03-08", 1, 0}, {"2024-03-08", 2, 0}};
    for (size_t i = 0; i < steps.size(); ++i) {
        App().SetToday(steps[i].day);
        UserData::AddDayLookADSum("Gold");
        EXPECT_EQ(UserData::GetDayLookADSum("Gold"), steps[i].sum) << "reward " << i;
        EXPECT_EQ(UserData::GetIsStatisticADSum("Gold"), steps[i].flag) << "reward " << i;
    }
    EXPECT_EQ(UserData::GetDayLookADSum("Other"), 0) << "placements count apart";
}

// ---------------------------------------------------------------- list encodings

TEST_F(UserDataTest, PointListsRoundTripInTheSlashForm) {
    // A point is written as its three numbers with no brackets, and a whole number carries no
    // decimal point: 0.0 becomes "0".
    UserData::SetFallGoldPosList(1, {{1.5f, 0.0f, -2.25f}});
    EXPECT_EQ(Prefs().GetString("FallGoldPos_1"), "1.5/0/-2.25");
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{{1.5f, 0.0f, -2.25f}}));

    // Chosen for the number format: very small and very large values switch to an exponent with a
    // capital E and at least two digits, and 12.345678 is rounded to 12.34568.
    const std::vector<glm::vec3> two = {{0.1f, 1e-05f, 1e8f}, {-3.0f, 12.345678f, 0.5f}};
    UserData::SetFallGoldPosList(2, two);
    EXPECT_EQ(Prefs().GetString("FallGoldPos_2"), "0.1/1E-05/1E+08/-3/12.34568/0.5");
    const auto back = UserData::GetFallGoldPosList(2);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_NEAR(back[1].y, 12.345678f, 1e-4f) << "seven significant digits";

    UserData::SetFallGoldPosList(2, {});
    // The fallback "unset" tells a key that exists with no text from a key that is absent, so this
    // proves the list was written and not deleted.
    EXPECT_EQ(Prefs().GetString("FallGoldPos_2", "unset"), "") << "an empty list is the empty text";
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{{1.5f, 0.0f, -2.25f}}))
        << "types apart";
}

// Three ints per soldier are joined in field order, without a mark between soldiers. The reader
// relies on that count of three to find where the next one starts.
TEST_F(UserDataTest, SoldierListsRoundTripInTheSlashForm) {
    const std::vector<SoldierPosData> soldiers = {{0, 1, 101}, {2, 0, 113}};
    UserData::SetHasPlayerSoldier(soldiers);
    EXPECT_EQ(Prefs().GetString("HasPlayerSoldier"), "0/1/101/2/0/113");
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), soldiers);
    UserData::SetHasPlayerSoldier({});
    EXPECT_EQ(Prefs().GetString("HasPlayerSoldier", "unset"), "");
}

// Both stored lists read a text as slash-separated triples: a trailing part triple is dropped, a
// triple with a part its list cannot read (points: a float; soldiers: an int) is skipped and the
// rest survives. Reading never writes the store.
TEST_F(UserDataTest, BothListEncodingsReadStoredTextsByTheTripleRule) {
    struct Case {
        const char* text;
        std::vector<glm::vec3> points;
        std::vector<SoldierPosData> soldiers;
    };
    // Splitting comes before reading, so a bad part costs its own triple and does not shift the
    // next: "1/x/3/4/5/6" drops 1/x/3 and keeps 4/5/6. An empty part and NaN count as unreadable,
    // and a comma is not a decimal point. In "1/2/3/4" the lone 4 is left over and dropped.
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"1/2", {}, {}},
        {"1/2/3/4", {{1, 2, 3}}, {{1, 2, 3}}},
        {"1/2/3/4/5", {{1, 2, 3}}, {{1, 2, 3}}},
        {"1/2/3/", {{1, 2, 3}}, {{1, 2, 3}}},
        {"1/2/3/4/5/6", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"1/x/3/4/5/6", {{4, 5, 6}}, {{4, 5, 6}}},
        {"a/b/c/1/2/3", {{1, 2, 3}}, {{1, 2, 3}}},
        {"1//3/4/5/6", {{4, 5, 6}}, {{4, 5, 6}}},
        {"NaN/0/0/7/8/9", {{7, 8, 9}}, {{7, 8, 9}}},
        {"1,5/2/3", {}, {}},
        {"garbage", {}, {}},
        // Where the two kinds part: a fraction or a huge number is a point's, never a soldier's.
        {"1/2/3.5/4/5/6", {{1, 2, 3.5f}, {4, 5, 6}}, {{4, 5, 6}}},
        {"1/2/99999999999/4/5/6", {{1, 2, 99999999999.0f}, {4, 5, 6}}, {{4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // The same text goes under both keys, so any difference in the results comes from how the
        // two readers treat a part.
        Prefs().SetString("FallGoldPos_1", c.text);
        Prefs().SetString("HasPlayerSoldier", c.text);
        // Taken after the texts are planted, to show that a reader does not save a tidied version
        // of a damaged list.
        const auto before = Prefs().Entries();
        EXPECT_EQ(UserData::GetFallGoldPosList(1), c.points);
        EXPECT_EQ(UserData::GetHasPlayerSoldier(), c.soldiers);
        EXPECT_EQ(Prefs().Entries(), before) << "reading never writes";
    }
}

}  // namespace
