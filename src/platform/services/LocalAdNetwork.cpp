/*
 * Reads ad settings from JSON and plays the part of an ad network on timers and random draws. A
 * load or show request is decided on the spot: the outcome goes into a pending load, a showing
 * video or an event posted to the base class, and no game handler is called here. Advance then
 * moves the timers on, posts what has come due and drops state whose ad is gone. The overlay and
 * banner queries derive their answers from that same state at each call, so they can run ahead of
 * the events still waiting in the queue.
 */
#include "platform/services/LocalAdNetwork.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <limits>

#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {

// Used as the upper bound for the reward amount, so the range check leaves large rewards uncapped.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// Seconds; longer waits are typos, and latencies are drawn as float.
constexpr double kLongestWait = 600;

}  // namespace

std::optional<AdsSettings> LocalAdNetwork::ParseAdsSettings(const std::string& text,
                                                            const std::string& fileName, std::string& error) {
    // Parsing stops at the first problem, so error describes one fault and no partly filled
    // settings are returned.
    std::optional<nlohmann::json> root = ParseSettingsJson(text, fileName, error);
    if (!root) return std::nullopt;
    const nlohmann::json& j = *root;
    if (!CheckSettingsKeys(
            j, "",
            {"appId", "bannerUnitId", "rewardedUnitId", "fillRate", "loadFailureRate", "showFailureRate",
             "loadLatencySeconds", "videoSeconds", "closeButtonDelaySeconds", "bannerHeightPx", "reward"},
            fileName, error))
        return std::nullopt;

    AdsSettings s;
    const std::string& f = fileName;
    if (!ReadSettingsString(j, "", "appId", s.appId, f, error) ||
        !ReadSettingsString(j, "", "bannerUnitId", s.bannerUnitId, f, error) ||
        !ReadSettingsString(j, "", "rewardedUnitId", s.rewardedUnitId, f, error))
        return std::nullopt;
    // One unit answering both formats would let a banner id slip into the rewarded slot unnoticed.
    if (s.bannerUnitId == s.rewardedUnitId)
        return error = SettingsError(f, "/rewardedUnitId", "must differ from /bannerUnitId"), std::nullopt;

    if (!ReadSettingsNumber(j, "", "fillRate", 0, 1, s.fillRate, f, error) ||
        !ReadSettingsNumber(j, "", "loadFailureRate", 0, 1, s.loadFailureRate, f, error) ||
        !ReadSettingsNumber(j, "", "showFailureRate", 0, 1, s.showFailureRate, f, error))
        return std::nullopt;

    // at() throws for an absent key instead of filling error, so this line counts on the key check
    // above having turned such a file away.
    const nlohmann::json& latency = j.at("loadLatencySeconds");
    if (!CheckSettingsKeys(latency, "/loadLatencySeconds", {"min", "max"}, f, error) ||
        !ReadSettingsNumber(latency, "/loadLatencySeconds", "min", 0, kLongestWait, s.loadLatencyMin, f,
                            error) ||
        !ReadSettingsNumber(latency, "/loadLatencySeconds", "max", 0, kLongestWait, s.loadLatencyMax, f,
                            error))
        return std::nullopt;
    // Equal values are accepted and give a fixed latency. In the return, the comma operator
    // assigns error first and then yields nullopt.
    if (s.loadLatencyMax < s.loadLatencyMin)
        return error = SettingsError(
                   f, "/loadLatencySeconds/max",
                   fmt::format("must not be less than min ({}), got {}", s.loadLatencyMin, s.loadLatencyMax)),
               std::nullopt;

    // The two are not compared. With a 15 second video and a 20 second delay the video ends by
    // itself before the button is ever offered.
    if (!ReadSettingsNumber(j, "", "videoSeconds", 0, kLongestWait, s.videoSeconds, f, error) ||
        !ReadSettingsNumber(j, "", "closeButtonDelaySeconds", 0, kLongestWait, s.closeButtonDelaySeconds, f,
                            error))
        return std::nullopt;
    // The range above includes 0, so zero needs its own test; negatives were refused there, which
    // is why the message can say "got 0".
    if (s.videoSeconds <= 0)
        return error = SettingsError(f, "/videoSeconds", "must be more than 0, got 0"), std::nullopt;
    if (!ReadSettingsInt(j, "", "bannerHeightPx", 1, 1000, s.bannerHeightPx, f, error)) return std::nullopt;

    const nlohmann::json& reward = j.at("reward");
    if (!CheckSettingsKeys(reward, "/reward", {"amount", "type"}, f, error) ||
        !ReadSettingsNumber(reward, "/reward", "amount", 0, kNoLimit, s.reward.amount, f, error) ||
        !ReadSettingsString(reward, "/reward", "type", s.reward.type, f, error))
        return std::nullopt;
    return s;
}

// The generator is held by reference and must outlive this object.
LocalAdNetwork::LocalAdNetwork(AdsSettings settings, Random& random)
    : settings(std::move(settings)), random(random) {}

// Completes within the call, yet the callbacks are only queued here and run from an Update().
void LocalAdNetwork::OnInitialize() { CompleteInitialize(); }

// Appending keeps creation order, which CurrentBanner relies on when it walks from the back.
void LocalAdNetwork::OnCreated(const std::shared_ptr<AdObject>& ad) {
    if (ad->Format() == AdFormat::Banner) banners.push_back(ad->Id());
}

const std::string* LocalAdNetwork::ExpectedUnit(AdFormat format) const {
    return format == AdFormat::Banner ? &settings.bannerUnitId : &settings.rewardedUnitId;
}

void LocalAdNetwork::OnLoad(AdObject& ad) {
    // LoadDefault() forwards calls on destroyed ads too, so they are stopped here, before any
    // random draw is used up.
    if (ad.IsDestroyed()) return;
    if (video && video->ad == ad.Id()) return;  // the video on screen is not swapped under the player

    // The latency is drawn first, even for an unknown unit, and the fill draw is made only if the
    // failure draw passed. Reordering these changes what a given seed produces. With
    // loadFailureRate 0.1 and fillRate 0.8, 10% of loads end in a network error, 18% in no fill
    // (0.9 x 0.2) and 72% succeed.
    PendingLoad load;
    load.secondsLeft = random.Range(static_cast<float>(settings.loadLatencyMin),
                                    static_cast<float>(settings.loadLatencyMax));
    if (ad.UnitId() != *ExpectedUnit(ad.Format())) {
        // A typo in an id is a configuration fault a real network also answers with a failure.
        load.failure = fmt::format("unknown {} ad unit \"{}\"",
                                   ad.Format() == AdFormat::Banner ? "banner" : "rewarded", ad.UnitId());
    } else if (random.Chance(settings.loadFailureRate)) {
        load.failure = "network error";
    } else if (!random.Chance(settings.fillRate)) {
        load.failure = "no fill";
    } else {
        load.succeeds = true;
    }
    loads[ad.Id()] = std::move(load);  // a new request replaces the one in flight
}

// RewardedAd::Show() has already cleared the loaded flag, so a refused show uses up the ad as well
// and it must be loaded again. The order of the tests matters: a random draw is made only for a
// loaded ad with no other video running.
void LocalAdNetwork::OnShow(RewardedAd& ad, bool wasLoaded) {
    if (ad.IsDestroyed()) return;
    std::string failure;
    if (!wasLoaded)
        failure = "ad not loaded";
    else if (video)
        failure = "another ad is showing";
    else if (random.Chance(settings.showFailureRate))
        failure = "video could not be played";
    if (!failure.empty()) {
        Post(ad, AdEvent{AdEventKind::FailedToShow, failure, {}});
        return;
    }
    // The overlay state exists from this moment, while Opening waits for delivery. From a handler,
    // this frame's Advance has already run, so counting starts with the next one.
    video = ShowingVideo{ad.Id(), ad.UnitId(), 0};
    Post(ad, AdEvent{AdEventKind::Opening, {}, {}});
}

// A video cut off this way posts neither a reward nor Closed. The hook runs again on a repeated
// Destroy(), where each step finds nothing left to do. The id stays in banners until Advance
// prunes it.
void LocalAdNetwork::OnDestroy(AdObject& ad) {
    loads.erase(ad.Id());
    if (video && video->ad == ad.Id()) video.reset();
    if (openBannerTarget == ad.Id()) openBannerTarget = 0;
}

void LocalAdNetwork::Advance(double realSeconds) {
    for (auto it = loads.begin(); it != loads.end();) {
        std::shared_ptr<AdObject> ad = Find(it->first);
        // An ad released without Destroy() never reached OnDestroy, so its request is still here
        // and is discarded unanswered.
        if (!ad) {
            it = loads.erase(it);
            continue;
        }
        PendingLoad& load = it->second;
        load.secondsLeft -= realSeconds;
        // A latency of 0.5 with frames of 0.2 leaves 0.3, then 0.1, then -0.1, so the answer is
        // posted in the third frame. A latency of 0 is answered at the next Advance, even one of 0
        // seconds.
        if (load.secondsLeft > 0) {
            ++it;
            continue;
        }
        if (load.succeeds)
            Post(*ad, AdEvent{AdEventKind::Loaded, {}, {}});
        else
            Post(*ad, AdEvent{AdEventKind::FailedToLoad, load.failure, {}});
        // Erased only after posting, because load refers into this map element.
        it = loads.erase(it);
    }

    if (video) {
        if (!Find(video->ad)) {
            video.reset();
        } else {
            video->elapsed += realSeconds;
            if (video->elapsed >= settings.videoSeconds) Finish(*video, true);
        }
    }

    // remove_if keeps the remaining ids in order, so the newest banner stays last.
    banners.erase(std::remove_if(banners.begin(), banners.end(), [this](AdId id) { return !Find(id); }),
                  banners.end());
}

// Advance passes the contents of video itself, so shown must not be read after the reset; the ad
// is looked up before it for that reason.
void LocalAdNetwork::Finish(const ShowingVideo& shown, bool watched) {
    std::shared_ptr<AdObject> ad = Find(shown.ad);
    video.reset();
    if (!ad) return;
    if (watched) Post(*ad, AdEvent{AdEventKind::EarnedReward, {}, settings.reward});
    Post(*ad, AdEvent{AdEventKind::Closed, {}, {}});
}

// With a 15 second video, a 5 second delay and 3 seconds elapsed, this reports 12 remaining, no
// close button, and 2 until it appears. A video whose ad is gone counts as not showing, though
// this const method leaves the clearing to others.
RewardedOverlayState LocalAdNetwork::Overlay() const {
    RewardedOverlayState state;
    if (!video || !Find(video->ad)) return state;
    state.showing = true;
    state.ad = video->ad;
    state.unitId = video->unitId;
    state.secondsRemaining = std::max(0.0, settings.videoSeconds - video->elapsed);
    state.canClose = video->elapsed >= settings.closeButtonDelaySeconds;
    state.secondsUntilCanClose = std::max(0.0, settings.closeButtonDelaySeconds - video->elapsed);
    return state;
}

bool LocalAdNetwork::CloseOverlay() {
    if (video && !Find(video->ad)) video.reset();
    if (!video || video->elapsed < settings.closeButtonDelaySeconds) return false;
    // A copy, so Finish does not work on the state it resets.
    const ShowingVideo shown = *video;
    Finish(shown, false);
    return true;
}

// Searches from the newest banner back, so hiding the newest brings up an older loaded one. The
// downcasts are valid because OnCreated stores only ids of banner format.
std::shared_ptr<BannerAd> LocalAdNetwork::CurrentBanner() const {
    for (auto it = banners.rbegin(); it != banners.rend(); ++it) {
        std::shared_ptr<AdObject> ad = Find(*it);
        if (ad && ad->IsLoaded() && !static_cast<const BannerAd&>(*ad).IsHidden())
            return std::static_pointer_cast<BannerAd>(ad);
    }
    return nullptr;
}

BannerStripState LocalAdNetwork::BannerStrip() const {
    BannerStripState state;
    std::shared_ptr<BannerAd> banner = CurrentBanner();
    if (!banner) return state;
    state.visible = true;
    state.ad = banner->Id();
    state.unitId = banner->UnitId();
    state.position = banner->Position();
    state.heightPx = settings.bannerHeightPx;
    // True only if the open target belongs to the banner now on the strip; a newer banner taking
    // its place reports false.
    state.targetOpen = openBannerTarget == banner->Id();
    return state;
}

// One target can be open at a time. Ids start at 1, so 0 is free to mean that none is.
bool LocalAdNetwork::ClickBanner() {
    std::shared_ptr<BannerAd> banner = CurrentBanner();
    if (!banner || openBannerTarget != 0) return false;
    openBannerTarget = banner->Id();
    Post(*banner, AdEvent{AdEventKind::Opening, {}, {}});
    return true;
}

bool LocalAdNetwork::CloseBannerTarget() {
    if (openBannerTarget == 0) return false;
    std::shared_ptr<AdObject> banner = Find(openBannerTarget);
    // Cleared before the null check, so a target whose banner was released does not block later
    // clicks, even though the call then returns false.
    openBannerTarget = 0;
    if (!banner) return false;
    Post(*banner, AdEvent{AdEventKind::Closed, {}, {}});
    return true;
}

}  // namespace platform
