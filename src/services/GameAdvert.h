#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/services/PlatformAds.h"

namespace platform {
class FieldList;
}  // namespace platform

// A reward description; kept for content that names one, nothing in the game fills it.
struct AwardData {
    int type = 0;
    int id = 0;
    std::string num;
    void SetAwardData(int _type, int _id, const std::string& _num) {
        type = _type;
        id = _id;
        num = _num;
    }
};

// The single ads manager: a banner at the bottom for the whole run, and up to `rewardSum`
// rewarded videos kept loaded so any screen can ask for one by placement name. While a video
// covers the game, time runs at 0.1 and sound is muted.
//
// Each shown video remembers its own placement and callback, so a reward that arrives late
// (after the close, or after another request) pays the placement that asked for it, never a
// newer one. Callers wrap their callback with OwnedBy so a reward for a screen that is gone
// does nothing.
class GameAdvert : public platform::Behaviour {
public:
    static inline GameAdvert* instance = nullptr;

    // Ad unit ids; empty means the ones of the ads settings file.
    std::string advert_And_1;  // banner
    std::string advert_And_3;  // rewarded

    int rewardSum = 2;
    int rewardNum = 0;
    int rewardLoodNum = 0;
    float rewardLoadTime = 10.0f;
    bool isRewardLoading = false;
    std::string awardName;
    std::function<void()> action;
    bool isRewardShow = false;
    bool isRewardClose = false;

    std::shared_ptr<platform::BannerAd> bannerView;
    std::vector<std::shared_ptr<platform::RewardedAd>> reward_List;

    // A failed banner waits like the rewarded loads do (2, 4 ... 64 s), so a network with no
    // fill is asked again now and then, not every frame.
    int bannerLoodNum = 0;
    float bannerLoadTime = 0.0f;
    bool isBannerLoading = false;

    // How long the grant waits after the later of "earned" and "closed".
    static constexpr float kGrantDelay = 0.5f;
    // Longest wait between two load attempts: 2^6 s.
    static constexpr int kMaxBackOffExponent = 6;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Shows a rewarded video for `name`; `_action` runs once the reward is earned and the
    // video is closed. With nothing loaded the request is dropped and the pending load hurried.
    void ShowRequestRewardBasedVideo(const std::string& name, std::function<void()> _action);
    // Whether the video shown next is loaded.
    bool IsLookAD() const;

    void OnStart();
    void RequestBanner();
    void DestroyBanner() {}  // the banner stays for the whole run

    // The wait before the next load after `failures` consecutive failures (0: after a success).
    static float BackOffSeconds(int failures);

    // Grants started and not yet paid out.
    int PendingGrants() const { return pendingGrants; }
    // A video is on screen or its reward is on the way: a second request now would be wasted.
    bool IsShowing() const { return currentVideo != 0 || pendingGrants > 0; }

private:
    // One shown video and what it pays.
    struct ShownVideo {
        platform::AdId id = 0;
        std::shared_ptr<platform::RewardedAd> ad;  // kept after the close so a late reward still arrives
        std::string placement;
        std::function<void()> action;
        bool earned = false;
        bool closed = false;
        bool granting = false;
    };

    void AddReward_List();
    void OnLoad_Reward();
    void OnRewardLoaded();
    void OnRewardFailedToLoad();
    void OnRewardOpening(platform::AdId id);
    void OnRewardEarned(platform::AdId id);
    void OnRewardClosed(platform::AdId id);
    void OnRewardFailedToShow(platform::AdId id);
    void OnGetAward(platform::AdId id);
    platform::Routine IOnGetAward(std::string placement, std::function<void()> grant);

    void OnBannerFailedToLoad();
    void ReleaseSlotZero();
    ShownVideo* FindShown(platform::AdId id);
    void ForgetShown(platform::AdId id);
    bool IsCurrentVideo(platform::AdId id) const { return id != 0 && id == currentVideo; }

    std::vector<ShownVideo> shown;
    platform::AdId currentVideo = 0;  // the video on screen, 0 when none
    int pendingGrants = 0;
};
