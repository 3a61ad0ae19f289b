#include <string>
#include <vector>

#include "data/PlayerLevelData.h"
#include "economy/UpgradeWorld.h"
#include "units/MM_Riding.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

// The commander-level station on the real base: paying the price raises the commander's
// level, rebuilds him where he stands and re-evaluates the base.
class UpgradePlayerLevelTest : public UpgradeWorld {
protected:
    glm::vec3 LevelPos() { return LevelStation()->Object().Position(); }
    std::string ProgressText() { return LevelStation()->m_Progress_Text->text; }
    std::string LevelText() { return LevelStation()->m_PlayerLevel_Text->text; }
    // The gold kind the first commander level is priced in, and the other one.
    static int PriceKind() { return UI_Config::GetPlayerLevelData(1)->unlockGoldType; }
    static int OtherKind() { return PriceKind() == 1 ? 2 : 1; }
    static platform::PrefsEntry Carrying(int kind, int n) { return SavedInt("Gold_" + std::to_string(kind), n); }
    size_t PiecesOf(int kind) { return (kind == 1 ? Player()->goldList_1 : Player()->goldList_2).size(); }
    int Commanders() {
        int n = 0;
        for (platform::SceneObject* root : Scene().AllRoots())
            for (MM_Player* player : root->GetAllInChildren<MM_Player>(true))
                n += player->Object().IsDestroying() ? 0 : 1;
        return n;
    }
};

TEST_F(UpgradePlayerLevelTest, PayingThePriceRebuildsTheCommanderWhereHeStandsAndReevaluatesTheBase) {
    const int price = UI_Config::GetPlayerLevelData(1) ? UI_Config::GetPlayerLevelData(1)->unlockGold : 0;
    ASSERT_GT(price, 2);
    // Two units short, two carried, and a second kind that the price does not take. The
    // mount waits for commander level 2.
    auto save = BuiltStation(0, 0);
    for (auto e : {SavedInt("recentlevel", 4), SavedInt("PlayerLevel", 1),
                   SavedInt("UnlockProgress_UpgradePlayerLevel", price - 2), Carrying(PriceKind(), 2),
                   Carrying(OtherKind(), 3)})
        save.push_back(e);
    BootWith(save);
    ASSERT_TRUE(LevelStation()->IsUnlock());
    EXPECT_EQ(LevelText(), "1");
    EXPECT_EQ(ProgressText(), std::to_string(price - 2) + " / " + std::to_string(price));
    ASSERT_NE(MM_Riding::instance, nullptr);
    EXPECT_FALSE(Shown(MM_Riding::instance->m_UnlockCollider_Obj));

    const platform::Ref<platform::SceneObject> before(&Player()->Object());
    Stand(LevelPos());
    const glm::vec3 stood = Player()->Object().Position();
    ASSERT_TRUE(RunUntil([] { return UserData::GetPlayerLevel() == 2; }, 5));
    Frames(2);

    EXPECT_FALSE(before) << "the old commander is gone";
    EXPECT_EQ(Commanders(), 1);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Manager()->m_Player_Obj.Get(), &Player()->Object());
    EXPECT_EQ(Player()->soldierID, UI_Config::GetPlayerLevelData(2)->soldierID);
    EXPECT_LT(glm::distance(Player()->Object().Position(), stood), 0.3f);
    // He keeps what he carried that the price did not take, in the save and on his back.
    EXPECT_EQ(UserData::GetGold(PriceKind()), 0);
    EXPECT_EQ(UserData::GetGold(OtherKind()), 3);
    EXPECT_EQ(PiecesOf(OtherKind()), 3u);
    EXPECT_EQ(UserData::GetUnlockProgress("UpgradePlayerLevel"), 0);
    EXPECT_EQ(LevelText(), "2");
    const int next = UI_Config::GetPlayerLevelData(2)->unlockGold;
    EXPECT_EQ(ProgressText(), "0 / " + std::to_string(next));
    // The base was evaluated again: the mount, which needs commander level 2, is offered.
    EXPECT_TRUE(Shown(MM_Riding::instance->m_UnlockCollider_Obj));
    EXPECT_EQ(MM_Riding::instance->m_UnlockCollider_Obj->Get<MM_UpdateCollider>()->updateName, "Riding0");

    Seconds(2);
    EXPECT_EQ(UserData::GetPlayerLevel(), 2);
    EXPECT_EQ(UserData::GetGold(OtherKind()), 3);
    // The new level survives a restart.
    Reopen();
    EXPECT_EQ(UserData::GetPlayerLevel(), 2);
    EXPECT_EQ(Player()->soldierID, UI_Config::GetPlayerLevelData(2)->soldierID);
}

TEST_F(UpgradePlayerLevelTest, ThePriceShowsTheIconOfTheKindItTakes) {
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        const int kind = UI_Config::GetPlayerLevelData(level)->unlockGoldType;
        BootWith({SavedInt("PlayerLevel", level), SavedInt("recentlevel", 9)});
        ASSERT_TRUE(LevelStation()->IsUnlock());
        EXPECT_EQ(LevelStation()->m_Gold_Img->sprite,
                  Manager()->m_Gold_Sprites.at(static_cast<size_t>(kind - 1)));
    }
}

TEST_F(UpgradePlayerLevelTest, NothingIsTakenWhenNoFurtherLevelCanBeBoughtNow) {
    struct Case {
        const char* name;
        int playerLevel, recentLevel;
    };
    BootWith({});
    const int lastLevel = static_cast<int>(UI_Config::playerLevelConfig.levelDatas.size());
    ASSERT_GE(lastLevel, 2);
    const int lastCampaignLevel = static_cast<int>(UI_Config::levelConfig.levels.size());
    const Case cases[] = {{"the last commander level", lastLevel, lastCampaignLevel}, {"the campaign is not far enough yet", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootWith({SavedInt("PlayerLevel", c.playerLevel), SavedInt("recentlevel", c.recentLevel),
                  SavedInt("Gold_1", 9), SavedInt("Gold_2", 9)});
        ASSERT_EQ(UserData::GetPlayerLevel(), c.playerLevel);
        EXPECT_FALSE(LevelStation()->IsUnlock());
        EXPECT_TRUE(Shown(LevelStation()->m_MaxLevel_Obj));
        EXPECT_FALSE(Shown(LevelStation()->m_Progress_Obj));
        EXPECT_EQ(LevelText(), std::to_string(c.playerLevel));
        Stand(LevelPos());
        Seconds(3);
        EXPECT_EQ(UserData::GetGold(1), 9);
        EXPECT_EQ(UserData::GetGold(2), 9);
        EXPECT_EQ(UserData::GetPlayerLevel(), c.playerLevel);
    }
}

TEST_F(UpgradePlayerLevelTest, ARefusedPaymentCountsNothingAndLeavesThePriceReachable) {
    const int price = UI_Config::GetPlayerLevelData(1)->unlockGold;
    BootWith({SavedInt("PlayerLevel", 1), SavedInt("UnlockProgress_UpgradePlayerLevel", price - 3),
              Carrying(PriceKind(), 5)});
    // The save says he carries gold, but he has no piece to hand over: every payment is refused.
    (PriceKind() == 1 ? Player()->goldList_1 : Player()->goldList_2).clear();
    Stand(LevelPos());
    Seconds(3);
    EXPECT_EQ(LevelStation()->curPro, price - 3);
    EXPECT_EQ(UserData::GetUnlockProgress("UpgradePlayerLevel"), price - 3);
    EXPECT_EQ(UserData::GetGold(PriceKind()), 5);
    EXPECT_EQ(UserData::GetPlayerLevel(), 1);

    // With his pieces back he can still finish the price.
    Stand(Far());
    Player()->OnInit_Gold();
    Stand(LevelPos());
    ASSERT_TRUE(RunUntil([] { return UserData::GetPlayerLevel() == 2; }, 5));
    EXPECT_EQ(UserData::GetGold(PriceKind()), 2);
}

TEST_F(UpgradePlayerLevelTest, AStopWhileAPieceFliesLosesNothing) {
    const int price = UI_Config::GetPlayerLevelData(1)->unlockGold;
    struct Case {
        const char* name;
        int short_;
        int wantLevel, wantProgress;
    };
    // The last piece was paid: the level is raised as soon as the game runs again.
    const Case cases[] = {{"a middle piece", 5, 1, price - 4}, {"the last piece", 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootWith({SavedInt("PlayerLevel", 1), SavedInt("UnlockProgress_UpgradePlayerLevel", price - c.short_),
                  Carrying(PriceKind(), 4)});
        Stand(LevelPos());
        ASSERT_TRUE(RunUntil([] { return UserData::GetGold(PriceKind()) == 3; }, 3));
        Reopen();  // the same save, as the game left it this frame
        Seconds(0.5);
        EXPECT_EQ(UserData::GetGold(PriceKind()), 3);
        EXPECT_EQ(UserData::GetPlayerLevel(), c.wantLevel);
        EXPECT_EQ(UserData::GetUnlockProgress("UpgradePlayerLevel"), c.wantProgress);
        EXPECT_EQ(Player()->soldierID, UI_Config::GetPlayerLevelData(c.wantLevel)->soldierID);
    }
}
