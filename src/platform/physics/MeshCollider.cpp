/*
 * Builds a convex hull from scaled points, or a box when there are too few.
 */
#include "platform/physics/MeshCollider.h"

namespace platform {

ColliderDef MeshCollider::Shape(const glm::vec3& scale) const {
    // Fewer than four points cannot enclose a volume, so even three are ignored and size decides.
    if (points.size() < 4) return ColliderDef::Box(glm::abs(size * scale) * 0.5f);
    std::vector<glm::vec3> scaled;
    scaled.reserve(points.size());
    for (const glm::vec3& p : points) scaled.push_back(p * scale);
    return ColliderDef::Hull(std::move(scaled));
}

void MeshCollider::DescribeFields(FieldList& f) {
    Collider::DescribeFields(f);
    f.Add("points", &MeshCollider::points);
    f.Add("size", &MeshCollider::size);
}

}  // namespace platform
