#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// Upright capsule (along local Y): the usual shape of a unit.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // tip to tip
    ColliderDef Shape(const glm::vec3& scale) const override;
    static void DescribeFields(FieldList& f);
};

}  // namespace platform
