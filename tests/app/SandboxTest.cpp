#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "app/AppBehaviours.h"
#include "sandbox/SandboxBanner.h"
#include "sandbox/SandboxBar.h"
#include "sandbox/SandboxCounterButton.h"
#include "sandbox/SandboxMarker.h"
#include "sandbox/SandboxThrower.h"
#include "sandbox/SandboxVideoButton.h"
#include "sandbox/SandboxWalker.h"
#include "sandbox/SandboxZone.h"
#include "platform/services/AdOverlay.h"
#include "platform/animation/AnimationController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/core/Platform.h"
#include "platform/services/ScriptedAds.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "support/TestPlatform.h"

using namespace platform;

namespace {

constexpr uint64_t kSeed = 20240611;
constexpr double kFrame = 1.0 / 60.0;

// The sandbox scene over the real assets, headless, with the built-in ad network and a
// scripted finger. Window pixels equal reference pixels here (no window: 1080 x 1920).
class SandboxScene : public ::testing::Test {
protected:
    void SetUp() override { Boot(kSeed); }
    void TearDown() override { Shutdown(); }

    void Boot(uint64_t seed) {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPlatform(p, GARRISON_ASSET_DIR, seed, "", ""));
        std::string error;
        p->SetAds(std::make_unique<LocalAdNetwork>(p->AdSettings(), p->Rng()));
        finger = std::make_unique<ScriptedInput>(p->Scene());
        p->Input().SetSource(finger.get());
        ASSERT_TRUE(p->Scene().LoadStartScene("Sandbox", error)) << error;

        walker = Find<SandboxWalker>();
        zone = Find<SandboxZone>();
        thrower = Find<SandboxThrower>();
        bar = Find<SandboxBar>();
        marker = Find<SandboxMarker>();
        counter = Find<SandboxCounterButton>();
        video = Find<SandboxVideoButton>();
        overlay = Find<AdOverlay>();
        ASSERT_TRUE(walker && zone && thrower && bar && marker && counter && video && overlay);
    }
    void Shutdown() {
        if (p) p->Input().SetSource(nullptr);
        finger.reset();
        p.reset();
    }

    template <class T>
    T* Find() {
        return p->Scene().FindBehaviour<T>();
    }
    LocalAdNetwork& Network() { return dynamic_cast<LocalAdNetwork&>(p->Ads()); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kFrame);
    }
    // Runs frames until the condition holds (checked after each frame); false if it never did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            p->Frame(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // The centre of an interface element in window pixels.
    glm::vec2 WindowCentre(const SceneObject& element) { return testsupport::WindowCentre(*p, element); }
    void Tap(const SceneObject& element) {
        const glm::vec2 at = WindowCentre(element);
        finger->Tap(at.x, at.y);
        Frames(3);
    }

    // Taps the video button until a video is on screen: the network's fill and failure rates
    // are real, so a request may fail and the player taps again.
    bool OpenVideo() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Tap(video->Object());
            const int failuresBefore = video->failures;
            if (RunUntil([&] { return Network().Overlay().showing || video->failures > failuresBefore; }, 300) &&
                Network().Overlay().showing)
                return true;
        }
        return false;
    }

    std::unique_ptr<Platform> p;
    std::unique_ptr<ScriptedInput> finger;
    SandboxWalker* walker = nullptr;
    SandboxZone* zone = nullptr;
    SandboxThrower* thrower = nullptr;
    SandboxBar* bar = nullptr;
    SandboxMarker* marker = nullptr;
    SandboxCounterButton* counter = nullptr;
    SandboxVideoButton* video = nullptr;
    AdOverlay* overlay = nullptr;
};

// Open ground in the middle of the screen, away from every button.
constexpr glm::vec2 kGroundPoint{400.0f, 900.0f};

TEST_F(SandboxScene, DraggingWalksTheWalkerThroughTheZoneAndTheWallStopsIt) {
    const glm::vec3 start = walker->Object().Position();
    AnimationController* animator = walker->animator.Get();
    ASSERT_NE(animator, nullptr);

    // A drag to the right, longer than a full-speed drag, held.
    finger->Press(kGroundPoint).Wait(1).Move(kGroundPoint + glm::vec2(300, 0));
    ASSERT_TRUE(RunUntil([&] { return walker->Object().Position().x >= 3.0f; }, 300)) << "walks right";
    EXPECT_NEAR(walker->Object().Position().z, start.z, 1e-3) << "screen right is world +X under this camera";
    EXPECT_NEAR(glm::length(walker->velocity), walker->maxSpeed, 1e-3) << "a long drag walks at full speed";
    EXPECT_GT(walker->Object().Forward().x, 0.99f) << "turned toward where it walks";
    EXPECT_EQ(animator->GetInteger("AnimState"), 1);
    EXPECT_TRUE(zone->inside);
    EXPECT_EQ(zone->enters, 1);
    EXPECT_EQ(zone->exits, 0);
    EXPECT_GT(zone->stays, 0);

    // Still held: on through the far edge, then into the east wall.
    ASSERT_TRUE(RunUntil([&] { return zone->exits > 0; }, 120));
    const int staysAtExit = zone->stays;
    // 3 m of zone plus the capsule's 0.8 m diameter at 5 m/s: about 38 physics steps inside.
    EXPECT_GE(staysAtExit, 34);
    EXPECT_LE(staysAtExit, 42);
    Frames(90);
    const float wallFace = 6.0f;
    EXPECT_LE(walker->Object().Position().x, wallFace - walker->radius + 0.01f) << "the wall stops it";
    EXPECT_GE(walker->Object().Position().x, wallFace - walker->radius - 0.05f) << "... right at the wall";
    EXPECT_FALSE(walker->walking) << "pressed into a wall head-on it stands";
    EXPECT_EQ(zone->enters, 1);
    EXPECT_EQ(zone->exits, 1);
    EXPECT_EQ(zone->stays, staysAtExit) << "no stays once outside";
    EXPECT_FALSE(zone->inside);
    EXPECT_EQ(zone->label->text, "in 1  stay " + std::to_string(staysAtExit) + "  out 1");

    // Released: it stops where it is and goes back to idle.
    finger->Release(kGroundPoint + glm::vec2(300, 0));
    Frames(3);
    const glm::vec3 stopped = walker->Object().Position();
    Frames(30);
    EXPECT_EQ(walker->Object().Position(), stopped);
    EXPECT_EQ(animator->GetInteger("AnimState"), 0);
}

TEST_F(SandboxScene, AlongAWallTheWalkerSlidesAndAShortDragWalksSlowly) {
    // Down-left on screen: toward the south-west corner; the walls turn it into a slide.
    finger->Press(kGroundPoint).Wait(1).Move(kGroundPoint + glm::vec2(-200, 200));
    Frames(240);
    const glm::vec3 corner = walker->Object().Position();
    EXPECT_NEAR(corner.x, -6.0f + walker->radius, 0.05f);
    EXPECT_NEAR(corner.z, -10.0f + walker->radius, 0.05f);
    finger->Release(kGroundPoint + glm::vec2(-200, 200));
    Frames(2);

    // A drag of half the full-speed length walks at half speed, straight up the screen (+Z).
    const float half = walker->fullSpeedDrag * 0.5f;
    finger->Press(kGroundPoint).Wait(1).Move(kGroundPoint + glm::vec2(0, -half));
    Frames(10);
    EXPECT_NEAR(walker->velocity.z, walker->maxSpeed * 0.5f, 1e-3);
    EXPECT_NEAR(walker->velocity.x, 0.0f, 1e-3);
    finger->Release(kGroundPoint + glm::vec2(0, -half));

    // Within the dead zone nothing moves.
    Frames(2);
    const glm::vec3 before = walker->Object().Position();
    finger->Press(kGroundPoint).Wait(1).Move(kGroundPoint + glm::vec2(walker->deadZone - 2, 0));
    Frames(30);
    EXPECT_EQ(walker->Object().Position(), before);
    finger->Release(kGroundPoint);
    Frames(2);
}

TEST_F(SandboxScene, APressOnAButtonDoesNotWalkAndClicksOnlyWhenReleasedOnIt) {
    const glm::vec3 start = walker->Object().Position();
    const glm::vec2 button = WindowCentre(counter->Object());
    finger->Press(button).Wait(1).Move(button + glm::vec2(0, -400));
    Frames(30);
    finger->Release(button + glm::vec2(0, -400));
    Frames(3);
    EXPECT_EQ(walker->Object().Position(), start) << "a drag that began on a button is the button's";
    EXPECT_EQ(counter->clicks, 0) << "released off the button: no click";

    for (int i = 0; i < 3; ++i) Tap(counter->Object());
    EXPECT_EQ(counter->clicks, 3);
    EXPECT_EQ(counter->label->text, "Taps: 3");
    EXPECT_EQ(walker->Object().Position(), start);
}

TEST_F(SandboxScene, ThrownBoxesLandAndRestOnTheGroundInsideTheWalls) {
    Frames(10);
    EXPECT_EQ(thrower->thrown, 0) << "the first throw waits one interval";
    EXPECT_FLOAT_EQ(bar->fill->FillAmount(), 0.0f);

    ASSERT_TRUE(RunUntil([&] { return thrower->thrown == thrower->count && thrower->atRest == thrower->count; },
                         900))
        << "thrown " << thrower->thrown << ", at rest " << thrower->atRest;
    Frames(30);
    EXPECT_EQ(thrower->lost, 0);
    ASSERT_EQ(static_cast<int>(thrower->boxes.size()), thrower->count);
    const SceneObject* first = thrower->boxes.front().Get();
    ASSERT_NE(first, nullptr);
    const float half = first->Get<BoxCollider>()->size.y * 0.5f;
    std::vector<glm::vec3> spots;
    for (const Ref<SceneObject>& ref : thrower->boxes) {
        const SceneObject* box = ref.Get();
        ASSERT_NE(box, nullptr);
        const glm::vec3 at = box->Position();
        spots.push_back(at);
        EXPECT_NEAR(at.y, half, 0.02f) << "lies flat on the ground, not in it nor on something";
        EXPECT_LT(std::abs(at.x), 6.0f - half + 0.01f) << "inside the walls";
        EXPECT_LT(std::abs(at.z), 10.0f - half + 0.01f) << "inside the walls";
    }
    // They scattered: not all in one heap.
    float spread = 0;
    for (const glm::vec3& s : spots) spread = std::max(spread, glm::distance(glm::vec2(s.x, s.z), glm::vec2(spots[0].x, spots[0].z)));
    EXPECT_GT(spread, 1.0f);

    // The walker's bar follows the share of boxes at rest: all of them.
    EXPECT_FLOAT_EQ(bar->target, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return bar->shown >= 1.0f; }, 120));
    EXPECT_FLOAT_EQ(bar->fill->FillAmount(), 1.0f);

    // The same seed throws the same boxes to the same places.
    Shutdown();
    Boot(kSeed);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([&] { return thrower->thrown == thrower->count && thrower->atRest == thrower->count; },
                         900));
    Frames(30);
    ASSERT_EQ(thrower->boxes.size(), spots.size());
    for (size_t i = 0; i < spots.size(); ++i)
        EXPECT_NEAR(glm::distance(thrower->boxes[i]->Position(), spots[i]), 0.0f, 1e-4f) << "box " << i;
}

TEST_F(SandboxScene, TheMarkerBobsBetweenItsTwoHeightsAndSpinsWithoutJumping) {
    const float baseY = marker->BasePosition().y;
    float low = 1e9f, high = -1e9f, turned = 0;
    float lastYaw = 0;
    bool first = true;
    int backward = 0;
    for (int i = 0; i < 240; ++i) {  // 4 s: more than one spin loop, and bobs both ways
        Frames(1);
        const SceneObject& o = marker->Object();
        low = std::min(low, o.Position().y);
        high = std::max(high, o.Position().y);
        const glm::vec3 f = o.Forward();
        const float yaw = std::atan2(f.x, f.z);
        if (!first) {
            float d = yaw - lastYaw;
            if (d > glm::pi<float>()) d -= glm::two_pi<float>();
            if (d < -glm::pi<float>()) d += glm::two_pi<float>();
            if (d < 0) ++backward;
            turned += d;
        }
        lastYaw = yaw;
        first = false;
    }
    EXPECT_NEAR(low, baseY, 0.01f);
    EXPECT_NEAR(high, baseY + marker->height, 0.01f);
    EXPECT_EQ(backward, 0) << "the spin never turns back, also where its loop restarts";
    // 239 frame steps at one turn per 3 s.
    EXPECT_NEAR(glm::degrees(turned), 360.0f * 239.0f / 60.0f / marker->spinSeconds, 3.0f);
    EXPECT_TRUE(marker->IsBobbing());
    EXPECT_TRUE(marker->IsSpinning());
}

TEST_F(SandboxScene, AWatchedVideoCoversTheGameCountsDownInRealTimeAndRewardsOnce) {
    ASSERT_TRUE(OpenVideo()) << video->lastError;
    Frames(1);
    const double videoSeconds = Network().Settings().videoSeconds;
    ASSERT_TRUE(overlay->video->ActiveInHierarchy());
    EXPECT_FALSE(overlay->closeButton->ActiveInHierarchy()) << "not closable yet";
    EXPECT_FLOAT_EQ(p->Scene().GetClock().TimeScale(), 0.1f) << "the game runs slowed down meanwhile";
    EXPECT_FLOAT_EQ(p->Audio().GlobalVolume(), 0.0f);

    // One real second later the countdown shows one second less, although game time crawls.
    const double before = Network().Overlay().secondsRemaining;
    Frames(60);
    const double after = Network().Overlay().secondsRemaining;
    EXPECT_NEAR(before - after, 1.0, 1e-6);
    EXPECT_EQ(overlay->ShownSeconds(), static_cast<int>(std::ceil(after)));
    EXPECT_EQ(overlay->countdownText->text, std::to_string(static_cast<int>(std::ceil(after))));
    EXPECT_NEAR(overlay->progressFill->FillAmount(), 1.0 - after / videoSeconds, 1e-4);

    // The dimmer takes every touch: no click below it, no walking.
    EXPECT_EQ(p->Ui().TopmostAt(p->Ui().WindowToReference(WindowCentre(counter->Object()))), overlay->dimmer.Get());
    EXPECT_EQ(p->Ui().TopmostAt({540, 60}), overlay->dimmer.Get()) << "the banner is covered too";
    p->Ui().SetScreenSize(1600, 1000);  // a landscape window: bars left and right of the canvas
    EXPECT_EQ(p->Ui().TopmostAtWindow({20, 500}), overlay->dimmer.Get()) << "and the bars beside the canvas";
    p->Ui().SetScreenSize(1080, 1920);
    Tap(counter->Object());
    EXPECT_EQ(counter->clicks, 0);
    const glm::vec3 start = walker->Object().Position();
    finger->Press(kGroundPoint).Wait(1).Move(kGroundPoint + glm::vec2(300, 0));
    Frames(30);
    finger->Release(kGroundPoint + glm::vec2(300, 0));
    Frames(2);
    EXPECT_EQ(walker->Object().Position(), start);
    EXPECT_EQ(video->rewards, 0);

    // Watched to the end: one reward, the overlay goes, the game runs at full speed again.
    ASSERT_TRUE(RunUntil([&] { return !Network().Overlay().showing; }, static_cast<int>(videoSeconds * 60) + 10));
    Frames(2);
    EXPECT_EQ(video->rewards, 1);
    EXPECT_EQ(video->closed, 1);
    EXPECT_EQ(video->label->text, "Rewards: 1");
    EXPECT_FALSE(overlay->video->ActiveInHierarchy());
    EXPECT_EQ(overlay->ShownSeconds(), -1);
    EXPECT_FLOAT_EQ(p->Scene().GetClock().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(p->Audio().GlobalVolume(), 1.0f);
    Tap(counter->Object());
    EXPECT_EQ(counter->clicks, 1) << "the interface below works again";
}

TEST_F(SandboxScene, ClosingAVideoEarlyGivesNoReward) {
    ASSERT_TRUE(OpenVideo()) << video->lastError;
    const double delay = Network().Settings().closeButtonDelaySeconds;
    ASSERT_TRUE(RunUntil([&] { return overlay->closeButton->ActiveInHierarchy(); }, static_cast<int>(delay * 60) + 10));
    EXPECT_NEAR(Network().Settings().videoSeconds - Network().Overlay().secondsRemaining, delay, 1.5 / 60)
        << "offered after the network's delay of real time";
    Tap(*overlay->closeButton);
    EXPECT_FALSE(Network().Overlay().showing);
    EXPECT_FALSE(overlay->video->ActiveInHierarchy());
    Frames(60);
    EXPECT_EQ(video->rewards, 0);
    EXPECT_EQ(video->closed, 1);
    EXPECT_EQ(video->label->text, "Rewards: 0");
    EXPECT_FLOAT_EQ(p->Scene().GetClock().TimeScale(), 1.0f);

    // The next video can be watched in full.
    ASSERT_TRUE(OpenVideo()) << video->lastError;
    ASSERT_TRUE(RunUntil([&] { return !Network().Overlay().showing; },
                         static_cast<int>(Network().Settings().videoSeconds * 60) + 10));
    Frames(2);
    EXPECT_EQ(video->rewards, 1);
}

TEST_F(SandboxScene, TheVideoButtonRetriesAfterAFailureAndTakesARewardThatComesAfterTheClose) {
    // The scripted double, so the test decides every answer and its order.
    auto owned = std::make_unique<ScriptedAds>();
    ScriptedAds& ads = *owned;
    p->SetAds(std::move(owned));
    Frames(1);

    Tap(video->Object());
    ASSERT_EQ(ads.Count(AdCallKind::CreateRewarded), 1);
    EXPECT_EQ(ads.Calls().back().unitId, p->AdSettings().rewardedUnitId) << "the id comes from the settings";
    EXPECT_EQ(ads.Count(AdCallKind::LoadDefault), 1);
    EXPECT_EQ(video->status->text, "Loading\xE2\x80\xA6");
    Tap(video->Object());
    EXPECT_EQ(ads.Count(AdCallKind::LoadDefault), 1) << "one request at a time";

    const AdId ad = ads.Last(AdFormat::Rewarded);
    ads.Emit(ad, AdEventKind::FailedToLoad, "no fill");
    Frames(2);
    EXPECT_EQ(video->failures, 1);
    EXPECT_EQ(video->status->text, "No video, tap to retry");
    EXPECT_EQ(ads.Count(AdCallKind::Show), 0);

    Tap(video->Object());
    EXPECT_EQ(ads.Count(AdCallKind::LoadDefault), 2);
    ads.Emit(ad, AdEventKind::Loaded);
    Frames(2);
    ASSERT_EQ(ads.Count(AdCallKind::Show), 1) << "shown as soon as it loaded";
    EXPECT_TRUE(ads.Calls().back().wasLoaded);

    ads.Emit(ad, AdEventKind::Opening);
    Frames(2);
    EXPECT_FLOAT_EQ(p->Scene().GetClock().TimeScale(), 0.1f);
    ads.EmitSequence(ad, {AdEventKind::Closed, AdEventKind::EarnedReward});
    Frames(2);
    EXPECT_FLOAT_EQ(p->Scene().GetClock().TimeScale(), 1.0f);
    EXPECT_EQ(video->closed, 1);
    EXPECT_EQ(video->rewards, 1) << "a reward after the close still counts";
    EXPECT_EQ(video->label->text, "Rewards: 1");
}

TEST_F(SandboxScene, TheBannerStripShowsAtTheBottomAsTallAsTheNetworkSaysAndOnlyForTheLocalNetwork) {
    SandboxBanner* banner = Find<SandboxBanner>();
    ASSERT_NE(banner, nullptr);
    // A failed load is retried after a while; the seed decides how often it fails.
    ASSERT_TRUE(RunUntil([&] { return Network().BannerStrip().visible; }, 60 * 45)) << banner->failures << " failures";
    Frames(1);
    SceneObject* strip = overlay->banner.Get();
    ASSERT_TRUE(strip && strip->ActiveInHierarchy());
    p->Ui().Layout();
    const auto corners = strip->Get<UiRect>()->WorldCorners();
    EXPECT_NEAR(corners[0].y, 0.0f, 1e-3) << "at the bottom edge";
    EXPECT_NEAR(corners[1].y - corners[0].y, Network().Settings().bannerHeightPx, 1e-3);
    EXPECT_NEAR(corners[2].x - corners[0].x, UiCanvas::kReferenceWidth, 1e-3) << "full width";
    EXPECT_EQ(overlay->bannerText->text, "AD");
    // A tap on the banner is the banner's, not the game's.
    const glm::vec3 start = walker->Object().Position();
    EXPECT_EQ(p->Ui().TopmostAt(glm::vec2(540, 60)), strip);
    finger->Press(p->Ui().ReferenceToWindow({540, 60})).Wait(1).Move(p->Ui().ReferenceToWindow({840, 60}));
    Frames(20);
    EXPECT_EQ(walker->Object().Position(), start);

    // Another ads service (the scripted double): the overlay shows nothing of its own.
    p->SetAds(std::make_unique<ScriptedAds>());
    Frames(1);
    EXPECT_FALSE(strip->ActiveInHierarchy());
    EXPECT_FALSE(overlay->video->ActiveInHierarchy());
}

}  // namespace
