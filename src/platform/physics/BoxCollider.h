/*
 * A box shape whose size holds full edge lengths, before the object's scale.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    ColliderDef Shape(const glm::vec3& scale) const override;
    static void DescribeFields(FieldList& f);
};

}  // namespace platform
