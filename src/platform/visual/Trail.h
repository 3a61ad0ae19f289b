#pragma once
#include <deque>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {

// Leaves a fading ribbon behind its moving object (projectiles): the last `time` seconds
// of positions.
class Trail : public Behaviour {
public:
    float width = 0.12f;
    float time = 0.25f;
    glm::vec4 color{1.0f, 0.85f, 0.4f, 0.9f};

    void OnEnable() override {
        points.clear();
        times.clear();
    }
    void LateUpdate() override;
    const std::deque<glm::vec3>& Points() const { return points; }

    static void DescribeFields(FieldList& f);

private:
    std::deque<glm::vec3> points;
    std::deque<double> times;
};

}  // namespace platform
