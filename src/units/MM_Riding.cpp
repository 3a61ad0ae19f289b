/*
 * Sells, parks and hands out the mount, with the save as the lasting record and isUnlock, isUse
 * and curLevel as its working copy. Init picks what the station shows; a filled pay zone calls
 * OnIsUnlock, and the use trigger then leads through OnUseRiding to OnCreateRidingObj, which has
 * the game manager rebuild the commander. Death and victory undo this in the manager, the UI and
 * the save. The manager's isRiding flag tells a repeated Init that the mount is in use.
 */
#include "units/MM_Riding.h"

#include "data/PlayerLevelData.h"
#include "data/SoldierData.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/UnlockLevels.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "ui/UI_Main.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"

namespace {
// The camera's first look at the newly offered station, as for the other base items.
constexpr float kFirstUnlockStay = 1.0f;
constexpr float kFirstUnlockSpeed = 999999.0f;

using unlock::SetShown;
}  // namespace

void MM_Riding::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_Riding::itemName);
    f.Add("isStartShow", &MM_Riding::isStartShow);
    f.Add("unlockLevel", &MM_Riding::unlockLevel);
    f.Add("unlockPlayerLevel", &MM_Riding::unlockPlayerLevel);
    f.Add("unlockGold", &MM_Riding::unlockGold);
    f.Add("goldType", &MM_Riding::goldType);
    f.Add("isUnlock", &MM_Riding::isUnlock);
    f.Add("m_UnlockCollider_Obj", &MM_Riding::m_UnlockCollider_Obj);
    f.Add("m_Riding_Obj", &MM_Riding::m_Riding_Obj);
    f.Add("m_UseCollider_Obj", &MM_Riding::m_UseCollider_Obj);
    f.Add("m_Icon_Img", &MM_Riding::m_Icon_Img);
    f.Add("isUse", &MM_Riding::isUse);
    f.Add("curLevel", &MM_Riding::curLevel);
    f.Add("playerObj", &MM_Riding::playerObj);
}

void MM_Riding::Awake() { instance = this; }

void MM_Riding::OnDestroy() {
    // A newer station may have taken over the pointer in its Awake; destroying the older one must
    // not clear it.
    if (instance == this) instance = nullptr;
}

MM_UpdateCollider* MM_Riding::Zone() const {
    platform::SceneObject* obj = m_UnlockCollider_Obj.Get();
    return obj ? obj->Get<MM_UpdateCollider>() : nullptr;
}

void MM_Riding::Init() {
    // Flags and objects are reset before the early returns, so a station that is not offered stays
    // hidden and refuses riders. After this, each path shows the mount or the pay zone, never
    // both.
    isUse = false;
    isUnlock = false;
    SetShown(m_Riding_Obj, false);
    SetShown(m_UnlockCollider_Obj, false);
    if (!UserData::IsStartGame() && !isStartShow) return;
    curLevel = UserData::GetUnlockLevel(itemName);

    if (curLevel > 0) {
        isUnlock = true;
        BindUseCollider();
        // Base items are re-evaluated while he rides (a level-up, the next enemy base): the
        // mount is under him, not parked here a second time.
        MM_GameManager* gm = MM_GameManager::instance;
        if (gm && gm->isRiding) {
            isUse = true;
            return;
        }
        SetShown(m_Riding_Obj, true);
        return;
    }

    // Both levels must be reached, and equality is enough: with the default values, game level 3
    // with commander level 2 opens the zone, while level 5 with commander level 1 does not.
    if (UserData::GetRecentLevel() < unlockLevel || UserData::GetPlayerLevel() < unlockPlayerLevel) return;
    SetShown(m_UnlockCollider_Obj, true);
    // The picture is found from commander level to ridingID to soldier row. A gap anywhere in that
    // chain leaves the icon as it was and does not stop the sale.
    if (platform::UiImage* icon = m_Icon_Img.Get())
        if (const PlayerLevelData* row = UI_Config::GetPlayerLevelData(UserData::GetPlayerLevel()))
            if (const SoldierData* mount = UI_Config::GetSoldierData(row->ridingID))
                icon->sprite = platform::Sprite{mount->sprite};
    MM_UpdateCollider* zone = Zone();
    if (!zone) {
        spdlog::warn("{}: no pay zone", itemName);
        return;
    }
    // Placed after the zone check, so a station without a pay zone does not use up its first look.
    // The flag is saved even when there is no camera to move.
    if (UserData::IsFirstUnlockBarrack(itemName)) {
        UserData::SetFirstUnlockBarrack(itemName, 1);
        if (MM_CameraMove* camera = MM_CameraMove::instance)
            camera->SetMoveFirstUnlock(Object().Position(), kFirstUnlockStay, kFirstUnlockSpeed);
    }
    // curLevel is not above 0 here. At 0 with the default name the key is "Riding0", one of the
    // two whose progress ClearSave resets.
    zone->Init(LevelKey(curLevel), unlockGold, goldType, platform::OwnedBy(this, [this] { OnIsUnlock(); }));
}

void MM_Riding::OnIsUnlock() {
    // Saved at once, so a later Init finds level 1 and takes its bought branch. The rest brings
    // the station to that same state without running Init again.
    UserData::SetUnlockLevel(itemName, 1);
    curLevel = 1;
    isUnlock = true;
    SetShown(m_UnlockCollider_Obj, false);
    SetShown(m_Riding_Obj, true);
    BindUseCollider();
}

void MM_Riding::BindUseCollider() {
    platform::SceneObject* trigger = m_UseCollider_Obj.Get();
    MM_CollisionEvent* relay = trigger ? trigger->Get<MM_CollisionEvent>() : nullptr;
    // Without the relay the mount is still shown, but nobody can get on it.
    if (!relay) {
        spdlog::warn("{}: the mount-up trigger has no MM_CollisionEvent", itemName);
        return;
    }
    relay->Init([this](platform::SceneObject* o) { OnUseRiding_Enter(o); },
                [this](platform::SceneObject* o) { OnUseRiding_Stay(o); },
                [this](platform::SceneObject* o) { OnUseRiding_Exit(o); }, this);
}

// Enter alone would rarely do, since he usually walks in while moving and is refused. The stay
// calls repeat the test until he is idle.
void MM_Riding::OnUseRiding_Enter(platform::SceneObject* obj) { OnUseRiding(obj); }
void MM_Riding::OnUseRiding_Stay(platform::SceneObject* obj) { OnUseRiding(obj); }

// The binding outlives a lost mount, so a mount that is no longer bought is not handed out.
void MM_Riding::OnUseRiding(platform::SceneObject* obj) {
    if (isUse || !isUnlock || !obj) return;
    if (obj->Layer() != Ctx().Layers().LayerOf(StaticData::PLAYER)) return;
    playerObj = obj;
    MM_Player* player = obj->Get<MM_Player>();
    if (!player || player->state != SoldierState::Idle) return;  // he must stand still on it
    // Set before the commander is replaced, so further trigger calls are turned away by the first
    // check in OnUseRiding.
    isUse = true;
    OnCreateRidingObj();
}

void MM_Riding::OnCreateRidingObj() {
    SetShown(m_UnlockCollider_Obj, false);
    SetShown(m_Riding_Obj, false);
    MM_GameManager* gm = MM_GameManager::instance;
    const PlayerLevelData* row = UI_Config::GetPlayerLevelData(UserData::GetPlayerLevel());
    if (!gm || !row) {
        spdlog::warn("{}: no game manager or commander level record: no mount", itemName);
        return;
    }
    gm->OnRefreshPlayer(row->ridingID, Object().Position());
    // The rider is fetched from m_Player_Obj only after OnRefreshPlayer, because the attack order
    // is meant for the new commander, not the replaced one.
    gm->isRiding = true;
    // Mounted during an attack he keeps fighting, as the commander he replaces did.
    if (gm->isAttack)
        if (MM_Player* rider = gm->m_Player_Obj ? gm->m_Player_Obj->Get<MM_Player>() : nullptr)
            rider->OnIsCanAttack_True();
    if (UI_Main::instance) UI_Main::instance->SetMoveType(2);
}

void MM_Riding::ClearSave() {
    UserData::SetUnlockLevel(itemName, 0);
    UserData::SetUnlockProgress(LevelKey(0), 0);
    UserData::SetUnlockProgress(LevelKey(1), 0);
}

void MM_Riding::OnPlayerRidingDeath(glm::vec3 _pos) {
    isUse = false;
    isUnlock = false;
    if (MM_GameManager* gm = MM_GameManager::instance) {
        gm->isRiding = false;
        gm->OnRefreshPlayer(_pos);
    }
    if (UI_Main::instance && UI_Main::instance->moveType == 2) UI_Main::instance->SetMoveType(0);
    // Must come before Init. With the unlock level still at 1, Init would park the mount again
    // without payment; at 0 it goes through the level conditions to the pay zone.
    ClearSave();
    Init();
}

void MM_Riding::OnGame_Win() {
    isUse = false;
    MM_GameManager* gm = MM_GameManager::instance;
    // Only a mounted commander is rebuilt: an unmounted one has nothing to lose.
    if (gm && gm->isRiding) {
        gm->isRiding = false;
        if (platform::SceneObject* player = gm->m_Player_Obj.Get()) gm->OnRefreshPlayer(player->Position());
    }
    // Move type 2 is the one OnCreateRidingObj sets. Any other value in force by now is left
    // alone.
    if (UI_Main::instance && UI_Main::instance->moveType == 2) UI_Main::instance->SetMoveType(0);
    // Unlike after a death, Init is not called here. The cleared flag is enough to make the
    // trigger refuse, and what the station shows is settled again at the next Init.
    isUnlock = false;
    curLevel = 0;
    ClearSave();
}
