#pragma once
#include <string>
#include <vector>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiText;
}  // namespace platform

class MM_SoldierPos_Manager;
class MM_UpdateCollider;
struct SoldierData;

// A barracks: bought and raised level by level through pay zones, it then produces one
// soldier of its level's type every createInterval seconds into its free standing positions,
// pausing while the army is out attacking. A level win takes it back to unbuilt.
// The arrays are indexed by barracks level; level 0 is the first build.
class MM_CreateSoldier : public platform::Behaviour, public IGameEvent {
public:
    int itemID = 1;
    std::string itemName = "CreateSoldier_1";
    bool isStartShow = false;
    bool isSoldierUpgrade = true;
    bool isUnlockShowPos = false;
    platform::Ref<platform::SceneObject> m_SoldierPosManager_Tra;
    platform::Ref<platform::SceneObject> m_CreateTimeUI_Obj;
    platform::Ref<platform::SceneObject> m_StartPos_Tra;
    float createInterval = 2;
    float curTime = 0;
    platform::Ref<platform::SceneObject> m_UnlockPlayerLevel_UI_Obj;
    platform::Ref<platform::UiText> m_PlayerLevel_Text;
    std::vector<platform::Ref<platform::SceneObject>> m_UnlockCollider_Objs;
    std::vector<platform::Ref<platform::SceneObject>> m_Create_Objs;
    std::vector<int> unlockLevels;
    std::vector<int> unlockPlayerLevels;
    std::vector<int> unlockGolds;
    int goldType = 1;
    std::vector<int> createSoldierIDs;
    int curSoldierID = -1;
    const SoldierData* curData = nullptr;
    platform::Ref<platform::SceneObject> m_Upgrade_Obj;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void Update() override;

    void Init() { OnIsCreate(); }
    // Re-evaluates the barracks from its saved state and shows what it offers; also the
    // completion handler of every one of its pay zones.
    void OnIsCreate();
    void OnUpdate_Create();
    void OnCreateSoldier();
    void OnShow_CreateTime();
    void OnSetCurProgress(int _pro);

    int GetCurLevel() const { return curLevel; }
    bool IsUnlock() const { return isUnlock; }
    // The save name of a level's pay zone: itemName followed by the level.
    std::string LevelKey(int level) const { return itemName + std::to_string(level); }
    MM_SoldierPos_Manager* PosManager();

    // ---- IGameEvent
    void OnInit() override { OnIsCreate(); }
    void OnGame_Win() override;

private:
    void HideAll();
    // Shows the production bar and the building model of `level` (none when out of range).
    void ShowBuilt(int level);
    void ShowModel(int level, bool show);
    MM_UpdateCollider* Zone(int level) const;
    void OfferZone(int level);
    platform::SceneObject* UpgradeTarget() const;

    int curLevel = 0;
    bool isUnlock = false;
    platform::Ref<MM_SoldierPos_Manager> soldierPosManager;
};
