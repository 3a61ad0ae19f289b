#pragma once
#include <string>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The exchange zone: while the commander stands still in it, each carried Gold_2 piece he
// pays in comes back as `goldVar` Gold_1 pieces. Offered only from a given level and
// commander level on. Both counts change in the same step, so a quit never loses the change.
class MM_ChangeGold : public platform::Behaviour, public IGameEvent {
public:
    std::string itemName = "ChangeGold";
    bool isStartShow = false;
    platform::Ref<platform::SceneObject> m_ChangeCollider_Obj;
    int goldVar = 1;
    float changeInterval = 0.2f;
    int unlockLevel = 3;
    int unlockPlayerLevel = 2;

    static void DescribeFields(platform::FieldList& f);

    void Init();
    void OnUpdate_ChangeGold();
    void OnChangeGold();
    // The paid-in piece has landed: the change, saved at payment, flies into the backpack.
    void OnDrawGold();
    void OnChangeGold_Enter(platform::SceneObject* obj);
    void OnChangeGold_Stay(platform::SceneObject* obj);
    void OnChangeGold_Exit(platform::SceneObject* obj);

    void Update() override;

    // ---- IGameEvent
    void OnInit() override;

    bool IsUnlock() const { return isUnlock; }
    bool IsChange() const { return isChange; }

private:
    bool IsPlayer(const platform::SceneObject* obj) const;

    float curTime = 0.0f;
    bool isUnlock = true;
    bool isChange = false;
    platform::Ref<platform::SceneObject> playerObj;
    bool sending = false;       // inside the commander's pay-out call
    bool landedAtOnce = false;  // the piece landed before that call returned
};
