#include "units/UnitBehaviours.h"

#include "platform/core/BehaviourTypes.h"

void RegisterUnitBehaviours() {
}
