#include "units/MM_PlayerSoldier.h"

#include "data/SoldierData.h"
#include "data/UI_Config.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/CapsuleCollider.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Weapon.h"

using platform::Ref;
using platform::SceneObject;

namespace {
constexpr float kArrive = 0.1f;       // close enough to a point to stop
constexpr float kDeathTime = 1.0f;    // seconds a dead soldier stays before it is removed
const glm::vec3 kAimOffset(0, 0.5f, 0);

// Walking stays on the unit's own height: its pivot and the points it walks to need not
// share a height (a capsule rests above its anchor point), and the body's gravity keeps it
// on the ground.
glm::vec3 AtHeight(const glm::vec3& point, float y) { return glm::vec3(point.x, y, point.z); }
float GroundDistance(const glm::vec3& a, const glm::vec3& b) { return glm::distance(AtHeight(a, 0), AtHeight(b, 0)); }

std::vector<std::string> SplitKeepEmpty(const std::string& text, char sep) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}
}  // namespace

void MM_PlayerSoldier::DescribeFields(platform::FieldList& f) {
    MM_Soldier::DescribeFields(f);
    f.Add("m_UI_Obj", &MM_PlayerSoldier::m_UI_Obj);
    f.Add("updateIDs", &MM_PlayerSoldier::updateIDs);
    f.Add("itemPos", &MM_PlayerSoldier::itemPos);
    f.Add("endPos", &MM_PlayerSoldier::endPos);
    f.Add("itemID", &MM_PlayerSoldier::itemID);
    f.Add("posID", &MM_PlayerSoldier::posID);
    f.Add("animator", &MM_PlayerSoldier::animator);
    f.Add("enemyManager", &MM_PlayerSoldier::enemyManager);
    f.Add("enemyObj", &MM_PlayerSoldier::enemyObj);
    f.Add("attackAnimTime", &MM_PlayerSoldier::attackAnimTime);
    f.Add("m_LeftWeapon_Obj", &MM_PlayerSoldier::m_LeftWeapon_Obj);
    f.Add("m_RightWeapon_Obj", &MM_PlayerSoldier::m_RightWeapon_Obj);
    f.Add("m_LeftLaunchPos_Tra", &MM_PlayerSoldier::m_LeftLaunchPos_Tra);
    f.Add("m_RightLaunchPos_Tra", &MM_PlayerSoldier::m_RightLaunchPos_Tra);
    f.Add("goldType", &MM_PlayerSoldier::goldType);
    f.Add("goldNum", &MM_PlayerSoldier::goldNum);
    f.Add("isUpgrade", &MM_PlayerSoldier::isUpgrade);
}

void MM_PlayerSoldier::Init(const SoldierData& _data, glm::vec3 _endPos, glm::vec3 _itemPos, int _itemID,
                            int _posID, bool _isUpgrade) {
    isCreateGold = false;
    isGoAttack = false;
    isUpgrade = _isUpgrade;
    itemID = _itemID;
    posID = _posID;
    if (MM_GameTra::instance)
        if (SceneObject* anchor = MM_GameTra::instance->m_PlayerSoldier_Tra.Get())
            if (Object().Parent() != anchor) Object().SetParent(anchor, false);
    SetCapsule(true);
    if (auto* body = Object().Get<platform::Body>()) body->SetUseGravity(true);
    itemPos = _itemPos;
    endPos = _endPos;
    soldierID = _data.id;
    moveSpeed = static_cast<float>(_data.moveSpeed);
    attackScope = static_cast<float>(_data.attackScope);
    attackInterval = static_cast<float>(_data.attackInterval);
    attackAnimSpeed = static_cast<float>(_data.attackAnimSpeed);
    updateIDs = SplitKeepEmpty(_data.updateIDs, '/');
    blood = curBlood = static_cast<float>(_data.blood);
    ResetHarm();
    curTime = 0;
    const Ref<SceneObject> weapons[2][2] = {{m_LeftWeapon_Obj, m_LeftLaunchPos_Tra},
                                            {m_RightWeapon_Obj, m_RightLaunchPos_Tra}};
    for (const auto& pair : weapons) {
        SceneObject* weapon = pair[0].Get();
        if (!weapon) continue;
        weapon->SetActive(true);
        if (MM_Weapon* w = weapon->Get<MM_Weapon>()) w->Init(attackScope, pair[1].Get(), 0);
    }
    SetSoldierState(SoldierState::Move, 0);
}

void MM_PlayerSoldier::SetEndPos(glm::vec3 _pos) {
    endPos = _pos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_PlayerSoldier::SetMoveEnePos(glm::vec3 _pos) { SetEndPos(_pos); }

void MM_PlayerSoldier::OnStart_GoAttack(SceneObject* _enemyManager) {
    isGoAttack = true;
    if (MM_GameTra::instance)
        if (SceneObject* anchor = MM_GameTra::instance->m_GoAttack_Tra.Get()) Object().SetParent(anchor, true);
    enemyManager = Ref<SceneObject>(_enemyManager);
    OnRefreshEnemyObj();
}

void MM_PlayerSoldier::OnSetEnemyManager(SceneObject* _enemyManager) {
    enemyManager = Ref<SceneObject>(_enemyManager);
    OnRefreshEnemyObj();
}

void MM_PlayerSoldier::OnRefreshEnemyObj() {
    SceneObject* group = enemyManager.Get();
    MM_EnemyManager* manager = group ? group->Get<MM_EnemyManager>() : nullptr;
    if (!manager || !manager->IsHasEnemySoldier()) {
        // The game manager hands every attacking soldier the next group and calls us back;
        // the guard stops a loop should it hand back a group that has nobody left.
        if (refreshing || !MM_GameManager::instance) return;
        refreshing = true;
        MM_GameManager::instance->OnRefreshEnemyManager();
        refreshing = false;
        return;
    }
    enemyObj = Ref<SceneObject>(manager->GetEnemySoldier(Object().Position()));
    SetSoldierState(SoldierState::Attack, 0);
}

// ---------------------------------------------------------------- per step

void MM_PlayerSoldier::FixedUpdate() {
    if (SceneObject* ui = m_UI_Obj.Get())
        if (UI_Config::instance)
            if (SceneObject* camera = UI_Config::instance->MainCamera.Get()) ui->LookAt(camera->Position());
    OnUpdate_SoldierState();
}

void MM_PlayerSoldier::OnUpdate_SoldierState() {
    switch (state) {
        case SoldierState::Idle:
            if (!isGoAttack && GroundDistance(Object().Position(), itemPos) > kArrive) {
                endPos = itemPos;
                SetSoldierState(SoldierState::Move, 0);
            }
            break;
        case SoldierState::Attack: OnUpdate_Attack(); break;
        case SoldierState::Move: OnUpdate_Move(); break;
        case SoldierState::Death: OnUpdate_Death(); break;
    }
}

void MM_PlayerSoldier::OnUpdate_Move() {
    const float y = Object().Position().y;
    LookAtPoint(AtHeight(endPos, y));
    StepToward(AtHeight(endPos, y));
    if (GroundDistance(Object().Position(), endPos) < kArrive) {
        LookAtPoint(Object().Position() + glm::vec3(0, 0, 1));
        SetSoldierState(SoldierState::Idle, 0);
    }
}

bool MM_PlayerSoldier::HasLiveTarget() const {
    SceneObject* target = enemyObj.Get();
    if (!target || !target->ActiveInHierarchy() || target->IsDestroying()) return false;
    const MM_Soldier* unit = target->Get<MM_Soldier>();
    return !unit || unit->state != SoldierState::Death;
}

void MM_PlayerSoldier::OnUpdate_Attack() {
    if (isAttack) return;
    if (HasLiveTarget()) {
        const bool far = glm::distance(Object().Position(), enemyObj->Position()) > attackScope;
        const AttackState want = far ? AttackState::Move : AttackState::Attack;
        if (attackState != want) SetAttackState(want);
    } else if (attackState != AttackState::Search) {
        SetAttackState(AttackState::Search);
    }
    const float dt = Scene().GetClock().DeltaTime();
    StepAttackCool(dt);
    switch (attackState) {
        case AttackState::Attack:
            if (!isAttackCool) {
                curTime = 0;
                isAttackCool = true;
                OnStartShoot();
            }
            break;
        case AttackState::Search:
            curRefreshTime += dt;
            if (curRefreshTime >= refreshInterval) {
                curRefreshTime = 0;
                OnRefreshEnemyObj();
            }
            break;
        case AttackState::Move:
            if (SceneObject* target = enemyObj.Get()) {
                SetAnim(1, 1);
                const float y = Object().Position().y;
                LookAtPoint(AtHeight(target->Position(), y));
                StepToward(AtHeight(target->Position(), y));
                if (glm::distance(Object().Position(), target->Position()) < attackScope)
                    SetAttackState(AttackState::Attack);
            }
            break;
        case AttackState::Idle: break;
    }
    if (SceneObject* target = enemyObj.Get()) LookAtPoint(AtHeight(target->Position(), Object().Position().y));
}

void MM_PlayerSoldier::OnUpdate_Death() {
    curTime += Scene().GetClock().DeltaTime();
    if (curTime >= kDeathTime && !Object().IsDestroying()) OnDestroySoldier();
}

// ---------------------------------------------------------------- states

void MM_PlayerSoldier::SetSoldierState(SoldierState _state, float _time) {
    state = _state;
    switch (_state) {
        case SoldierState::Idle:
            OnDestroyProjectile();
            curTime = _time;
            SetAnim(0, 0.5f);
            break;
        case SoldierState::Attack:
            if (SceneObject* target = enemyObj.Get()) {
                if (glm::distance(Object().Position(), target->Position()) > attackScope) {
                    endPos = target->Position();
                    SetAttackState(AttackState::Move);
                }
            }
            break;
        case SoldierState::Move:
            SetAnim(1, 1);
            OnDestroyProjectile();
            break;
        case SoldierState::Death:
            SetCapsule(false);
            moveSpeed = 0;
            SetAnim(5, 1);
            if (platform::AnimationController* a = animator.Get()) a->Play("Death");
            curTime = 0;
            OnDestroyProjectile();
            OnCreateGold();
            break;
    }
}

void MM_PlayerSoldier::SetAttackState(AttackState _state) {
    attackState = _state;
    switch (_state) {
        case AttackState::Idle:
            SetAnim(0, 0.5f);
            OnDestroyProjectile();
            break;
        case AttackState::Move:
            if (SceneObject* target = enemyObj.Get()) endPos = target->Position();
            SetAnim(1, 1);
            OnDestroyProjectile();
            break;
        case AttackState::Search:
        case AttackState::Attack: SetAnim(0, 0.5f); break;
    }
}

// Leaving the go-attack anchor at once is what stops the soldier counting as attacking.
void MM_PlayerSoldier::OnDeath() {
    if (state == SoldierState::Death) return;
    if (MM_GameTra::instance)
        if (SceneObject* anchor = MM_GameTra::instance->m_DeathSoldier_Tra.Get()) Object().SetParent(anchor, true);
    SetSoldierState(SoldierState::Death, 0);
}

// ---------------------------------------------------------------- firing

void MM_PlayerSoldier::OnStartShoot() {
    OnPlayAnim_Shoot();
    SceneObject* target = enemyObj.Get();
    if (!target) return;
    if (SceneObject* left = m_LeftWeapon_Obj.Get())
        if (MM_Weapon* w = left->Get<MM_Weapon>()) w->OnStartShoot(target, kAimOffset);
    if (SceneObject* right = m_RightWeapon_Obj.Get())
        if (right->ActiveInHierarchy())
            if (MM_Weapon* w = right->Get<MM_Weapon>()) w->OnStartShoot(target, kAimOffset);
}

void MM_PlayerSoldier::OnPlayAnim_Shoot() {
    if (!isAttack) StartRoutine(IOnPlayAnim_Attack());
}

platform::Routine MM_PlayerSoldier::IOnPlayAnim_Attack() {
    isAttack = true;
    if (platform::AnimationController* a = animator.Get()) {
        a->SetSpeed(attackAnimSpeed);
        a->Play("Shoot");
    }
    co_await platform::WaitSeconds(attackAnimTime);
    SetAnim(0, 0.5f);
    isAttack = false;
}

void MM_PlayerSoldier::OnDestroyProjectile() {
    for (const Ref<SceneObject>& weapon : {m_LeftWeapon_Obj, m_RightWeapon_Obj})
        if (SceneObject* o = weapon.Get())
            if (MM_Weapon* w = o->Get<MM_Weapon>()) w->OnDestroyProjectile();
}

void MM_PlayerSoldier::OnDestroySoldier() {
    OnDestroyProjectile();
    Scene().Destroy(&Object());
}

void MM_PlayerSoldier::OnCreateGold() {
    if (isCreateGold) return;
    isCreateGold = true;
    if (!MM_GameManager::instance) return;
    const glm::vec3 at = Object().Position() + glm::vec3(0, 1, 0);
    for (int i = 0; i < goldNum; ++i) MM_GameManager::instance->OnCreateFallGold(goldType, at);
}

// ---------------------------------------------------------------- helpers

void MM_PlayerSoldier::SetAnim(int animState, float speed) {
    platform::AnimationController* a = animator.Get();
    if (!a) return;
    a->SetInteger(ANIMSTATE, animState);
    a->SetSpeed(speed);
}

void MM_PlayerSoldier::SetCapsule(bool enabled) {
    if (auto* capsule = Object().Get<platform::CapsuleCollider>()) {
        capsule->SetEnabled(enabled);
        if (enabled) capsule->SetTrigger(false);
    }
}
