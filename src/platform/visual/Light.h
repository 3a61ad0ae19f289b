#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {

// The directional light: it shines along its object's +Z.
class Light : public Behaviour {
public:
    glm::vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    glm::vec4 ambient{0.42f, 0.45f, 0.5f, 1.0f};

    static void DescribeFields(FieldList& f);
};

}  // namespace platform
