/*
 * Drives an enemy soldier through a SoldierState stepped once per FixedUpdate, with an AttackState
 * inside Attack that StepAttackLogic works from. playerObj holds the target and endPos the point
 * walked to, and the entry points called from outside change these two and then switch state. Init
 * has to run first, since it records the home position that a soldier without a target walks back
 * to. The group is told when a soldier dies or finds nobody to fight, and its isAttack flag
 * decides whether an approaching player object can provoke a single soldier.
 */
#include "units/MM_EnemySoldier.h"

#include "data/GoldLedger.h"
#include "data/SoldierData.h"
#include "data/UI_Config.h"
#include "game/MM_GameManager.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "units/MM_EnemyManager.h"

using platform::Ref;
using platform::SceneObject;

void MM_EnemySoldier::DescribeFields(platform::FieldList& f) {
    MM_Soldier::DescribeFields(f);
    f.Add("m_UI_Obj", &MM_EnemySoldier::m_UI_Obj);
    f.Add("id", &MM_EnemySoldier::id);
    f.Add("initPos", &MM_EnemySoldier::initPos);
    f.Add("endPos", &MM_EnemySoldier::endPos);
    f.Add("animator", &MM_Soldier::animator);
    f.Add("isCanMove", &MM_EnemySoldier::isCanMove);
    f.Add("isCanRotate", &MM_EnemySoldier::isCanRotate);
    f.Add("isCanAttack", &MM_EnemySoldier::isCanAttack);
    f.Add("managerObj", &MM_EnemySoldier::managerObj);
    f.Add("playerObj", &MM_EnemySoldier::playerObj);
    f.Add("attackAnimTime", &MM_Soldier::attackAnimTime);
    DescribeWeaponFields(f);
    f.Add("goldType", &MM_EnemySoldier::goldType);
    f.Add("goldNum", &MM_EnemySoldier::goldNum);
}

// Looked up again on each call because the group object can be gone. The result is null then, and
// callers test it before use.
MM_EnemyManager* MM_EnemySoldier::Manager() const {
    SceneObject* group = managerObj.Get();
    return group ? group->Get<MM_EnemyManager>() : nullptr;
}

void MM_EnemySoldier::Init(int _id, SceneObject* _manager) {
    // DropGoldOnce works from this flag, so clearing it lets a soldier that is initialised again
    // drop gold again.
    isCreateGold = false;
    id = _id;
    managerObj = Ref<SceneObject>(_manager);
    OnCollider_Enabled_True();
    OnCollider_Trigger_False();
    if (auto* body = Object().Get<platform::Body>()) body->SetUseGravity(true);
    // Home is wherever the soldier stands at this moment, so it must be placed before Init is
    // called.
    initPos = Object().Position();
    // Without a table row the fields keep the values they already have, and the health is set up
    // from the current blood.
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
    InitWeapons(1);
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
        // A held target on another layer than the commander's is kept, and the return leaves both
        // states untouched, so a fight in progress is not restarted.
        if (held && held->Layer() != Layers().player) return;
        SceneObject* nearest = game->GetPlayerSoldier(Object().Position());
        playerObj = Ref<SceneObject>(nearest);
        SetSoldierState(SoldierState::Attack, 0);
        const bool inRange = nearest && glm::distance(Object().Position(), nearest->Position()) < attackScope;
        // This call has the last word on the attack state, since SetSoldierState above may already
        // have picked one. With attackScope 5, a target at 4.9 is fired at and one at exactly 5 is
        // approached.
        SetAttackState(inRange ? AttackState::Attack : AttackState::Move);
        return;
    }
    playerObj.Reset();
    endPos = initPos;
    SetSoldierState(SoldierState::Move, 0);
    // Clears the group's isAttack, which OnAttackPlayer_Start tests. From then on a soldier can be
    // provoked by a single approach again.
    if (MM_EnemyManager* group = Manager()) group->OnEndAttack();
}

void MM_EnemySoldier::OnAttackPlayer_Start(SceneObject* _obj) {
    if (state == SoldierState::Death || playerObj || !_obj) return;
    // While the group counts as attacking, targets are handed out by OnRefreshPlayerObj, so a
    // single approach is ignored.
    if (MM_EnemyManager* group = Manager())
        if (group->isAttack) return;
    playerObj = Ref<SceneObject>(_obj);
    SetSoldierState(SoldierState::Attack, 0);
    const bool inRange = glm::distance(Object().Position(), _obj->Position()) < attackScope;
    SetAttackState(inRange ? AttackState::Attack : AttackState::Move);
}

// Gives up the commander when he leaves, but keeps a target on the playerSoldier layer. The
// argument is not looked at: what counts is the target held now.
void MM_EnemySoldier::OnAttackPlayer_End(SceneObject*) {
    SceneObject* held = playerObj.Get();
    if (state == SoldierState::Death || !held || held->Layer() == Layers().playerSoldier) return;
    playerObj.Reset();
    endPos = initPos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_EnemySoldier::OnStart_GoAttack() {
    // Being roused does not guarantee a fight. When no player soldier exists, OnRefreshPlayerObj
    // sends the soldier home and ends the group's attack.
    if (isCanAttack) OnRefreshPlayerObj();
}

void MM_EnemySoldier::SetMoveEnePos(glm::vec3 _pos) {
    if (state == SoldierState::Death) return;
    endPos = _pos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_EnemySoldier::SetAttackScope(float _scope) {
    // The range can grow but not shrink: with 5 set, a call with 8 gives 8 and a later call with 6
    // leaves 8. Init overwrites it from the table row, so a wider range has to be set after Init.
    if (_scope > attackScope) attackScope = _scope;
}

// ---------------------------------------------------------------- per step

void MM_EnemySoldier::FixedUpdate() {
    FaceMainCamera(m_UI_Obj.Get());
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

// A turret (isCanMove, isCanRotate false) fires from where it stands, facing as it was placed.
void MM_EnemySoldier::OnUpdate_Attack() {
    if (!isCanAttack || isAttack) return;
    StepAttackLogic(playerObj, isCanMove, isCanRotate);
    OnUpdate_LookATEnemy();
}

void MM_EnemySoldier::OnUpdate_LookATEnemy() {
    if (!isCanRotate || state == SoldierState::Death) return;
    if (SceneObject* target = playerObj.Get()) LookAtGround(target->Position());
    else LookAtPoint(Object().Position() + glm::vec3(0, 0, -1));
}

void MM_EnemySoldier::OnUpdate_Move() {
    if (isCanRotate) LookAtGround(endPos);
    if (isCanMove) {
        SetAnim(1, 1);
        StepTowardGround(endPos);
    }
    // Tested even when isCanMove is false. A turret sent back to initPos is already there, so it
    // falls to Idle in the same step instead of staying in Move.
    if (GroundDistance(Object().Position(), endPos) < kArrive) {
        if (isCanRotate) LookAtPoint(Object().Position() + glm::vec3(0, 0, -1));
        SetSoldierState(SoldierState::Idle, 0);
    }
}

// ---------------------------------------------------------------- states

void MM_EnemySoldier::SetSoldierState(SoldierState _state, float _time) {
    // Stored before the branch runs, so that whatever the Death branch calls already finds a dead
    // soldier and the state checks above turn it away.
    state = _state;
    switch (_state) {
        case SoldierState::Idle: EnterIdle(_time); break;
        case SoldierState::Attack:
            if (SceneObject* target = playerObj.Get()) {
                // Picks the attack state for a player soldier target only; for the commander the
                // callers choose it with their own SetAttackState. With attackScope 6, a target at
                // 9 is chased with endPos set to its position, and one at exactly 6 is attacked.
                if (target->Layer() == Layers().playerSoldier) {
                    if (glm::distance(Object().Position(), target->Position()) > attackScope) {
                        endPos = target->Position();
                        SetAttackState(AttackState::Move);
                    } else {
                        SetAttackState(AttackState::Attack);
                    }
                }
            }
            break;
        case SoldierState::Move: EnterWalk(); break;
        case SoldierState::Death: {
            // Saved dead together with the gold it drops: a kill between them lost the drop.
            GoldLedger::Move move;
            OnCollider_Enabled_False();
            moveSpeed = 0;
            if (MM_EnemyManager* group = Manager()) group->OnEnemySoldierDeath(id);
            PlayDeath();
            OnCreateGold();
            break;
        }
    }
}

void MM_EnemySoldier::SetAttackState(AttackState _state) {
    attackState = _state;
    switch (_state) {
        case AttackState::Search: SetAnim(0, 0.5f); break;
        case AttackState::Move: EnterChase(playerObj.Get(), endPos); break;
        case AttackState::Attack:
        case AttackState::Idle: break;
    }
}

void MM_EnemySoldier::OnShow_Blood() {
    // A soldier that has a target leaves its group alone. One without a target passes the alarm
    // on, so hurting a single soldier can bring in the others.
    if (playerObj) return;
    if (MM_EnemyManager* group = Manager()) group->OnStart_GoAttack();
}

// ---------------------------------------------------------------- firing

// Unlike the player's soldiers, an enemy fires only the weapons that are active, left included.
void MM_EnemySoldier::OnStartShoot() {
    if (!isCanAttack) return;
    OnPlayAnim_Shoot();
    FireAt(playerObj.Get(), true);
}
