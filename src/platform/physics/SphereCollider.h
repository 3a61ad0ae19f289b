#pragma once
#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    // Changes the radius at run time and keeps the sphere's pairs, so a growing sphere
    // meets each thing it reaches once.
    void SetRadius(float value);
    ColliderDef Shape(const glm::vec3& scale) const override;
    static void DescribeFields(FieldList& f);
};

}  // namespace platform
