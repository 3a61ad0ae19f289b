/*
 * Records what is asked of ads and lets the caller play the ad events by hand. The On... hooks
 * append to the list of calls, and OnCreated also notes each ad's id and format, which Created,
 * Last and the typed lookups build on. The Emit methods go the other way: they build events and
 * hand them to Post.
 */
#include "platform/services/ScriptedAds.h"

namespace platform {

const char* AdCallName(AdCallKind kind) {
    switch (kind) {
        case AdCallKind::Initialize:
            return "Initialize";
        case AdCallKind::CreateBanner:
            return "CreateBanner";
        case AdCallKind::CreateRewarded:
            return "CreateRewarded";
        case AdCallKind::LoadDefault:
            return "LoadDefault";
        case AdCallKind::Show:
            return "Show";
        case AdCallKind::Hide:
            return "Hide";
        case AdCallKind::Destroy:
            return "Destroy";
    }
    return "?";
}

// An ad of 0 counts the calls of that kind for every ad.
int ScriptedAds::Count(AdCallKind kind, AdId ad) const {
    int n = 0;
    for (const AdCall& call : calls)
        if (call.kind == kind && (ad == 0 || call.ad == ad)) ++n;
    return n;
}

std::vector<AdId> ScriptedAds::Created(AdFormat format) const {
    std::vector<AdId> ids;
    for (const auto& [id, f] : created)
        if (f == format) ids.push_back(id);
    return ids;
}

// Searches backwards for the newest ad of the format; 0 means none was created.
AdId ScriptedAds::Last(AdFormat format) const {
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (it->second == format) return it->first;
    return 0;
}

std::shared_ptr<BannerAd> ScriptedAds::Banner(AdId id) const {
    std::shared_ptr<AdObject> ad = Find(id);
    // The format check is what makes the static cast valid; an unknown id or the other format
    // gives nullptr.
    return ad && ad->Format() == AdFormat::Banner ? std::static_pointer_cast<BannerAd>(ad) : nullptr;
}

std::shared_ptr<RewardedAd> ScriptedAds::Rewarded(AdId id) const {
    std::shared_ptr<AdObject> ad = Find(id);
    return ad && ad->Format() == AdFormat::Rewarded ? std::static_pointer_cast<RewardedAd>(ad) : nullptr;
}

void ScriptedAds::Emit(AdId ad, AdEventKind kind, std::string message) {
    AdEvent event;
    event.kind = kind;
    event.message = std::move(message);
    // An earned reward gets a stock payload of 1 "Reward"; EmitReward is the way to send a chosen
    // one.
    if (kind == AdEventKind::EarnedReward) event.reward = AdReward{1, "Reward"};
    Post(ad, std::move(event));
}

void ScriptedAds::EmitReward(AdId ad, AdReward reward) {
    Post(ad, AdEvent{AdEventKind::EarnedReward, {}, std::move(reward)});
}

void ScriptedAds::EmitSequence(AdId ad, const std::vector<AdEventKind>& kinds) {
    for (AdEventKind kind : kinds) Emit(ad, kind);
}

void ScriptedAds::OnInitialize() { calls.push_back(AdCall{AdCallKind::Initialize, 0, {}, false, false}); }

void ScriptedAds::OnCreated(const std::shared_ptr<AdObject>& ad) {
    created.emplace_back(ad->Id(), ad->Format());
    Record(ad->Format() == AdFormat::Banner ? AdCallKind::CreateBanner : AdCallKind::CreateRewarded, *ad);
}

void ScriptedAds::OnLoad(AdObject& ad) { Record(AdCallKind::LoadDefault, ad); }

void ScriptedAds::OnShow(RewardedAd& ad, bool wasLoaded) { Record(AdCallKind::Show, ad, wasLoaded); }

void ScriptedAds::OnBannerVisibility(BannerAd& ad, bool visible) {
    // Banners share the Show kind with rewarded ads, so Count of Show without an ad covers both.
    Record(visible ? AdCallKind::Show : AdCallKind::Hide, ad, ad.IsLoaded());
}

void ScriptedAds::OnDestroy(AdObject& ad) {
    // Destroy() has already marked the ad; a repeat is told apart by an earlier Destroy record.
    AdCall call{AdCallKind::Destroy, ad.Id(), ad.UnitId(), false, Count(AdCallKind::Destroy, ad.Id()) > 0};
    calls.push_back(std::move(call));
}

void ScriptedAds::Record(AdCallKind kind, const AdObject& ad, bool wasLoaded) {
    // The destroyed state is read at the time of the call, so a record shows whether the ad was
    // already destroyed when it was used.
    calls.push_back(AdCall{kind, ad.Id(), ad.UnitId(), wasLoaded, ad.IsDestroyed()});
}

}  // namespace platform
