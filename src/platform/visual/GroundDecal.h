#pragma once
#include <glm/glm.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Behaviour.h"

namespace platform {

// A sprite lying flat on the ground at its object (move targets, zone outlines).
class GroundDecal : public Behaviour {
public:
    Sprite sprite{"GroundMarker"};
    float size = 1.0f;
    glm::vec4 color{1.0f};

    static void DescribeFields(FieldList& f);
};

}  // namespace platform
