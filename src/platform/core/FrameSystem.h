#pragma once

namespace platform {

// An engine service that takes part in the frame (physics, input, tweens, ads, rendering).
// Systems run in the order they were added, at fixed points of PlatformScene::Frame.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void FixedStep(float /*dt*/) {}        // after all fixed updates (physics steps here)
    virtual void BeforeUpdate(float /*realDt*/) {}  // input, ad events
    virtual void AfterUpdate(float /*dt*/) {}       // tweens, after frame updates and routines
    virtual void Render() {}                        // after late updates
};

}  // namespace platform
