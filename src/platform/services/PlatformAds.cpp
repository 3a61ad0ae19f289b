/*
 * Carries ad events from a network implementation to the game's handlers through one queue. Calls
 * on ad objects go to the implementation's hooks, which post events; Update() advances the
 * implementation, then takes events off the queue, looks up each ad again and hands the event
 * over. Ads are tracked by weak reference and carry a raw pointer back to the service, which the
 * service's destructor clears.
 */
#include "platform/services/PlatformAds.h"

#include <utility>

#include "platform/core/Behaviour.h"

namespace platform {

namespace {

// A handler may destroy its own ad, which releases the handler while it runs: call a copy.
template <typename Fn, typename... Args>
void Invoke(const Fn& handler, Args&&... args) {
    // Calling an empty std::function would throw, and handlers are optional.
    if (!handler) return;
    Fn copy = handler;
    copy(std::forward<Args>(args)...);
}

// The four events every ad format has; false for the others.
template <typename Events>
bool DeliverShared(const AdEvent& event, const Events& events) {
    switch (event.kind) {
        case AdEventKind::Loaded: Invoke(events.onLoaded); return true;
        case AdEventKind::FailedToLoad: Invoke(events.onFailedToLoad, event.message); return true;
        case AdEventKind::Opening: Invoke(events.onOpening); return true;
        case AdEventKind::Closed: Invoke(events.onClosed); return true;
        default: return false;
    }
}

}  // namespace

const char* AdEventName(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::Loaded:
            return "loaded";
        case AdEventKind::FailedToLoad:
            return "failed to load";
        case AdEventKind::Opening:
            return "opening";
        case AdEventKind::Closed:
            return "closed";
        case AdEventKind::FailedToShow:
            return "failed to show";
        case AdEventKind::EarnedReward:
            return "earned reward";
    }
    return "?";
}

AdObject::AdObject(PlatformAds* owner, AdId id, AdFormat format, std::string unitId)
    : owner(owner), id(id), format(format), unitId(std::move(unitId)) {}

void AdObject::LoadDefault() {
    if (owner) owner->OnLoad(*this);
}

void AdObject::Destroy() {
    // A repeated Destroy() still reaches the hook, but the ad is removed from the service's map
    // only once.
    const bool first = !destroyed;
    destroyed = true;
    loaded = false;
    ReleaseHandlers();
    if (!owner) return;
    owner->OnDestroy(*this);
    if (first) owner->Forget(id);
}

BannerAd::BannerAd(PlatformAds* owner, AdId id, std::string unitId, BannerSize size, BannerPosition position,
                   BannerAdEvents events)
    : AdObject(owner, id, AdFormat::Banner, std::move(unitId)),
      size(size),
      position(position),
      events(std::move(events)) {}

void BannerAd::Show() {
    hidden = false;
    if (owner) owner->OnBannerVisibility(*this, true);
}

void BannerAd::Hide() {
    hidden = true;
    if (owner) owner->OnBannerVisibility(*this, false);
}

void BannerAd::Deliver(const AdEvent& event) {
    // Failed-to-show and reward are not banner events: the game has no handler for them.
    DeliverShared(event, events);
}

RewardedAd::RewardedAd(PlatformAds* owner, AdId id, std::string unitId, RewardedAdEvents events)
    : AdObject(owner, id, AdFormat::Rewarded, std::move(unitId)), events(std::move(events)) {}

void RewardedAd::Show() {
    // Read before the flag is cleared, so a second Show() without a new load passes false to the
    // hook.
    const bool wasLoaded = loaded && !destroyed;
    loaded = false;
    if (owner) owner->OnShow(*this, wasLoaded);
}

template <typename Events>
static bool OwnerOfEventsGone(const Events& events) {
    // A reference that was never set is told apart from one whose behaviour has since been
    // destroyed; only the second counts as gone.
    return !events.owner.GetHandle().IsNone() && !events.owner;
}

bool BannerAd::OwnerGone() const { return OwnerOfEventsGone(events); }
bool RewardedAd::OwnerGone() const { return OwnerOfEventsGone(events); }

void RewardedAd::Deliver(const AdEvent& event) {
    if (DeliverShared(event, events)) return;
    if (event.kind == AdEventKind::FailedToShow) Invoke(events.onFailedToShow, event.message);
    else if (event.kind == AdEventKind::EarnedReward) Invoke(events.onEarnedReward, event.reward);
}

PlatformAds::~PlatformAds() {
    // Ads the game still holds must not call into a service that is gone.
    for (auto& [id, weak] : ads)
        if (auto ad = weak.lock()) ad->owner = nullptr;
}

void PlatformAds::Initialize(std::function<void()> onDone) {
    // Once the service is ready, a further callback is queued directly and OnInitialize is not run
    // again.
    if (initialized) {
        queue.push_back(Pending{0, {}, std::move(onDone)});
        return;
    }
    const bool first = initCallbacks.empty();
    // Stored before the hook runs, because the hook may complete at once and CompleteInitialize
    // queues only what is already in this list. Callers arriving while a start is under way just
    // join it.
    initCallbacks.push_back(std::move(onDone));
    if (first) OnInitialize();
}

void PlatformAds::CompleteInitialize() {
    initialized = true;
    for (auto& callback : initCallbacks) queue.push_back(Pending{0, {}, std::move(callback)});
    initCallbacks.clear();
}

std::shared_ptr<BannerAd> PlatformAds::CreateBanner(const std::string& unitId, BannerSize size,
                                                    BannerPosition position, BannerAdEvents events) {
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<BannerAd> ad(new BannerAd(this, nextId++, unitId, size, position, std::move(events)));
    Register(ad);
    return ad;
}

std::shared_ptr<RewardedAd> PlatformAds::CreateRewarded(const std::string& unitId, RewardedAdEvents events) {
    std::shared_ptr<RewardedAd> ad(new RewardedAd(this, nextId++, unitId, std::move(events)));
    Register(ad);
    return ad;
}

// The ad enters the map before the hook, so Find() already works inside OnCreated. The caller's
// pointer is what keeps the ad alive.
void PlatformAds::Register(const std::shared_ptr<AdObject>& ad) {
    ads[ad->Id()] = ad;
    OnCreated(ad);
}

std::shared_ptr<AdObject> PlatformAds::Find(AdId id) const {
    auto it = ads.find(id);
    if (it == ads.end()) return nullptr;
    auto ad = it->second.lock();
    // The game may still hold a destroyed ad, so a successful lock alone does not make it live.
    return ad && !ad->destroyed ? ad : nullptr;
}

void PlatformAds::Post(AdId ad, AdEvent event) { queue.push_back(Pending{ad, std::move(event), {}}); }

void PlatformAds::Update(double realSeconds) {
    if (delivering) return;                   // called from a handler: the outer Update is still delivering
    // The negated test catches negative values as well, so timers never run backwards.
    if (!(realSeconds > 0)) realSeconds = 0;  // also NaN
    Advance(realSeconds);

    for (auto it = ads.begin(); it != ads.end();) it = it->second.expired() ? ads.erase(it) : std::next(it);

    // Resets the flag even if a handler throws, so one bad frame does not silence the service.
    struct DeliveringScope {
        bool& flag;
        explicit DeliveringScope(bool& f) : flag(f) { flag = true; }
        ~DeliveringScope() { flag = false; }
    } scope(delivering);

    // Only what was queued before delivery began; handlers' own posts wait for the next frame.
    for (size_t n = queue.size(); n > 0 && !queue.empty(); --n) {
        // Taken off the queue before its handler runs: if that handler throws, this event is spent
        // and the rest wait for the next Update(). The local copy also keeps the message and
        // reward valid throughout the call.
        Pending pending = std::move(queue.front());
        queue.pop_front();
        if (pending.ad == 0) {
            Invoke(pending.onInitialized);
            continue;
        }
        // Looked up per event, since an earlier handler may have changed things. If the reward
        // handler destroys its ad, the Closed queued behind it is dropped and counted. The shared
        // pointer keeps the ad alive during delivery.
        std::shared_ptr<AdObject> ad = Find(pending.ad);
        if (!ad || ad->OwnerGone()) {
            ++droppedEvents;
            continue;
        }
        // Set before delivery, so an onLoaded handler can call Show() straight away and have the
        // ad count as loaded.
        if (pending.event.kind == AdEventKind::Loaded) ad->loaded = true;
        if (pending.event.kind == AdEventKind::FailedToLoad) ad->loaded = false;
        ad->Deliver(pending.event);
    }
}

}  // namespace platform
