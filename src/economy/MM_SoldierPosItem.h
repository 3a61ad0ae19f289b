#pragma once
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

class MM_UpdateCollider;

// One standing position of a barracks: free from the start, or bought once through its own
// pay zone. Bought positions join their manager's list, where soldiers take them in order.
// The purchase lives only in the zone's saved progress, so it outlasts level resets.
class MM_SoldierPosItem : public platform::Behaviour {
public:
    std::string itemName;
    int itemID = 0;
    bool isUnlock = false;
    bool isStartUnlock = true;
    platform::Ref<MM_UpdateCollider> subGoldCollider;
    int unlockGold = 10;
    int goldType = 1;
    platform::Ref<platform::SceneObject> m_NoUnlock_Obj;
    platform::Ref<platform::SceneObject> m_Unlock_Obj;

    static void DescribeFields(platform::FieldList& f);

    // `_obj` is the manager's scene object; the save name becomes `_name` + "_" + `_id`.
    void Init(int _id, platform::SceneObject* _obj, const std::string& _name);
    // Marks the position bought; also its pay zone's completion handler.
    void OnIsUhlock();
    void OnResetData() {}

    platform::SceneObject* ManagerObj() const { return managerObj.Get(); }

private:
    platform::Ref<platform::SceneObject> managerObj;
};
