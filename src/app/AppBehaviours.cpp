#include "app/AppBehaviours.h"

#include "sandbox/SandboxBehaviours.h"
#include "data/DataBehaviours.h"
#include "platform/core/PlatformBehaviours.h"

void RegisterAppBehaviours() {
    platform::RegisterPlatformBehaviours();
    RegisterDataBehaviours();
    RegisterSandboxBehaviours();
}
