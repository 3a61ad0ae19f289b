#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class AnimationController;
class FieldList;
class SceneObject;
class Template;
class UiImage;
}  // namespace platform

class MM_UpdateCollider;
class MM_Weapon;

// The gunship on its pad in the base. Bought and raised level by level through pay zones;
// from attackLevel on the commander boards it by standing still on the pad (or the HUD
// launches it). It takes off, the player steers it with the joystick, it fires
// attackNums[curLevel] barrage volleys by itself once an enemy group is within attackScope,
// flies back and lands. The time since the last landing is saved; coolTime of game time must
// pass before the next sortie, and ad gold or a video ends the wait at once.
class MM_SupportWeapon : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_SupportWeapon* instance = nullptr;
    static inline const std::string ANIMSTATE = "AnimState";
    // What a fresh save reads as the time since the last sortie: ready at once.
    static constexpr float kNeverCooled = 3600;

    bool isStartShow = false;
    std::string itemName = "SupportWeapon";
    platform::Ref<platform::SceneObject> m_UI_Obj;
    platform::Ref<platform::UiImage> m_CoolTime_Img;
    platform::Ref<platform::SceneObject> m_LaunchPos_Tra;
    platform::Ref<platform::SceneObject> m_LaunchStartPos_Tra;
    platform::Ref<platform::SceneObject> m_LaunchEndPos_Tra;
    platform::Ref<platform::SceneObject> m_StartPos_Tra;
    platform::Ref<platform::SceneObject> m_EndPos_Tra;
    platform::Ref<platform::SceneObject> m_AimAt_Obj;
    platform::Ref<platform::SceneObject> m_Collider_Obj;
    const platform::Template* m_UnlockEffect_Prefab = nullptr;
    std::vector<int> unlockLevels;
    std::vector<int> unlockPlayerLevels;
    std::vector<int> unlockGolds;
    std::vector<platform::Ref<platform::SceneObject>> m_UnlockCollider_Objs;
    int goldType = 2;
    std::vector<const platform::Template*> m_Weapon_Prefabs;
    platform::Ref<platform::SceneObject> weaponObj;
    platform::Ref<platform::AnimationController> weaponAnimator;
    bool isUnlock = false;
    int coolTime = 300;
    bool isCooling = false;
    int attackLevel = 1;
    float attackScope = 3;
    float attackInterval = 1;
    std::vector<int> attackNums;
    bool isGoAttack = false;
    float moveSpeed = 3;
    float rotateSpeed = 3;
    glm::vec3 endAngle{0.0f};

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void Init();
    // Re-evaluates the weapon after a level is bought; the pay zones' completion handler.
    void OnIsUnlock();
    // Builds the model of the saved level (or refreshes it) and parks it on the pad.
    void OnInit_Weapon();

    // Starts a sortie; ignored while cooling.
    void OnStart_GoAttack();
    // Adds to the time since the last sortie (a video adds 3600: ready at once).
    void SetAddCoolTime(float _time);
    // Joystick while in flight mode: the stick's screen direction (screen-up is north).
    void SetMoveDir(glm::vec3 _dir, float _var);
    void SetIsMove(bool _isMove);

    bool IsStartAttack();
    void OnStartAttack();
    void OnShowCoolTime();

    void OnIsAttack_Enter(platform::SceneObject* obj);
    void OnIsAttack_Stay(platform::SceneObject* obj);
    void OnIsAttack_Exit(platform::SceneObject* obj);

    // ---- IGameEvent
    void OnInit() override { Init(); }

    // ---- read by the HUD, tests and the state dump
    int CurLevel() const { return curLevel; }
    int MoveType() const { return moveType; }
    int CurAttackNum() const { return curAttackNum; }
    bool IsAttack() const { return isAttack; }
    bool IsMove() const { return isMove; }
    bool IsOpen() const { return isOpen; }
    // Saved seconds since the last landing.
    float SavedCoolTime() const;

private:
    void OnUpdate_Cool();
    void OnUpdate_Move();
    platform::Routine IOnStartAttack();

    void HideAll();
    void ShowUnlocked();
    void OfferZone(int level);
    MM_UpdateCollider* Zone(int level) const;
    MM_Weapon* Weapon() const;
    void SetAnim(int value);
    void Park();
    // Straight towards `to` by at most moveSpeed x game time; true once closer than 0.1.
    bool MoveTowards(const glm::vec3& to, float dt);
    void FaceTowards(const glm::vec3& to);
    void FollowWithCamera();
    // Flight mode over: the joystick walks the commander, the camera is back on him.
    void HandBackJoystick();
    void KeepLaunchPosOnShip();
    glm::vec3 AimGround() const;
    void SetShipSphere(bool enabled);
    bool IsPlayerLayer(platform::SceneObject* obj) const;

    int weaponLevel = -1;
    int curLevel = 0;
    float curTime = 0;
    int curAttackNum = 0;
    bool isAttack = false;
    int moveType = 0;
    bool isMove = false;
    bool isOpen = false;
};
