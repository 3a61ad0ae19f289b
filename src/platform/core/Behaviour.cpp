/*
 * Every accessor and routine call here goes through the owner to its scene, so they need a
 * behaviour already attached to an object.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Log.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

namespace platform {

Behaviour::~Behaviour() = default;

PlatformScene& Behaviour::Scene() const { return owner->Scene(); }
Platform& Behaviour::Ctx() const { return owner->Scene().Ctx(); }
const ObjectRegistry* Behaviour::Registry() const { return &owner->Scene().Registry(); }

void Behaviour::SetEnabled(bool value) {
    if (enabled == value) return;
    // Stored before the scene is told, so IsActiveAndEnabled already gives the new answer inside
    // OnEnabledChanged.
    enabled = value;
    owner->Scene().OnEnabledChanged(*this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled && owner->ActiveInHierarchy(); }

// Only the object's state is checked: a disabled behaviour on an active object can still start
// routines.
uint64_t Behaviour::StartRoutine(Routine routine) {
    if (!owner->ActiveInHierarchy()) {
        spdlog::warn("routine not started: object '{}' is inactive", owner->Name());
        return 0;
    }
    return owner->Scene().Routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(uint64_t id) { owner->Scene().Routines().Stop(id); }

void Behaviour::StopAllRoutines() { owner->Scene().Routines().StopAllOf(this); }

std::string BehaviourTypeNameOf(const Behaviour& behaviour) { return behaviour.Type().name; }

}  // namespace platform
