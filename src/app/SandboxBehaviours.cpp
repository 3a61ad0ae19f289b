/*
 * Enters the eight sandbox behaviour classes in platform::BehaviourTypes, each under a text name
 * equal to its class name. The string is spelled out apart from the template argument, so renaming
 * a class does not rename its key; change both together.
 */
#include "app/SandboxBehaviours.h"

#include "app/SandboxBanner.h"
#include "app/SandboxBar.h"
#include "app/SandboxCounterButton.h"
#include "app/SandboxMarker.h"
#include "app/SandboxThrower.h"
#include "app/SandboxVideoButton.h"
#include "app/SandboxWalker.h"
#include "app/SandboxZone.h"

void RegisterSandboxBehaviours() {
    platform::BehaviourTypes::Register<SandboxWalker>("SandboxWalker");
    platform::BehaviourTypes::Register<SandboxThrower>("SandboxThrower");
    platform::BehaviourTypes::Register<SandboxZone>("SandboxZone");
    platform::BehaviourTypes::Register<SandboxMarker>("SandboxMarker");
    platform::BehaviourTypes::Register<SandboxBar>("SandboxBar");
    platform::BehaviourTypes::Register<SandboxCounterButton>("SandboxCounterButton");
    platform::BehaviourTypes::Register<SandboxVideoButton>("SandboxVideoButton");
    platform::BehaviourTypes::Register<SandboxBanner>("SandboxBanner");
}
