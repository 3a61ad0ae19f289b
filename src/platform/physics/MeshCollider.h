#pragma once
#include <vector>

#include "platform/physics/Collider.h"

namespace platform {

// A convex hull of the given points; with none, a box of `size` (the models are
// compositions of primitives, so a hull or a box always serves).
class MeshCollider : public Collider {
public:
    std::vector<glm::vec3> points;
    glm::vec3 size{1.0f};
    ColliderDef Shape(const glm::vec3& scale) const override;
    static void DescribeFields(FieldList& f);
};

}  // namespace platform
