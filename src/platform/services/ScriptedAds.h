#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/services/PlatformAds.h"

namespace platform {

enum class AdCallKind { Initialize, CreateBanner, CreateRewarded, LoadDefault, Show, Hide, Destroy };
const char* AdCallName(AdCallKind kind);

// One call the game made on the service or on one of its ads.
struct AdCall {
    AdCallKind kind = AdCallKind::Initialize;
    AdId ad = 0;  // 0 for Initialize
    std::string unitId;
    bool wasLoaded = false;     // Show: whether the ad was loaded when the game showed it
    bool wasDestroyed = false;  // the game called an ad it had already destroyed
};

// The test double: nothing happens by itself. The test completes initialisation, answers loads and
// plays any event order, including ones a real service should not send (reward after close, two
// closes, events for destroyed ads), and reads back every call the game made. Events still reach
// the game only from Update(), like with the real service.
class ScriptedAds final : public PlatformAds {
public:
    using PlatformAds::CompleteInitialize;

    const std::vector<AdCall>& Calls() const { return calls; }
    // Calls of one kind, on one ad or (ad = 0) on any.
    int Count(AdCallKind kind, AdId ad = 0) const;
    void ClearCalls() { calls.clear(); }

    // Every ad of the format the game created, in order, destroyed ones included.
    std::vector<AdId> Created(AdFormat format) const;
    AdId Last(AdFormat format) const;                 // 0 when none
    std::shared_ptr<BannerAd> Banner(AdId id) const;  // null once destroyed or released
    std::shared_ptr<RewardedAd> Rewarded(AdId id) const;

    // Queues an event for the next Update().
    void Emit(AdId ad, AdEventKind kind, std::string message = "");
    void EmitReward(AdId ad, AdReward reward = {1, "Reward"});
    // Queues several events of one ad in the given order.
    void EmitSequence(AdId ad, const std::vector<AdEventKind>& kinds);

protected:
    void OnInitialize() override;
    void OnCreated(const std::shared_ptr<AdObject>& ad) override;
    void OnLoad(AdObject& ad) override;
    void OnShow(RewardedAd& ad, bool wasLoaded) override;
    void OnBannerVisibility(BannerAd& ad, bool visible) override;
    void OnDestroy(AdObject& ad) override;

private:
    void Record(AdCallKind kind, const AdObject& ad, bool wasLoaded = false);

    std::vector<AdCall> calls;
    std::vector<std::pair<AdId, AdFormat>> created;
};

}  // namespace platform
