#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/PlatformAds.h"
#include "platform/core/Random.h"

namespace platform {

// assets/Settings/Ads.json. Ids are settings so a build for a real network swaps the file, not code.
struct AdsSettings {
    std::string appId;
    std::string bannerUnitId;
    std::string rewardedUnitId;
    double fillRate = 1;         // chance that a load that reached the network gets an ad
    double loadFailureRate = 0;  // chance that a load fails before that (a network error)
    double showFailureRate = 0;  // chance that showing a loaded video fails
    double loadLatencyMin = 0;   // seconds from LoadDefault() to the answer, drawn uniformly
    double loadLatencyMax = 0;
    double videoSeconds = 15;            // length of a rewarded video
    double closeButtonDelaySeconds = 5;  // the overlay's close button appears after this
    int bannerHeightPx = 150;            // reference pixels the HUD keeps free at the bottom
    AdReward reward{1, "Reward"};
};

// What the rewarded-video overlay shows; the UI draws it while `showing`.
struct RewardedOverlayState {
    bool showing = false;
    AdId ad = 0;
    std::string unitId;
    double secondsRemaining = 0;
    bool canClose = false;
    double secondsUntilCanClose = 0;
};

// What the banner strip shows: the newest loaded, unhidden banner.
struct BannerStripState {
    bool visible = false;
    AdId ad = 0;
    std::string unitId;
    BannerPosition position = BannerPosition::Bottom;
    int heightPx = 0;
    bool targetOpen = false;  // the player tapped the banner and has not come back yet
};

// The built-in ad network: no internet, outcomes drawn from the settings' rates. Every draw goes
// through the run's Random in the order of the game's calls, so a seed reproduces a run.
// Time is real seconds: while a video plays the game clock runs at 0.1, the countdown must not.
//
// A rewarded show opens the overlay (Opening). When its countdown reaches 0 the video was watched:
// EarnedReward, then Closed. CloseOverlay() before that closes it with no reward.
class LocalAdNetwork final : public PlatformAds {
public:
    static constexpr const char* kSettingsFile = "Ads.json";

    // Errors are one line: "file: /json/pointer: reason" or "file:line:column: reason".
    static std::optional<AdsSettings> ParseAdsSettings(const std::string& text, const std::string& fileName,
                                                       std::string& error);

    LocalAdNetwork(AdsSettings settings, Random& random);

    const AdsSettings& Settings() const { return settings; }

    RewardedOverlayState Overlay() const;
    // The player's close button; false (and nothing happens) while it is not offered yet.
    bool CloseOverlay();

    BannerStripState BannerStrip() const;
    // The player tapped the banner: its target opens over the game (Opening) until closed (Closed).
    bool ClickBanner();
    bool CloseBannerTarget();

protected:
    void OnInitialize() override;
    void OnCreated(const std::shared_ptr<AdObject>& ad) override;
    void OnLoad(AdObject& ad) override;
    void OnShow(RewardedAd& ad, bool wasLoaded) override;
    void OnDestroy(AdObject& ad) override;
    void Advance(double realSeconds) override;

private:
    struct PendingLoad {
        double secondsLeft = 0;
        bool succeeds = false;
        std::string failure;
    };
    struct ShowingVideo {
        AdId ad = 0;
        std::string unitId;
        double elapsed = 0;
    };

    const std::string* ExpectedUnit(AdFormat format) const;
    std::shared_ptr<BannerAd> CurrentBanner() const;
    void Finish(const ShowingVideo& video, bool watched);

    AdsSettings settings;
    Random& random;
    std::map<AdId, PendingLoad> loads;  // by id, so simultaneous answers come in request order
    std::optional<ShowingVideo> video;
    std::vector<AdId> banners;  // in creation order; the newest shown one is the strip
    AdId openBannerTarget = 0;
};

}  // namespace platform
