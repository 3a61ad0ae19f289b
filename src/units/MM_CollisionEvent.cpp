/*
 * Funnels trigger and collision messages into Call, which checks the owner before it runs the
 * matching callback. Triggers and solid contacts share the same three callbacks, so a handler
 * can't tell which kind reached it.
 */
#include "units/MM_CollisionEvent.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

void MM_CollisionEvent::DescribeFields(platform::FieldList&) {}

void MM_CollisionEvent::Init(CallBack enter, CallBack stay, CallBack exit, platform::Behaviour* _owner) {
    enterCallBack = std::move(enter);
    stayCallBack = std::move(stay);
    exitCallBack = std::move(exit);
    owner = platform::Ref<platform::Behaviour>(_owner);
    // An empty reference alone can't tell a relay that never had an owner, whose callbacks run
    // freely, from one whose owner is gone.
    hasOwner = _owner != nullptr;
}

void MM_CollisionEvent::Clear() {
    enterCallBack = nullptr;
    stayCallBack = nullptr;
    exitCallBack = nullptr;
    owner.Reset();
    hasOwner = false;
}

// The callback is copied first: it may rebind or clear this relay while it runs.
void MM_CollisionEvent::Call(const CallBack& callBack, platform::SceneObject* other) {
    if (hasOwner) {
        platform::Behaviour* alive = owner.Get();
        // An owner being destroyed counts as gone already, though its reference may still resolve.
        // This comes before the empty-callback test, so any message can release the stale
        // callbacks.
        if (!alive || alive->Object().IsDestroying()) {
            Clear();
            return;
        }
    }
    if (!callBack || !other) return;
    CallBack run = callBack;
    run(other);
}

void MM_CollisionEvent::OnTriggerEnter(platform::Collider& other) { Call(enterCallBack, &other.Object()); }
void MM_CollisionEvent::OnTriggerStay(platform::Collider& other) { Call(stayCallBack, &other.Object()); }
void MM_CollisionEvent::OnTriggerExit(platform::Collider& other) { Call(exitCallBack, &other.Object()); }
void MM_CollisionEvent::OnCollisionEnter(const platform::Collision& c) { Call(enterCallBack, c.object); }
void MM_CollisionEvent::OnCollisionStay(const platform::Collision& c) { Call(stayCallBack, c.object); }
void MM_CollisionEvent::OnCollisionExit(const platform::Collision& c) { Call(exitCallBack, c.object); }
