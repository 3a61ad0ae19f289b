/*
 * Ties each strike class to the text name that data refers to it by, so the strings must stay
 * stable.
 */
#include "strikes/StrikeBehaviours.h"

#include "platform/core/BehaviourTypes.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"

void RegisterStrikeBehaviours() {
    platform::BehaviourTypes::Register<MM_Nbomb>("MM_Nbomb");
    platform::BehaviourTypes::Register<MM_SupportWeapon>("MM_SupportWeapon");
}
