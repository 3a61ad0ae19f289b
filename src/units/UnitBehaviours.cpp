/*
 * Ties each unit, weapon and projectile behaviour type to the text name by which scene and
 * template files ask for it. The function has to run before such a file is loaded, or its names
 * would not be known yet.
 */
#include "units/UnitBehaviours.h"

#include "platform/core/BehaviourTypes.h"
#include "units/MM_Weapon.h"
#include "units/MM_Soldier.h"
#include "units/MM_SoldierHP.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerRiding.h"
#include "units/MM_Riding.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_BaseBullet.h"
#include "units/MM_Bullet.h"
#include "units/MM_Missile.h"
#include "units/MM_Cannon.h"
#include "units/MM_Lottomr.h"
#include "units/MM_Lottomr_2.h"
#include "units/MM_PointAttack.h"
#include "units/MM_PointAttack_Item.h"

void RegisterUnitBehaviours() {
    // The compiler checks the type but not the string, so the two must be kept in step by hand.
    // The string is what the files hold: when a class is renamed, either its old string stays or
    // the files change with it. A new behaviour needs its header included above and its own line
    // here.
    platform::BehaviourTypes::Register<MM_Weapon>("MM_Weapon");
    platform::BehaviourTypes::Register<MM_Soldier>("MM_Soldier");
    platform::BehaviourTypes::Register<MM_SoldierHP>("MM_SoldierHP");
    platform::BehaviourTypes::Register<MM_CollisionEvent>("MM_CollisionEvent");
    platform::BehaviourTypes::Register<MM_Player>("MM_Player");
    platform::BehaviourTypes::Register<MM_PlayerRiding>("MM_PlayerRiding");
    platform::BehaviourTypes::Register<MM_Riding>("MM_Riding");
    platform::BehaviourTypes::Register<MM_PlayerSoldier>("MM_PlayerSoldier");
    platform::BehaviourTypes::Register<MM_EnemyManager>("MM_EnemyManager");
    platform::BehaviourTypes::Register<MM_EnemySoldier>("MM_EnemySoldier");
    platform::BehaviourTypes::Register<MM_BaseBullet>("MM_BaseBullet");
    platform::BehaviourTypes::Register<MM_Bullet>("MM_Bullet");
    platform::BehaviourTypes::Register<MM_Missile>("MM_Missile");
    platform::BehaviourTypes::Register<MM_Cannon>("MM_Cannon");
    platform::BehaviourTypes::Register<MM_Lottomr>("MM_Lottomr");
    platform::BehaviourTypes::Register<MM_Lottomr_2>("MM_Lottomr_2");
    platform::BehaviourTypes::Register<MM_PointAttack>("MM_PointAttack");
    platform::BehaviourTypes::Register<MM_PointAttack_Item>("MM_PointAttack_Item");
}
