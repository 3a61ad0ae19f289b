#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class Template;
class UiText;
}  // namespace platform

class MM_PlayerSoldier;
class MM_UpdateCollider;
struct SoldierData;

// The soldier-upgrade station. Bought and raised level by level through pay zones like a
// barracks; once built, the commander fills its gold store by standing still in the deposit
// area, the store turns second by second into upgrade charges shown as a grid of tokens, and
// a soldier walking into the building spends one charge to become the next kind of its line.
// Arrays are indexed by station level; level 0 is the first build.
class MM_UpgradeSoldier : public platform::Behaviour, public IGameEvent {
public:
    std::string itemName = "UpgradeSoldier";
    bool isStartShow = false;
    platform::Ref<platform::SceneObject> m_AddGoldCollider_Obj;
    platform::Ref<platform::UiText> m_CurGold_Text;
    platform::Ref<platform::SceneObject> m_UpgradePos_Tra;
    platform::Ref<platform::SceneObject> m_CreatePos_Tra;
    platform::Ref<platform::SceneObject> m_UpgradeNum_Tra;
    int numPosRow = 3;
    int numPosCol = 3;
    glm::vec3 numPosInterval{1.0f, 1.0f, 1.0f};
    const platform::Template* m_UpgradeNum_Prefab = nullptr;
    platform::Ref<platform::SceneObject> m_UnlockPlayerLevel_UI_Obj;
    platform::Ref<platform::UiText> m_PlayerLevel_Text;
    std::vector<platform::Ref<platform::SceneObject>> m_UnlockCollider_Objs;
    std::vector<platform::Ref<platform::SceneObject>> m_Upgrade_Objs;
    std::vector<int> unlockLevels;
    std::vector<int> unlockPlayerLevels;
    std::vector<int> unlockGolds;
    int goldType = 1;
    int curUpdateID = -1;
    const SoldierData* curData = nullptr;
    int startGold = 5;
    int subGoldType = 1;
    int subGold = 1;
    int subMaxGold = 20;
    int upgradeMaxNum = 40;
    int upgradeNum = 2;
    float subInterval = 1.0f;
    float addInterval = 0.5f;

    static void DescribeFields(platform::FieldList& f);

    void Update() override;

    void Init();
    // Re-evaluates the station from its saved state and shows what it offers; also the
    // completion handler of every one of its pay zones.
    void OnIsCreate();
    void OnUpdate_UpdateNum();
    void OnUpdate_AddGold();
    void OnIsAddGold_Stay(platform::SceneObject* obj);
    void OnIsAddGold_Exit(platform::SceneObject* obj);
    void OnIsUpgradeSoldier_Enter(platform::SceneObject* obj);
    void OnUpgradePlayerSoldier(platform::SceneObject* obj);
    void OnUpgradePlayer(platform::SceneObject*) {}
    // Landing of one deposited piece.
    void OnAddGold();
    // Store text; also saves the store.
    void OnShowGoldNum();
    // Charge tokens, laid out in layers of numPosRow x numPosCol.
    void OnShowUpdateNum();

    // Built, with at least one charge: barracks send their new soldiers here first.
    bool IsHasUpgradeNum() const;

    int GetCurLevel() const { return curLevel; }
    int GetCurGold() const { return curGold; }
    int GetCurUpgradeNum() const { return curUpgradeNum; }
    bool IsUnlock() const { return isUnlock; }
    bool IsAdd() const { return isAdd; }
    // The save name of a level's pay zone: itemName followed by the level.
    std::string LevelKey(int level) const { return itemName + std::to_string(level); }
    // Where token `i` sits under the token parent.
    glm::vec3 TokenPosition(int i) const;
    // The kind a soldier of this line becomes here, or 0 when the station has nothing
    // higher for it.
    int UpgradeTargetID(const MM_PlayerSoldier& soldier) const;

    // ---- IGameEvent
    void OnInit() override { Init(); }
    void OnGame_Win() override;

private:
    void HideAll();
    MM_UpdateCollider* Zone(int level) const;
    void OfferZone(int level);
    void ShowWorking(int level);
    bool IsPlayer(const platform::SceneObject* obj) const;

    bool isUnlock = false;
    int curGold = 0;
    int curUpgradeNum = 0;
    float addTime = 0.0f;
    float subTime = 0.0f;
    int curLevel = 0;
    platform::Ref<platform::SceneObject> playerObj;
    bool isAdd = false;
};
