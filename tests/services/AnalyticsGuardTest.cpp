// First-time analytics events on the real game: sent once per installation, however often the
// game is started again, and again only once the whole save is wiped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/MM_GameManager.h"
#include "services/StatisticData.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"

namespace {

class AnalyticsGuards : public GameWorld {
protected:
    void WaitForHud() {
        ASSERT_TRUE(RunUntil(
            [] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->m_Player_Obj && gm->gameState == GameState::Playing && UI_Main::instance &&
                       UI_Main::instance->Object().ActiveInHierarchy();
            },
            20));
    }
    // Every first-time path once: the start of the game (on its own), the attack button,
    // a station unlocked at two levels, gold landing in the soldier-upgrade station.
    void FireAll() {
        WaitForHud();
        UI_Main::instance->OnClick_StartAttack_Btn();
        StatisticData::OnStatistic_UnlockBarrack("UpgradeSoldier", 1);
        StatisticData::OnStatistic_UnlockBarrack("UpgradeSoldier", 2);
        StatisticData::OnStatistic_UpgradeSoldier_AddGold();
        Frames(2);
    }
    struct Sent {
        std::vector<std::string> game, attack, unlock, addGold;
    };
    Sent Read() {
        return {EventValues("FirstEvent", "Game"), EventValues("FirstEvent", "FirstAttack"),
                EventValues("FirstEvent", "UnlockBarrack"), EventValues("FirstEvent", "UpgradeSoldier_AddGold")};
    }
};

TEST_F(AnalyticsGuards, EachFirstTimeEventIsSentOnceAcrossRestartsAndAgainAfterAWipe) {
    FireAll();
    FireAll();  // the same paths again in the same run
    Sent first = Read();
    EXPECT_EQ(first.game, std::vector<std::string>{"1"});
    EXPECT_EQ(first.attack, std::vector<std::string>{"1"});
    EXPECT_EQ(first.unlock, (std::vector<std::string>{"UpgradeSoldier*1", "UpgradeSoldier*2"}));
    EXPECT_EQ(first.addGold, std::vector<std::string>{"1"});

    // Started again on the same first day: the start path runs again, the guard holds.
    Restart();
    FireAll();
    StatisticData::OnStatistic_UnlockBarrack("UpgradeSoldier", 3);
    const Sent again = Read();
    EXPECT_TRUE(again.game.empty());
    EXPECT_TRUE(again.attack.empty());
    EXPECT_EQ(again.unlock, std::vector<std::string>{"UpgradeSoldier*3"}) << "only the new level";
    EXPECT_TRUE(again.addGold.empty());
    EXPECT_EQ(Prefs().GetInt("FirstEvent_Game"), 1);
    EXPECT_EQ(Prefs().GetInt("FirstAttack"), 1);
    EXPECT_EQ(Prefs().GetInt("UnlockBarrack_UpgradeSoldier*2"), 1);
    EXPECT_EQ(Prefs().GetInt("UpgradeSoldier_AddGold"), 1);

    Restart(false);  // the whole store cleared: a new installation
    FireAll();
    const Sent wiped = Read();
    EXPECT_EQ(wiped.game, std::vector<std::string>{"1"});
    EXPECT_EQ(wiped.attack, std::vector<std::string>{"1"});
    EXPECT_EQ(wiped.addGold, std::vector<std::string>{"1"});
}

}  // namespace
