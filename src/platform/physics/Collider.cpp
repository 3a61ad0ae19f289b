/*
 * Registers a collider with the physics system while it is enabled and passes on trigger changes.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/Body.h"
#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"

namespace platform {

void Collider::OnEnable() { Ctx().Physics().Register(*this); }

void Collider::OnDisable() { Ctx().Physics().Unregister(*this); }

void Collider::SetTrigger(bool value) {
    if (isTrigger == value) return;
    isTrigger = value;
    // An inactive collider only stores the flag, as OnDisable has already unregistered it and
    // there is nothing to update.
    if (IsActiveAndEnabled()) Ctx().Physics().OnTriggerChanged(*this);
}

Body* Collider::AttachedBody() const { return attachedBody.Get(); }

void Collider::DescribeFields(FieldList& f) {
    f.Add("isTrigger", &Collider::isTrigger);
    f.Add("center", &Collider::center);
}

}  // namespace platform
