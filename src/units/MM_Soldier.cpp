#include "units/MM_Soldier.h"

#include <algorithm>

#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/MathUtil.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"

using platform::Collider;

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

void MM_Soldier::OnInit_Blood(float _blood) {
    blood = _blood;
    harm = 0;
    curBlood = _blood;
    OnShow_Blood();
}

// Damage equal to the remaining health leaves the unit alive at 0; only more kills it.
// OnDeath runs before curBlood is updated, and the overrides guard against a second death.
void MM_Soldier::OnAddHarm(float _harm) {
    if (isInvincible) return;
    harm += _harm;
    if (harm > blood) {
        harm = blood;
        OnDeath();
    }
    if (harm < 0) harm = 0;  // a negative "hit" never heals past full
    curBlood = blood - harm;
    OnShow_Blood();
}

void MM_Soldier::OnAddBlood(float _blood) {
    harm = std::max(harm - _blood, 0.0f);
    if (harm > blood) harm = blood;
    curBlood = blood - harm;
    OnShow_Blood();
}

Collider* MM_Soldier::OwnCollider() const {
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
    if (glm::dot(d, d) < 1e-10f) return;
    Object().LookAt(target);
}
