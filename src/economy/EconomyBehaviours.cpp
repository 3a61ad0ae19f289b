/*
 * Enters the economy behaviour classes in platform::BehaviourTypes, each under a text name spelled
 * like its class. It keeps no state of its own and does nothing until RegisterEconomyBehaviours is
 * called.
 */
#include "economy/EconomyBehaviours.h"

#include "economy/MM_ADsDrawGold.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_ChangeGold.h"
#include "economy/MM_Gold.h"
#include "economy/MM_StartGold.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpgradePlayerLevel.h"
#include "economy/MM_UpgradeSoldier.h"
#include "platform/core/BehaviourTypes.h"

void RegisterEconomyBehaviours() {
    // Each string is a literal independent of the C++ type, so renaming a class does not change
    // its registered name, while editing the string breaks scene or template files that use the
    // old one.
    platform::BehaviourTypes::Register<MM_Gold>("MM_Gold");
    platform::BehaviourTypes::Register<MM_UpdateCollider>("MM_UpdateCollider");
    platform::BehaviourTypes::Register<MM_ChangeGold>("MM_ChangeGold");
    platform::BehaviourTypes::Register<MM_StartGold>("MM_StartGold");
    platform::BehaviourTypes::Register<MM_ADsDrawGold>("MM_ADsDrawGold");
    platform::BehaviourTypes::Register<MM_CreateSoldier>("MM_CreateSoldier");
    platform::BehaviourTypes::Register<MM_SoldierPos_Manager>("MM_SoldierPos_Manager");
    platform::BehaviourTypes::Register<MM_SoldierPosItem>("MM_SoldierPosItem");
    platform::BehaviourTypes::Register<MM_UpgradeSoldier>("MM_UpgradeSoldier");
    platform::BehaviourTypes::Register<MM_UpgradePlayerLevel>("MM_UpgradePlayerLevel");
}
