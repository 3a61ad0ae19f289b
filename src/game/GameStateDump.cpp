/*
 * Builds a JSON snapshot of the running game. Build gathers values from the manager, the anchors,
 * the level, the commander and the interface, and scans the loaded scenes for pay zones, barracks
 * and soldier positions. Those objects may be missing, so most keys then get a default and stay
 * present.
 */
#include "game/GameStateDump.h"

#include <algorithm>

#include "data/UserData.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpdateCollider.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_StartAttack.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"

namespace {
// Children being destroyed are still in the list, so they are left out of the count.
int LiveChildren(const platform::Ref<platform::SceneObject>& anchor) {
    int n = 0;
    if (platform::SceneObject* a = anchor.Get())
        for (platform::SceneObject* c : a->Children()) n += c->IsDestroying() ? 0 : 1;
    return n;
}

// Every T in the loaded scenes, hidden ones included.
template <class T>
std::vector<T*> AllInScene() {
    // Without a current platform the list is empty, which lets the callers run before a scene
    // exists.
    std::vector<T*> out;
    if (!platform::Platform::HasCurrent()) return out;
    for (platform::SceneObject* root : platform::Platform::Current().Scene().AllRoots()) {
        std::vector<T*> found = root->GetAllInChildren<T>(true);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

bool Alive(const platform::SceneObject& o) { return !o.IsDestroying(); }

// The pay zones that have been given a name, by name: saved progress, target and whether shown.
nlohmann::json Zones() {
    nlohmann::json zones = nlohmann::json::array();
    std::vector<MM_UpdateCollider*> found = AllInScene<MM_UpdateCollider>();
    // Sorting makes the output independent of scene order. It compares text, so "UpgradeSoldier10"
    // comes before "UpgradeSoldier2".
    std::sort(found.begin(), found.end(),
              [](const MM_UpdateCollider* a, const MM_UpdateCollider* b) { return a->updateName < b->updateName; });
    for (MM_UpdateCollider* z : found) {
        // A zone that has not been named has no save key to look up progress by.
        if (z->updateName.empty() || !Alive(z->Object())) continue;
        zones.push_back({{"name", z->updateName},
                         {"progress", UserData::GetUnlockProgress(z->updateName)},
                         {"target", z->targetPro},
                         {"shown", z->Object().ActiveInHierarchy()}});
    }
    return zones;
}

nlohmann::json Barracks() {
    // Made an array from the start, so a scene with no barracks gives an empty list and not null.
    nlohmann::json barracks = nlohmann::json::array();
    for (MM_CreateSoldier* b : AllInScene<MM_CreateSoldier>()) {
        if (!Alive(b->Object())) continue;
        // The level comes from the save and the built flag from the live object, so the two can be
        // compared.
        barracks.push_back({{"name", b->itemName}, {"level", UserData::GetUnlockLevel(b->itemName)}, {"built", b->IsUnlock()}});
    }
    return barracks;
}

}  // namespace

nlohmann::json GameStateDump::Build() {
    nlohmann::json game;
    MM_GameManager* gm = MM_GameManager::instance;
    MM_GameTra* tra = MM_GameTra::instance;
    MM_Player* player = gm && gm->m_Player_Obj ? gm->m_Player_Obj->Get<MM_Player>() : nullptr;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;

    // Without a manager this is 0, the same number as GameState::Init; 0 alone does not show that
    // a manager exists.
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
        // One number per enemy group in child order, such as 3, 0, 5, so an emptied group that
        // still exists shows as 0.
        if (platform::SceneObject* groups = level->m_EnemyManager_Tra.Get())
            for (platform::SceneObject* c : groups->Children())
                if (MM_EnemyManager* g = c->Get<MM_EnemyManager>()) alive.push_back(g->idList.size());
        if (platform::SceneObject* win = level->m_GameWin_Obj.Get()) {
            platform::BoxCollider* box = win->Get<platform::BoxCollider>();
            // Being visible is not enough: the win point counts as open only when its box collider
            // is enabled too.
            winOpen = win->ActiveInHierarchy() && box && box->Enabled();
        }
    }
    game["enemiesAlive"] = alive;
    game["enemiesTotal"] = level ? level->soldierSum : 0;
    game["commanderHp"] = player ? player->curBlood : 0.0f;
    game["winPointOpen"] = winOpen;
    game["curUIID"] = static_cast<int>(UIManager::GetCurUIID());
    game["zones"] = Zones();
    game["barracks"] = Barracks();
    // Standing positions bought and offered: those a soldier holds and those still free.
    int taken = 0, bought = 0;
    for (MM_SoldierPos_Manager* m : AllInScene<MM_SoldierPos_Manager>()) {
        // Unlike the zones and barracks, hidden managers are skipped here, as are those not
        // started.
        if (!Alive(m->Object()) || !m->Object().ActiveInHierarchy() || !m->IsStart()) continue;
        const int count = m->GetPosCount();
        bought += count;
        // The clamp keeps taken within what is bought: of 6 positions, an ID of 4 gives 4 taken
        // and 2 free, 8 gives 6 and 0, and -1 gives 0 and 6.
        taken += std::clamp(m->GetCurPosID(), 0, count);
    }
    game["positionsFree"] = bought - taken;
    game["positionsTaken"] = taken;
    // What decides whether the attack can be started: the pad, the commander on it, the button.
    nlohmann::json attack;
    MM_StartAttack* pad = MM_StartAttack::instance;
    // The pad's visibility, its started flag and the commander's presence are separate keys, so a
    // reader can tell which condition is holding the attack back.
    attack["pad"] = pad && pad->Object().ActiveInHierarchy();
    attack["padStarted"] = pad && pad->isStart;
    attack["onPad"] = pad && pad->playerObj.Get() != nullptr;
    UI_Main* hud = UI_Main::instance;
    attack["button"] = hud && hud->m_StartAttack_Obj && hud->m_StartAttack_Obj->ActiveInHierarchy();
    attack["commanderState"] = player ? static_cast<int>(player->state) : -1;
    attack["commanderShown"] = player && player->Object().ActiveInHierarchy();
    attack["attacking"] = gm && gm->isAttack;
    // Only x and z are given. The key is left out when there is no commander, so a missing one
    // cannot be mistaken for one standing at the origin.
    if (player) attack["commanderAt"] = {player->Object().Position().x, player->Object().Position().z};
    if (pad) attack["padAt"] = {pad->Object().Position().x, pad->Object().Position().z};
    attack["commanderMoving"] = player && player->isMove;
    // The joystick drives MM_Player::instance: it must be the commander the manager holds.
    attack["steered"] = MM_Player::instance == player;
    // Read through MM_Player::instance, which may differ from the manager's commander. With
    // neither set, the two null pointers compare equal, so steered is true while this is -1.
    attack["steeredState"] = MM_Player::instance ? static_cast<int>(MM_Player::instance->state) : -1;
    attack["hudMoveType"] = hud ? hud->moveType : -1;
    game["startAttack"] = attack;
    game["gameSeconds"] = platform::Platform::HasCurrent() ? platform::Platform::Current().Scene().GetClock().Time() : 0.0;
    return game;
}
