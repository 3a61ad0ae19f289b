/*
 * Scales a sphere's radius to its object's size and reports run-time radius changes to the physics
 * side.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>

#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"

namespace platform {

static float MaxAxis(const glm::vec3& s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }

// A sphere cannot stretch, so the largest absolute axis decides: radius 0.5 at scale (1, -3, 2)
// gives 1.5.
ColliderDef SphereCollider::Shape(const glm::vec3& scale) const { return ColliderDef::Sphere(radius * MaxAxis(scale)); }

void SphereCollider::SetRadius(float value) {
    radius = value;
    Ctx().Physics().OnSphereRadiusChanged(*this);
}

void SphereCollider::DescribeFields(FieldList& f) {
    Collider::DescribeFields(f);
    f.Add("radius", &SphereCollider::radius);
}

}  // namespace platform
