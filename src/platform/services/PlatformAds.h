#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {

class Behaviour;
class PlatformAds;

// Ids count up from 1 per service, so 0 means "none" and a log line names one ad for good.
using AdId = uint64_t;

enum class AdFormat { Banner, Rewarded };
enum class AdEventKind { Loaded, FailedToLoad, Opening, Closed, FailedToShow, EarnedReward };
const char* AdEventName(AdEventKind kind);

// Mobile banners are sized by the service: the adaptive size is the tallest strip that suits the
// screen's width in the current orientation.
enum class BannerSize { AdaptiveFullWidth };
enum class BannerPosition { Bottom, Top };

struct AdReward {
    double amount = 0;
    std::string type;
};

struct AdEvent {
    AdEventKind kind = AdEventKind::Loaded;
    std::string message;  // why a load or a show failed
    AdReward reward;      // EarnedReward only
};

// Handlers run only inside PlatformAds::Update, on the main thread. Any may be left empty.
// `owner`: the behaviour the handlers call into. Once it is destroyed the ad's events are dropped
// unheard, so a reward that arrives after its screen is gone calls nothing. Left empty, events
// are always delivered.
struct BannerAdEvents {
    Ref<Behaviour> owner;
    std::function<void()> onLoaded;
    std::function<void(const std::string& message)> onFailedToLoad;
    std::function<void()> onOpening;  // the player opened the banner's target
    std::function<void()> onClosed;   // ... and came back to the game
};

struct RewardedAdEvents {
    Ref<Behaviour> owner;
    std::function<void()> onLoaded;
    std::function<void(const std::string& message)> onFailedToLoad;
    std::function<void()> onOpening;
    std::function<void()> onClosed;
    std::function<void(const std::string& message)> onFailedToShow;
    std::function<void(const AdReward& reward)> onEarnedReward;
};

// What banner and rewarded ads share. The game holds ads by shared_ptr; the service keeps only weak
// references, so an ad the game let go of simply stops existing.
//
// Destroy() is final: handlers are released at once (a handler that captured its own ad no longer
// keeps it alive), later calls are ignored by the real service, and every event still queued for
// the ad is dropped at delivery. Calling Destroy() from inside one of the ad's own handlers is safe.
class AdObject {
public:
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    AdId Id() const { return id; }
    AdFormat Format() const { return format; }
    const std::string& UnitId() const { return unitId; }
    // True from the delivery of a Loaded event until the ad is shown or a later load fails.
    bool IsLoaded() const { return loaded; }
    bool IsDestroyed() const { return destroyed; }

    // Requests an ad with no targeting; the outcome arrives as Loaded or FailedToLoad.
    void LoadDefault();
    void Destroy();

protected:
    AdObject(PlatformAds* owner, AdId id, AdFormat format, std::string unitId);
    virtual void Deliver(const AdEvent& event) = 0;
    virtual void ReleaseHandlers() = 0;
    virtual bool OwnerGone() const = 0;

    PlatformAds* owner;  // null once the service is gone
    bool loaded = false;
    bool destroyed = false;

private:
    friend class PlatformAds;
    AdId id;
    AdFormat format;
    std::string unitId;
};

class BannerAd final : public AdObject {
public:
    BannerSize Size() const { return size; }
    BannerPosition Position() const { return position; }
    // A loaded banner is on screen unless the game hid it; Show() undoes Hide().
    bool IsHidden() const { return hidden; }
    void Show();
    void Hide();

private:
    friend class PlatformAds;
    BannerAd(PlatformAds* owner, AdId id, std::string unitId, BannerSize size, BannerPosition position,
             BannerAdEvents events);
    void Deliver(const AdEvent& event) override;
    void ReleaseHandlers() override { events = {}; }
    bool OwnerGone() const override;

    BannerSize size;
    BannerPosition position;
    BannerAdEvents events;
    bool hidden = false;
};

class RewardedAd final : public AdObject {
public:
    // Plays the loaded video. An ad plays once: IsLoaded() is false from here on. Showing an ad that
    // is not loaded is answered with FailedToShow by the real service.
    void Show();

private:
    friend class PlatformAds;
    RewardedAd(PlatformAds* owner, AdId id, std::string unitId, RewardedAdEvents events);
    void Deliver(const AdEvent& event) override;
    void ReleaseHandlers() override { events = {}; }
    bool OwnerGone() const override;

    RewardedAdEvents events;
};

// The mobile advertising service. Implementations (the local network, the scripted test double)
// decide what happens; this base owns the event queue, so for every implementation:
//  - events reach the game only from Update(), which the engine calls once a frame on the main
//    thread: no handler ever runs inside Show(), LoadDefault() or another handler's call;
//  - events are delivered in the order they were posted;
//  - events of a destroyed or released ad are dropped;
//  - an event posted while Update() delivers (for example by a handler's own call) waits for the
//    next Update(), so a handler that reloads on failure cannot spin inside one frame.
class PlatformAds {
public:
    PlatformAds() = default;
    virtual ~PlatformAds();
    PlatformAds(const PlatformAds&) = delete;
    PlatformAds& operator=(const PlatformAds&) = delete;

    // Starts the service; onDone runs once, from a later Update(), when it is ready.
    void Initialize(std::function<void()> onDone);
    bool IsInitialized() const { return initialized; }

    std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, BannerSize size,
                                           BannerPosition position, BannerAdEvents events);
    std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId, RewardedAdEvents events);

    // Advances the service by real (unscaled) seconds, then delivers the events queued so far.
    void Update(double realSeconds);

    size_t PendingEvents() const { return queue.size(); }
    // Events thrown away because their ad had been destroyed or released first, or its owner destroyed.
    int DroppedEvents() const { return droppedEvents; }

protected:
    // Hooks of the implementation, called from the game's calls on the ad objects. They must not
    // call handlers: they Post() events instead.
    virtual void OnInitialize() = 0;  // must lead to CompleteInitialize(), now or later
    virtual void OnCreated(const std::shared_ptr<AdObject>& ad) { (void)ad; }
    virtual void OnLoad(AdObject& ad) = 0;
    virtual void OnShow(RewardedAd& ad, bool wasLoaded) = 0;
    virtual void OnBannerVisibility(BannerAd& ad, bool visible) { (void)ad, (void)visible; }
    virtual void OnDestroy(AdObject& ad) { (void)ad; }
    // Runs at the start of Update(), before delivery: timers of the implementation.
    virtual void Advance(double realSeconds) { (void)realSeconds; }

    void Post(const AdObject& ad, AdEvent event) { Post(ad.Id(), std::move(event)); }
    // By id, so an event can be queued for an ad that may already be gone (it is then dropped).
    void Post(AdId ad, AdEvent event);
    // Queues the Initialize() callbacks.
    void CompleteInitialize();
    // A live ad of this service, or null once it was destroyed or released.
    std::shared_ptr<AdObject> Find(AdId id) const;

private:
    friend class AdObject;
    friend class BannerAd;
    friend class RewardedAd;

    struct Pending {
        AdId ad = 0;  // 0: an initialisation callback
        AdEvent event;
        std::function<void()> onInitialized;
    };

    void Register(const std::shared_ptr<AdObject>& ad);
    void Forget(AdId id) { ads.erase(id); }

    // Only ads not yet destroyed; released ones are pruned each Update, so the map stays as small
    // as the set of ads the game holds however long the session runs.
    std::map<AdId, std::weak_ptr<AdObject>> ads;
    AdId nextId = 1;
    std::deque<Pending> queue;
    std::vector<std::function<void()>> initCallbacks;
    bool initialized = false;
    bool delivering = false;
    int droppedEvents = 0;
};

}  // namespace platform
