/*
 * Checks the analytics calls that StatisticData operations make, by installing a recorder as the
 * world's analytics service and comparing whole call lists, order included. An operation or a
 * UserData change runs first, then Take() drains the recorder and the result is matched against
 * calls built by Event() or by hand. The last two tests put StatisticData on a scene object and
 * run frames, which covers its start and teardown. Its key and app id are static, so the fixture
 * sets them before each test and empties them afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DataWorld.h"
#include "services/StatisticData.h"
#include "data/UserData.h"
#include "platform/services/RecordingAnalytics.h"

namespace {

using platform::AnalyticsCall;
using platform::AnalyticsCallKind;

class StatisticDataTest : public DataWorld {
protected:
    StatisticDataTest() {
        StatisticData::appKey = "k7Wg7El6Ms1Mh9Jt3Pw8Vl";
        StatisticData::appID_Android = "com.studio.garrison";
        InstallRecorder();
    }
    // The raw pointer is taken before the move because the unique_ptr is null afterwards.
    // Ownership passes on, so this pointer merely observes and must be refreshed whenever another
    // recorder is installed.
    void InstallRecorder() {
        auto made = std::make_unique<platform::RecordingAnalytics>();
        recorder = made.get();
        World().SetAnalytics(std::move(made));
    }
    ~StatisticDataTest() override {
        StatisticData::appKey.clear();
        StatisticData::appID_Android.clear();
    }
    // Copies the list before clearing it, so the caller keeps its calls and the next step starts
    // from empty.
    std::vector<AnalyticsCall> Take() {
        std::vector<AnalyticsCall> calls = recorder->Calls();
        recorder->Clear();
        return calls;
    }
    // The two calls every plain event makes: the logger first, then attribution.
    static std::vector<AnalyticsCall> Event(const std::string& name, const std::string& param,
                                            const std::string& value) {
        // The same pair travels in two shapes, as param and value for the logger and as a
        // one-entry map for attribution. With "Fail" and "level_7", the log has param Fail and the
        // send has values {Fail: level_7}.
        AnalyticsCall log;
        log.kind = AnalyticsCallKind::LogString;
        log.name = name;
        log.param = param;
        log.value = value;
        AnalyticsCall send;
        send.kind = AnalyticsCallKind::SendAttribution;
        send.name = name;
        send.values = {{param, value}};
        return {log, send};
    }

    platform::RecordingAnalytics* recorder = nullptr;
};

TEST_F(StatisticDataTest, EachOperationSendsItsEventToBothSinks) {
    struct Case {
        const char* what;
        std::function<void()> send;
        std::string event, param, value;
    };
    // Rows with arguments pin how the text is put together: death count (2, 3) becomes 2_3 and
    // newbie 3 becomes step_3. Rating with 0 gives Rate_0 while rating with no argument gives
    // Rate, so zero is a real star value. In the ad sum row the first argument becomes the
    // parameter name.
    const std::vector<Case> cases = {
        {"level fail", [] { StatisticData::OnStatistic_LevelFail("7"); }, "GameLevel", "Fail", "level_7"},
        {"fixed level", [] { StatisticData::OnStatistic_FixedGameLevel("5"); }, "GameLevel_5", "level", "1"},
        {"death", [] { StatisticData::OnStatistic_PlayerDeath(); }, "PlayerDeath", "PlayerDeath", "1"},
        {"death count", [] { StatisticData::OnStatistic_PlayerDeath(2, 3); }, "PlayerDeath",
         "PlayerDeath_Level", "2_3"},
        {"no level", [] { StatisticData::OnStatistic_NoHasLevel(4, 1); }, "NoHasLevel", "NoHasLevel", "4_1"},
        {"ad show", [] { StatisticData::OnStatistic_RewardAd_Show("Gold"); }, "Show_Advert", "Advert",
         "Gold"},
        {"ad reward", [] { StatisticData::OnStatistic_RewardAd_PlayComplete("Gold"); }, "Advert_Reward",
         "Advert", "Gold"},
        {"ad fail", [] { StatisticData::OnStatistic_RewardAd_FailShow("Nbomb"); }, "Advert_FailShow",
         "Advert", "Nbomb"},
        {"rate store", [] { StatisticData::OnStatistic_OnClick_Rate(); }, "OnClick_Rate", "Rate", "Rate"},
        {"rate star", [] { StatisticData::OnStatistic_OnClick_Rate(0); }, "OnClick_Rate", "Rate", "Rate_0"},
        {"no star", [] { StatisticData::OnStatistic_NoClickStar(); }, "OnClick_Rate", "Rate", "NoClickStar"},
        {"open ui", [] { StatisticData::OnStatistic_OnClick("UI_Shop"); }, "OnClick", "OpenUI", "UI_Shop"},
        {"button", [] { StatisticData::OnStatistic_OnClick_Button("Close"); }, "OnClick", "Button", "Close"},
        {"newbie", [] { StatisticData::OnStatistic_Newbie(3); }, "Newbie", "step", "step_3"},
        {"banner", [] { StatisticData::OnStatistic_BannerView(); }, "Show_BannerView", "BannerView", "1"},
        {"no ad", [] { StatisticData::OnStatistic_RewardAd_NoAD("Gold"); }, "Advert_NoAD", "Advert", "Gold"},
        {"ad sum", [] { StatisticData::OnStatistic_LookADSum("Gold", "3"); }, "LookADSum", "Gold", "3"},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_EQ(Take(), Event(c.event, c.param, c.value)) << c.what;
    }
    StatisticData::OnStatistic_Event("a", "b");
    EXPECT_TRUE(Take().empty()) << "the plain event operation sends nothing";
}

TEST_F(StatisticDataTest, LevelWinAddsTheFixedEventOnOddCampaignLevels) {
    // The text 3_0 reaches the Win event whole, while the extra event is named with the bare 3.
    // Level 3 therefore yields four calls: the Win pair, then the fixed pair.
    UserData::SetRecentLevel(3);
    StatisticData::OnStatistic_LevelWin("3_0");
    std::vector<AnalyticsCall> expected = Event("GameLevel", "Win", "level_3_0");
    const auto fixed = Event("GameLevel_3", "level", "1");
    expected.insert(expected.end(), fixed.begin(), fixed.end());
    EXPECT_EQ(Take(), expected);
    UserData::SetRecentLevel(4);
    StatisticData::OnStatistic_LevelWin("4_1");
    EXPECT_EQ(Take(), Event("GameLevel", "Win", "level_4_1"));
}

TEST_F(StatisticDataTest, LoginDaysLogsTheLevelAsAnIntegerAndSendsItAsText) {
    StatisticData::OnStatistic_LoginDays(5, 12);
    // Event() cannot build this pair, because the log is a LogInt with the number in intValue
    // while attribution carries the same 12 as text. The day count 5 appears in neither call.
    AnalyticsCall log;
    log.kind = AnalyticsCallKind::LogInt;
    log.name = "LoginDays";
    log.param = "PassLevel";
    log.intValue = 12;
    AnalyticsCall send;
    send.kind = AnalyticsCallKind::SendAttribution;
    send.name = "LoginDays";
    send.values = {{"PassLevel", "12"}};
    EXPECT_EQ(Take(), (std::vector<AnalyticsCall>{log, send}));
}

TEST_F(StatisticDataTest, OnlyTheSecondFifthAndSeventhLoginDayAreReported) {
    UserData::SetRecentLevel(9);
    std::vector<int> reported;
    for (int day = 1; day <= 8; ++day) {
        UserData::AddLoginDays();
        // Draining inside the loop ties each report to its day. The filter takes the log call
        // alone, since the matching attribution call has the same name and would enter the day
        // twice.
        for (const AnalyticsCall& c : Take())
            if (c.kind == AnalyticsCallKind::LogInt && c.name == "LoginDays") {
                reported.push_back(day);
                EXPECT_EQ(c.intValue, 9) << "the current level is sent";
            }
    }
    EXPECT_EQ(reported, (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(UserData::GetLoginDays(), 8);
}

TEST_F(StatisticDataTest, FirstTimeEventsAreSentOncePerInstallation) {
    StatisticData::OnStatistic_FirstAttack();
    EXPECT_EQ(Take(), Event("FirstEvent", "FirstAttack", "1"));
    EXPECT_EQ(Prefs().GetInt("FirstAttack"), 1);
    StatisticData::OnStatistic_FirstAttack();
    EXPECT_TRUE(Take().empty()) << "second attack";

    // Alternating 2 and 3 catches a guard that remembers just the latest value. Each name and
    // number pair has its own saved flag, so these four calls give two events.
    StatisticData::OnStatistic_UnlockBarrack("Barrack_1", 2);
    StatisticData::OnStatistic_UnlockBarrack("Barrack_1", 3);
    StatisticData::OnStatistic_UnlockBarrack("Barrack_1", 2);
    StatisticData::OnStatistic_UnlockBarrack("Barrack_1", 3);
    std::vector<AnalyticsCall> expected = Event("FirstEvent", "UnlockBarrack", "Barrack_1*2");
    const auto third = Event("FirstEvent", "UnlockBarrack", "Barrack_1*3");
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(Prefs().GetInt("UnlockBarrack_Barrack_1*3"), 1);

    StatisticData::OnStatistic_UpgradeSoldier_AddGold();
    StatisticData::OnStatistic_UpgradeSoldier_AddGold();
    EXPECT_EQ(Take(), Event("FirstEvent", "UpgradeSoldier_AddGold", "1"));

    StatisticData::OnStatistic_FirstEvent("Shop");
    StatisticData::OnStatistic_FirstEvent("Shop");
    EXPECT_EQ(Take(), Event("FirstEvent", "Shop", "1"));
    EXPECT_EQ(Prefs().GetInt("FirstEvent_Shop"), 1);

    // This event was not sent earlier in the test, so its silence shows that the stored flag
    // decides, not something remembered in memory.
    Prefs().SetInt("FirstEvent_Game", 1);
    StatisticData::OnStatistic_FirstEvent("Game");
    EXPECT_TRUE(Take().empty()) << "a guard already set in the store";
}

TEST_F(StatisticDataTest, StartInitialisesAttributionThenReportsTheFirstDay) {
    StartConfig();  // its start counts the first day
    Scene().CreateObject("Statistic")->Add<StatisticData>();
    ASSERT_NE(StatisticData::instance, nullptr);
    Frame();
    const auto calls = Take();
    // The test stops here on a wrong count, because the indexing below could run past the end of a
    // shorter list. Login day 1 adds no report of its own.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, AnalyticsCallKind::InitAttribution);
    EXPECT_EQ(calls[0].name, "com.studio.garrison");
    EXPECT_EQ(calls[0].value, "k7Wg7El6Ms1Mh9Jt3Pw8Vl");
    EXPECT_EQ(calls[1].kind, AnalyticsCallKind::StartAttribution);
    EXPECT_EQ(std::vector<AnalyticsCall>(calls.begin() + 2, calls.end()), Event("FirstEvent", "Game", "1"));

    App().SetToday("2024-03-08");
    Restart();
    // The new recorder must be in place before the day check runs, or the LoginDays log, which
    // comes ahead of the attribution start, would be missed.
    InstallRecorder();
    StartConfig();
    Scene().CreateObject("Statistic")->Add<StatisticData>();
    Frame();
    // The day check reports login day 2 before the reporter's own start: the service is
    // started first so the attribution event is not dropped.
    const auto second = Take();
    // Four again, but made up differently: the Game event is absent because its flag survived the
    // restart, and the two LoginDays calls sit on either side of init and start.
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].kind, AnalyticsCallKind::LogInt);
    EXPECT_EQ(second[1].kind, AnalyticsCallKind::InitAttribution);
    EXPECT_EQ(second[2].kind, AnalyticsCallKind::StartAttribution);
    EXPECT_EQ(second[3].kind, AnalyticsCallKind::SendAttribution);
    EXPECT_EQ(second[3].name, "LoginDays");
}

TEST_F(StatisticDataTest, DestroyingTheReporterClearsTheInstance) {
    platform::SceneObject* o = Scene().CreateObject("Statistic");
    o->Add<StatisticData>();
    Scene().Destroy(o);
    Frame();
    EXPECT_EQ(StatisticData::instance, nullptr);
}

}  // namespace
