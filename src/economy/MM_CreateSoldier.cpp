#include "economy/MM_CreateSoldier.h"

#include <algorithm>

#include "data/SoldierData.h"
#include "services/StatisticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradeSoldier.h"
#include "economy/UnlockLevels.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_SceneTra.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_SoldierHP.h"

namespace {
// The camera's first look at a newly offered barracks: a cut there, a second's stay, back.
constexpr float kFirstUnlockStay = 1.0f;
constexpr float kFirstUnlockSpeed = 999999.0f;
constexpr float kCreateEffectLife = 0.5f;

using unlock::At;
using unlock::SetShown;
}  // namespace

void MM_CreateSoldier::DescribeFields(platform::FieldList& f) {
    f.Add("itemID", &MM_CreateSoldier::itemID);
    f.Add("itemName", &MM_CreateSoldier::itemName);
    f.Add("isStartShow", &MM_CreateSoldier::isStartShow);
    f.Add("isSoldierUpgrade", &MM_CreateSoldier::isSoldierUpgrade);
    f.Add("isUnlockShowPos", &MM_CreateSoldier::isUnlockShowPos);
    f.Add("m_SoldierPosManager_Tra", &MM_CreateSoldier::m_SoldierPosManager_Tra);
    f.Add("m_CreateTimeUI_Obj", &MM_CreateSoldier::m_CreateTimeUI_Obj);
    f.Add("m_StartPos_Tra", &MM_CreateSoldier::m_StartPos_Tra);
    f.Add("createInterval", &MM_CreateSoldier::createInterval);
    f.Add("curTime", &MM_CreateSoldier::curTime);
    f.Add("m_UnlockPlayerLevel_UI_Obj", &MM_CreateSoldier::m_UnlockPlayerLevel_UI_Obj);
    f.Add("m_PlayerLevel_Text", &MM_CreateSoldier::m_PlayerLevel_Text);
    f.Add("m_UnlockCollider_Objs", &MM_CreateSoldier::m_UnlockCollider_Objs);
    f.Add("m_Create_Objs", &MM_CreateSoldier::m_Create_Objs);
    f.Add("unlockLevels", &MM_CreateSoldier::unlockLevels);
    f.Add("unlockPlayerLevels", &MM_CreateSoldier::unlockPlayerLevels);
    f.Add("unlockGolds", &MM_CreateSoldier::unlockGolds);
    f.Add("goldType", &MM_CreateSoldier::goldType);
    f.Add("createSoldierIDs", &MM_CreateSoldier::createSoldierIDs);
    f.Add("curLevel", &MM_CreateSoldier::curLevel);
    f.Add("isUnlock", &MM_CreateSoldier::isUnlock);
    f.Add("curSoldierID", &MM_CreateSoldier::curSoldierID);
    f.Add("m_Upgrade_Obj", &MM_CreateSoldier::m_Upgrade_Obj);
}

// The base anchor initialises its items when the level scene is enabled, before any start
// step, so the manager is looked up here and again on demand.
void MM_CreateSoldier::Awake() { PosManager(); }
void MM_CreateSoldier::Start() { PosManager(); }

MM_SoldierPos_Manager* MM_CreateSoldier::PosManager() {
    if (!soldierPosManager) {
        platform::SceneObject* tra = m_SoldierPosManager_Tra.Get();
        soldierPosManager = tra ? tra->Get<MM_SoldierPos_Manager>() : nullptr;
    }
    return soldierPosManager.Get();
}

MM_UpdateCollider* MM_CreateSoldier::Zone(int level) const { return unlock::PayZoneAt(m_UnlockCollider_Objs, level); }

void MM_CreateSoldier::ShowModel(int level, bool show) {
    if (level >= 0 && level < static_cast<int>(m_Create_Objs.size()))
        SetShown(m_Create_Objs[static_cast<size_t>(level)], show);
}

void MM_CreateSoldier::ShowBuilt(int level) {
    SetShown(m_CreateTimeUI_Obj, true);
    ShowModel(level, true);
}

void MM_CreateSoldier::HideAll() {
    SetShown(m_UnlockPlayerLevel_UI_Obj, false);
    for (const auto& zone : m_UnlockCollider_Objs) SetShown(zone, false);
    for (const auto& model : m_Create_Objs) SetShown(model, false);
    SetShown(m_CreateTimeUI_Obj, false);
    if (isUnlockShowPos) SetShown(m_SoldierPosManager_Tra, false);
}

void MM_CreateSoldier::OfferZone(int level) {
    unlock::OfferPayZone(m_UnlockCollider_Objs, level, itemName, LevelKey(level), At(unlockGolds, level, 0), goldType,
                         platform::OwnedBy(this, [this] { OnIsCreate(); }));
}

void MM_CreateSoldier::OnIsCreate() {
    isUnlock = false;
    HideAll();
    if (!UserData::IsStartGame() && !isStartShow) return;
    if (unlockLevels.empty()) return;  // no levels described: nothing to build

    const int recent = UserData::GetRecentLevel();
    const int player = UserData::GetPlayerLevel();
    curLevel = std::clamp(UserData::GetUnlockLevel(itemName), 0, static_cast<int>(unlockLevels.size()) - 1);
    if (curLevel >= 1) {
        isUnlock = true;
        ShowBuilt(curLevel - 1);
    }

    if (recent < At(unlockLevels, curLevel, 0) || player < At(unlockPlayerLevels, curLevel, 0)) {
        if (curLevel >= 1) return;  // the lower building goes on producing
        if (recent < At(unlockLevels, 0, 0)) return;
        SetShown(m_UnlockPlayerLevel_UI_Obj, true);
        if (platform::UiText* text = m_PlayerLevel_Text.Get())
            text->text = std::to_string(At(unlockPlayerLevels, 0, 0));
        return;
    }

    SetShown(m_UnlockPlayerLevel_UI_Obj, false);
    if (UserData::IsFirstUnlockBarrack(itemName) && itemID >= 2) {
        UserData::SetFirstUnlockBarrack(itemName, 1);
        if (MM_CameraMove* camera = MM_CameraMove::instance)
            camera->SetMoveFirstUnlock(Object().Position(), kFirstUnlockStay, kFirstUnlockSpeed);
    }

    const int price = At(unlockGolds, curLevel, 0);
    if (UserData::GetUnlockProgress(LevelKey(curLevel)) < price) {
        if (curLevel >= 1) ShowBuilt(curLevel - 1);
        OfferZone(curLevel);
        return;
    }

    StatisticData::OnStatistic_UnlockBarrack(itemName, curLevel);
    if (curLevel >= 1) ShowModel(curLevel - 1, false);
    ShowBuilt(curLevel);

    if (!UserData::IsStartGame() && itemID <= 1) {
        // The first barracks starts the level's game: every base item re-evaluates what it
        // offers, this one included, which then carries on with the game started.
        UserData::SetIsStartGame(1);
        if (MM_GameManager* gm = MM_GameManager::instance) gm->OnGame_IsUnlock();
        return;
    }

    isUnlock = true;
    if (isUnlockShowPos) {
        SetShown(m_SoldierPosManager_Tra, true);
        if (MM_SoldierPos_Manager* manager = PosManager()) manager->OnInit();
    }

    const int next = curLevel + 1;
    if (next >= static_cast<int>(m_UnlockCollider_Objs.size()) ||
        next >= static_cast<int>(unlockLevels.size()) || recent < At(unlockLevels, next, 0) ||
        player < At(unlockPlayerLevels, next, 0))
        return;
    if (UserData::GetUnlockProgress(LevelKey(next)) >= At(unlockGolds, next, 0)) {
        UserData::SetUnlockLevel(itemName, next);
        OnIsCreate();
        return;
    }
    OfferZone(next);
}

void MM_CreateSoldier::Update() { OnUpdate_Create(); }

void MM_CreateSoldier::OnUpdate_Create() {
    MM_SoldierPos_Manager* manager = PosManager();
    MM_GameManager* gm = MM_GameManager::instance;
    if (!isUnlock || !manager || !manager->IsHasItemPos() || (gm && gm->isAttack)) return;
    curTime += Scene().GetClock().DeltaTime();
    if (curTime >= createInterval) OnCreateSoldier();
    OnShow_CreateTime();
}

void MM_CreateSoldier::OnShow_CreateTime() {
    platform::SceneObject* bar = m_CreateTimeUI_Obj.Get();
    if (MM_SoldierHP* hp = bar ? bar->Get<MM_SoldierHP>() : nullptr) hp->OnShowCurHP(curTime, createInterval);
}

platform::SceneObject* MM_CreateSoldier::UpgradeTarget() const {
    platform::SceneObject* station = m_Upgrade_Obj.Get();
    MM_UpgradeSoldier* upgrade = station ? station->Get<MM_UpgradeSoldier>() : nullptr;
    if (isSoldierUpgrade && upgrade && upgrade->IsHasUpgradeNum()) return upgrade->m_UpgradePos_Tra.Get();
    return nullptr;
}

void MM_CreateSoldier::OnCreateSoldier() {
    MM_SoldierPos_Manager* manager = PosManager();
    if (!manager || !manager->IsHasItemPos()) return;
    curTime = 0;

    const int soldierID = At(createSoldierIDs, curLevel, -1);
    if (soldierID != curSoldierID || !curData) {
        curSoldierID = soldierID;
        curData = UI_Config::GetSoldierData(soldierID);
    }
    const platform::Template* prefab = curData ? UI_Config::LoadObj(curData->prefab) : nullptr;
    MM_GameTra* tra = MM_GameTra::instance;
    platform::SceneObject* home = tra ? tra->m_PlayerSoldier_Tra.Get() : nullptr;
    if (!prefab || !home) {
        spdlog::warn("{}: soldier {} cannot be made (no record, template or anchor)", itemName, soldierID);
        return;
    }

    const glm::vec3 startPos = m_StartPos_Tra ? m_StartPos_Tra->Position() : Object().Position();
    platform::SceneObject* soldier = Scene().Instantiate(*prefab, home);
    soldier->SetPosition(startPos);

    const int managerID = manager->itemID;
    const int posID = manager->GetCurPosID();
    const glm::vec3 itemPos = manager->GetCurItemPos();
    platform::SceneObject* upgradePos = UpgradeTarget();
    const glm::vec3 firstPos = upgradePos ? upgradePos->Position() : itemPos;
    if (MM_PlayerSoldier* s = soldier->Get<MM_PlayerSoldier>())
        s->Init(*curData, firstPos, itemPos, managerID, posID, false);
    if (MM_SceneTra* base = MM_SceneTra::instance)
        base->OnSaveHasPlayerSoldier(managerID, posID, curData->id);
    manager->OnAddPosID();

    MM_GameManager* gm = MM_GameManager::instance;
    platform::SceneObject* effects = tra->m_Effect_Tra.Get();
    if (gm && gm->m_CreateEffect_Prefab) {
        platform::SceneObject* effect = Scene().Instantiate(*gm->m_CreateEffect_Prefab, effects);
        effect->SetPosition(startPos);
        Scene().Destroy(effect, kCreateEffectLife);
    }
}

void MM_CreateSoldier::OnSetCurProgress(int _pro) { UserData::SetUnlockProgress(itemName, _pro); }

void MM_CreateSoldier::OnGame_Win() {
    isUnlock = false;
    curLevel = 0;
    UserData::SetUnlockLevel(itemName, 0);
    const size_t levels = std::max({unlockLevels.size(), unlockGolds.size(), m_UnlockCollider_Objs.size()});
    for (size_t level = 0; level < levels; ++level)
        UserData::SetUnlockProgress(LevelKey(static_cast<int>(level)), 0);
}
