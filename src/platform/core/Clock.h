#pragma once
#include <cstdint>

namespace platform {

// Frame and fixed-step time. Scaled time = real time x time scale; the fixed step is
// 0.02 s of scaled time, so at scale 0.1 physics still runs about every 0.2 real seconds.
class Clock {
public:
    static constexpr double kFixedStep = 0.02;
    static constexpr double kMaxFrameTime = 1.0 / 3.0;  // catch-up cap: at most ~16 fixed steps

    float DeltaTime() const { return inFixedStep ? static_cast<float>(kFixedStep) : static_cast<float>(deltaTime); }
    float UnscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime); }
    float FixedDeltaTime() const { return static_cast<float>(kFixedStep); }
    double Time() const { return time; }
    double UnscaledTime() const { return unscaledTime; }
    double FixedTime() const { return fixedTime; }
    uint64_t FrameCount() const { return frameCount; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float scale) { timeScale = scale < 0 ? 0 : scale; }
    bool InFixedStep() const { return inFixedStep; }

private:
    friend class PlatformScene;
    float timeScale = 1.0f;
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double fixedAccumulator = 0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace platform
