#pragma once
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace platform {
class BannerAd;
}

// Keeps a banner at the bottom (or top) of the screen, as the game does for its whole run:
// initialises the ads service, loads the banner, and after a failed load tries again
// retrySeconds of real time later (the game may be slowed down meanwhile).
class SandboxBanner : public platform::Behaviour {
public:
    bool atTop = false;
    float retrySeconds = 10.0f;

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void OnDestroy() override;

    // ---- state, read by the tests ----
    bool loaded = false;
    int failures = 0;

private:
    void Load();
    platform::Routine IRetry();

    std::shared_ptr<platform::BannerAd> banner;
};
