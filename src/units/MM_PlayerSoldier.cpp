/*
 * Runs a recruited soldier as a state machine that FixedUpdate steps once per physics step. Init
 * fills him from his data row and sends him walking to endPos; once there he idles and walks back
 * to itemPos whenever he is moved off it. OnStart_GoAttack ends that guarding and hands him an
 * enemy group, from which OnRefreshEnemyObj takes a target and enters Attack. Inside Attack a
 * second state, attackState, covers chasing and firing. Walking and chasing share endPos, so
 * whichever state is entered last decides where he heads.
 */
#include "units/MM_PlayerSoldier.h"

#include "data/GameTools.h"
#include "data/SoldierData.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/CapsuleCollider.h"
#include "units/MM_EnemyManager.h"

using platform::Ref;
using platform::SceneObject;

void MM_PlayerSoldier::DescribeFields(platform::FieldList& f) {
    MM_Soldier::DescribeFields(f);
    f.Add("m_UI_Obj", &MM_PlayerSoldier::m_UI_Obj);
    f.Add("updateIDs", &MM_PlayerSoldier::updateIDs);
    f.Add("itemPos", &MM_PlayerSoldier::itemPos);
    f.Add("endPos", &MM_PlayerSoldier::endPos);
    f.Add("itemID", &MM_PlayerSoldier::itemID);
    f.Add("posID", &MM_PlayerSoldier::posID);
    f.Add("animator", &MM_Soldier::animator);
    f.Add("enemyManager", &MM_PlayerSoldier::enemyManager);
    f.Add("enemyObj", &MM_PlayerSoldier::enemyObj);
    f.Add("attackAnimTime", &MM_Soldier::attackAnimTime);
    DescribeWeaponFields(f);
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
    // Death switches the capsule off and zeroes moveSpeed; this call and the row values below
    // restore both when the same object is set up again.
    SetCapsule(true);
    if (auto* body = Object().Get<platform::Body>()) body->SetUseGravity(true);
    itemPos = _itemPos;
    endPos = _endPos;
    soldierID = _data.id;
    moveSpeed = static_cast<float>(_data.moveSpeed);
    attackScope = static_cast<float>(_data.attackScope);
    attackInterval = static_cast<float>(_data.attackInterval);
    attackAnimSpeed = static_cast<float>(_data.attackAnimSpeed);
    // Cleared first so that a second Init does not append to the old ids. The text is cut at each
    // '/', so "3/4" gives "3" and "4", and each part is copied into a string of its own.
    updateIDs.clear();
    for (std::string_view part : GameTools::Split(_data.updateIDs, '/')) updateIDs.emplace_back(part);
    blood = curBlood = static_cast<float>(_data.blood);
    ResetHarm();
    curTime = 0;
    InitWeapons(0);
    SetSoldierState(SoldierState::Move, 0);
}

// Interrupts whatever he is doing, an attack included. Before the army is sent, a point further
// than kArrive from itemPos holds him only briefly: he arrives, turns idle, and the Idle step
// sends him home.
void MM_PlayerSoldier::SetEndPos(glm::vec3 _pos) {
    endPos = _pos;
    SetSoldierState(SoldierState::Move, 0);
}

void MM_PlayerSoldier::SetMoveEnePos(glm::vec3 _pos) { SetEndPos(_pos); }

void MM_PlayerSoldier::OnStart_GoAttack(SceneObject* _enemyManager) {
    // Stops the Idle step from walking him back to itemPos. Only Init clears it again.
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

// Picks a target from the current group. If the group is missing or has nobody left, this call
// changes neither target nor state itself; the new target comes from the nested call made through
// OnSetEnemyManager.
void MM_PlayerSoldier::OnRefreshEnemyObj() {
    SceneObject* group = enemyManager.Get();
    MM_EnemyManager* manager = group ? group->Get<MM_EnemyManager>() : nullptr;
    if (!manager || !manager->IsHasEnemySoldier()) {
        // The game manager hands every attacking soldier the next group and calls us back;
        // the guard stops a loop should it hand back a group that has nobody left.
        if (refreshing || !MM_GameManager::instance) return;
        // The flag covers the whole call to the game manager. A nested call that finds a living
        // group never reaches the guard and sets its target normally; one that finds an empty
        // group returns there.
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
    FaceMainCamera(m_UI_Obj.Get());
    OnUpdate_SoldierState();
}

void MM_PlayerSoldier::OnUpdate_SoldierState() {
    switch (state) {
        case SoldierState::Idle:
            // Leaving needs more than kArrive and arriving needs less, so a soldier at rest on his
            // spot does not flicker between Idle and Move.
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
    LookAtGround(endPos);
    StepTowardGround(endPos);
    // Measured after the step, so he stops in the same step that brings him within reach. The
    // point one unit ahead on z then makes him face +z, whichever way he came.
    if (GroundDistance(Object().Position(), endPos) < kArrive) {
        LookAtPoint(Object().Position() + glm::vec3(0, 0, 1));
        SetSoldierState(SoldierState::Idle, 0);
    }
}

// A player soldier always turns and walks toward its target, and aims at it whenever it holds one.
void MM_PlayerSoldier::OnUpdate_Attack() {
    // While isAttack is set he neither chases nor turns.
    if (isAttack) return;
    StepAttackLogic(enemyObj, true, true);
    // The target is read after the attack step, so if that step replaced it he turns to the new
    // one.
    if (SceneObject* target = enemyObj.Get()) LookAtGround(target->Position());
}

// ---------------------------------------------------------------- states

void MM_PlayerSoldier::SetSoldierState(SoldierState _state, float _time) {
    // Entering the current state again is not filtered out: its entry actions run once more. Only
    // Idle uses _time.
    state = _state;
    switch (_state) {
        case SoldierState::Idle: EnterIdle(_time); break;
        case SoldierState::Attack:
            // Compares the full 3D distance, unlike the ground distance used for walking. With an
            // attackScope of 8, a target 10 away starts a chase, while one 6 away leaves
            // attackState as it was. Without a target only the state changes.
            if (SceneObject* target = enemyObj.Get()) {
                if (glm::distance(Object().Position(), target->Position()) > attackScope) {
                    endPos = target->Position();
                    SetAttackState(AttackState::Move);
                }
            }
            break;
        case SoldierState::Move: EnterWalk(); break;
        case SoldierState::Death:
            SetCapsule(false);
            moveSpeed = 0;
            PlayDeath();
            // isCreateGold goes along with the drop and is cleared in Init, which ties the gold to
            // one life rather than to each entry into Death.
            OnCreateGold();
            break;
    }
}

void MM_PlayerSoldier::SetAttackState(AttackState _state) {
    attackState = _state;
    switch (_state) {
        case AttackState::Idle:
            SetAnim(0, 0.5f);
            // Of the attack states, only Idle also removes the projectile; Search and Attack play
            // the same animation and leave it.
            OnDestroyProjectile();
            break;
        case AttackState::Move: EnterChase(enemyObj.Get(), endPos); break;
        case AttackState::Search:
        case AttackState::Attack: SetAnim(0, 0.5f); break;
    }
}

// ---------------------------------------------------------------- firing

// The left weapon fires whether active or not; the right one only when active.
void MM_PlayerSoldier::OnStartShoot() {
    OnPlayAnim_Shoot();
    FireAt(enemyObj.Get(), false);
}

// ---------------------------------------------------------------- helpers

void MM_PlayerSoldier::SetCapsule(bool enabled) {
    if (auto* capsule = Object().Get<platform::CapsuleCollider>()) {
        capsule->SetEnabled(enabled);
        // Enabling also makes the capsule solid; disabling leaves the trigger setting alone. A
        // soldier without a capsule is skipped.
        if (enabled) capsule->SetTrigger(false);
    }
}
