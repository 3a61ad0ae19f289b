/*
 * Ties each behaviour type to the text name it is looked up by; the strings must match those used
 * in the data.
 */
#include "services/ServiceBehaviours.h"

#include "platform/core/BehaviourTypes.h"
#include "services/GameAdvert.h"
#include "services/StatisticData.h"

void RegisterServiceBehaviours() {
    platform::BehaviourTypes::Register<StatisticData>("StatisticData");
    platform::BehaviourTypes::Register<GameAdvert>("GameAdvert");
}
