#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class GroundDecal;
class UiText;
}  // namespace platform

// A trigger area on the ground that counts the walker's enters, stays (one per physics step
// while inside, the enter step included) and exits, shows them on a label above it and
// lights its decal while the walker is inside. Other things that touch it are ignored.
class SandboxZone : public platform::Behaviour {
public:
    platform::Ref<platform::UiText> label;
    platform::Ref<platform::GroundDecal> decal;
    glm::vec4 idleColor{1.0f, 1.0f, 1.0f, 0.7f};
    glm::vec4 insideColor{0.35f, 1.0f, 0.45f, 1.0f};

    static void DescribeFields(platform::FieldList& f);

    void Start() override { Refresh(); }
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    // ---- state, read by the tests ----
    int enters = 0;
    int stays = 0;
    int exits = 0;
    bool inside = false;

private:
    static bool IsWalker(const platform::Collider& other);
    void Refresh();
};
