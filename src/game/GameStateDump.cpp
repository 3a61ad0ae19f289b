#include "game/GameStateDump.h"

#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"

namespace {
int LiveChildren(const platform::Ref<platform::SceneObject>& anchor) {
    int n = 0;
    if (platform::SceneObject* a = anchor.Get())
        for (platform::SceneObject* c : a->Children()) n += c->IsDestroying() ? 0 : 1;
    return n;
}
}  // namespace

nlohmann::json GameStateDump::Build() {
    nlohmann::json game;
    MM_GameManager* gm = MM_GameManager::instance;
    MM_GameTra* tra = MM_GameTra::instance;
    MM_Player* player = gm && gm->m_Player_Obj ? gm->m_Player_Obj->Get<MM_Player>() : nullptr;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;

    game["gameState"] = gm ? static_cast<int>(gm->gameState) : 0;
    game["level"] = platform::Platform::HasCurrent() ? UserData::GetRecentLevel() : 0;
    game["curLevel"] = gm ? gm->curLevel : 0;
    game["curEnemyID"] = gm ? gm->curEnemyID : 0;
    game["carriedGold"] = {{"1", player ? player->goldList_1.size() : 0}, {"2", player ? player->goldList_2.size() : 0}};
    game["soldiersHome"] = tra ? LiveChildren(tra->m_PlayerSoldier_Tra) : 0;
    game["soldiersAttacking"] = tra ? LiveChildren(tra->m_GoAttack_Tra) : 0;

    nlohmann::json alive = nlohmann::json::array();
    bool winOpen = false;
    if (level) {
        if (platform::SceneObject* groups = level->m_EnemyManager_Tra.Get())
            for (platform::SceneObject* c : groups->Children())
                if (MM_EnemyManager* g = c->Get<MM_EnemyManager>()) alive.push_back(g->idList.size());
        if (platform::SceneObject* win = level->m_GameWin_Obj.Get()) {
            platform::BoxCollider* box = win->Get<platform::BoxCollider>();
            winOpen = win->ActiveInHierarchy() && box && box->Enabled();
        }
    }
    game["enemiesAlive"] = alive;
    game["commanderHp"] = player ? player->curBlood : 0.0f;
    game["winPointOpen"] = winOpen;
    game["gameSeconds"] = platform::Platform::HasCurrent() ? platform::Platform::Current().Scene().GetClock().Time() : 0.0;
    return game;
}
