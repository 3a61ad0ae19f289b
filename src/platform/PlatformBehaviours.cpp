/*
 * Registers the platform's built-in behaviour types under fixed names in BehaviourTypes. Most are
 * listed here directly, while the interface types are delegated to PlatformUi.
 */
#include "platform/PlatformBehaviours.h"

#include "platform/AdOverlay.h"
#include "platform/AnimationController.h"
#include "platform/Body.h"
#include "platform/BoxCollider.h"
#include "platform/Camera.h"
#include "platform/CapsuleCollider.h"
#include "platform/Effect.h"
#include "platform/GroundDecal.h"
#include "platform/Light.h"
#include "platform/MeshCollider.h"
#include "platform/MeshRenderer.h"
#include "platform/PlatformUi.h"
#include "platform/SphereCollider.h"
#include "platform/Trail.h"

namespace platform {

// Each string is the key its type is registered under, independent of the C++ class name, so
// changing one affects whatever refers to the type by that name.
void RegisterPlatformBehaviours() {
    BehaviourTypes::Register<AnimationController>("AnimationController");
    BehaviourTypes::Register<Body>("Body");
    BehaviourTypes::Register<BoxCollider>("BoxCollider");
    BehaviourTypes::Register<SphereCollider>("SphereCollider");
    BehaviourTypes::Register<CapsuleCollider>("CapsuleCollider");
    BehaviourTypes::Register<MeshCollider>("MeshCollider");
    BehaviourTypes::Register<MeshRenderer>("MeshRenderer");
    BehaviourTypes::Register<Camera>("Camera");
    BehaviourTypes::Register<Light>("Light");
    BehaviourTypes::Register<Effect>("Effect");
    BehaviourTypes::Register<Trail>("Trail");
    BehaviourTypes::Register<GroundDecal>("GroundDecal");
    // Interface behaviours are added in PlatformUi::RegisterTypes, not in this list.
    PlatformUi::RegisterTypes();
    BehaviourTypes::Register<AdOverlay>("AdOverlay");
}

}  // namespace platform
