#include "app/AppBehaviours.h"

#include "app/SandboxBehaviours.h"
#include "data/DataBehaviours.h"
#include "platform/PlatformBehaviours.h"

void RegisterAppBehaviours() {
    platform::RegisterPlatformBehaviours();
    RegisterDataBehaviours();
    RegisterSandboxBehaviours();
}
