// The ads manager on the real game with the scripted ads service: every event order of a shown
// video, the load back-off, the banner's retry, and the grant that pays the video that earned it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/UserData.h"
#include "platform/core/PlatformScene.h"
#include "platform/services/PlatformAudio.h"
#include "services/GameAdvert.h"
#include "support/GameWorld.h"

namespace {

using platform::AdCallKind;
using platform::AdEventKind;
using platform::AdFormat;
using platform::AdId;

// Runs the ads manager against a service that does nothing by itself: an ad loads, opens, pays or
// closes only when the test emits that event, so each test decides the exact order and timing.
class AdsWorld : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        ads = ScriptedAdsService();
        ASSERT_NE(ads, nullptr);
        // The order matters: one frame lets the manager ask for initialisation, the test then
        // completes it, and another frame lets the manager react by creating its first ads, which
        // the tests rely on from their first line.
        Frames(1);  // the manager's start asks the service to initialise
        ASSERT_EQ(ads->Count(AdCallKind::Initialize), 1);
        ads->CompleteInitialize();
        Frames(1);
        advert = GameAdvert::instance;
        ASSERT_NE(advert, nullptr);
    }

    AdId LastRewarded() const { return ads->Last(AdFormat::Rewarded); }
    // Counts the ads ever created, including those already shown or destroyed, so it only grows
    // and a rise means a new request.
    size_t RewardedCount() const { return ads->Created(AdFormat::Rewarded).size(); }
    size_t BannerCount() const { return ads->Created(AdFormat::Banner).size(); }

    // Runs a frame after the event so that the manager has reacted before the next check. That
    // frame also passes game time, one reason why the waits are compared with a tolerance.
    void Emit(AdId id, AdEventKind kind) {
        ads->Emit(id, kind);
        Frames(1);
    }
    // Answers the newest load with success and returns that ad.
    AdId LoadNewest() {
        // Read before the event, because the manager may create another ad afterwards and the
        // newest would then be a different one.
        const AdId id = LastRewarded();
        Emit(id, AdEventKind::Loaded);
        return id;
    }
    // Seconds until the manager creates its next rewarded ad (or banner), -1 if not within max.
    double SecondsUntilNew(const std::function<size_t()>& count, double max) {
        // The count is taken on entry, so an ad created before this call is not noticed. The -1
        // for a timeout fails the callers' range checks.
        const size_t before = count();
        const double t0 = GameTime();
        if (!RunUntil([&] { return count() > before; }, max)) return -1;
        return GameTime() - t0;
    }
    float TimeScale() { return Scene().GetClock().TimeScale(); }
    float Volume() { return Ctx().Audio().GlobalVolume(); }

    platform::ScriptedAds* ads = nullptr;
    GameAdvert* advert = nullptr;
};

// ---------------------------------------------------------------- shown videos

struct OrderCase {
    const char* name;
    std::vector<AdEventKind> events;  // delivered one frame apart after the show
    // Lets a case put a gap between two events, to show which of them the grant's delay is
    // measured from.
    int pauseAfter;                   // index of the event followed by a 1 s wait (-1: none)
    bool granted;
    bool failed;
};

// AdsWorld is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AdsEventOrder : public AdsWorld, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdsEventOrder, GrantsOnlyAfterEarnedAndClosedAndAlwaysRestoresTimeAndSound) {
    const OrderCase& c = GetParam();
    const float volumeBefore = Volume();
    // With the sound already off, the checks for muting and for restoring the volume would prove
    // nothing.
    ASSERT_GT(volumeBefore, 0.0f) << "sound is on in a fresh save";
    const AdId video = LoadNewest();
    ASSERT_TRUE(advert->IsLookAD());

    int granted = 0;
    advert->ShowRequestRewardBasedVideo("Nbomb", [&] { ++granted; });
    EXPECT_EQ(ads->Count(AdCallKind::Show, video), 1);
    EXPECT_EQ(EventValues("Show_Advert", "Advert"), std::vector<std::string>{"Nbomb"});
    // Only one ad was loaded, so showing it leaves nothing to offer.
    EXPECT_FALSE(advert->IsLookAD()) << "a shown video is not offered again";

    for (size_t i = 0; i < c.events.size(); ++i) {
        Emit(video, c.events[i]);
        if (c.events[i] == AdEventKind::Opening) {
            EXPECT_FLOAT_EQ(TimeScale(), 0.1f) << c.name << ": the game is slowed under the video";
            EXPECT_EQ(Volume(), 0.0f) << c.name << ": and muted";
        }
        // Used by "reward after close": the reward arrives 1 s after Closed, so a delay counted
        // from Closed would already have paid by the 0.4 s check below.
        if (static_cast<int>(i) == c.pauseAfter) Seconds(1);
    }
    // Holds for "earned but still open" too, which never sends Closed: earning the reward is
    // enough to bring back speed and volume, although the grant itself still needs the close.
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f) << c.name;
    EXPECT_FLOAT_EQ(Volume(), volumeBefore) << c.name;

    // The reward comes 0.5 s after the later of the two events, not before.
    Seconds(0.4);
    EXPECT_EQ(granted, 0) << c.name << ": too early";
    // Brings the total to 0.6 s, just past the 0.5 s delay.
    Seconds(0.2);
    EXPECT_EQ(granted, c.granted ? 1 : 0) << c.name;
    // Long enough for a second grant to show up, which is what the "closed twice" case could
    // cause.
    Seconds(3);
    EXPECT_EQ(granted, c.granted ? 1 : 0) << c.name << ": paid once";

    EXPECT_EQ(EventValues("Advert_Reward", "Advert"),
              c.granted ? std::vector<std::string>{"Nbomb"} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(EventValues("Advert_FailShow", "Advert"),
              c.failed ? std::vector<std::string>{"Nbomb"} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(UserData::GetDayLookADSum("Nbomb"), c.granted ? 1 : 0) << c.name << ": the daily tally";
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f) << c.name;
}

// After the events, each case gives pauseAfter, granted and failed. A grant is expected only where
// both EarnedReward and Closed occur, in either order; failed is set where FailedToShow occurs.
INSTANTIATE_TEST_SUITE_P(
    Orders, AdsEventOrder,
    ::testing::Values(
        OrderCase{"reward before close", {AdEventKind::Opening, AdEventKind::EarnedReward, AdEventKind::Closed}, -1,
                  true, false},
        OrderCase{"reward after close", {AdEventKind::Opening, AdEventKind::Closed, AdEventKind::EarnedReward}, 1,
                  true, false},
        OrderCase{"closed without reward", {AdEventKind::Opening, AdEventKind::Closed}, -1, false, false},
        OrderCase{"earned but still open", {AdEventKind::Opening, AdEventKind::EarnedReward}, -1, false, false},
        OrderCase{"failed to show", {AdEventKind::FailedToShow}, -1, false, true},
        OrderCase{"failed after opening", {AdEventKind::Opening, AdEventKind::FailedToShow}, -1, false, true},
        OrderCase{"closed twice", {AdEventKind::Opening, AdEventKind::EarnedReward, AdEventKind::Closed,
                                   AdEventKind::Closed},
                  -1, true, false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so the spaces of the readable
        // case names are replaced.
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(AdsWorld, ARequestWithNothingLoadedIsDroppedAndHurriesTheNextLoad) {
    int granted = 0;
    advert->ShowRequestRewardBasedVideo("PickUpGold", [&] { ++granted; });
    EXPECT_EQ(ads->Count(AdCallKind::Show), 0);
    EXPECT_TRUE(EventValues("Show_Advert", "Advert").empty());

    Emit(LastRewarded(), AdEventKind::FailedToLoad);  // the next try would wait 2 s
    Seconds(0.5);
    // 1.5 s of the back-off are still left here, so a new ad within 0.1 s can only come from this
    // request cutting the wait short. The request itself is still dropped: it is not kept for the
    // ad it hurries along.
    advert->ShowRequestRewardBasedVideo("PickUpGold", [&] { ++granted; });
    const double wait = SecondsUntilNew([&] { return RewardedCount(); }, 2);
    EXPECT_GE(wait, 0) << "the pending load starts at once";
    EXPECT_LT(wait, 0.1);
    EXPECT_EQ(granted, 0);
}

TEST_F(AdsWorld, ClosingAVideoRefillsThePoolOneSecondLaterAndAFailedShowTwoSecondsLater) {
    // Fills the pool of two one ad at a time: the second slot is requested 1 s after the first ad
    // has loaded.
    const AdId first = LoadNewest();
    ASSERT_NEAR(SecondsUntilNew([&] { return RewardedCount(); }, 3), 1.0, 0.05) << "the second slot";
    const AdId second = LoadNewest();
    EXPECT_EQ(advert->rewardNum, 2);
    Seconds(5);
    EXPECT_EQ(RewardedCount(), 2u) << "a full pool loads nothing more";

    advert->ShowRequestRewardBasedVideo("Nbomb", [] {});
    EXPECT_EQ(ads->Count(AdCallKind::Show, first), 1);
    Emit(first, AdEventKind::Opening);
    Emit(first, AdEventKind::Closed);
    EXPECT_TRUE(advert->IsLookAD()) << "the second video moves up front";
    EXPECT_NEAR(SecondsUntilNew([&] { return RewardedCount(); }, 3), 1.0, 0.05);
    // Fills the pool again, so that the next new ad can be put down to the failed show and not to
    // a slot that was still empty.
    LoadNewest();

    advert->ShowRequestRewardBasedVideo("Nbomb", [] {});
    EXPECT_EQ(ads->Count(AdCallKind::Show, second), 1);
    Emit(second, AdEventKind::FailedToShow);
    // A failed show counts like a failed load, so the first one waits 2 s instead of the 1 s after
    // a normal close.
    EXPECT_EQ(advert->rewardLoodNum, 1);
    EXPECT_NEAR(SecondsUntilNew([&] { return RewardedCount(); }, 4), 2.0, 0.05) << "a failed show backs off";
}

TEST_F(AdsWorld, LoadFailuresBackOffFromTwoToSixtyFourSecondsAndASuccessResetsIt) {
    std::vector<double> waits;
    // The wait doubles with each failure and stops at 64 s: the sixth reaches 64, and the seventh
    // stays there instead of going to 128. The 70 s limit leaves room for the longest wait.
    for (int i = 0; i < 7; ++i) {
        Emit(LastRewarded(), AdEventKind::FailedToLoad);
        waits.push_back(SecondsUntilNew([&] { return RewardedCount(); }, 70));
    }
    const std::vector<double> expected{2, 4, 8, 16, 32, 64, 64};
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(waits[i], expected[i], 0.06) << "failure " << i + 1;

    LoadNewest();
    EXPECT_EQ(advert->rewardLoodNum, 0);
    // This 1 s is the ordinary delay before filling the second slot. The failure after it waits 2
    // s, not 64, so the count really started over.
    EXPECT_NEAR(SecondsUntilNew([&] { return RewardedCount(); }, 3), 1.0, 0.05);
    Emit(LastRewarded(), AdEventKind::FailedToLoad);
    EXPECT_NEAR(SecondsUntilNew([&] { return RewardedCount(); }, 5), 2.0, 0.05) << "counted from the success";
}

// ---------------------------------------------------------------- the grant

TEST_F(AdsWorld, ASecondRequestWhileTheGrantWaitsCannotTakeTheFirstReward) {
    const AdId first = LoadNewest();
    // Just over the 1 s delay for the second slot, so the newest ad is now a different one,
    // waiting for its load.
    Seconds(1.1);
    const AdId second = LoadNewest();
    ASSERT_NE(first, second);

    int nbomb = 0, pickUp = 0;
    advert->ShowRequestRewardBasedVideo("Nbomb", [&] { ++nbomb; });
    Emit(first, AdEventKind::Opening);
    Emit(first, AdEventKind::EarnedReward);
    Emit(first, AdEventKind::Closed);
    // Both events are in, but the 0.5 s delay has not passed, so the grant is waiting when the
    // next video is requested.
    EXPECT_EQ(advert->PendingGrants(), 1);

    Seconds(0.2);  // inside the grant's wait
    ASSERT_TRUE(advert->IsLookAD());
    advert->ShowRequestRewardBasedVideo("PickUpGold", [&] { ++pickUp; });
    EXPECT_EQ(ads->Count(AdCallKind::Show, second), 1);
    Emit(second, AdEventKind::Opening);
    // Takes the first grant past its 0.5 s while the second video is open. The grant must use the
    // callback and placement of its own video, not those of the latest request.
    Seconds(0.5);
    EXPECT_EQ(nbomb, 1) << "the first video pays its own placement";
    EXPECT_EQ(pickUp, 0);
    EXPECT_EQ(EventValues("Advert_Reward", "Advert"), std::vector<std::string>{"Nbomb"});
    EXPECT_EQ(UserData::GetDayLookADSum("Nbomb"), 1);
    EXPECT_EQ(UserData::GetDayLookADSum("PickUpGold"), 0);

    Emit(second, AdEventKind::EarnedReward);
    Emit(second, AdEventKind::Closed);
    // The second video pays after its own two events and delay, and the first callback must not
    // run again.
    Seconds(0.6);
    EXPECT_EQ(nbomb, 1);
    EXPECT_EQ(pickUp, 1);
    EXPECT_EQ(EventValues("Advert_Reward", "Advert"), (std::vector<std::string>{"Nbomb", "PickUpGold"}));
}

TEST_F(AdsWorld, ALateRewardOfAnAbandonedVideoPaysNoOne) {
    const AdId first = LoadNewest();
    Seconds(1.1);
    const AdId second = LoadNewest();
    int nbomb = 0, pickUp = 0;
    advert->ShowRequestRewardBasedVideo("Nbomb", [&] { ++nbomb; });
    Emit(first, AdEventKind::Opening);
    Emit(first, AdEventKind::Closed);  // closed early: nothing earned yet
    // Replaces the first request before its reward has arrived. From here on, events of the first
    // video no longer belong to the current one.
    advert->ShowRequestRewardBasedVideo("PickUpGold", [&] { ++pickUp; });
    Emit(second, AdEventKind::Opening);
    Emit(first, AdEventKind::EarnedReward);  // the first video's reward, too late
    Seconds(1);
    EXPECT_EQ(nbomb, 0);
    EXPECT_EQ(pickUp, 0) << "the newer video is not paid by another's reward";
    // An EarnedReward of the current video would have restored normal speed, so 0.1 shows that the
    // stray event was ignored here as well.
    EXPECT_FLOAT_EQ(TimeScale(), 0.1f) << "the video on screen keeps the game slowed";
    EXPECT_TRUE(EventValues("Advert_Reward", "Advert").empty());
    Emit(second, AdEventKind::EarnedReward);
    Emit(second, AdEventKind::Closed);
    Seconds(0.6);
    EXPECT_EQ(pickUp, 1);
    EXPECT_EQ(nbomb, 0);
}

TEST_F(AdsWorld, TheDailyTallyCountsEachPlacementsGrantsUpToThree) {
    // Watches one video from load to grant. The loop answers the newest ad if it is still loading
    // and otherwise waits for the next one to be requested, until an ad can be shown. A failed
    // ASSERT leaves only the lambda, not the test.
    auto watch = [&](const std::string& placement) {
        for (int i = 0; i < 5 && !advert->IsLookAD(); ++i) {
            auto newest = ads->Rewarded(LastRewarded());
            if (newest && !newest->IsLoaded()) Emit(newest->Id(), AdEventKind::Loaded);
            else Seconds(1.1);
        }
        ASSERT_TRUE(advert->IsLookAD());
        // The front of the list is the ad shown next; its id is taken first because showing
        // removes it from the offer. Opening is left out, as the grant needs only EarnedReward and
        // Closed.
        const AdId video = advert->reward_List[0]->Id();
        advert->ShowRequestRewardBasedVideo(placement, [] {});
        Emit(video, AdEventKind::EarnedReward);
        Emit(video, AdEventKind::Closed);
        // Covers both the 0.5 s grant delay and the 1 s refill.
        Seconds(1.2);
    };
    // Four grants against a tally that stops at three; with the one for DrawGold, five rewards are
    // reported, so the limit affects the count and not the payment.
    for (int i = 0; i < 4; ++i) watch("SupportWeapon");
    watch("DrawGold");
    EXPECT_EQ(UserData::GetDayLookADSum("SupportWeapon"), 3) << "the count stops at three a day";
    EXPECT_TRUE(UserData::IsStatisticADSum("SupportWeapon"));
    EXPECT_EQ(UserData::GetDayLookADSum("DrawGold"), 1);
    EXPECT_EQ(EventValues("Advert_Reward", "Advert").size(), 5u) << "every grant is reported";
}

// ---------------------------------------------------------------- banner

TEST_F(AdsWorld, TheBannerSitsAtTheBottomAndAFailedOneIsRetriedWithBackOff) {
    ASSERT_EQ(BannerCount(), 1u);
    const AdId banner = ads->Last(AdFormat::Banner);
    auto shown = ads->Banner(banner);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Position(), platform::BannerPosition::Bottom);
    EXPECT_EQ(shown->Size(), platform::BannerSize::AdaptiveFullWidth);
    EXPECT_EQ(shown->UnitId(), Ctx().AdSettings().bannerUnitId);
    EXPECT_EQ(ads->Count(AdCallKind::LoadDefault, banner), 1);

    std::vector<double> waits;
    for (int i = 0; i < 7; ++i) {
        Emit(ads->Last(AdFormat::Banner), AdEventKind::FailedToLoad);
        // Checked before the wait, while the failed banner is still the newest one created.
        EXPECT_EQ(ads->Count(AdCallKind::Destroy, ads->Last(AdFormat::Banner)), 1) << "a failed banner goes";
        waits.push_back(SecondsUntilNew([&] { return BannerCount(); }, 70));
    }
    const std::vector<double> expected{2, 4, 8, 16, 32, 64, 64};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.06) << "failure " << i + 1;

    Emit(ads->Last(AdFormat::Banner), AdEventKind::Loaded);
    EXPECT_EQ(advert->bannerLoodNum, 0);
    // Longer than the 64 s maximum wait, so a retry left running would have shown itself. The 8
    // banners are the first one plus seven retries.
    Seconds(70);
    EXPECT_EQ(BannerCount(), 8u) << "a loaded banner stays for the run";
    advert->RequestBanner();
    EXPECT_EQ(BannerCount(), 8u) << "asking again shows the one there is";
    EXPECT_FALSE(ads->Banner(ads->Last(AdFormat::Banner))->IsHidden());
}

// Opening and Closed of a banner must slow, mute and restore the game just as a video does, though
// no reward is involved.
TEST_F(AdsWorld, OpeningTheBannersTargetPausesTheGameUntilThePlayerReturns) {
    const AdId banner = ads->Last(AdFormat::Banner);
    Emit(banner, AdEventKind::Loaded);
    Emit(banner, AdEventKind::Opening);
    EXPECT_FLOAT_EQ(TimeScale(), 0.1f);
    EXPECT_EQ(Volume(), 0.0f);
    Emit(banner, AdEventKind::Closed);
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_GT(Volume(), 0.0f);
}

}  // namespace
