#include "ui/UiBehaviours.h"

#include "platform/core/BehaviourTypes.h"

void RegisterUiBehaviours() {
}
