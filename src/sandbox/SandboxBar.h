#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class UiImage;
}
class SandboxThrower;

// A bar above the walker (on a world-space canvas) whose fill follows the share of thrown
// boxes that lie still. The fill moves toward it at fillSpeed per second, so it visibly grows,
// and its colour goes from lowColor to fullColor.
class SandboxBar : public platform::Behaviour {
public:
    platform::Ref<platform::UiImage> fill;
    platform::Ref<SandboxThrower> thrower;
    float fillSpeed = 2.0f;  // fill amount per second of game time
    glm::vec4 lowColor{0.95f, 0.35f, 0.25f, 1.0f};
    glm::vec4 fullColor{0.3f, 0.9f, 0.35f, 1.0f};

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void Update() override;

    // ---- state, read by the tests ----
    float target = 0.0f;  // the fraction the fill is heading for
    float shown = 0.0f;   // the fill amount now
};
