#include "units/MM_EnemySoldier.h"

#include "data/SoldierData.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Weapon.h"

using platform::Ref;
using platform::SceneObject;

namespace {
constexpr float kArrive = 0.1f;
constexpr float kDeathTime = 1.0f;
const glm::vec3 kAimOffset(0, 0.5f, 0);

glm::vec3 AtHeight(const glm::vec3& point, float y) { return glm::vec3(point.x, y, point.z); }
float GroundDistance(const glm::vec3& a, const glm::vec3& b) { return glm::distance(AtHeight(a, 0), AtHeight(b, 0)); }

bool OnLayer(const SceneObject& o, const std::string& name) {
    return platform::Platform::Current().Layers().NameOf(o.Layer()) == name;
}
}  // namespace

void MM_EnemySoldier::DescribeFields(platform::FieldList& f) {
    MM_Soldier::DescribeFields(f);
    f.Add("m_UI_Obj", &MM_EnemySoldier::m_UI_Obj);
    f.Add("id", &MM_EnemySoldier::id);
    f.Add("initPos", &MM_EnemySoldier::initPos);
    f.Add("endPos", &MM_EnemySoldier::endPos);
    f.Add("animator", &MM_EnemySoldier::animator);
    f.Add("isCanMove", &MM_EnemySoldier::isCanMove);
    f.Add("isCanRotate", &MM_EnemySoldier::isCanRotate);
    f.Add("isCanAttack", &MM_EnemySoldier::isCanAttack);
    f.Add("managerObj", &MM_EnemySoldier::managerObj);
    f.Add("playerObj", &MM_EnemySoldier::playerObj);
    f.Add("attackAnimTime", &MM_EnemySoldier::attackAnimTime);
    f.Add("m_LeftWeapon_Obj", &MM_EnemySoldier::m_LeftWeapon_Obj);
    f.Add("m_RightWeapon_Obj", &MM_EnemySoldier::m_RightWeapon_Obj);
    f.Add("m_LeftLaunchPos_Tra", &MM_EnemySoldier::m_LeftLaunchPos_Tra);
    f.Add("m_RightLaunchPos_Tra", &MM_EnemySoldier::m_RightLaunchPos_Tra);
    f.Add("goldType", &MM_EnemySoldier::goldType);
    f.Add("goldNum", &MM_EnemySoldier::goldNum);
}

MM_EnemyManager* MM_EnemySoldier::Manager() const {
    SceneObject* group = managerObj.Get();
    return group ? group->Get<MM_EnemyManager>() : nullptr;
}

void MM_EnemySoldier::Init(int _id, SceneObject* _manager) {
    isCreateGold = false;
    id = _id;
    managerObj = Ref<SceneObject>(_manager);
    OnCollider_Enabled_True();
    OnCollider_Trigger_False();
    if (auto* body = Object().Get<platform::Body>()) body->SetUseGravity(true);
    initPos = Object().Position();
    if (const SoldierData* row = UI_Config::GetSoldierData(soldierID)) {
        moveSpeed = static_cast<float>(row->moveSpeed);
        attackScope = static_cast<float>(row->attackScope);
        attackInterval = static_cast<float>(row->attackInterval);
        attackAnimSpeed = static_cast<float>(row->attackAnimSpeed);
        OnInit_Blood(static_cast<float>(row->blood));
    } else {
        OnInit_Blood(blood);
    }
    curTime = 0;
    const Ref<SceneObject> weapons[2][2] = {{m_LeftWeapon_Obj, m_LeftLaunchPos_Tra},
                                            {m_RightWeapon_Obj, m_RightLaunchPos_Tra}};
    for (const auto& pair : weapons) {
        SceneObject* weapon = pair[0].Get();
        if (!weapon) continue;
        weapon->SetActive(true);
        if (MM_Weapon* w = weapon->Get<MM_Weapon>()) w->Init(attackScope, pair[1].Get(), 1);
    }
    isAttack = false;
    SetSoldierState(SoldierState::Idle, 0);
}

// ---------------------------------------------------------------- targets

// Attacking player soldiers come before the commander: one held is kept, the commander is
// dropped for the nearest of them; with none left the soldier walks home.
void MM_EnemySoldier::OnRefreshPlayerObj() {
    if (state == SoldierState::Death) return;
    MM_GameManager* game = MM_GameManager::instance;
    if (game && game->IsHasPlayerSoldier()) {
        SceneObject* held = playerObj.Get();
        if (held && !OnLayer(*held, StaticData::PLAYER)) return;
        SceneObject* nearest = game->GetPlayerSoldier(Object().Position());
        playerObj = Ref<SceneObject>(nearest);
        SetSoldierState(SoldierState::Attack, 0);
        const bool inRange = nearest && glm::distance(Object().Position(), nearest->Position()) < attackScope;
        SetAttackState(inRange ? AttackState::Attack : AttackState::Move);
        return;
    }
    playerObj.Reset();
    endPos = initPos;
    SetSoldierState(SoldierState::Move, 0);
    if (MM_EnemyManager* group = Manager()) group->OnEndAttack();
}

void MM_EnemySoldier::OnAttackPlayer_Start(SceneObject* _obj) {
    if (state == SoldierState::Death || playerObj || !_obj) return;
    if (MM_EnemyManager* group = Manager())
        if (group->isAttack) return;
    playerObj = Ref<SceneObject>(_obj);
    SetSoldierState(SoldierState::Attack, 0);
    const bool inRange = glm::distance(Object().Position(), _obj->Position()) < attackScope;
    SetAttackState(inRange ? AttackState::Attack : AttackState::Move);
}

void MM_EnemySoldier::OnAttackPlayer_End(SceneObject*) {
    SceneObject* held = playerObj.Get();
    if (state == SoldierState::Death || !held || OnLayer(*held, StaticData::PLAYERSOLDIER)) return;
    playerObj.Reset();
    endPos = initPos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_EnemySoldier::OnStart_GoAttack() {
    if (isCanAttack) OnRefreshPlayerObj();
}

void MM_EnemySoldier::SetMoveEnePos(glm::vec3 _pos) {
    if (state == SoldierState::Death) return;
    endPos = _pos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_EnemySoldier::SetAttackScope(float _scope) {
    if (_scope > attackScope) attackScope = _scope;
}

// ---------------------------------------------------------------- per step

void MM_EnemySoldier::FixedUpdate() {
    if (SceneObject* ui = m_UI_Obj.Get())
        if (UI_Config::instance)
            if (SceneObject* camera = UI_Config::instance->MainCamera.Get()) ui->LookAt(camera->Position());
    OnUpdate_SoldierState();
}

void MM_EnemySoldier::OnUpdate_SoldierState() {
    switch (state) {
        case SoldierState::Attack: OnUpdate_Attack(); break;
        case SoldierState::Move: OnUpdate_Move(); break;
        case SoldierState::Death: OnUpdate_Death(); break;
        case SoldierState::Idle: break;
    }
}

bool MM_EnemySoldier::HasLiveTarget() const {
    SceneObject* target = playerObj.Get();
    if (!target || !target->ActiveInHierarchy() || target->IsDestroying()) return false;
    const MM_Soldier* unit = target->Get<MM_Soldier>();
    return !unit || unit->state != SoldierState::Death;
}

void MM_EnemySoldier::OnUpdate_Attack() {
    if (!isCanAttack || isAttack) return;
    if (HasLiveTarget()) {
        const bool far = glm::distance(Object().Position(), playerObj->Position()) > attackScope;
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
                OnRefreshPlayerObj();
            }
            break;
        case AttackState::Move:
            if (SceneObject* target = playerObj.Get()) {
                const float y = Object().Position().y;
                if (isCanRotate) LookAtPoint(AtHeight(target->Position(), y));
                if (isCanMove) {
                    SetAnim(1, 1);
                    StepToward(AtHeight(target->Position(), y));
                }
                if (glm::distance(Object().Position(), target->Position()) < attackScope)
                    SetAttackState(AttackState::Attack);
            }
            break;
        case AttackState::Idle: break;
    }
    OnUpdate_LookATEnemy();
}

void MM_EnemySoldier::OnUpdate_LookATEnemy() {
    if (!isCanRotate || state == SoldierState::Death) return;
    if (SceneObject* target = playerObj.Get()) LookAtGround(target->Position());
    else LookAtPoint(Object().Position() + glm::vec3(0, 0, -1));
}

void MM_EnemySoldier::LookAtGround(const glm::vec3& point) { LookAtPoint(AtHeight(point, Object().Position().y)); }

void MM_EnemySoldier::OnUpdate_Move() {
    const float y = Object().Position().y;
    if (isCanRotate) LookAtPoint(AtHeight(endPos, y));
    if (isCanMove) {
        SetAnim(1, 1);
        StepToward(AtHeight(endPos, y));
    }
    if (GroundDistance(Object().Position(), endPos) < kArrive) {
        if (isCanRotate) LookAtPoint(Object().Position() + glm::vec3(0, 0, -1));
        SetSoldierState(SoldierState::Idle, 0);
    }
}

void MM_EnemySoldier::OnUpdate_Death() {
    curTime += Scene().GetClock().DeltaTime();
    if (curTime >= kDeathTime && !Object().IsDestroying()) OnDestroySoldier();
}

// ---------------------------------------------------------------- states

void MM_EnemySoldier::SetSoldierState(SoldierState _state, float _time) {
    state = _state;
    switch (_state) {
        case SoldierState::Idle:
            OnDestroyProjectile();
            curTime = _time;
            SetAnim(0, 0.5f);
            break;
        case SoldierState::Attack:
            if (SceneObject* target = playerObj.Get()) {
                if (OnLayer(*target, StaticData::PLAYERSOLDIER)) {
                    if (glm::distance(Object().Position(), target->Position()) > attackScope) {
                        endPos = target->Position();
                        SetAttackState(AttackState::Move);
                    } else {
                        SetAttackState(AttackState::Attack);
                    }
                }
            }
            break;
        case SoldierState::Move:
            SetAnim(1, 1);
            OnDestroyProjectile();
            break;
        case SoldierState::Death:
            OnCollider_Enabled_False();
            moveSpeed = 0;
            if (MM_EnemyManager* group = Manager()) group->OnEnemySoldierDeath(id);
            SetAnim(5, 1);
            if (platform::AnimationController* a = animator.Get()) a->Play("Death");
            curTime = 0;
            OnDestroyProjectile();
            OnCreateGold();
            break;
    }
}

void MM_EnemySoldier::SetAttackState(AttackState _state) {
    attackState = _state;
    switch (_state) {
        case AttackState::Search: SetAnim(0, 0.5f); break;
        case AttackState::Move:
            if (SceneObject* target = playerObj.Get()) endPos = target->Position();
            SetAnim(1, 1);
            OnDestroyProjectile();
            break;
        case AttackState::Attack:
        case AttackState::Idle: break;
    }
}

void MM_EnemySoldier::OnShow_Blood() {
    if (playerObj) return;
    if (MM_EnemyManager* group = Manager()) group->OnStart_GoAttack();
}

void MM_EnemySoldier::OnDeath() {
    if (state == SoldierState::Death) return;
    if (MM_GameTra::instance)
        if (SceneObject* anchor = MM_GameTra::instance->m_DeathSoldier_Tra.Get()) Object().SetParent(anchor, true);
    SetSoldierState(SoldierState::Death, 0);
}

// ---------------------------------------------------------------- firing

void MM_EnemySoldier::OnStartShoot() {
    if (!isCanAttack) return;
    OnPlayAnim_Shoot();
    SceneObject* target = playerObj.Get();
    if (!target) return;
    for (const Ref<SceneObject>& weapon : {m_LeftWeapon_Obj, m_RightWeapon_Obj})
        if (SceneObject* o = weapon.Get())
            if (o->ActiveInHierarchy())
                if (MM_Weapon* w = o->Get<MM_Weapon>()) w->OnStartShoot(target, kAimOffset);
}

void MM_EnemySoldier::OnPlayAnim_Shoot() {
    if (!isAttack) StartRoutine(IOnPlayAnim_Attack());
}

platform::Routine MM_EnemySoldier::IOnPlayAnim_Attack() {
    isAttack = true;
    if (platform::AnimationController* a = animator.Get()) {
        a->SetSpeed(attackAnimSpeed);
        a->Play("Shoot");
    }
    co_await platform::WaitSeconds(attackAnimTime);
    SetAnim(0, 1);
    isAttack = false;
}

void MM_EnemySoldier::OnDestroyProjectile() {
    for (const Ref<SceneObject>& weapon : {m_LeftWeapon_Obj, m_RightWeapon_Obj})
        if (SceneObject* o = weapon.Get())
            if (MM_Weapon* w = o->Get<MM_Weapon>()) w->OnDestroyProjectile();
}

// The death is saved already, so the body can go for good instead of piling up inactive
// under the dead-soldier anchor for the rest of the level.
void MM_EnemySoldier::OnDestroySoldier() {
    OnDestroyProjectile();
    Scene().Destroy(&Object());
}

void MM_EnemySoldier::OnCreateGold() {
    if (isCreateGold) return;
    isCreateGold = true;
    if (!MM_GameManager::instance) return;
    const glm::vec3 at = Object().Position() + glm::vec3(0, 1, 0);
    for (int i = 0; i < goldNum; ++i) MM_GameManager::instance->OnCreateFallGold(goldType, at);
}

void MM_EnemySoldier::SetAnim(int animState, float speed) {
    platform::AnimationController* a = animator.Get();
    if (!a) return;
    a->SetInteger(ANIMSTATE, animState);
    a->SetSpeed(speed);
}
