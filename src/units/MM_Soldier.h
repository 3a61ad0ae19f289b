#pragma once
#include <array>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "units/AttackState.h"
#include "units/ColliderType.h"
#include "units/SoldierState.h"
#include "units/UnitLayers.h"

namespace platform {
class AnimationController;
class Collider;
class FieldList;
class SceneObject;
}  // namespace platform

class MM_Weapon;

// What every unit that moves, fights and dies shares: its soldier-table row, its two-level
// state, health bookkeeping, combat parameters and timers, and the switches for its own
// collider. All damage in the game ends in OnAddHarm of the unit that was hit.
//
// It also holds the conventions the unit classes share (animation, two weapons, the shoot
// animation, walking on the ground plane, the soldiers' attack step and removal), so each
// unit class keeps only its own rules.
class MM_Soldier : public platform::Behaviour {
public:
    static constexpr const char* ANIMSTATE = "AnimState";

    int soldierID = 0;
    ColliderType colliderType = ColliderType::Capsule;
    SoldierState state = SoldierState::Idle;
    AttackState attackState = AttackState::Move;
    bool isAttackCool = false;
    float blood = 100;
    float curBlood = 0;
    float moveSpeed = 2;
    float attackScope = 5;
    float attackInterval = 5;
    float attackAnimSpeed = 1;
    float curTime = 0;
    bool isInvincible = false;
    float refreshInterval = 0.1f;
    float curRefreshTime = 0;

    // Every unit class has these; each lists them in its own DescribeFields, where its field
    // order puts them, so the base DescribeFields leaves them out.
    platform::Ref<platform::AnimationController> animator;
    float attackAnimTime = 0.5f;  // seconds the shoot animation blocks the attack logic
    platform::Ref<platform::SceneObject> m_LeftWeapon_Obj;
    platform::Ref<platform::SceneObject> m_RightWeapon_Obj;
    platform::Ref<platform::SceneObject> m_LeftLaunchPos_Tra;
    platform::Ref<platform::SceneObject> m_RightLaunchPos_Tra;

    // The base fields; each derived type calls this first from its own DescribeFields.
    static void DescribeFields(platform::FieldList& f);
    // The two weapons and their muzzles, in that order, for the derived DescribeFields.
    static void DescribeWeaponFields(platform::FieldList& f);

    // Full health again at `_blood`.
    void OnInit_Blood(float _blood);
    virtual void OnAddHarm(float _harm);
    virtual void OnAddBlood(float _blood);
    virtual void OnDeath() {}
    virtual void OnShow_Blood() {}
    virtual void SetSoldierState(SoldierState _state, float _time) {
        (void)_state;
        (void)_time;
    }
    virtual void SetAttackState(AttackState _state) { (void)_state; }

    // Act on the unit's own collider of the kind named by colliderType; nothing when absent.
    void OnCollider_Enabled_True();
    void OnCollider_Enabled_False();
    void OnCollider_Trigger_True();
    void OnCollider_Trigger_False();

    float Harm() const { return harm; }  // damage taken so far, 0..blood
    bool IsAttack() const { return isAttack; }  // the shoot animation is playing

    // Each present weapon forgets its latest volleys.
    void OnDestroyProjectile();

protected:
    static constexpr float kArrive = 0.1f;     // close enough to a point to stop walking
    static constexpr float kDeathTime = 1.0f;  // seconds a dead soldier stays before removal
    static inline const glm::vec3 kAimOffset{0.0f, 0.5f, 0.0f};  // soldiers aim this far above a unit's pivot

    // Sets harm directly (a unit loading its row restarts at full health).
    void ResetHarm() { harm = 0; }
    platform::Collider* OwnCollider() const;

    // The cool-down half of the soldiers' attack timer (frame time `dt`); the caller fires
    // when attackState is Attack and isAttackCool is false.
    void StepAttackCool(float dt);

    // Moves toward `target` by moveSpeed x game-clock delta, landing exactly on it when it
    // is no farther than one step. Callers turn the unit first.
    void StepToward(const glm::vec3& target);
    // Turns to face `target`; a target on the unit's own position leaves it as it is.
    void LookAtPoint(const glm::vec3& target);

    // Walking and aiming stay on the unit's own height: its pivot and the points it walks to
    // need not share a height (a capsule rests above its anchor point), the body's gravity
    // keeps it on the ground, and turning toward a point never tilts it.
    static glm::vec3 AtHeight(const glm::vec3& point, float y) { return glm::vec3(point.x, y, point.z); }
    static float GroundDistance(const glm::vec3& a, const glm::vec3& b);
    void LookAtGround(const glm::vec3& point);
    void StepTowardGround(const glm::vec3& point);

    // The animation convention: "AnimState" selects the looping pose, set with the speed.
    void SetAnim(int animState, float speed);
    // Plays "Shoot" at attackAnimSpeed; isAttack holds for attackAnimTime, then the aiming
    // pose comes back at `idleSpeed` (the unit classes differ there).
    platform::Routine IOnPlayAnim_Attack(float idleSpeed);
    // The soldiers start it only when it is not playing already.
    void PlayShootOnce(float idleSpeed) {
        if (!isAttack) StartRoutine(IOnPlayAnim_Attack(idleSpeed));
    }

    // Activates each present weapon and sets it up with its muzzle for side `_layerType`.
    void InitWeapons(int _layerType);
    // The weapons that fire now, left then right (nullptr for one that does not): the right
    // one only when active in the scene, the left one too when `leftMustBeActive`.
    std::array<MM_Weapon*, 2> FiringWeapons(bool leftMustBeActive) const;
    // The soldiers' volley: the firing weapons at `target` (if any) raised by kAimOffset.
    void FireAt(platform::SceneObject* target, bool leftMustBeActive);

    // Present, active, not being destroyed and, if a unit, not dead.
    static bool IsLiveTarget(const platform::SceneObject* target);

    // The soldiers' attack step in SoldierState::Attack, after their own guards: settles the
    // attack state by `target`, runs the cool-down, then fires (OnStartShoot), searches
    // (RefreshTarget every refreshInterval) or walks toward the target, which may turn
    // (`canRotate`) and step (`canMove`).
    void StepAttackLogic(const platform::Ref<platform::SceneObject>& target, bool canMove, bool canRotate);
    // The attack step's hooks: fire one volley; look for a new target.
    virtual void OnStartShoot() {}
    virtual void RefreshTarget() {}

    // The soldiers' death: out of the attacking units at once (under the dead-soldier
    // anchor), then SetSoldierState(Death); a unit already dead is left alone.
    void DieUnderDeathAnchor();
    // The soldiers' shared state entries: Idle (aiming pose at 0.5, timer at `_time`), Move
    // (walking pose), and the attack sub-state Move (walking toward `target`, whose position
    // becomes `endPos`); each forgets the latest volleys.
    void EnterIdle(float _time);
    void EnterWalk();
    void EnterChase(const platform::SceneObject* target, glm::vec3& endPos);
    // The soldiers' death pose ("Death" played from its start), with the removal timer
    // started and the projectiles forgotten.
    void PlayDeath();
    // The soldiers' removal: kDeathTime after death, their projectiles and object go.
    void StepRemoval();
    void RemoveSoldier();
    // Once per life (`dropped` remembers it): `num` loose pieces of gold kind `type`, 1 above
    // the unit.
    void DropGoldOnce(bool& dropped, int type, int num);
    // Keeps an overhead display turned toward the main camera.
    static void FaceMainCamera(platform::SceneObject* display);

    const UnitLayers& Layers() const;

    bool isAttack = false;  // the shoot animation is playing

private:
    float harm = 0;
    mutable std::optional<UnitLayers> layers;  // looked up on first use
};
