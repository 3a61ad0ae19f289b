#pragma once
#include <functional>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// Relays the contact and trigger messages of the object it sits on to three plain callbacks,
// each given the other side's scene object. Zones owned by another behaviour bind their
// handlers here; passing that owner to Init ties the callbacks to its life, so a relay that
// outlives its owner drops them quietly instead of calling into a destroyed object.
class MM_CollisionEvent : public platform::Behaviour {
public:
    using CallBack = std::function<void(platform::SceneObject*)>;

    CallBack enterCallBack;
    CallBack stayCallBack;
    CallBack exitCallBack;

    static void DescribeFields(platform::FieldList& f);

    // Replaces the three callbacks (any may be empty). With an owner, the callbacks run only
    // while the owner exists and are cleared the first time it is found gone.
    void Init(CallBack enter, CallBack stay, CallBack exit, platform::Behaviour* owner = nullptr);
    // Forgets every callback (an owner going away calls this).
    void Clear();

    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnCollisionStay(const platform::Collision& collision) override;
    void OnCollisionExit(const platform::Collision& collision) override;

private:
    void Call(const CallBack& callBack, platform::SceneObject* other);

    platform::Ref<platform::Behaviour> owner;
    bool hasOwner = false;
};
