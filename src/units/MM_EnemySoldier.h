#pragma once
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "units/MM_Soldier.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

class MM_EnemyManager;

// An enemy soldier (or a fixed turret): stands at home until provoked, fights attacking
// player soldiers before the commander, walks home when nothing is left, and on death drops
// gold, is saved dead and reports to its group.
class MM_EnemySoldier : public MM_Soldier {
public:
    platform::Ref<platform::SceneObject> m_UI_Obj;
    int id = 0;
    glm::vec3 initPos{0.0f};
    glm::vec3 endPos{0.0f};
    // animator, attackAnimTime, the weapons and their muzzles: MM_Soldier's.
    bool isCanMove = true;
    bool isCanRotate = true;
    bool isCanAttack = true;
    platform::Ref<platform::SceneObject> managerObj;
    platform::Ref<platform::SceneObject> playerObj;
    int goldType = 1;
    int goldNum = 1;

    static void DescribeFields(platform::FieldList& f);

    void FixedUpdate() override;

    void Init(int _id, platform::SceneObject* _manager);
    void OnRefreshPlayerObj();
    void OnAttackPlayer_Start(platform::SceneObject* _obj);
    void OnAttackPlayer_End(platform::SceneObject* _obj);
    void OnStart_GoAttack();
    void SetMoveEnePos(glm::vec3 _pos);
    void SetAttackScope(float _scope);
    void OnStartShoot() override;
    void OnEndShoot() { OnDestroyProjectile(); }
    void OnPlayAnim_Shoot() { PlayShootOnce(1); }
    // The death is saved already, so the body can go for good instead of piling up inactive
    // under the dead-soldier anchor for the rest of the level.
    void OnDestroySoldier() { RemoveSoldier(); }
    void OnCreateGold() { DropGoldOnce(isCreateGold, goldType, goldNum); }

    void SetSoldierState(SoldierState _state, float _time) override;
    void SetAttackState(AttackState _state) override;
    void OnShow_Blood() override;
    void OnDeath() override { DieUnderDeathAnchor(); }

    void OnUpdate_SoldierState();
    void OnUpdate_Attack();
    void OnUpdate_Move();
    void OnUpdate_Death() { StepRemoval(); }
    void OnUpdate_LookATEnemy();

protected:
    void RefreshTarget() override { OnRefreshPlayerObj(); }

private:
    MM_EnemyManager* Manager() const;

    bool isCreateGold = false;
};
