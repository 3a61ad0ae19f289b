#pragma once
#include <string>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class FieldList;
class SceneObject;
class UiText;
}  // namespace platform

// The nuclear launcher in the base. Once the campaign level and the commander's level allow
// it, it fires one heavy shell at the enemy group being fought (or at the win point) when the
// commander stands still in its launch area or the player presses its HUD button, then cools
// down for coolTime seconds of plain frame time, shown above the launcher. The time since the
// last shot is saved every frame, so a restart resumes the countdown where it stood.
class MM_Nbomb : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_Nbomb* instance = nullptr;

    // Save name of the cool-down; its own, so it never shares a key with the gunship's.
    std::string itemName = "Nbomb";
    bool isStartShow = false;  // offered before the level's game has started
    platform::Ref<platform::SceneObject> m_CoolingEffect_Obj;
    platform::Ref<platform::SceneObject> m_CanAttackEffect_Obj;
    platform::Ref<platform::SceneObject> m_Wizards_Obj;  // crew, shown while available
    platform::Ref<platform::SceneObject> m_UI_Obj;       // countdown display
    platform::Ref<platform::UiText> m_CurTime_Text;
    platform::Ref<platform::SceneObject> m_Weapon_Obj;  // carries the launcher's MM_Weapon
    platform::Ref<platform::SceneObject> m_AttackEffect_Obj;
    platform::Ref<platform::SceneObject> m_Collider_Obj;  // launch area, with an MM_CollisionEvent
    platform::Ref<platform::SceneObject> m_LaunchPos_Tra;
    int unlockLevel = 1;
    int unlockPlayerLevel = 1;
    bool isUnlock = false;
    int coolTime = 300;
    float curTime = 0;  // remaining cool-down, as last shown
    bool isCooling = false;
    bool isGoAttack = false;  // the first 5 s after a shot; the HUD hides the button meanwhile

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void Init();
    // Fires if ready; a request while cooling is ignored.
    void OnStartAttack();
    void SetAddCoolTime(float _time);
    void OnShow_CurTime();
    void OnUpdate_Cool();
    void OnIsAttack_Stay(platform::SceneObject* obj);
    void OnIsAttack_Exit(platform::SceneObject* obj);

    // ---- IGameEvent
    void OnInit() override;
    void OnGame_Win() override;

    // The shop was opened during this stay in the launch area, or a shot was fired.
    bool IsOpen() const { return isOpen; }

private:
    platform::Routine IIsGoAttack_False();
    void ShowEffects();

    bool isOpen = false;
};
