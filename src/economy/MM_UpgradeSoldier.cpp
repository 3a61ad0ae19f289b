/*
 * Runs the soldier-upgrade station out of saved state. OnIsCreate is the hub: Init and the
 * completion of a pay zone lead to it, and it hides everything, reads the station's level and
 * payments from UserData, then shows a zone to pay, the working building, or both. While built,
 * Update turns stored gold into charges and takes gold from a commander standing in the deposit
 * area, whose contact handlers set isAdd and playerObj. A soldier entering the building spends a
 * charge and is replaced by the next kind of his line. curGold and curUpgradeNum mirror saved
 * values, so changes to them must reach UserData too.
 */
#include "economy/MM_UpgradeSoldier.h"

#include <algorithm>
#include <charconv>

#include "data/GameTools.h"
#include "data/SoldierData.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/UnlockLevels.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_SceneTra.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"
#include "services/StatisticData.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"

using platform::SceneObject;

namespace {
// The camera's first look at the newly offered station: a cut there, a second's stay, back.
constexpr float kFirstUnlockStay = 1.0f;
constexpr float kFirstUnlockSpeed = 999999.0f;
constexpr float kCreateEffectLife = 0.5f;

using unlock::At;
using unlock::SetShown;

// A whole decimal number, or 0 for anything else (an empty or malformed list entry).
int ParseID(std::string_view text) {
    int value = 0;
    // The end check refuses trailing text, so "12a" gives 0 and not 12. from_chars accepts no
    // leading space or plus sign, so " 12" gives 0 as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}
}  // namespace

// The compiler checks the member pointers but not the strings, so a renamed member keeps its old
// text name until the string is changed too. curUpdateID is listed while curData is not, so an ID
// can be present before its record has been loaded.
void MM_UpgradeSoldier::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_UpgradeSoldier::itemName);
    f.Add("isStartShow", &MM_UpgradeSoldier::isStartShow);
    f.Add("m_AddGoldCollider_Obj", &MM_UpgradeSoldier::m_AddGoldCollider_Obj);
    f.Add("m_CurGold_Text", &MM_UpgradeSoldier::m_CurGold_Text);
    f.Add("m_UpgradePos_Tra", &MM_UpgradeSoldier::m_UpgradePos_Tra);
    f.Add("m_CreatePos_Tra", &MM_UpgradeSoldier::m_CreatePos_Tra);
    f.Add("m_UpgradeNum_Tra", &MM_UpgradeSoldier::m_UpgradeNum_Tra);
    f.Add("numPosRow", &MM_UpgradeSoldier::numPosRow);
    f.Add("numPosCol", &MM_UpgradeSoldier::numPosCol);
    f.Add("numPosInterval", &MM_UpgradeSoldier::numPosInterval);
    f.Add("m_UpgradeNum_Prefab", &MM_UpgradeSoldier::m_UpgradeNum_Prefab);
    f.Add("m_UnlockPlayerLevel_UI_Obj", &MM_UpgradeSoldier::m_UnlockPlayerLevel_UI_Obj);
    f.Add("m_PlayerLevel_Text", &MM_UpgradeSoldier::m_PlayerLevel_Text);
    f.Add("m_UnlockCollider_Objs", &MM_UpgradeSoldier::m_UnlockCollider_Objs);
    f.Add("m_Upgrade_Objs", &MM_UpgradeSoldier::m_Upgrade_Objs);
    f.Add("unlockLevels", &MM_UpgradeSoldier::unlockLevels);
    f.Add("unlockPlayerLevels", &MM_UpgradeSoldier::unlockPlayerLevels);
    f.Add("unlockGolds", &MM_UpgradeSoldier::unlockGolds);
    f.Add("goldType", &MM_UpgradeSoldier::goldType);
    f.Add("isUnlock", &MM_UpgradeSoldier::isUnlock);
    f.Add("curUpdateID", &MM_UpgradeSoldier::curUpdateID);
    f.Add("startGold", &MM_UpgradeSoldier::startGold);
    f.Add("subGoldType", &MM_UpgradeSoldier::subGoldType);
    f.Add("subGold", &MM_UpgradeSoldier::subGold);
    f.Add("subMaxGold", &MM_UpgradeSoldier::subMaxGold);
    f.Add("upgradeMaxNum", &MM_UpgradeSoldier::upgradeMaxNum);
    f.Add("upgradeNum", &MM_UpgradeSoldier::upgradeNum);
    f.Add("subInterval", &MM_UpgradeSoldier::subInterval);
    f.Add("addInterval", &MM_UpgradeSoldier::addInterval);
    f.Add("curGold", &MM_UpgradeSoldier::curGold);
    f.Add("curUpgradeNum", &MM_UpgradeSoldier::curUpgradeNum);
    f.Add("addTime", &MM_UpgradeSoldier::addTime);
    f.Add("subTime", &MM_UpgradeSoldier::subTime);
    f.Add("curLevel", &MM_UpgradeSoldier::curLevel);
    f.Add("playerObj", &MM_UpgradeSoldier::playerObj);
    f.Add("isAdd", &MM_UpgradeSoldier::isAdd);
}

void MM_UpgradeSoldier::Init() {
    // Before the level's game starts the store is refilled, so every level begins with it.
    if (!UserData::IsStartGame()) UserData::SetItemHasGold(itemName, 1, startGold);
    // Comes after the refill because OnIsCreate reads the saved store back into curGold when the
    // station is built.
    OnIsCreate();
}

// Reads the cached count, which is copied back from the save after charges are added or spent.
bool MM_UpgradeSoldier::IsHasUpgradeNum() const { return isUnlock && curUpgradeNum > 0; }

bool MM_UpgradeSoldier::IsPlayer(const SceneObject* obj) const {
    return obj && obj->Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

MM_UpdateCollider* MM_UpgradeSoldier::Zone(int level) const { return unlock::PayZoneAt(m_UnlockCollider_Objs, level); }

// Gives OnIsCreate a blank start, so the code after it only has to switch things on. Tokens are
// hidden and kept, for OnShowUpdateNum to reuse. Dropping isAdd and playerObj stops deposits until
// the area reports the commander again.
void MM_UpgradeSoldier::HideAll() {
    SetShown(m_UnlockPlayerLevel_UI_Obj, false);
    if (SceneObject* tokens = m_UpgradeNum_Tra.Get())
        for (SceneObject* token : tokens->Children()) token->SetActive(false);
    for (const auto& zone : m_UnlockCollider_Objs) SetShown(zone, false);
    for (const auto& model : m_Upgrade_Objs) SetShown(model, false);
    SetShown(m_AddGoldCollider_Obj, false);
    isAdd = false;
    playerObj.Reset();
}

// The zone's completion handler is OnIsCreate itself: a finished payment raises no level here, it
// makes the station read its saved progress again and move on from that.
void MM_UpgradeSoldier::OfferZone(int level) {
    unlock::OfferPayZone(m_UnlockCollider_Objs, level, itemName, LevelKey(level), At(unlockGolds, level, 0), goldType,
                         platform::OwnedBy(this, [this] { OnIsCreate(); }));
}

// The deposit area and the building of `level`, with their relays bound to this station.
void MM_UpgradeSoldier::ShowWorking(int level) {
    if (SceneObject* area = m_AddGoldCollider_Obj.Get()) {
        area->SetActive(true);
        // The area listens for staying and leaving, because whether the commander stands still has
        // to be tested again while he is inside. The building below needs only the entry.
        if (MM_CollisionEvent* relay = area->Get<MM_CollisionEvent>())
            relay->Init(
                nullptr, [this](SceneObject* obj) { OnIsAddGold_Stay(obj); },
                [this](SceneObject* obj) { OnIsAddGold_Exit(obj); }, this);
    }
    // The model list may be shorter than the level list. The station then works without a building
    // to walk into.
    if (level >= 0 && level < static_cast<int>(m_Upgrade_Objs.size()))
        if (SceneObject* model = m_Upgrade_Objs[static_cast<size_t>(level)].Get()) {
            model->SetActive(true);
            if (MM_CollisionEvent* relay = model->Get<MM_CollisionEvent>())
                relay->Init([this](SceneObject* obj) { OnIsUpgradeSoldier_Enter(obj); }, nullptr, nullptr,
                            this);
        }
    // Needed for level 0, which OnIsCreate does not mark as built by itself.
    isUnlock = true;
}

// Safe to repeat in the sense that it starts from hidden objects and saved values each time.
// Before the game starts it shows nothing unless isStartShow is set.
void MM_UpgradeSoldier::OnIsCreate() {
    isUnlock = false;
    HideAll();
    if (!UserData::IsStartGame() && !isStartShow) return;
    // Also guards the clamp below, whose upper bound would be -1 for an empty list, under its
    // lower bound of 0.
    if (unlockLevels.empty()) return;  // no levels described: nothing to build

    const int recent = UserData::GetRecentLevel();
    const int player = UserData::GetPlayerLevel();
    // A saved level beyond the list falls back to the last one: with three levels, a saved 5
    // becomes 2.
    curLevel = std::clamp(UserData::GetUnlockLevel(itemName), 0, static_cast<int>(unlockLevels.size()) - 1);
    // From level 1 on, the station counts as built even when the branch below only offers a zone,
    // so its store and charges are still loaded at the end.
    if (curLevel >= 1) isUnlock = true;

    if (recent >= At(unlockLevels, curLevel, 0) && player >= At(unlockPlayerLevels, curLevel, 0)) {
        SetShown(m_UnlockPlayerLevel_UI_Obj, false);
        if (UserData::IsFirstUnlockBarrack(itemName)) {
            UserData::SetFirstUnlockBarrack(itemName, 1);
            if (MM_CameraMove* camera = MM_CameraMove::instance)
                camera->SetMoveFirstUnlock(Object().Position(), kFirstUnlockStay, kFirstUnlockSpeed);
        }
        // With a price of 50, progress 30 offers the zone and progress 50 counts as bought. A
        // missing price reads as 0, so that level counts as bought with no progress at all.
        if (UserData::GetUnlockProgress(LevelKey(curLevel)) < At(unlockGolds, curLevel, 0)) {
            OfferZone(curLevel);
        } else {
            StatisticData::OnStatistic_UnlockBarrack(itemName, curLevel);
            ShowWorking(curLevel);
            const int next = curLevel + 1;
            // The next level is offered beside the working building, and only if it has both a
            // model entry and a threshold entry. With three of each, level 2 has no successor.
            if (next < static_cast<int>(m_Upgrade_Objs.size()) &&
                next < static_cast<int>(unlockLevels.size()) && recent >= At(unlockLevels, next, 0) &&
                player >= At(unlockPlayerLevels, next, 0)) {
                if (UserData::GetUnlockProgress(LevelKey(next)) < At(unlockGolds, next, 0)) {
                    OfferZone(next);
                } else {
                    // The next level is already paid, so the saved level is raised first and the
                    // station evaluated again from it; in the other order the nested call would
                    // find the same level and never end. Each pass climbs one level, so the list's
                    // end bounds the depth. The return matters because the nested call has already
                    // loaded the store and charges.
                    UserData::SetUnlockLevel(itemName, next);
                    OnIsCreate();
                    return;
                }
            }
        }
    } else if (curLevel >= 1) {
        // A built level whose thresholds no longer hold goes on working where it stands.
        ShowWorking(curLevel);
    } else if (recent >= At(unlockLevels, 0, 0)) {
        // The station is unbuilt and the campaign level is high enough, so only the commander's
        // level is lacking; the label shows the level he needs.
        SetShown(m_UnlockPlayerLevel_UI_Obj, true);
        if (platform::UiText* text = m_PlayerLevel_Text.Get())
            text->text = std::to_string(At(unlockPlayerLevels, 0, 0));
    }

    if (isUnlock) {
        curUpgradeNum = UserData::GetUpgradeNum(itemName);
        OnShowUpdateNum();
        // Must be loaded before OnShowGoldNum, which writes curGold back to the save and would
        // otherwise replace the saved store with an old value.
        curGold = UserData::GetItemHasGold(itemName, 1);
        OnShowGoldNum();
    }
}

// Conversion runs before the deposit, so a piece taken this frame can become a charge in the next
// frame at the earliest.
void MM_UpgradeSoldier::Update() {
    OnUpdate_UpdateNum();
    OnUpdate_AddGold();
}

void MM_UpgradeSoldier::OnIsAddGold_Stay(SceneObject* obj) {
    if (!isUnlock || curGold >= subMaxGold || !IsPlayer(obj)) return;
    // The reported object may be a child of the commander, so the search goes up the hierarchy.
    // playerObj then holds the object that carries MM_Player, which OnUpdate_AddGold relies on.
    MM_Player* player = obj->GetInParent<MM_Player>();
    if (!player) return;
    playerObj = &player->Object();
    // Evaluated on each stay report, so walking inside the area pauses the deposit and standing
    // still resumes it.
    isAdd = player->state == SoldierState::Idle && curGold < subMaxGold;
}

// addTime is left as it is, so a partly counted interval carries over to the next visit.
void MM_UpgradeSoldier::OnIsAddGold_Exit(SceneObject* obj) {
    if (!isUnlock || !IsPlayer(obj)) return;
    isAdd = false;
    playerObj.Reset();
}

void MM_UpgradeSoldier::OnUpdate_AddGold() {
    if (!isUnlock || !isAdd || !playerObj || curGold >= subMaxGold) return;
    // Tested before the timer, so no waiting time builds up while the commander has no gold.
    if (UserData::GetGold(subGoldType) < 1) return;
    addTime += Scene().GetClock().DeltaTime();
    if (addTime < addInterval) return;
    // The remainder is dropped and at most one piece leaves per frame. With an interval of 0.5 and
    // frames of 0.2 seconds, a piece goes at 0.6 and counting restarts from 0.
    addTime = 0;

    MM_Player* player = playerObj->Get<MM_Player>();
    SceneObject* area = m_AddGoldCollider_Obj.Get();
    if (!player) return;
    // Counted before the call so a piece that lands at once is saved with it; taken back if
    // the commander refuses, so the store only ever holds gold that left him.
    ++curGold;
    // Has to be created before OnSubGold and stay in scope past SetItemHasGold, so that both
    // changes fall within it.
    GoldLedger::Move move;  // the gold leaves him and the station holds it, in one save
    const bool paid = player->OnSubGold(subGoldType, 1, area ? area->Position() : Object().Position(),
                                        platform::OwnedBy(this, [this] { OnAddGold(); }));
    if (!paid) {
        --curGold;
        return;
    }
    // Saved the moment the gold leaves him, so a quit while the piece flies loses nothing.
    UserData::SetItemHasGold(itemName, 1, curGold);
    // A charge made later frees room in the store, but deposits resume only when another stay
    // report sets isAdd.
    if (curGold >= subMaxGold) isAdd = false;
}

// The piece was counted when it left the commander, so landing must not add to curGold again; it
// only refreshes the text.
void MM_UpgradeSoldier::OnAddGold() {
    StatisticData::OnStatistic_UpgradeSoldier_AddGold();
    OnShowGoldNum();
}

void MM_UpgradeSoldier::OnUpdate_UpdateNum() {
    // The test for an empty store matters when subGold is 0, since the last comparison alone would
    // then let charges appear from nothing. The timer advances only while a conversion is
    // possible.
    if (!isUnlock || curUpgradeNum >= upgradeMaxNum || curGold <= 0 || curGold < subGold) return;
    subTime += Scene().GetClock().DeltaTime();
    if (subTime < subInterval) return;
    subTime = 0;
    UserData::SetUpgradeNum(itemName, UserData::GetUpgradeNum(itemName) + upgradeNum);
    curUpgradeNum = UserData::GetUpgradeNum(itemName);
    // With the defaults, one gold gives two charges each second, so a store of 5 yields 10. The
    // lower store reaches the save through OnShowGoldNum.
    curGold -= subGold;
    OnShowGoldNum();
    OnShowUpdateNum();
}

void MM_UpgradeSoldier::OnShowGoldNum() {
    if (platform::UiText* text = m_CurGold_Text.Get())
        text->text = std::to_string(curGold) + "/" + std::to_string(subMaxGold);
    // Outside the text check, so the store is saved even when no label is set.
    UserData::SetItemHasGold(itemName, 1, curGold);
}

// Fills a row, then the rows of a layer, then the next layer up. In a 3 by 3 grid token 14 has
// layer 1, row 5 / 3 = 1 and column 14 - 3 * (3 + 1) = 2; with intervals of 1 it sits at (2, 1,
// -1). Grid sizes below 1 count as 1, which avoids a division by zero.
glm::vec3 MM_UpgradeSoldier::TokenPosition(int i) const {
    const int cols = std::max(numPosCol, 1);
    const int per = std::max(numPosRow, 1) * cols;
    const int layer = i / per;
    const int row = (i % per) / cols;
    const int column = i - cols * (std::max(numPosRow, 1) * layer + row);
    return {numPosInterval.x * static_cast<float>(column), numPosInterval.y * static_cast<float>(layer),
            -numPosInterval.z * static_cast<float>(row)};
}

void MM_UpgradeSoldier::OnShowUpdateNum() {
    SceneObject* parent = m_UpgradeNum_Tra.Get();
    if (!m_UpgradeNum_Prefab || !parent) return;
    // A negative count would turn into a huge index in the cast below.
    const int n = std::max(UserData::GetUpgradeNum(itemName), 0);
    // Taken before new tokens are added, so its size separates reuse from creation: with 3
    // children and 5 charges, tokens 0 to 2 are reused and two are created.
    const std::vector<SceneObject*> tokens = parent->Children();
    for (size_t i = static_cast<size_t>(n); i < tokens.size(); ++i) tokens[i]->SetActive(false);
    for (int i = 0; i < n; ++i) {
        SceneObject* token = i < static_cast<int>(tokens.size())
                                 ? tokens[static_cast<size_t>(i)]
                                 : Scene().Instantiate(*m_UpgradeNum_Prefab, parent);
        token->SetActive(true);
        token->SetLocalPosition(TokenPosition(i));
    }
}

int MM_UpgradeSoldier::UpgradeTargetID(const MM_PlayerSoldier& soldier) const {
    const size_t index = static_cast<size_t>(curLevel + 1);
    if (index >= soldier.updateIDs.size()) return 0;
    const int target = ParseID(soldier.updateIDs[index]);
    if (target <= 0 || target == soldier.soldierID) return 0;
    // A soldier already further along his line than this station reaches keeps his kind.
    for (size_t i = index; i < soldier.updateIDs.size(); ++i)
        if (ParseID(soldier.updateIDs[i]) == soldier.soldierID) return 0;
    // Both the record and its prefab must exist, because OnUpgradePlayerSoldier dereferences them
    // without testing again.
    const SoldierData* data = UI_Config::GetSoldierData(target);
    return data && UI_Config::LoadObj(data->prefab) ? target : 0;
}

void MM_UpgradeSoldier::OnIsUpgradeSoldier_Enter(SceneObject* obj) {
    if (!isUnlock || !obj || obj->Layer() != Ctx().Layers().LayerOf(StaticData::PLAYERSOLDIER)) return;
    OnUpgradePlayerSoldier(obj);
}

void MM_UpgradeSoldier::OnUpgradePlayerSoldier(SceneObject* obj) {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_PlayerSoldier* soldier = obj ? obj->GetInParent<MM_PlayerSoldier>() : nullptr;
    // A soldier already marked for destruction has been replaced or lost, and must not spend
    // another charge.
    if (!soldier || soldier->Object().IsDestroying() || soldier->IsGoAttack()) return;
    if ((gm && gm->isAttack) || soldier->isUpgrade) return;

    // Checked before anything is spent: a soldier this station cannot raise walks home as he is.
    const int newID = UserData::GetUpgradeNum(itemName) > 0 ? UpgradeTargetID(*soldier) : 0;
    MM_GameTra* tra = MM_GameTra::instance;
    SceneObject* home = tra ? tra->m_PlayerSoldier_Tra.Get() : nullptr;
    if (newID == 0 || !home) {
        soldier->SetEndPos(soldier->itemPos);
        return;
    }

    UserData::SetUpgradeNum(itemName, UserData::GetUpgradeNum(itemName) - 1);
    curUpgradeNum = UserData::GetUpgradeNum(itemName);
    OnShowUpdateNum();

    // Copied out before the old soldier is destroyed; the new one takes over his place and both
    // IDs.
    const glm::vec3 itemPos = soldier->itemPos;
    const int itemID = soldier->itemID;
    const int posID = soldier->posID;
    Scene().Destroy(&soldier->Object());

    // The record is kept between soldiers and looked up again only for another kind, or when none
    // is loaded yet.
    if (newID != curUpdateID || !curData) {
        curUpdateID = newID;
        curData = UI_Config::GetSoldierData(newID);
    }
    if (MM_SceneTra* base = MM_SceneTra::instance) base->OnSaveHasPlayerSoldier_Upgrade(itemID, posID, newID);

    const glm::vec3 createPos = m_CreatePos_Tra ? m_CreatePos_Tra->Position() : Object().Position();
    SceneObject* upgraded = Scene().Instantiate(*UI_Config::LoadObj(curData->prefab), home);
    upgraded->SetPosition(createPos);
    if (MM_PlayerSoldier* s = upgraded->Get<MM_PlayerSoldier>())
        s->Init(*curData, itemPos, itemPos, itemID, posID, true);

    if (gm && gm->m_CreateEffect_Prefab) {
        // tra cannot be null here, since home was found through it and a missing home has already
        // returned.
        SceneObject* effect = Scene().Instantiate(*gm->m_CreateEffect_Prefab, tra->m_Effect_Tra.Get());
        effect->SetPosition(createPos);
        Scene().Destroy(effect, kCreateEffectLife);
    }
}

// Clears the station both in memory and in the save, so a later OnIsCreate starts from level 0
// with nothing paid. Zones and buildings keep their visibility until that call.
void MM_UpgradeSoldier::OnGame_Win() {
    isUnlock = false;
    isAdd = false;
    playerObj.Reset();
    curLevel = 0;
    curUpgradeNum = 0;
    curGold = startGold;
    UserData::SetUpgradeNum(itemName, 0);
    UserData::SetUnlockLevel(itemName, 0);
    UserData::SetItemHasGold(itemName, 1, startGold);
    // The lists may differ in length, so the longest decides which keys are cleared: with 3 prices
    // and 4 zones, the keys for levels 0 to 3 go back to 0.
    const size_t levels = std::max({unlockLevels.size(), unlockGolds.size(), m_UnlockCollider_Objs.size()});
    for (size_t level = 0; level < levels; ++level)
        UserData::SetUnlockProgress(LevelKey(static_cast<int>(level)), 0);
    if (SceneObject* tokens = m_UpgradeNum_Tra.Get())
        for (SceneObject* token : tokens->Children()) token->SetActive(false);
}
