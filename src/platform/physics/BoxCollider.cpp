/*
 * Builds a box from full edge lengths; size 2 at scale -3 gives half extent 3.
 */
#include "platform/physics/BoxCollider.h"

namespace platform {

ColliderDef BoxCollider::Shape(const glm::vec3& scale) const { return ColliderDef::Box(glm::abs(size * scale) * 0.5f); }

void BoxCollider::DescribeFields(FieldList& f) {
    Collider::DescribeFields(f);
    f.Add("size", &BoxCollider::size);
}

}  // namespace platform
