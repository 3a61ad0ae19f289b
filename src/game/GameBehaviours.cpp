/*
 * Registers the game-flow behaviour classes under text names.
 */
#include "game/GameBehaviours.h"

#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_PassLevelAnim.h"
#include "game/MM_SceneTra.h"
#include "game/MM_Settler.h"
#include "game/MM_StartAttack.h"
#include "platform/core/BehaviourTypes.h"

void RegisterGameBehaviours() {
    // The string is separate from the class name, so renaming a class does not rename its entry. A
    // behaviour added to this group needs its own line here and its header included above.
    platform::BehaviourTypes::Register<MM_GameManager>("MM_GameManager");
    platform::BehaviourTypes::Register<MM_GameTra>("MM_GameTra");
    platform::BehaviourTypes::Register<MM_SceneTra>("MM_SceneTra");
    platform::BehaviourTypes::Register<MM_LevelManager>("MM_LevelManager");
    platform::BehaviourTypes::Register<MM_PassLevelAnim>("MM_PassLevelAnim");
    platform::BehaviourTypes::Register<MM_Settler>("MM_Settler");
    platform::BehaviourTypes::Register<MM_StartAttack>("MM_StartAttack");
    platform::BehaviourTypes::Register<MM_CameraMove>("MM_CameraMove");
}
