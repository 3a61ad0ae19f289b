#include "economy/EconomyBehaviours.h"

#include "economy/MM_Gold.h"
#include "platform/core/BehaviourTypes.h"

void RegisterEconomyBehaviours() {
    platform::BehaviourTypes::Register<MM_Gold>("MM_Gold");
}
