/*
 * Keeps a body's settings and velocities in plain fields and mirrors changes into the physics
 * world while id names a world body. Setters write the field first, so a value set before the body
 * exists there is kept. The velocity getters choose their source by the same id test. Nothing here
 * assigns id; enabling and disabling only register and unregister the component with the physics
 * system.
 */
#include "platform/physics/Body.h"

#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"

namespace platform {

void Body::OnEnable() { Ctx().Physics().Register(*this); }

void Body::OnDisable() { Ctx().Physics().Unregister(*this); }

glm::vec3 Body::Velocity() const {
    return id.IsNone() ? pendingVelocity : Ctx().Physics().World().GetLinearVelocity(id);
}

void Body::SetVelocity(const glm::vec3& value) {
    pendingVelocity = value;
    if (!id.IsNone()) Ctx().Physics().World().SetLinearVelocity(id, value);
}

glm::vec3 Body::AngularVelocity() const {
    return id.IsNone() ? pendingAngularVelocity : Ctx().Physics().World().GetAngularVelocity(id);
}

void Body::SetAngularVelocity(const glm::vec3& value) {
    // The world ignores velocities for kinematic bodies, so there this field can differ from what
    // AngularVelocity returns.
    pendingAngularVelocity = value;
    if (!id.IsNone()) Ctx().Physics().World().SetAngularVelocity(id, value);
}

void Body::SetKinematic(bool value) {
    isKinematic = value;
    // A real change of kind also zeroes both world velocities.
    if (!id.IsNone()) Ctx().Physics().World().SetBodyKind(id, value ? BodyKind::Kinematic : BodyKind::Dynamic);
}

void Body::SetUseGravity(bool value) {
    useGravity = value;
    if (!id.IsNone()) Ctx().Physics().World().SetUseGravity(id, value);
}

void Body::SetFreezeRotation(glm::bvec3 value) {
    freezeRotation = value;
    if (!id.IsNone()) Ctx().Physics().World().SetFreezeRotation(id, value);
}

void Body::DescribeFields(FieldList& f) {
    f.Add("isKinematic", &Body::isKinematic);
    f.Add("mass", &Body::mass);
    f.Add("useGravity", &Body::useGravity);
    f.Add("freezeRotation", &Body::freezeRotation);
    f.Add("freezePosition", &Body::freezePosition);
    f.Add("drag", &Body::drag);
    f.Add("angularDrag", &Body::angularDrag);
}

}  // namespace platform
