/*
 * Registers the sandbox behaviour classes under string names. The strings are separate from the
 * class names, so renaming a class leaves them as they are, while changing a string breaks the
 * scene and template files that still use the old one.
 */
#include "sandbox/SandboxBehaviours.h"

#include "sandbox/SandboxBanner.h"
#include "sandbox/SandboxBar.h"
#include "sandbox/SandboxCounterButton.h"
#include "sandbox/SandboxMarker.h"
#include "sandbox/SandboxThrower.h"
#include "sandbox/SandboxVideoButton.h"
#include "sandbox/SandboxWalker.h"
#include "sandbox/SandboxZone.h"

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
