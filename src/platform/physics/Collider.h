#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/core/Ref.h"

namespace platform {

class Body;

// A collision shape on a scene object. Without a body above it, it is static and follows
// its object; under a body it moves with the body. Disabling it (or its object) removes it
// from the world at once: pairs it was in end without an exit message.
class Collider : public Behaviour {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // offset in the object's local space

    void OnEnable() override;
    void OnDisable() override;

    void SetTrigger(bool value);
    ColliderId Id() const { return id; }
    Body* AttachedBody() const;
    // The shape at this object's scale; the offset and placement are filled in by the system.
    virtual ColliderDef Shape(const glm::vec3& scale) const = 0;

    static void DescribeFields(FieldList& f);

private:
    friend class PlatformPhysics;
    ColliderId id;
    Ref<Body> attachedBody;
    int builtLayer = -1;
    glm::vec3 builtScale{1.0f};
    uint64_t syncedVersion = 0;
    bool dirty = true;
};

}  // namespace platform
