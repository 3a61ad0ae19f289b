#pragma once
#include <glm/glm.hpp>
#include <string>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
}  // namespace platform

class MM_UpdateCollider;

// The mount station: bought once per level through its pay zone, then the commander who
// stands still on it is rebuilt as the mounted form of his level. The mount is lost when
// the mounted commander dies or the level is won, and must be paid for again.
class MM_Riding : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_Riding* instance = nullptr;

    std::string itemName = "Riding";
    bool isStartShow = false;
    int unlockLevel = 3;
    int unlockPlayerLevel = 2;
    int unlockGold = 10;
    int goldType = 1;
    platform::Ref<platform::SceneObject> m_UnlockCollider_Obj;
    platform::Ref<platform::SceneObject> m_Riding_Obj;
    platform::Ref<platform::SceneObject> m_UseCollider_Obj;
    // Optional: the pay zone's picture of what it sells, set to the mount of his level.
    platform::Ref<platform::UiImage> m_Icon_Img;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;

    // ---- IGameEvent
    void OnInit() override { Init(); }
    void OnGame_Win() override;

    // Re-evaluates the station from the save: the parked mount when bought, else the pay zone
    // when the game and commander levels allow it.
    void Init();
    // The pay zone is full: the mount is bought for this level.
    void OnIsUnlock();
    void OnUseRiding_Enter(platform::SceneObject* obj);
    void OnUseRiding_Stay(platform::SceneObject* obj);
    void OnUseRiding_Exit(platform::SceneObject* obj) { (void)obj; }
    // Replaces the commander by the mounted commander of his level at the station.
    void OnCreateRidingObj();
    // The mounted commander died at `_pos`: a regular commander stands there and the mount
    // is locked again.
    void OnPlayerRidingDeath(glm::vec3 _pos);

    bool IsUnlock() const { return isUnlock; }
    bool IsUse() const { return isUse; }
    int GetCurLevel() const { return curLevel; }
    // The save name of the pay zone of a level: itemName followed by the level.
    std::string LevelKey(int level) const { return itemName + std::to_string(level); }

private:
    void OnUseRiding(platform::SceneObject* obj);
    void BindUseCollider();
    // Forgets the purchase: unlock level and both zone progresses back to 0.
    void ClearSave();
    MM_UpdateCollider* Zone() const;

    bool isUnlock = true;
    bool isUse = false;
    int curLevel = 0;
    platform::Ref<platform::SceneObject> playerObj;
};
