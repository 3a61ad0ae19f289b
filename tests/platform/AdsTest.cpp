/*
 * Tests two ad services behind one interface: a local network that draws fills, failures and
 * latencies from a seeded random source, and a scripted double whose events the test posts itself.
 * In both, calls from the game only queue their answers, and handlers run from Update; an Update
 * of zero seconds delivers without moving time on. The tests log the events as text and compare
 * whole orders, with special care for ads that are destroyed, released or outlive their owner or
 * service. The last part checks how the settings file is parsed and how its errors read.
 */
#include <gtest/gtest.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/PlatformAds.h"
#include "platform/core/Random.h"
#include "platform/services/ScriptedAds.h"

namespace {

using namespace platform;
using Lines = std::vector<std::string>;

// No failures and round numbers, so a test can step through a load or a video exactly.
AdsSettings QuietSettings() {
    // With a fill rate of 1 and both failure rates at 0, each load and show succeeds; tests that
    // need failures change single fields. Latency is still drawn between 1 and 2 s, so waiting 2 s
    // covers each load.
    AdsSettings s;
    s.appId = "test-app";
    s.bannerUnitId = "test-banner";
    s.rewardedUnitId = "test-rewarded";
    s.fillRate = 1;
    s.loadFailureRate = 0;
    s.showFailureRate = 0;
    s.loadLatencyMin = 1;
    s.loadLatencyMax = 2;
    s.videoSeconds = 10;
    s.closeButtonDelaySeconds = 3;
    s.bannerHeightPx = 120;
    s.reward = {5, "Coins"};
    return s;
}

// Every event the game received, as "<label> <event>", so a whole order compares at once.
struct EventLog {
    // In order of arrival. Tests that share one log tell their ads apart by the label.
    Lines lines;

    // The handlers keep a pointer to this log, so it must stay in place for as long as their ad
    // can still receive events.
    RewardedAdEvents Rewarded(const std::string& label) {
        RewardedAdEvents e;
        e.onLoaded = [this, label] { lines.push_back(label + " loaded"); };
        e.onFailedToLoad = [this, label](const std::string& m) {
            lines.push_back(label + " failed to load: " + m);
        };
        e.onOpening = [this, label] { lines.push_back(label + " opening"); };
        e.onClosed = [this, label] { lines.push_back(label + " closed"); };
        e.onFailedToShow = [this, label](const std::string& m) {
            lines.push_back(label + " failed to show: " + m);
        };
        e.onEarnedReward = [this, label](const AdReward& r) {
            // A reward of 5 Coins for ad A reads "A reward 5 Coins".
            lines.push_back(fmt::format("{} reward {} {}", label, r.amount, r.type));
        };
        return e;
    }
    // The same wording as for rewarded ads, without reward and show failure, which banners do not
    // report here.
    BannerAdEvents Banner(const std::string& label) {
        BannerAdEvents e;
        e.onLoaded = [this, label] { lines.push_back(label + " loaded"); };
        e.onFailedToLoad = [this, label](const std::string& m) {
            lines.push_back(label + " failed to load: " + m);
        };
        e.onOpening = [this, label] { lines.push_back(label + " opening"); };
        e.onClosed = [this, label] { lines.push_back(label + " closed"); };
        return e;
    }
};

class AdsLocalNetwork : public ::testing::Test {
protected:
    // Frames of a quarter second: exact in binary, so "after 3 s" means exactly that.
    void Step(double seconds) {
        // Adding a half rounds to the nearest frame: 6.75 s gives 27 frames.
        for (int i = 0; i < static_cast<int>(seconds * 4 + 0.5); ++i) ads.Update(0.25);
    }
    // Returns an ad that is ready to show. It empties the shared log, including lines of other
    // ads, so a test must check earlier events before it calls this again.
    std::shared_ptr<RewardedAd> LoadedRewarded(const std::string& label) {
        auto ad = ads.CreateRewarded(ads.Settings().rewardedUnitId, log.Rewarded(label));
        ad->LoadDefault();
        // The latency is drawn, so only the longest one guarantees an answer.
        Step(ads.Settings().loadLatencyMax);
        EXPECT_TRUE(ad->IsLoaded()) << "the load should have been answered within the longest latency";
        log.lines.clear();
        return ad;
    }

    // Declared before the network, because members are built in this order and the network's
    // constructor takes it.
    Random random{42};
    LocalAdNetwork ads{QuietSettings(), random};
    EventLog log;
};

TEST_F(AdsLocalNetwork, VideoWatchedToEndSendsOpeningThenRewardThenClosed) {
    auto ad = LoadedRewarded("A");
    ad->Show();
    EXPECT_TRUE(log.lines.empty()) << "no handler may run inside Show()";
    EXPECT_FALSE(ad->IsLoaded()) << "an ad plays once";

    // Delivers the queued opening without using up any of the video's 10 seconds.
    ads.Update(0);
    EXPECT_EQ(log.lines, Lines({"A opening"}));
    RewardedOverlayState overlay = ads.Overlay();
    EXPECT_TRUE(overlay.showing);
    EXPECT_EQ(overlay.ad, ad->Id());
    EXPECT_EQ(overlay.unitId, "test-rewarded");
    EXPECT_DOUBLE_EQ(overlay.secondsRemaining, 10);
    EXPECT_FALSE(overlay.canClose);
    EXPECT_DOUBLE_EQ(overlay.secondsUntilCanClose, 3);

    Step(3);
    overlay = ads.Overlay();
    EXPECT_TRUE(overlay.canClose);
    EXPECT_DOUBLE_EQ(overlay.secondsRemaining, 7);

    // Together with the 3 s above this makes 9.75 s, one frame short of the end.
    Step(6.75);
    EXPECT_EQ(log.lines, Lines({"A opening"})) << "the reward must wait for the end of the video";
    // The last quarter second ends the video. Reward and close arrive in the same Update, the
    // reward first.
    ads.Update(0.25);
    EXPECT_EQ(log.lines, Lines({"A opening", "A reward 5 Coins", "A closed"}));
    EXPECT_FALSE(ads.Overlay().showing);

    Step(20);
    EXPECT_EQ(log.lines.size(), 3u) << "a finished video sends nothing more";
}

// Closing early takes two steps: CloseOverlay removes the overlay at once, and the next Update
// tells the game.
TEST_F(AdsLocalNetwork, VideoClosedEarlySendsOpeningAndClosedWithoutReward) {
    auto ad = LoadedRewarded("A");
    ad->Show();
    ads.Update(0);
    EXPECT_FALSE(ads.CloseOverlay()) << "the close button is not offered at once";
    // One frame short of the 3 s delay before the close button counts.
    Step(2.75);
    EXPECT_FALSE(ads.CloseOverlay());
    ads.Update(0.25);
    ASSERT_TRUE(ads.CloseOverlay());
    EXPECT_FALSE(ads.Overlay().showing);
    EXPECT_EQ(log.lines, Lines({"A opening"})) << "the close reaches the game from Update only";

    ads.Update(0);
    // Runs well past the time the video would have ended, to show that no reward comes late.
    Step(20);
    EXPECT_EQ(log.lines, Lines({"A opening", "A closed"}));
}

// Show returns no result, so a refusal has to arrive as an event that gives the reason.
TEST_F(AdsLocalNetwork, ShowThatCannotPlayIsAnsweredWithFailedToShow) {
    auto unloaded = ads.CreateRewarded("test-rewarded", log.Rewarded("U"));
    unloaded->Show();
    ads.Update(0);
    EXPECT_EQ(log.lines, Lines({"U failed to show: ad not loaded"}));
    EXPECT_FALSE(ads.Overlay().showing);

    auto first = LoadedRewarded("A");
    auto second = LoadedRewarded("B");
    // Both ads are loaded and shown before the same Update; the first takes the overlay and the
    // second is refused.
    first->Show();
    second->Show();
    ads.Update(0);
    EXPECT_EQ(log.lines, Lines({"A opening", "B failed to show: another ad is showing"}));
    EXPECT_EQ(ads.Overlay().ad, first->Id());
}

// The show failure rate decides how many loaded videos play; a failed one never opens the overlay
// and says why.
TEST(AdsLocalNetworkRates, ShowFailureRateDecidesHowManyLoadedVideosPlay) {
    struct Case {
        const char* name;
        double showFailureRate;
        int minPlayed, maxPlayed;  // of 40
    };
    // The two extremes are exact. At one half, 20 of 40 are expected, and the band of 10 either
    // way is about three standard deviations wide.
    const Case cases[] = {{"never fails", 0, 40, 40}, {"always fails", 1, 0, 0}, {"fails half the time", 0.5, 10, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsSettings settings = QuietSettings();
        settings.showFailureRate = c.showFailureRate;
        // The seed is fixed, so a case gives the same count on each run.
        Random random(3);
        LocalAdNetwork ads(settings, random);
        int played = 0;
        for (int i = 0; i < 40; ++i) {
            // Declared before the ad, so the ad is released first and its handlers never point to
            // a dead log.
            EventLog log;
            auto ad = ads.CreateRewarded("test-rewarded", log.Rewarded("A"));
            ad->LoadDefault();
            // Eight quarter seconds make 2 s, the longest latency.
            for (int k = 0; k < 8; ++k) ads.Update(0.25);
            ASSERT_EQ(log.lines, Lines({"A loaded"}));
            ad->Show();
            ads.Update(0);
            if (ads.Overlay().showing) {
                ++played;
                EXPECT_EQ(log.lines.back(), "A opening");
                // Forty-four frames make 11 s, a second more than the video, so the overlay is
                // free again for the next round.
                for (int k = 0; k < 44; ++k) ads.Update(0.25);  // watched to the end
                EXPECT_FALSE(ads.Overlay().showing);
            } else {
                EXPECT_EQ(log.lines.back(), "A failed to show: video could not be played");
            }
        }
        EXPECT_GE(played, c.minPlayed);
        EXPECT_LE(played, c.maxPlayed);
    }
}

// A failed load has one of two causes, and the message must name the right one: a network error or
// no fill.
TEST(AdsLocalNetworkRates, FillAndFailureRatesDecideHowManyLoadsSucceed) {
    struct Case {
        const char* name;
        double fillRate;
        double loadFailureRate;
        int minLoaded, maxLoaded;  // of 200
        const char* failure;       // the message every failed load carries
    };
    // With both rates at 1 the network error wins over the fill. For half filled, 100 of 200 are
    // expected; 30 either way is more than four standard deviations.
    const Case cases[] = {
        {"no fill at all", 0, 0, 0, 0, "no fill"},
        {"always filled", 1, 0, 200, 200, ""},
        {"network always down", 1, 1, 0, 0, "network error"},
        {"half filled", 0.5, 0, 70, 130, "no fill"},
    };
    for (const Case& c : cases) {
        // Several seeds, so that the bands do not rest on one lucky series.
        for (uint64_t seed : {1u, 2u, 99u}) {
            SCOPED_TRACE(fmt::format("{}, seed {}", c.name, seed));
            AdsSettings settings = QuietSettings();
            settings.fillRate = c.fillRate;
            settings.loadFailureRate = c.loadFailureRate;
            Random random(seed);
            LocalAdNetwork ads(settings, random);
            int loaded = 0;
            std::vector<std::string> failures;
            // Keeps the ads alive, as a released ad would not hear its answer and the total below
            // would fall short.
            std::vector<std::shared_ptr<RewardedAd>> held;
            for (int i = 0; i < 200; ++i) {
                RewardedAdEvents e;
                e.onLoaded = [&] { ++loaded; };
                e.onFailedToLoad = [&](const std::string& m) { failures.push_back(m); };
                held.push_back(ads.CreateRewarded("test-rewarded", e));
                held.back()->LoadDefault();
            }
            for (int i = 0; i < 8; ++i) ads.Update(0.25);
            EXPECT_GE(loaded, c.minLoaded);
            EXPECT_LE(loaded, c.maxLoaded);
            // Catches both a load that was never answered and one that was answered twice.
            EXPECT_EQ(loaded + static_cast<int>(failures.size()), 200) << "every load is answered once";
            for (const std::string& m : failures) EXPECT_EQ(m, c.failure);
        }
    }
}

// Everything the game sees, with the frame it arrived in.
Lines RunWithSeed(uint64_t seed) {
    // Runs twelve ads through load, show and close with mixed rates, so that failures and
    // successes both have room to occur in the record.
    AdsSettings settings = QuietSettings();
    settings.fillRate = 0.6;
    settings.loadFailureRate = 0.1;
    settings.showFailureRate = 0.3;
    settings.loadLatencyMin = 0.5;
    settings.loadLatencyMax = 3;
    Random random(seed);
    LocalAdNetwork ads(settings, random);
    Lines seen;
    std::vector<std::shared_ptr<RewardedAd>> held;
    int frame = 0;
    for (int i = 0; i < 12; ++i) {
        RewardedAdEvents e;
        // The index is copied, since the loop variable changes and ends before delivery. The frame
        // is taken by reference, so the line shows the frame of arrival.
        e.onLoaded = [&, i] { seen.push_back(fmt::format("{} {} loaded", frame, i)); };
        e.onFailedToLoad = [&, i](const std::string& m) {
            seen.push_back(fmt::format("{} {} {}", frame, i, m));
        };
        e.onFailedToShow = [&, i](const std::string& m) {
            seen.push_back(fmt::format("{} {} {}", frame, i, m));
        };
        e.onOpening = [&, i] { seen.push_back(fmt::format("{} {} opening", frame, i)); };
        held.push_back(ads.CreateRewarded("test-rewarded", e));
        held.back()->LoadDefault();
    }
    // Sixteen frames make 4 s, longer than the longest latency of 3 s. The counter then stays at
    // 16, so the show events below carry that number and differ by index and order.
    for (frame = 0; frame < 16; ++frame) ads.Update(0.25);
    for (auto& ad : held) {
        if (!ad->IsLoaded()) continue;
        ad->Show();
        // Twelve frames make 3 s, the close button delay of these settings.
        for (int k = 0; k < 12; ++k) ads.Update(0.25);
        ads.CloseOverlay();
    }
    return seen;
}

// Comparing only equal seeds would also pass if the seed were ignored, so a different seed must
// give a different run.
TEST(AdsLocalNetworkRates, SameSeedReproducesTheSameRun) {
    const Lines first = RunWithSeed(7);
    EXPECT_EQ(first, RunWithSeed(7));
    EXPECT_NE(first, RunWithSeed(8)) << "the outcomes should come from the seeded source";
}

TEST(AdsLocalNetworkRates, NoLoadIsAnsweredBeforeTheShortestLatency) {
    AdsSettings settings = QuietSettings();
    settings.loadLatencyMin = 1.5;
    settings.loadLatencyMax = 2;
    Random random(5);
    LocalAdNetwork ads(settings, random);
    int answered = 0;
    std::vector<std::shared_ptr<AdObject>> held;
    // Fifty draws make it likely that some latencies fall close to the lower limit.
    for (int i = 0; i < 50; ++i) {
        RewardedAdEvents e;
        e.onLoaded = [&] { ++answered; };
        held.push_back(ads.CreateRewarded("test-rewarded", e));
        held.back()->LoadDefault();
    }
    for (int i = 0; i < 5; ++i) ads.Update(0.25);  // 1.25 s
    // Frame times are real seconds: a long frame counts in full.
    ads.Update(0.2);  // 1.45 s
    EXPECT_EQ(answered, 0);
    for (auto& ad : held) EXPECT_FALSE(ad->IsLoaded());
    // One long frame passes the whole range from 1.5 to 2 s, and all fifty loads are answered in
    // it.
    ads.Update(0.55);  // 2.0 s
    EXPECT_EQ(answered, 50);
}

TEST_F(AdsLocalNetwork, AnIdThatIsNotInTheSettingsFailsToLoad) {
    auto typo = ads.CreateRewarded("test-rewardd", log.Rewarded("T"));
    // This id exists, but for the rewarded format. Ids are checked per format, so a banner cannot
    // use it.
    auto wrongFormat = ads.CreateBanner("test-rewarded", BannerSize::AdaptiveFullWidth,
                                        BannerPosition::Bottom, log.Banner("W"));
    typo->LoadDefault();
    wrongFormat->LoadDefault();
    Step(2);
    std::sort(log.lines.begin(), log.lines.end());  // answered in the order of their drawn latencies
    EXPECT_EQ(log.lines, Lines({"T failed to load: unknown rewarded ad unit \"test-rewardd\"",
                                "W failed to load: unknown banner ad unit \"test-rewarded\""}));
}

// The callback runs from Update, never within Initialize, for the first call as well as for one
// made when the service is ready.
TEST_F(AdsLocalNetwork, InitializationCompletesFromUpdate) {
    int done = 0;
    ads.Initialize([&] { ++done; });
    EXPECT_EQ(done, 0);
    ads.Update(0);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(ads.IsInitialized());
    ads.Initialize([&] { ++done; });
    EXPECT_EQ(done, 1) << "even a late Initialize() answers from Update()";
    // The second Update shows that the callback is not repeated.
    ads.Update(0);
    ads.Update(0);
    EXPECT_EQ(done, 2);
}

// Covers three ways to lose an ad: destroyed while an event waits, destroyed while loading, and
// released by its last owner.
TEST_F(AdsLocalNetwork, DestroyedAdsHearNothingMore) {
    auto showing = LoadedRewarded("S");
    showing->Show();
    showing->Destroy();  // the Opening event is queued
    ads.Update(0);
    EXPECT_FALSE(ads.Overlay().showing) << "the overlay of a destroyed ad closes";

    auto loading = ads.CreateRewarded("test-rewarded", log.Rewarded("L"));
    loading->LoadDefault();
    loading->Destroy();
    loading->LoadDefault();  // ignored after Destroy
    auto released = ads.CreateRewarded("test-rewarded", log.Rewarded("R"));
    released->LoadDefault();
    // Letting go of the last pointer silences the ad just as Destroy does.
    released.reset();
    Step(3);

    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    // Only the queued opening counts as dropped. The two loads had not been answered yet, so they
    // had no event in the queue.
    EXPECT_EQ(ads.DroppedEvents(), 1);
    EXPECT_EQ(ads.PendingEvents(), 0u);
}

// The strip's state changes at once with Hide, Show and taps, while the events reach the game on
// the next Update.
TEST_F(AdsLocalNetwork, BannerStripFollowsLoadHideShowAndTaps) {
    auto banner = ads.CreateBanner("test-banner", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom,
                                   log.Banner("B"));
    banner->LoadDefault();
    EXPECT_FALSE(ads.BannerStrip().visible) << "nothing to show before the load is answered";
    Step(2);
    BannerStripState strip = ads.BannerStrip();
    EXPECT_TRUE(strip.visible);
    EXPECT_EQ(strip.ad, banner->Id());
    EXPECT_EQ(strip.heightPx, 120);
    EXPECT_EQ(strip.position, BannerPosition::Bottom);

    banner->Hide();
    EXPECT_FALSE(ads.BannerStrip().visible);
    EXPECT_FALSE(ads.ClickBanner()) << "a hidden banner cannot be tapped";
    banner->Show();
    EXPECT_TRUE(ads.BannerStrip().visible);

    ASSERT_TRUE(ads.ClickBanner());
    // The tap opens its target before the game hears of it; the opening event comes with the
    // Update below.
    EXPECT_TRUE(ads.BannerStrip().targetOpen);
    ads.Update(0);
    ASSERT_TRUE(ads.CloseBannerTarget());
    ads.Update(0);
    // Hide and Show leave no lines, as they send no events.
    EXPECT_EQ(log.lines, Lines({"B loaded", "B opening", "B closed"}));

    banner->Destroy();
    EXPECT_FALSE(ads.BannerStrip().visible);
}

TEST(AdsLocalNetworkBanner, UnfilledBannerFailsWithAMessageAndStaysOffScreen) {
    AdsSettings settings = QuietSettings();
    settings.fillRate = 0;
    Random random(11);
    LocalAdNetwork ads(settings, random);
    EventLog log;
    auto banner = ads.CreateBanner("test-banner", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom,
                                   log.Banner("B"));
    banner->LoadDefault();
    // Two seconds, the longest latency, so the failure must have arrived.
    for (int i = 0; i < 8; ++i) ads.Update(0.25);
    EXPECT_EQ(log.lines, Lines({"B failed to load: no fill"}));
    EXPECT_FALSE(ads.BannerStrip().visible);
}

// The event queue and the double, which tests of the game's ads manager stand on.
class AdsScripted : public ::testing::Test {
protected:
    // Answers nothing by itself: events exist only when a test emits them and Update delivers
    // them.
    ScriptedAds ads;
    EventLog log;
};

// The double passes on orders that look wrong, such as a reward after the close, so the ads
// manager can be tested against them.
TEST_F(AdsScripted, ReplaysAnyEventOrderIncludingRewardAfterCloseAndTwoCloses) {
    auto ad = ads.CreateRewarded("unit", log.Rewarded("A"));
    ads.EmitSequence(ad->Id(), {AdEventKind::Loaded, AdEventKind::Opening, AdEventKind::Closed});
    ads.EmitReward(ad->Id(), {3, "Gold"});
    ads.Emit(ad->Id(), AdEventKind::Closed);
    EXPECT_TRUE(log.lines.empty());
    // Three from the sequence, one reward and one more close.
    EXPECT_EQ(ads.PendingEvents(), 5u);
    ads.Update(0);
    EXPECT_EQ(log.lines, Lines({"A loaded", "A opening", "A closed", "A reward 3 Gold", "A closed"}));
}

// Each call is kept with the ad's state at that moment, so a test can tell a show before loading
// from one after destruction.
TEST_F(AdsScripted, RecordsEveryCallTheGameMade) {
    ads.Initialize([] {});
    auto banner = ads.CreateBanner("banner-unit", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom, {});
    banner->LoadDefault();
    banner->Hide();
    auto ad = ads.CreateRewarded("rewarded-unit", {});
    ad->Show();  // before it loaded
    ad->LoadDefault();
    ads.Emit(ad->Id(), AdEventKind::Loaded);
    // The ad counts as loaded only once the event is delivered, not when it is emitted.
    ads.Update(0);
    EXPECT_TRUE(ad->IsLoaded());
    ad->Show();
    ad->Destroy();
    ad->Show();  // a game bug the double must make visible
    ad->Destroy();

    std::vector<std::string> seen;
    // Ads are numbered from 1 in the order of creation, and calls that belong to no ad carry 0.
    // Showing the loaded ad 2 thus reads "Show 2 rewarded-unit loaded".
    for (const AdCall& c : ads.Calls())
        seen.push_back(fmt::format("{} {} {}{}{}", AdCallName(c.kind), c.ad, c.unitId,
                                   c.wasLoaded ? " loaded" : "", c.wasDestroyed ? " destroyed" : ""));
    EXPECT_EQ(seen,
              Lines({"Initialize 0 ", "CreateBanner 1 banner-unit", "LoadDefault 1 banner-unit",
                     "Hide 1 banner-unit", "CreateRewarded 2 rewarded-unit", "Show 2 rewarded-unit",
                     "LoadDefault 2 rewarded-unit", "Show 2 rewarded-unit loaded", "Destroy 2 rewarded-unit",
                     "Show 2 rewarded-unit destroyed", "Destroy 2 rewarded-unit destroyed"}));
    // Includes the show before loading and the one after Destroy, since calls are counted whether
    // or not they could work.
    EXPECT_EQ(ads.Count(AdCallKind::Show, ad->Id()), 3);
    EXPECT_EQ(ads.Last(AdFormat::Rewarded), ad->Id());
    // A destroyed ad can no longer be looked up, though its id and its calls remain known.
    EXPECT_EQ(ads.Rewarded(ad->Id()), nullptr);
    EXPECT_EQ(ads.Banner(banner->Id()), banner);
}

TEST_F(AdsScripted, InitializationWaitsForTheTestAndAnswersFromUpdate) {
    int done = 0;
    ads.Initialize([&] { ++done; });
    ads.Update(0);
    EXPECT_EQ(done, 0);
    // This only queues the answer; the callback still waits for the next Update.
    ads.CompleteInitialize();
    EXPECT_EQ(done, 0);
    ads.Update(0);
    EXPECT_EQ(done, 1);
}

// The game may destroy an ad from within that ad's handler. The handler has to finish with its
// captures intact, and events still queued for the ad must be dropped.
TEST_F(AdsScripted, HandlerThatDestroysItsOwnAdStopsItsQueuedEvents) {
    std::shared_ptr<RewardedAd> ad;
    // A long capture, held on the heap: a handler destroyed while it runs would read freed memory here.
    const std::string placement(64, 'p');
    std::string seenPlacement;
    RewardedAdEvents e = log.Rewarded("A");
    // The ad is captured by reference because it is assigned only after the handler is built. The
    // string is copied, so it lives inside the handler itself.
    e.onFailedToShow = [&, placement](const std::string&) {
        ad->Destroy();
        // Reads the capture after Destroy, which is the moment it would be gone if the handler
        // were deleted too early.
        seenPlacement = placement;
    };
    ad = ads.CreateRewarded("unit", e);
    auto other = ads.CreateRewarded("unit", log.Rewarded("B"));
    ads.Emit(ad->Id(), AdEventKind::FailedToShow);
    ads.Emit(other->Id(), AdEventKind::Loaded);
    ads.Emit(ad->Id(), AdEventKind::Closed);
    ads.Update(0);
    EXPECT_EQ(seenPlacement, placement);
    EXPECT_EQ(log.lines, Lines({"B loaded"}));
    // The close queued behind the failure; the event of the other ad is delivered as usual.
    EXPECT_EQ(ads.DroppedEvents(), 1);
}

// The game's ads screen: its handlers touch its own members.
class RewardScreen : public Behaviour {
public:
    // The handler writes here through a plain pointer, so it must not run once the screen is gone.
    int rewards = 0;
};

// Two screens get the same kind of handler and one is destroyed before the rewards are posted.
// Only the living one may hear its reward.
TEST_F(AdsScripted, ARewardArrivingAfterItsOwnerWasDestroyedIsDroppedUnheard) {
    Platform context{Platform::Options{}};
    SceneObject* gone = context.Scene().CreateObject("gone");
    SceneObject* kept = context.Scene().CreateObject("kept");
    int heard = 0;
    auto eventsOf = [&heard](RewardScreen* screen) {
        RewardedAdEvents e;
        // Ties the handlers to the screen's life; the plain pointer captured below could not tell
        // that the screen is gone.
        e.owner = screen;
        e.onEarnedReward = [&heard, screen](const AdReward& r) {
            ++heard;
            screen->rewards += static_cast<int>(r.amount);
        };
        return e;
    };
    auto late = ads.CreateRewarded("unit", eventsOf(gone->Add<RewardScreen>()));
    RewardScreen* keptScreen = kept->Add<RewardScreen>();
    auto live = ads.CreateRewarded("unit", eventsOf(keptScreen));
    context.Scene().Destroy(gone);
    // Destroy only marks the object, so without this frame the screen would still exist when the
    // reward arrives.
    context.Frame(1.0 / 60);  // really destroyed at the end of this frame
    ads.EmitReward(late->Id(), {2, "Gold"});
    ads.EmitReward(live->Id(), {3, "Gold"});
    ads.Update(0);
    EXPECT_EQ(heard, 1);
    // Only the 3 of the living screen arrive; the 2 of the other are dropped and counted below.
    EXPECT_EQ(keptScreen->rewards, 3);
    EXPECT_EQ(ads.DroppedEvents(), 1);
}

TEST_F(AdsScripted, EventsPostedWhileDeliveringWaitForTheNextUpdate) {
    // Declared ahead of the handlers, which use it by reference before the ad is created.
    std::shared_ptr<RewardedAd> ad;
    int failures = 0;
    RewardedAdEvents e;
    // Like a game that reloads at once on failure, against a network that fails at once.
    e.onFailedToLoad = [&](const std::string&) {
        // Counts deliveries. Each of the first four posts a further failure, so the queue is never
        // empty after the first two Updates.
        ++failures;
        if (failures < 5)
            ads.Emit(ad->Id(), AdEventKind::FailedToLoad);  // bounded, so a fault fails, not hangs
        ads.Update(0);                                      // a nested Update must not deliver either
    };
    ad = ads.CreateRewarded("unit", e);
    ads.Emit(ad->Id(), AdEventKind::FailedToLoad);
    ads.Update(0);
    // One delivery, although the handler posted a new failure and called Update again: an Update
    // handles just what was queued when it began.
    EXPECT_EQ(failures, 1);
    ads.Update(0);
    EXPECT_EQ(failures, 2);
}

TEST_F(AdsScripted, ReleasedAdsDropTheirEventsAndHandlersLetGoOfTheirAd) {
    auto ad = ads.CreateRewarded("unit", log.Rewarded("A"));
    // A weak pointer sees whether the service or the queue still keeps the ad alive.
    std::weak_ptr<RewardedAd> watch = ad;
    ads.Emit(ad->Id(), AdEventKind::Loaded);
    // Drops the last owner while the loaded event is still queued.
    ad.reset();

    // A handler that keeps its own ad alive through a capture: Destroy() must break the cycle.
    auto holder = std::make_shared<std::shared_ptr<RewardedAd>>();
    RewardedAdEvents e;
    // Closes a ring: the ad holds the handler, the handler holds the holder, and the holder holds
    // the ad.
    e.onClosed = [holder] { (*holder)->LoadDefault(); };
    auto cyclic = ads.CreateRewarded("unit", e);
    // Clears the test's own copy of the handler, so that only the ad keeps the ring together.
    e = {};
    *holder = cyclic;
    // Now the capture in the handler is the holder's only owner.
    holder.reset();
    std::weak_ptr<RewardedAd> watchCyclic = cyclic;
    cyclic->Destroy();
    cyclic.reset();

    ads.Update(0);
    EXPECT_TRUE(watch.expired());
    // Fails if Destroy leaves the handlers in place, since the ring would then keep the ad alive.
    EXPECT_TRUE(watchCyclic.expired());
    EXPECT_TRUE(log.lines.empty());
    // Only the first ad had an event waiting; the second was destroyed with none.
    EXPECT_EQ(ads.DroppedEvents(), 1);
}

// The game may hold its ads longer than the service. Calls on them must then have no effect and
// must not reach the freed service.
TEST(AdsServiceLifetime, AdsOutlivingTheirServiceDoNothing) {
    auto ads = std::make_unique<ScriptedAds>();
    int heard = 0;
    RewardedAdEvents e;
    e.onLoaded = [&] { ++heard; };
    auto ad = ads->CreateRewarded("unit", e);
    auto banner = ads->CreateBanner("banner", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom, {});
    ads->Emit(ad->Id(), AdEventKind::Loaded);
    // The loaded event is still queued here and goes with the service, unheard.
    ads.reset();
    ad->LoadDefault();
    ad->Show();
    banner->Hide();
    ad->Destroy();
    banner->Destroy();
    EXPECT_EQ(heard, 0);
    // The ad keeps its own destroyed state, so Destroy works without the service.
    EXPECT_TRUE(ad->IsDestroyed());
}

// ---- Ads.json ----

nlohmann::json ValidAdsJson() {
    // A complete file that parses. The error cases below each change one value in a fresh copy,
    // and some of their messages depend on the values here, such as the minimum latency of 0.5.
    return nlohmann::json::parse(R"({
      "appId": "app", "bannerUnitId": "banner", "rewardedUnitId": "rewarded",
      "fillRate": 0.9, "loadFailureRate": 0.05, "showFailureRate": 0.02,
      "loadLatencySeconds": {"min": 0.5, "max": 2.5},
      "videoSeconds": 15, "closeButtonDelaySeconds": 5, "bannerHeightPx": 150,
      "reward": {"amount": 1, "type": "Reward"}})");
}

TEST(AdsSettingsParse, ShippedFileParses) {
    std::ifstream in(std::string(GARRISON_ASSET_DIR) + "/Settings/Ads.json");
    ASSERT_TRUE(in) << "assets/Settings/Ads.json is missing from the build";
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // An empty result means failure, and the reason is then in the error text.
    std::optional<AdsSettings> s = LocalAdNetwork::ParseAdsSettings(text.str(), "Ads.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_FALSE(s->bannerUnitId.empty());
    // Equal ids would make it impossible to tell the two formats apart.
    EXPECT_NE(s->bannerUnitId, s->rewardedUnitId);
    EXPECT_LE(s->loadLatencyMin, s->loadLatencyMax);
    EXPECT_GT(s->fillRate, 0) << "a shipped network that never fills would hide every ad";
}

// The numbers in the valid file all differ, so a value read into the wrong field is noticed.
TEST(AdsSettingsParse, ReadsEveryField) {
    std::string error;
    std::optional<AdsSettings> s = LocalAdNetwork::ParseAdsSettings(ValidAdsJson().dump(), "Ads.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->appId, "app");
    EXPECT_EQ(s->bannerUnitId, "banner");
    EXPECT_EQ(s->rewardedUnitId, "rewarded");
    EXPECT_DOUBLE_EQ(s->fillRate, 0.9);
    EXPECT_DOUBLE_EQ(s->loadFailureRate, 0.05);
    EXPECT_DOUBLE_EQ(s->showFailureRate, 0.02);
    EXPECT_DOUBLE_EQ(s->loadLatencyMin, 0.5);
    EXPECT_DOUBLE_EQ(s->loadLatencyMax, 2.5);
    EXPECT_DOUBLE_EQ(s->videoSeconds, 15);
    EXPECT_DOUBLE_EQ(s->closeButtonDelaySeconds, 5);
    EXPECT_EQ(s->bannerHeightPx, 150);
    EXPECT_DOUBLE_EQ(s->reward.amount, 1);
    EXPECT_EQ(s->reward.type, "Reward");
}

TEST(AdsSettingsParse, BadFilesFailWithOneLineNamingFilePointerAndReason) {
    struct Case {
        // A JSON pointer; it may also name a key that the valid file lacks, which tests the
        // unknown keys.
        const char* pointer;   // what to change in the valid file
        nlohmann::json value;  // null: remove the key
        const char* error;
    };
    // Limits that involve two fields are judged against the valid file: a maximum of 0.25 falls
    // below its minimum of 0.5, and the rewarded id "banner" equals its banner id. Keys are case
    // sensitive, so "fillrate" is unknown.
    const Case cases[] = {
        {"/fillRate", 1.5, "Ads.json: /fillRate: must be from 0 to 1, got 1.5"},
        {"/loadFailureRate", -0.1, "Ads.json: /loadFailureRate: must be from 0 to 1, got -0.1"},
        {"/showFailureRate", "0.1", "Ads.json: /showFailureRate: expected a number, got \"0.1\""},
        {"/loadLatencySeconds/min", -1, "Ads.json: /loadLatencySeconds/min: must be from 0 to 600, got -1"},
        {"/loadLatencySeconds/max", 0.25,
         "Ads.json: /loadLatencySeconds/max: must not be less than min (0.5), got 0.25"},
        {"/loadLatencySeconds/mid", 1, "Ads.json: /loadLatencySeconds/mid: unknown key"},
        {"/loadLatencySeconds", 1, "Ads.json: /loadLatencySeconds: expected an object"},
        {"/videoSeconds", 0, "Ads.json: /videoSeconds: must be more than 0, got 0"},
        {"/closeButtonDelaySeconds", true, "Ads.json: /closeButtonDelaySeconds: expected a number, got true"},
        {"/bannerHeightPx", 12.5, "Ads.json: /bannerHeightPx: expected a whole number, got 12.5"},
        {"/bannerHeightPx", 0, "Ads.json: /bannerHeightPx: must be from 1 to 1000, got 0"},
        {"/bannerUnitId", "", "Ads.json: /bannerUnitId: must not be empty"},
        {"/rewardedUnitId", "banner", "Ads.json: /rewardedUnitId: must differ from /bannerUnitId"},
        {"/appId", 7, "Ads.json: /appId: expected a string, got 7"},
        {"/fillrate", 0.5, "Ads.json: /fillrate: unknown key"},
        {"/reward", nullptr, "Ads.json: /: missing required key \"reward\""},
        {"/reward/type", 3, "Ads.json: /reward/type: expected a string, got 3"},
        {"/reward/amount", -1, "Ads.json: /reward/amount: must not be negative, got -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        nlohmann::json j = ValidAdsJson();
        const nlohmann::json::json_pointer at(c.pointer);
        // A key can only be erased from the object that holds it, so the pointer is split into
        // parent and last part. Assigning through the pointer replaces a value or creates the
        // missing key.
        if (c.value.is_null())
            j[at.parent_pointer()].erase(at.back());
        else
            j[at] = c.value;
        std::string error;
        EXPECT_FALSE(LocalAdNetwork::ParseAdsSettings(j.dump(2), "Ads.json", error));
        // The whole text is compared, so wording, pointer and reported value are all part of the
        // contract.
        EXPECT_EQ(error, c.error);
    }
}

// Text that is not JSON has no pointer to name, so the error gives line and column, both counted
// from 1.
TEST(AdsSettingsParse, SyntaxErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* start;  // the error begins with this
    };
    // In the second case the comma is the 17th character, and the error points at the brace after
    // it, column 18. The last case is valid JSON of the wrong type and so gets a pointer instead
    // of a position.
    const Case cases[] = {
        {"{\n  \"fillRate\": 0.5,\n  oops\n}", "Ads.json:3:3: syntax error"},
        {"{\"fillRate\": 0.5,}", "Ads.json:1:18: syntax error"},
        {"", "Ads.json:1:1: syntax error"},
        {"[]", "Ads.json: /: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(LocalAdNetwork::ParseAdsSettings(c.text, "Ads.json", error));
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix. The parser's own wording after it is left open.
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

}  // namespace
