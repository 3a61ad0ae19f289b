#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {

class PlatformScene;

// A perspective camera looking along its object's +Z. The first enabled one is the main camera.
class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 500.0f;
    glm::vec4 clearColor{0.53f, 0.71f, 0.86f, 1.0f};

    static void DescribeFields(FieldList& f);
    // The first enabled camera on an active object, roots in order, depth first; null if none.
    static Camera* Main(const PlatformScene& scene);
};

}  // namespace platform
