#pragma once
#include <vector>

namespace platform {

// Device vibration and the haptic patterns. A desktop has no motor: every request is
// recorded (tests read the record) and otherwise does nothing.
class PlatformHaptics {
public:
    enum class Kind { Vibrate, Default, Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };

    void Play(Kind kind) { played.push_back(kind); }
    const std::vector<Kind>& Played() const { return played; }
    void ClearRecord() { played.clear(); }

private:
    std::vector<Kind> played;
};

}  // namespace platform
