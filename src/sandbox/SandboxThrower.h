#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class SceneObject;
class Template;
}  // namespace platform

// Throws `count` boxes, one every `interval` seconds of game time, from launchOffset above
// itself. Boxes come from the template's pool (made here if the pool does not exist yet) and
// fly with random upward and sideways speeds and a random tumble drawn from the run's Random,
// so a seed repeats the same throws. Boxes that leave the world (below killHeight) go back to
// the pool and count as lost.
class SandboxThrower : public platform::Behaviour {
public:
    const platform::Template* boxTemplate = nullptr;
    float interval = 0.5f;
    int count = 8;
    glm::vec2 upSpeed{4.0f, 6.5f};    // min, max
    // Min, max of the horizontal speed, in a random direction. A minimum above 0 keeps boxes
    // from dropping back onto the thrower itself.
    glm::vec2 sideSpeed{1.5f, 3.2f};
    float tumble = 4.0f;            // radians per second, each axis within +-tumble
    glm::vec3 launchOffset{0.0f, 2.5f, 0.0f};
    float restSpeed = 0.05f;        // slower than this (and turning slower) is at rest
    float killHeight = -5.0f;

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void Update() override;

    // ---- state, read by the tests and the bar ----
    int thrown = 0;
    int atRest = 0;
    int lost = 0;
    std::vector<platform::Ref<platform::SceneObject>> boxes;  // in throwing order
    // The share of the boxes thrown so far that lie still; 0 before the first throw.
    float RestFraction() const { return thrown > 0 ? static_cast<float>(atRest) / static_cast<float>(thrown) : 0.0f; }

private:
    void EnsurePool();
    void ThrowOne();
    platform::Routine IThrowAll();
};
