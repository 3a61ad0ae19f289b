/*
 * Requests a banner once the ads service has initialised and keeps one banner object for every
 * attempt. A failure report starts a routine that waits and then calls Load again. The callbacks
 * hold a Ref and look the behaviour up first, since it may be gone by the time they run.
 */
#include "sandbox/SandboxBanner.h"

#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/services/PlatformAds.h"

using namespace platform;

void SandboxBanner::DescribeFields(FieldList& f) {
    f.Add("atTop", &SandboxBanner::atTop);
    f.Add("retrySeconds", &SandboxBanner::retrySeconds);
}

void SandboxBanner::Start() {
    Ref<SandboxBanner> self(this);
    Ctx().Ads().Initialize([self] {
        if (SandboxBanner* b = self.Get()) b->Load();
    });
}

void SandboxBanner::OnDestroy() {
    if (banner) banner->Destroy();
    banner.reset();
}

void SandboxBanner::Load() {
    // Only the first call creates the banner, so atTop is read once; a retry skips this block and
    // just loads again.
    if (!banner) {
        Ref<SandboxBanner> self(this);
        BannerAdEvents events;
        events.onLoaded = [self] {
            if (SandboxBanner* b = self.Get()) b->loaded = true;
        };
        events.onFailedToLoad = [self](const std::string&) {
            SandboxBanner* b = self.Get();
            if (!b) return;
            b->loaded = false;
            ++b->failures;
            b->StartRoutine(b->IRetry());
        };
        banner = Ctx().Ads().CreateBanner(Ctx().AdSettings().bannerUnitId, BannerSize::AdaptiveFullWidth,
                                          atTop ? BannerPosition::Top : BannerPosition::Bottom, std::move(events));
    }
    banner->LoadDefault();
}

Routine SandboxBanner::IRetry() {
    co_await WaitRealSeconds(retrySeconds);
    Load();
}
