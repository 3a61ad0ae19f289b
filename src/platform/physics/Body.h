#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

// A physics body: dynamic (moved by the simulation, written back to its object after each
// step) or kinematic (moved by code, pushing dynamic bodies). Colliders on its object and
// below it belong to it.
class Body : public Behaviour {
public:
    bool isKinematic = false;
    float mass = 1.0f;
    bool useGravity = true;
    glm::bvec3 freezeRotation{false};
    glm::bvec3 freezePosition{false};
    float drag = 0.0f;
    float angularDrag = 0.05f;

    void OnEnable() override;
    void OnDisable() override;

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& value);
    glm::vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(const glm::vec3& value);
    void SetKinematic(bool value);
    void SetUseGravity(bool value);
    void SetFreezeRotation(glm::bvec3 value);
    BodyId Id() const { return id; }

    static void DescribeFields(FieldList& f);

private:
    friend class PlatformPhysics;
    BodyId id;
    glm::vec3 pendingVelocity{0.0f};
    glm::vec3 pendingAngularVelocity{0.0f};
    uint64_t syncedVersion = 0;
};

}  // namespace platform
