#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/animation/PlatformTween.h"

// A floating marker that bobs up and down for ever (a position tween looping back and forth)
// while it spins about its vertical axis (a looping sequence of rotation tweens: three thirds
// of a turn, so every loop starts where the last one ended and the spin never jumps).
class SandboxMarker : public platform::Behaviour {
public:
    float height = 0.6f;        // metres above the start position at the top of the bob
    float bobSeconds = 1.2f;    // one way
    float spinSeconds = 3.0f;   // one full turn

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool IsBobbing() const { return bob.IsActive(); }
    bool IsSpinning() const { return spin.IsActive(); }
    glm::vec3 BasePosition() const { return base; }  // the bottom of the bob, local

private:
    platform::Tween bob;
    platform::Tween spin;
    glm::vec3 base{0.0f};
};
