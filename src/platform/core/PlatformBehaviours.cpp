/*
 * Ties the engine's behaviour classes to the type strings used in scene and template files,
 * leaving the interface widgets to PlatformUi. It has to run before content that names these types
 * is loaded.
 */
#include "platform/core/PlatformBehaviours.h"

#include "platform/services/AdOverlay.h"
#include "platform/animation/AnimationController.h"
#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/visual/Camera.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/visual/Effect.h"
#include "platform/visual/GroundDecal.h"
#include "platform/visual/Light.h"
#include "platform/physics/MeshCollider.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/ui/PlatformUi.h"
#include "platform/physics/SphereCollider.h"
#include "platform/visual/Trail.h"

namespace platform {

// The string, not the C++ name, is what content refers to: a class can be renamed while its string
// stays, but changing a string breaks the files that use it.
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
    PlatformUi::RegisterTypes();
    BehaviourTypes::Register<AdOverlay>("AdOverlay");
}

}  // namespace platform
