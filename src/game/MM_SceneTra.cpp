/*
 * Prepares the base items when the level scene is enabled and keeps the list of soldiers waiting
 * at the barracks in step with the user data. OnEnable initialises the items, builds the sorted
 * list of position managers and then respawns the saved soldiers through it. The save methods
 * change soldierPosList and write it back whole. Starting an attack empties that list and sends
 * the spawned soldiers to a target.
 */
#include "game/MM_SceneTra.h"

#include <algorithm>

#include "data/SoldierData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/ISoldierPosManager.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "units/MM_PlayerSoldier.h"

namespace {
ISoldierPosManager* PosManagerOf(platform::SceneObject* obj) { return obj ? obj->Get<ISoldierPosManager>() : nullptr; }
}  // namespace

void MM_SceneTra::DescribeFields(platform::FieldList& f) { f.Add("posManagerList", &MM_SceneTra::posManagerList); }

void MM_SceneTra::Awake() { instance = this; }

void MM_SceneTra::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Runs each time the level scene becomes active: every child is created by then.
void MM_SceneTra::OnEnable() {
    // Works on a copy of the child list, since activating an item or running its OnInit may add or
    // remove children.
    const std::vector<platform::SceneObject*> items = Object().Children();
    for (platform::SceneObject* item : items) {
        item->SetActive(true);
        if (IGameEvent* e = item->Get<IGameEvent>()) e->OnInit();
    }
    // The list must exist before the respawn, which finds each barracks by its index in it.
    BuildPosManagerList();
    OnInit_PlayerSoldier();
}

void MM_SceneTra::BuildPosManagerList() {
    posManagerList.clear();
    for (platform::SceneObject* child : Object().Children())
        if (PosManagerOf(child)) posManagerList.emplace_back(child);
    // A saved itemID is used directly as an index here, so the ids must run from 0 without gaps:
    // with ids 0, 1 and 3, the last would sit at index 2. Equal ids keep their child order.
    std::stable_sort(posManagerList.begin(), posManagerList.end(), [](const auto& a, const auto& b) {
        return PosManagerOf(a.Get())->GetItemID() < PosManagerOf(b.Get())->GetItemID();
    });
}

ISoldierPosManager* MM_SceneTra::PosManager(size_t i) const {
    return i < posManagerList.size() ? PosManagerOf(posManagerList[i].Get()) : nullptr;
}

void MM_SceneTra::OnInit_PlayerSoldier() {
    // Position ids restart at 0, because each spawn below takes the manager's current position and
    // then advances it.
    for (size_t i = 0; i < posManagerList.size(); ++i)
        if (ISoldierPosManager* m = PosManager(i)) m->SetCurPosID(0);
    // Loaded before the anchor is checked, so later saves start from the stored list even if
    // nothing can be spawned.
    soldierPosList = UserData::GetHasPlayerSoldier();
    MM_GameTra* tra = MM_GameTra::instance;
    platform::SceneObject* parent = tra ? tra->m_PlayerSoldier_Tra.Get() : nullptr;
    if (!parent) return;
    for (const SoldierPosData& entry : soldierPosList) {
        // Entries that name a barracks or a position this base lacks stay saved, unspawned.
        if (entry.itemID < 0 || entry.itemID >= static_cast<int>(posManagerList.size())) continue;
        ISoldierPosManager* manager = PosManager(static_cast<size_t>(entry.itemID));
        if (!manager || entry.posID < 0 || entry.posID >= manager->GetPosCount()) continue;
        const SoldierData* data = UI_Config::GetSoldierData(entry.soldierID);
        const platform::Template* prefab = data ? UI_Config::LoadObj(data->prefab) : nullptr;
        if (!prefab) {
            spdlog::warn("saved soldier {} has no unit template: not respawned", entry.soldierID);
            continue;
        }
        // The place comes from the manager's running position; entry.posID is only range-checked
        // and passed to Init.
        const glm::vec3 pos = manager->GetCurItemPos();
        platform::SceneObject* soldier = Scene().Instantiate(*prefab, parent);
        soldier->SetPosition(pos);
        if (MM_PlayerSoldier* s = soldier->Get<MM_PlayerSoldier>())
            s->Init(*data, pos, pos, entry.itemID, entry.posID, false);
        manager->OnAddPosID();
    }
}

void MM_SceneTra::OnGoAttack_PlayerSoldier() {
    MM_GameTra* tra = MM_GameTra::instance;
    platform::SceneObject* home = tra ? tra->m_PlayerSoldier_Tra.Get() : nullptr;
    // With nobody at the barracks the saved list is left untouched.
    if (!home || home->ChildCount() == 0) return;
    // Soldiers sent to attack leave the saved list first, so the next respawn does not put them
    // back at the barracks.
    soldierPosList.clear();
    UserData::SetHasPlayerSoldier(soldierPosList);
    MM_GameManager* gm = MM_GameManager::instance;
    // One target, chosen from the first soldier's position, is shared by the whole group and may
    // be null.
    platform::SceneObject* target = gm ? gm->GetEnemyManager(home->Child(0)->Position()) : nullptr;
    // Copied because OnStart_GoAttack may move soldiers out of this parent during the loop.
    const std::vector<platform::SceneObject*> soldiers = home->Children();
    for (platform::SceneObject* s : soldiers)
        if (MM_PlayerSoldier* p = s->Get<MM_PlayerSoldier>()) p->OnStart_GoAttack(target);
    for (size_t i = 0; i < posManagerList.size(); ++i)
        if (ISoldierPosManager* m = PosManager(i)) m->SetCurPosID(0);
}

void MM_SceneTra::OnSaveHasPlayerSoldier(int _itemID, int _posID, int _soldierID) {
    soldierPosList.emplace_back(_itemID, _posID, _soldierID);
    UserData::SetHasPlayerSoldier(soldierPosList);
}

void MM_SceneTra::OnSaveHasPlayerSoldier_Upgrade(int _itemID, int _posID, int _soldierID) {
    for (SoldierPosData& entry : soldierPosList) {
        // Barracks and position together identify the entry, and the first match gets the new
        // soldier id. Without a match the list is saved unchanged.
        if (entry.itemID == _itemID && entry.posID == _posID) {
            entry.soldierID = _soldierID;
            break;
        }
    }
    UserData::SetHasPlayerSoldier(soldierPosList);
}

void MM_SceneTra::OnClearPlayerSoldier() {
    soldierPosList.clear();
    UserData::SetHasPlayerSoldier(soldierPosList);
}
