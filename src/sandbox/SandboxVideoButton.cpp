/*
 * Takes a click through a rewarded video's life: loading, then opening once Show is called, then
 * playing until it closes. The ad's events drive these steps, and the three flags keep a second
 * request out while one is under way. Time scale and volume are saved when the video opens and put
 * back when it closes, or in OnDestroy if the behaviour goes first. Rewards are counted apart from
 * this chain, so their order against the close does not matter.
 */
#include "sandbox/SandboxVideoButton.h"

#include <spdlog/fmt/fmt.h>

#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/services/PlatformAds.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

using namespace platform;

void SandboxVideoButton::DescribeFields(FieldList& f) {
    f.Add("button", &SandboxVideoButton::button);
    f.Add("label", &SandboxVideoButton::label);
    f.Add("status", &SandboxVideoButton::status);
    f.Add("caption", &SandboxVideoButton::caption);
    f.Add("slowTimeScale", &SandboxVideoButton::slowTimeScale);
}

void SandboxVideoButton::Awake() {
    if (!button) button = Object().Get<UiButton>();
    UiButton* target = button.Get();
    if (!target) return;
    Ref<SandboxVideoButton> self(this);
    target->AddListener([self] {
        if (SandboxVideoButton* b = self.Get()) b->Request();
    });
}

void SandboxVideoButton::Start() {
    RefreshLabel();
    SetStatus("");
}

void SandboxVideoButton::OnDestroy() {
    // Its handlers point at this behaviour: the ad must not outlive it.
    if (ad) ad->Destroy();
    ad.reset();
    // Destroyed in mid-video, the behaviour will not handle the close, so the slowed clock and
    // muted sound are restored here.
    if (playing) {
        Scene().GetClock().SetTimeScale(savedTimeScale);
        Ctx().Audio().SetGlobalVolume(savedVolume);
        playing = false;
    }
}

// One ad object for the whole run, loaded again for every request: events still on their
// way for an earlier video (a late reward) then reach a live ad instead of being dropped.
void SandboxVideoButton::CreateAd() {
    Ref<SandboxVideoButton> self(this);
    RewardedAdEvents events;
    events.onLoaded = [self] {
        if (auto* b = self.Get()) b->OnLoaded();
    };
    events.onFailedToLoad = [self](const std::string& message) {
        if (auto* b = self.Get()) b->OnFailed("no video: " + message);
    };
    events.onOpening = [self] {
        if (auto* b = self.Get()) b->OnOpening();
    };
    events.onClosed = [self] {
        if (auto* b = self.Get()) b->OnClosed();
    };
    events.onFailedToShow = [self](const std::string& message) {
        if (auto* b = self.Get()) b->OnFailed("video failed: " + message);
    };
    events.onEarnedReward = [self](const AdReward&) {
        if (auto* b = self.Get()) b->OnReward();
    };
    ad = Ctx().Ads().CreateRewarded(Ctx().AdSettings().rewardedUnitId, std::move(events));
}

void SandboxVideoButton::Request() {
    if (loading || opening || playing) return;
    // A failed load or show keeps the ad object, so the next click loads it again; a new one is
    // made only if there is none or it was destroyed.
    if (!ad || ad->IsDestroyed()) CreateAd();
    // Set before the IsLoaded check because OnLoaded returns at once unless loading is true. A
    // video that is already loaded goes straight to Show.
    loading = true;
    SetStatus("Loading\xE2\x80\xA6");  // U+2026
    if (ad->IsLoaded()) {
        OnLoaded();
        return;
    }
    ad->LoadDefault();
}

void SandboxVideoButton::OnLoaded() {
    if (!loading) return;  // a load nobody is waiting for stays ready for the next click
    loading = false;
    // Set before Show, so that an event raised during that call already finds the flags in their
    // new state.
    opening = true;  // busy until the video opens or fails to
    SetStatus("");
    ad->Show();
}

void SandboxVideoButton::OnFailed(const std::string& message) {
    loading = false;
    // Load and show failures both end here, so both waiting flags are cleared; otherwise Request
    // would go on ignoring clicks.
    opening = false;
    ++failures;
    lastError = message;
    spdlog::info("sandbox rewarded video: {}", message);
    SetStatus("No video, tap to retry");
}

void SandboxVideoButton::OnOpening() {
    ++opened;
    opening = false;
    // A second opening must not save again: it would store the slowed scale, 0.1 by default, and
    // volume 0 as the values to restore.
    if (playing) return;
    playing = true;
    Clock& clock = Scene().GetClock();
    savedTimeScale = clock.TimeScale();
    clock.SetTimeScale(slowTimeScale);
    savedVolume = Ctx().Audio().GlobalVolume();
    Ctx().Audio().SetGlobalVolume(0);
}

void SandboxVideoButton::OnClosed() {
    ++closed;
    // Without a matching opening the saved values may be stale, so the clock and the volume are
    // left alone.
    if (!playing) return;
    playing = false;
    Scene().GetClock().SetTimeScale(savedTimeScale);
    Ctx().Audio().SetGlobalVolume(savedVolume);
}

void SandboxVideoButton::OnReward() {
    ++rewards;
    RefreshLabel();
}

void SandboxVideoButton::SetStatus(const std::string& text) {
    if (UiText* t = status.Get()) t->text = text;
}

void SandboxVideoButton::RefreshLabel() {
    if (UiText* t = label.Get()) t->text = fmt::format("{}: {}", caption, rewards);
}
