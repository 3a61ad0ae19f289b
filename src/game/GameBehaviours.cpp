#include "game/GameBehaviours.h"

#include "platform/core/BehaviourTypes.h"

void RegisterGameBehaviours() {
}
