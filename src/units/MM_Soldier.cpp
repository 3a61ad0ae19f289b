/*
 * Supplies the health, movement, weapon and attack steps that unit classes build on. Damage is
 * kept as harm, from which curBlood is derived, and changes are reported through OnDeath and
 * OnShow_Blood. StepAttackLogic chooses an attack state from the target and acts on it through
 * virtual hooks, whose base versions do nothing, so a derived class must store the states it is
 * given. curTime is shared: it times the attack cool-down during a fight and the removal after
 * death, so each state entry has to leave it at a fitting value.
 */
#include "units/MM_Soldier.h"

#include <algorithm>

#include "data/UI_Config.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"
#include "units/MM_Weapon.h"

using platform::Collider;
using platform::Ref;
using platform::SceneObject;

void MM_Soldier::DescribeFields(platform::FieldList& f) {
    f.Add("soldierID", &MM_Soldier::soldierID);
    f.Add("colliderType", &MM_Soldier::colliderType);
    f.Add("state", &MM_Soldier::state);
    f.Add("attackState", &MM_Soldier::attackState);
    f.Add("isAttackCool", &MM_Soldier::isAttackCool);
    f.Add("blood", &MM_Soldier::blood);
    f.Add("curBlood", &MM_Soldier::curBlood);
    f.Add("moveSpeed", &MM_Soldier::moveSpeed);
    f.Add("attackScope", &MM_Soldier::attackScope);
    f.Add("attackInterval", &MM_Soldier::attackInterval);
    f.Add("attackAnimSpeed", &MM_Soldier::attackAnimSpeed);
    f.Add("curTime", &MM_Soldier::curTime);
    f.Add("isInvincible", &MM_Soldier::isInvincible);
    f.Add("refreshInterval", &MM_Soldier::refreshInterval);
    f.Add("curRefreshTime", &MM_Soldier::curRefreshTime);
}

void MM_Soldier::DescribeWeaponFields(platform::FieldList& f) {
    f.Add("m_LeftWeapon_Obj", &MM_Soldier::m_LeftWeapon_Obj);
    f.Add("m_RightWeapon_Obj", &MM_Soldier::m_RightWeapon_Obj);
    f.Add("m_LeftLaunchPos_Tra", &MM_Soldier::m_LeftLaunchPos_Tra);
    f.Add("m_RightLaunchPos_Tra", &MM_Soldier::m_RightLaunchPos_Tra);
}

void MM_Soldier::OnInit_Blood(float _blood) {
    blood = _blood;
    // harm is the real record and curBlood is recomputed from it, so both have to be reset
    // together; a leftover harm would come back at the next hit.
    harm = 0;
    curBlood = _blood;
    OnShow_Blood();
}

// Damage equal to the remaining health leaves the unit alive at 0; only more kills it.
// OnDeath runs before curBlood is updated, and the overrides guard against a second death.
void MM_Soldier::OnAddHarm(float _harm) {
    if (isInvincible) return;
    harm += _harm;
    // With blood 100 and harm 90, a hit of 10 gives harm 100 and curBlood 0 with no death. A hit
    // of 11 gives 101, which is cut to 100 and calls OnDeath.
    if (harm > blood) {
        harm = blood;
        OnDeath();
    }
    if (harm < 0) harm = 0;  // a negative "hit" never heals past full
    curBlood = blood - harm;
    OnShow_Blood();
}

void MM_Soldier::OnAddBlood(float _blood) {
    // With harm 30, healing 50 would give -20, so it stops at 0, which is full health. A negative
    // amount adds harm up to blood at most, and never calls OnDeath.
    harm = std::max(harm - _blood, 0.0f);
    if (harm > blood) harm = blood;
    curBlood = blood - harm;
    OnShow_Blood();
}

Collider* MM_Soldier::OwnCollider() const {
    // Looked up on each call, so a changed colliderType takes effect with the next switch. The
    // collider of the former kind keeps whatever setting it had.
    switch (colliderType) {
        case ColliderType::Box: return Object().Get<platform::BoxCollider>();
        case ColliderType::Sphere: return Object().Get<platform::SphereCollider>();
        case ColliderType::Capsule: return Object().Get<platform::CapsuleCollider>();
        case ColliderType::Mesh: return Object().Get<platform::MeshCollider>();
    }
    return nullptr;
}

void MM_Soldier::OnCollider_Enabled_True() {
    if (Collider* c = OwnCollider()) c->SetEnabled(true);
}

void MM_Soldier::OnCollider_Enabled_False() {
    if (Collider* c = OwnCollider()) c->SetEnabled(false);
}

void MM_Soldier::OnCollider_Trigger_True() {
    if (Collider* c = OwnCollider()) c->SetTrigger(true);
}

void MM_Soldier::OnCollider_Trigger_False() {
    if (Collider* c = OwnCollider()) c->SetTrigger(false);
}

void MM_Soldier::StepAttackCool(float dt) {
    if (!isAttackCool) return;
    curTime += dt;
    if (curTime >= attackInterval) {
        // The surplus is dropped, not carried over. With an interval of 0.5 and frames of 0.2 the
        // timer runs 0.2, 0.4, 0.6, so the cool-down ends on the third frame.
        curTime = 0;
        isAttackCool = false;
    }
}

void MM_Soldier::StepToward(const glm::vec3& target) {
    const float step = moveSpeed * MM_GameManager::GetDeltaTime();
    Object().SetPosition(platform::MoveTowards(Object().Position(), target, step));
}

void MM_Soldier::LookAtPoint(const glm::vec3& target) {
    const glm::vec3 d = target - Object().Position();
    // Compares the squared length, so the limit is a distance of 0.00001. A shorter vector gives
    // no usable direction to look in.
    if (glm::dot(d, d) < 1e-10f) return;
    Object().LookAt(target);
}

float MM_Soldier::GroundDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(AtHeight(a, 0), AtHeight(b, 0));
}

// A point straight above or below the unit falls onto its own position once levelled, so
// LookAtPoint then leaves the facing unchanged.
void MM_Soldier::LookAtGround(const glm::vec3& point) { LookAtPoint(AtHeight(point, Object().Position().y)); }

void MM_Soldier::StepTowardGround(const glm::vec3& point) { StepToward(AtHeight(point, Object().Position().y)); }

// ---------------------------------------------------------------- animation and weapons

void MM_Soldier::SetAnim(int animState, float speed) {
    platform::AnimationController* a = animator.Get();
    if (!a) return;
    a->SetInteger(ANIMSTATE, animState);
    a->SetSpeed(speed);
}

platform::Routine MM_Soldier::IOnPlayAnim_Attack(float idleSpeed) {
    isAttack = true;
    if (platform::AnimationController* a = animator.Get()) {
        a->SetSpeed(attackAnimSpeed);
        a->Play("Shoot");
    }
    // The block lasts attackAnimTime whatever attackAnimSpeed is, and also without an animator.
    // isAttack stays true throughout, which is what keeps PlayShootOnce from starting a second
    // run.
    co_await platform::WaitSeconds(attackAnimTime);
    SetAnim(0, idleSpeed);
    isAttack = false;
}

void MM_Soldier::InitWeapons(int _layerType) {
    const Ref<SceneObject> weapons[2][2] = {{m_LeftWeapon_Obj, m_LeftLaunchPos_Tra},
                                            {m_RightWeapon_Obj, m_RightLaunchPos_Tra}};
    for (const auto& pair : weapons) {
        SceneObject* weapon = pair[0].Get();
        if (!weapon) continue;
        weapon->SetActive(true);
        // Passes on the attackScope of this moment, so the unit's combat values must be loaded
        // before this call. The muzzle may be null and is handed over as it is.
        if (MM_Weapon* w = weapon->Get<MM_Weapon>()) w->Init(attackScope, pair[1].Get(), _layerType);
    }
}

std::array<MM_Weapon*, 2> MM_Soldier::FiringWeapons(bool leftMustBeActive) const {
    auto fires = [](const Ref<SceneObject>& slot, bool mustBeActive) -> MM_Weapon* {
        SceneObject* o = slot.Get();
        // With mustBeActive false, a weapon hidden in the scene still fires; only a missing object
        // or a missing MM_Weapon rules it out.
        if (!o || (mustBeActive && !o->ActiveInHierarchy())) return nullptr;
        return o->Get<MM_Weapon>();
    };
    return {fires(m_LeftWeapon_Obj, leftMustBeActive), fires(m_RightWeapon_Obj, true)};
}

void MM_Soldier::FireAt(SceneObject* target, bool leftMustBeActive) {
    if (!target) return;
    for (MM_Weapon* w : FiringWeapons(leftMustBeActive))
        if (w) w->OnStartShoot(target, kAimOffset);
}

// Goes through both slots whether or not the weapons are active, unlike FiringWeapons, so a weapon
// that has been hidden since it fired is reached too.
void MM_Soldier::OnDestroyProjectile() {
    for (const Ref<SceneObject>& weapon : {m_LeftWeapon_Obj, m_RightWeapon_Obj})
        if (SceneObject* o = weapon.Get())
            if (MM_Weapon* w = o->Get<MM_Weapon>()) w->OnDestroyProjectile();
}

// ---------------------------------------------------------------- the soldiers' fight

bool MM_Soldier::IsLiveTarget(const SceneObject* target) {
    if (!target || !target->ActiveInHierarchy() || target->IsDestroying()) return false;
    const MM_Soldier* unit = target->Get<MM_Soldier>();
    // A target without MM_Soldier has no death state to check, so being present and active is
    // enough.
    return !unit || unit->state != SoldierState::Death;
}

void MM_Soldier::StepAttackLogic(const Ref<SceneObject>& target, bool canMove, bool canRotate) {
    if (IsLiveTarget(target.Get())) {
        // A target at exactly attackScope is in range. With a scope of 5, a distance of 5 means
        // Attack and 5.1 means Move.
        const bool far = glm::distance(Object().Position(), target->Position()) > attackScope;
        const AttackState want = far ? AttackState::Move : AttackState::Attack;
        // Asked for only on a change, so that the entry work of an override does not run again
        // each frame.
        if (attackState != want) SetAttackState(want);
    } else if (attackState != AttackState::Search) {
        SetAttackState(AttackState::Search);
    }
    const float dt = Scene().GetClock().DeltaTime();
    // Runs in every attack state, so a unit that spends the interval walking or searching can fire
    // as soon as it is in range.
    StepAttackCool(dt);
    switch (attackState) {
        case AttackState::Attack:
            if (!isAttackCool) {
                // The cool-down is started before the volley, so the shot's own duration does not
                // lengthen the interval.
                curTime = 0;
                isAttackCool = true;
                OnStartShoot();
            }
            break;
        case AttackState::Search:
            // Advances only while searching, and keeps its value between searches. With the
            // default 0.1 and frames of 0.04, a search that starts from 0 looks for a target on
            // the third frame.
            curRefreshTime += dt;
            if (curRefreshTime >= refreshInterval) {
                curRefreshTime = 0;
                RefreshTarget();
            }
            break;
        case AttackState::Move:
            // Read again because SetAttackState may have run since the first check, and an
            // override could have changed the target.
            if (SceneObject* t = target.Get()) {
                if (canRotate) LookAtGround(t->Position());
                if (canMove) {
                    SetAnim(1, 1);
                    StepTowardGround(t->Position());
                }
                // Checked after the step, so the state is already right for the next frame. The
                // first shot can come then at the earliest, as this frame's attack case has been
                // passed.
                if (glm::distance(Object().Position(), t->Position()) < attackScope)
                    SetAttackState(AttackState::Attack);
            }
            break;
        case AttackState::Idle: break;
    }
}

void MM_Soldier::DieUnderDeathAnchor() {
    // OnAddHarm can call OnDeath again for hits on a dead unit. Once the override of
    // SetSoldierState has stored Death, those calls end here.
    if (state == SoldierState::Death) return;
    // The anchor is optional: without it the unit dies where it is in the hierarchy.
    if (MM_GameTra::instance)
        if (SceneObject* anchor = MM_GameTra::instance->m_DeathSoldier_Tra.Get()) Object().SetParent(anchor, true);
    SetSoldierState(SoldierState::Death, 0);
}

void MM_Soldier::EnterIdle(float _time) {
    OnDestroyProjectile();
    curTime = _time;
    SetAnim(0, 0.5f);
}

void MM_Soldier::EnterWalk() {
    SetAnim(1, 1);
    OnDestroyProjectile();
}

void MM_Soldier::EnterChase(const SceneObject* target, glm::vec3& endPos) {
    // Without a target, endPos keeps the last known position.
    if (target) endPos = target->Position();
    EnterWalk();
}

void MM_Soldier::PlayDeath() {
    SetAnim(5, 1);
    if (platform::AnimationController* a = animator.Get()) a->Play("Death");
    // StepRemoval counts this same timer up to kDeathTime. Cool-down time left in it would make
    // the body vanish too early.
    curTime = 0;
    OnDestroyProjectile();
}

void MM_Soldier::StepRemoval() {
    curTime += Scene().GetClock().DeltaTime();
    // The second condition keeps removal from being requested again on frames when the object is
    // already on its way out.
    if (curTime >= kDeathTime && !Object().IsDestroying()) RemoveSoldier();
}

void MM_Soldier::RemoveSoldier() {
    OnDestroyProjectile();
    Scene().Destroy(&Object());
}

void MM_Soldier::DropGoldOnce(bool& dropped, int type, int num) {
    if (dropped) return;
    // Marked before the manager is looked up, so a call without a manager, or with num at 0, also
    // uses up the drop. The flag belongs to the caller, who must clear it if the unit is to live
    // again.
    dropped = true;
    if (!MM_GameManager::instance) return;
    const glm::vec3 at = Object().Position() + glm::vec3(0, 1, 0);
    for (int i = 0; i < num; ++i) MM_GameManager::instance->OnCreateFallGold(type, at);
}

void MM_Soldier::FaceMainCamera(SceneObject* display) {
    if (!display || !UI_Config::instance) return;
    if (SceneObject* camera = UI_Config::instance->MainCamera.Get()) display->LookAt(camera->Position());
}

const UnitLayers& MM_Soldier::Layers() const {
    // Filled on first use and kept for the unit's lifetime, so the returned reference stays valid
    // as long as the unit does.
    if (!layers) layers = UnitLayers::Of(Ctx().Layers());
    return *layers;
}
