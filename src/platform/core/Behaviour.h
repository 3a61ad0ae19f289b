#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BehaviourType.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace platform {

class SceneObject;
class PlatformScene;
class Platform;
class Collider;
struct Collision;

// A component attached to a scene object. Override only the hooks you need: per-frame
// and fixed-step hooks are visited only for types that define them.
//
// Order: Awake once when the object is first active (even while disabled); OnEnable after
// it and on every later enabling; Start once before the first fixed step or frame update;
// OnDisable / OnDestroy on the way out (OnDestroy only if Awake ran).
class Behaviour {
public:
    virtual ~Behaviour();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Physics messages; delivered to disabled behaviours too.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    SceneObject& Object() const { return *owner; }
    PlatformScene& Scene() const;
    Platform& Ctx() const;
    const BehaviourType& Type() const { return *type; }

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    // Runs the routine's body at once up to its first wait; returns its id (0 if refused
    // because the object is inactive).
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t id);
    void StopAllRoutines();

    Handle GetHandle() const { return handle; }
    const ObjectRegistry* Registry() const;

private:
    friend class SceneObject;
    friend class PlatformScene;
    friend class RoutineScheduler;

    SceneObject* owner = nullptr;
    const BehaviourType* type = nullptr;
    Handle handle;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool startPending = false;
    int listIndex[3] = {-1, -1, -1};  // position in the scene's fixed / update / late lists
    int routineCount = 0;
};

// ---- type registry templates (need Behaviour complete) ----

template <class T>
const BehaviourType& BehaviourType::Of() {
    static const BehaviourType type = [] {
        BehaviourType t;
        t.create = [] { return std::unique_ptr<Behaviour>(new T()); };
        if constexpr (requires(FieldList& f) { T::DescribeFields(f); }) T::DescribeFields(t.fields);
        t.hooks.update = !std::is_same_v<decltype(&T::Update), decltype(&Behaviour::Update)>;
        t.hooks.fixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), decltype(&Behaviour::FixedUpdate)>;
        t.hooks.lateUpdate = !std::is_same_v<decltype(&T::LateUpdate), decltype(&Behaviour::LateUpdate)>;
        return t;
    }();
    return type;
}

}  // namespace platform

#include "platform/core/BehaviourTypes.h"
