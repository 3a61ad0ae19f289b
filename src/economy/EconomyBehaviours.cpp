#include "economy/EconomyBehaviours.h"

#include "platform/core/BehaviourTypes.h"

void RegisterEconomyBehaviours() {
}
