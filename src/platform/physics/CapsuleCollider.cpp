/*
 * Scales an upright capsule and hands it over as a collider definition.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

namespace platform {

ColliderDef CapsuleCollider::Shape(const glm::vec3& scale) const {
    const float r = radius * std::max(std::abs(scale.x), std::abs(scale.z));
    // Height is at least the diameter: radius 0.5, height 2, scale (3,1,1) gives 1.5 and 3.
    return ColliderDef::Capsule(r, std::max(height * std::abs(scale.y), 2 * r));
}

void CapsuleCollider::DescribeFields(FieldList& f) {
    Collider::DescribeFields(f);
    f.Add("radius", &CapsuleCollider::radius);
    f.Add("height", &CapsuleCollider::height);
}

}  // namespace platform
