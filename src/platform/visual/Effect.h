#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {

// A short billboard burst (muzzle flash, impact, explosion, creation effect) at its
// object's position. It plays once over `duration` seconds of game time, then, if
// `destroyWhenDone`, removes its object (effects are often pooled instead: then it
// deactivates the object).
class Effect : public Behaviour {
public:
    enum class Kind { Flash, Burst, Smoke, Ring };
    Kind kind = Kind::Flash;
    float size = 1.0f;
    glm::vec4 color{1.0f, 0.9f, 0.5f, 1.0f};
    float duration = 0.4f;
    bool groundAligned = false;
    bool destroyWhenDone = true;

    float Age() const { return duration > 0 ? elapsed / duration : 1.0f; }  // 0..1
    float Seed() const { return seed; }
    void OnEnable() override;
    void Update() override;

    static void DescribeFields(FieldList& f);

private:
    float elapsed = 0;
    float seed = 0;
};

}  // namespace platform
