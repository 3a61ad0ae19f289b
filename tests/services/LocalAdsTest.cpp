// The ads manager on the built-in ad network: what the player sees (the overlay, the banner),
// and a network that answers every request with a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/UserData.h"
#include "economy/MM_ADsDrawGold.h"
#include "game/MM_GameManager.h"
#include "platform/core/PlatformScene.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/PlatformAudio.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

namespace {

// Runs the manager against the built-in network, which loads, shows and fails ads by its settings,
// so these tests wait for results instead of emitting events.
class LocalAds : public GameWorld {
protected:
    // Left empty so that the base class does not boot the game before the settings are chosen.
    // Each test must therefore call Boot or Play itself.
    void SetUp() override {}  // each test picks its network settings

    // Sets the options before Boot, which starts the game with them, then waits until a level is
    // being played and the ads manager exists. A second Boot replaces the world, so advert and
    // overlay are looked up only afterwards.
    void Play(const platform::AdsSettings& settings, std::vector<platform::PrefsEntry> save = {}) {
        options.localAds = true;
        options.adsSettings = settings;
        options.save = std::move(save);
        Boot();
        ASSERT_NE(LocalAdsService(), nullptr);
        ASSERT_TRUE(RunUntil(
            [] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->m_Player_Obj && gm->gameState == GameState::Playing && UI_Main::instance &&
                       UI_Main::instance->Object().ActiveInHierarchy() && GameAdvert::instance;
            },
            20));
        advert = GameAdvert::instance;
        overlay = Find<platform::AdOverlay>();
        ASSERT_NE(overlay, nullptr);
    }
    // Needs a booted world, because it starts from that world's ad settings and changes only the
    // rates and the latency. Equal minimum and maximum make each load take a fixed 0.5 s.
    platform::AdsSettings Reliable() {
        platform::AdsSettings s = Ctx().AdSettings();
        s.fillRate = 1;
        s.loadFailureRate = 0;
        s.showFailureRate = 0;
        s.loadLatencyMin = s.loadLatencyMax = 0.5;
        return s;
    }
    // A missing object counts as not shown, so callers need no null check.
    static bool Shown(const platform::SceneObject* o) { return o && o->ActiveInHierarchy(); }
    float TimeScale() { return Scene().GetClock().TimeScale(); }

    GameAdvert* advert = nullptr;
    platform::AdOverlay* overlay = nullptr;
};

TEST_F(LocalAds, TheOverlayPlaysTheVideoToTheEndAndTheRewardFollows) {
    Boot();  // for the file's settings
    // Reliable() copies the settings out of the first world before Play boots the second one.
    Play(Reliable());
    ASSERT_TRUE(RunUntil([&] { return advert->IsLookAD(); }, 15));
    EXPECT_TRUE(LocalAdsService()->BannerStrip().visible) << "the banner is up";
    EXPECT_EQ(LocalAdsService()->BannerStrip().position, platform::BannerPosition::Bottom);
    EXPECT_TRUE(Shown(overlay->banner.Get()));

    int granted = 0;
    advert->ShowRequestRewardBasedVideo("SupportWeapon", [&] { ++granted; });
    Frames(2);
    EXPECT_TRUE(Shown(overlay->video.Get())) << "the player sees the video";
    EXPECT_FLOAT_EQ(TimeScale(), 0.1f);
    EXPECT_EQ(Ctx().Audio().GlobalVolume(), 0.0f);
    EXPECT_FALSE(Shown(overlay->closeButton.Get())) << "no close button in the first seconds";
    const int startSeconds = overlay->ShownSeconds();
    EXPECT_GE(startSeconds, 14);

    ASSERT_TRUE(RunUntil([&] { return !Shown(overlay->video.Get()); }, 20)) << "watched to the end";
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_GT(Ctx().Audio().GlobalVolume(), 0.0f);
    // Just past the 0.5 s between the end of a video and its grant.
    Seconds(0.6);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(EventValues("Advert_Reward", "Advert"), std::vector<std::string>{"SupportWeapon"});
}

TEST_F(LocalAds, ClosingTheOverlayEarlyPaysNothingAndResumesTheGame) {
    Boot();
    Play(Reliable());
    ASSERT_TRUE(RunUntil([&] { return advert->IsLookAD(); }, 15));
    int granted = 0;
    advert->ShowRequestRewardBasedVideo("PickUpGold", [&] { ++granted; });
    // The button appears only after the first seconds, so the test has to wait for it before it
    // can tap.
    ASSERT_TRUE(RunUntil([&] { return Shown(overlay->closeButton.Get()); }, 10));
    Tap(*overlay->closeButton);
    EXPECT_FALSE(Shown(overlay->video.Get()));
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    // Four times the grant delay, so a reward wrongly scheduled by the early close would have been
    // paid by now.
    Seconds(2);
    EXPECT_EQ(granted, 0);
    EXPECT_TRUE(EventValues("Advert_Reward", "Advert").empty());
    EXPECT_TRUE(RunUntil([&] { return advert->IsLookAD(); }, 5)) << "the pool refills";
}

// Two ways for a network to deliver nothing: it never has an ad to serve, or each load ends in an
// error. The manager must treat both alike.
struct DeadNetwork {
    const char* name;
    double fillRate;
    double loadFailureRate;
};

class LocalAdsDead : public LocalAds, public ::testing::WithParamInterface<DeadNetwork> {};

// Ads that never come must cost the player nothing: the game runs at full speed, offers stay
// inert, and the network is asked now and then, not in a loop.
TEST_P(LocalAdsDead, ANetworkThatFailsEveryRequestLeavesTheGamePlayable) {
    Boot();
    // Copied from the first boot, so everything except the two rates stays as configured.
    platform::AdsSettings s = Ctx().AdSettings();
    s.fillRate = GetParam().fillRate;
    s.loadFailureRate = GetParam().loadFailureRate;
    std::vector<platform::PrefsEntry> save = AtLevel(5);  // the first level with the ad-gold pile
    save.push_back(SavedInt("IsStartGame", 1));
    Play(s, save);

    MM_ADsDrawGold* pile = Find<MM_ADsDrawGold>(true);
    ASSERT_NE(pile, nullptr);
    ASSERT_TRUE(RunUntil([&] { return pile->GetState() == 1; }, 5));
    // Puts the player on the pile's collider for the whole run, so the pile stays unbought because
    // no ad comes, not because nobody stood there.
    MM_Player::instance->Object().SetPosition(pile->m_Collider_Obj->Position());

    const double t0 = GameTime();
    int granted = 0;
    // 20 rounds of 10 s make the 200 s checked below. Each round also sends a request, which cuts
    // the pending load's wait short, so rewarded loads come more often than the back-off alone
    // would allow.
    for (int i = 0; i < 20; ++i) {
        advert->ShowRequestRewardBasedVideo("Nbomb", [&] { ++granted; });
        Seconds(10);
        ASSERT_FLOAT_EQ(TimeScale(), 1.0f) << "never slowed: no video ever covers the game";
    }
    EXPECT_NEAR(GameTime() - t0, 200, 1) << "the game clock kept running";
    EXPECT_EQ(granted, 0);
    EXPECT_FALSE(advert->IsLookAD());
    EXPECT_FALSE(Shown(overlay->video.Get()));
    EXPECT_FALSE(LocalAdsService()->BannerStrip().visible);
    // 2+4+...+64 s of waits (plus the latencies) fit about seven failed banners in 200 s; a
    // busy loop would have made thousands.
    EXPECT_GE(advert->bannerLoodNum, 5);
    // The waits alone put the failures at 0, 2, 6, 14, 30, 62, 126 and 190 s after the first one.
    // Latencies and the time before the loop shift that, hence a range instead of an exact count.
    EXPECT_LE(advert->bannerLoodNum, 9);
    // Every ad object gets the next id: the newest one tells how often the network was asked.
    ASSERT_FALSE(advert->reward_List.empty());
    // Takes the highest id in the list, skipping empty entries.
    platform::AdId newest = 0;
    for (const auto& ad : advert->reward_List)
        if (ad) newest = std::max(newest, ad->Id());
    EXPECT_LT(newest, 250u) << "rewarded loads are paced by the back-off and the player's requests";
    EXPECT_EQ(pile->GetState(), 1) << "the pile stays on offer, unbought";
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 0);
    // Twenty requests were made, but the event is logged only when a video is really shown.
    EXPECT_TRUE(EventValues("Show_Advert", "Advert").empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, LocalAdsDead,
                         ::testing::Values(DeadNetwork{"no_fill", 0, 0}, DeadNetwork{"every_load_fails", 1, 1}),
                         [](const ::testing::TestParamInfo<DeadNetwork>& info) {
                             // These names already use only letters and underscores, so they can
                             // serve as test names unchanged.
                             return std::string(info.param.name);
                         });

}  // namespace
