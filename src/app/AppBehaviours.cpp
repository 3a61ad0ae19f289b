/*
 * Registers the engine's behaviour types, then the game's, through one function per module; a new
 * module needs its call added here before scene and template files can use its types.
 */
#include "app/AppBehaviours.h"

#include "sandbox/SandboxBehaviours.h"
#include "data/DataBehaviours.h"
#include "economy/EconomyBehaviours.h"
#include "game/GameBehaviours.h"
#include "services/ServiceBehaviours.h"
#include "strikes/StrikeBehaviours.h"
#include "ui/UiBehaviours.h"
#include "units/UnitBehaviours.h"
#include "platform/core/PlatformBehaviours.h"

void RegisterAppBehaviours() {
    platform::RegisterPlatformBehaviours();
    RegisterDataBehaviours();
    RegisterGameBehaviours();
    RegisterUnitBehaviours();
    RegisterEconomyBehaviours();
    RegisterStrikeBehaviours();
    RegisterServiceBehaviours();
    RegisterUiBehaviours();
    RegisterSandboxBehaviours();
}
