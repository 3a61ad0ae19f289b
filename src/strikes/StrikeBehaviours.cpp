#include "strikes/StrikeBehaviours.h"

#include "platform/core/BehaviourTypes.h"

void RegisterStrikeBehaviours() {
}
