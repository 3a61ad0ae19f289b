#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "units/AttackState.h"
#include "units/ColliderType.h"
#include "units/SoldierState.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
}  // namespace platform

// What every unit that moves, fights and dies shares: its soldier-table row, its two-level
// state, health bookkeeping, combat parameters and timers, and the switches for its own
// collider. All damage in the game ends in OnAddHarm of the unit that was hit.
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

    // The base fields; each derived type calls this first from its own DescribeFields.
    static void DescribeFields(platform::FieldList& f);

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

protected:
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

private:
    float harm = 0;
};
