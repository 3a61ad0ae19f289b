#pragma once
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class RewardedAd;
class UiButton;
class UiText;
}  // namespace platform

// A screen button that asks the ads service for a rewarded video: a click loads one
// (LoadDefault) and shows it as soon as it has loaded; the rewards earned are counted on a
// label. While the video plays the game runs at slowTimeScale with the sound off, as the game
// does for its own videos, and both come back when it closes. A failed load or show says so
// on the status label; the next click tries again. A reward that arrives after the close still
// counts.
class SandboxVideoButton : public platform::Behaviour {
public:
    platform::Ref<platform::UiButton> button;  // empty: the button on this object
    platform::Ref<platform::UiText> label;     // "<caption>: <rewards>"
    platform::Ref<platform::UiText> status;    // optional: loading, failures
    std::string caption = "Rewards";
    float slowTimeScale = 0.1f;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Loads and shows a video; ignored while one is loading or playing.
    void Request();

    // ---- state, read by the tests ----
    int rewards = 0;
    int opened = 0;
    int closed = 0;
    int failures = 0;
    bool loading = false;
    bool opening = false;  // shown, waiting for the video to open
    bool playing = false;
    std::string lastError;

private:
    void CreateAd();
    void OnLoaded();
    void OnFailed(const std::string& message);
    void OnOpening();
    void OnClosed();
    void OnReward();
    void SetStatus(const std::string& text);
    void RefreshLabel();

    std::shared_ptr<platform::RewardedAd> ad;
    float savedTimeScale = 1.0f;
    float savedVolume = 1.0f;
};
