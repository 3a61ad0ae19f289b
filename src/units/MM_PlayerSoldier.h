#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "units/MM_Soldier.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

struct SoldierData;

// A recruited soldier: walks to and guards its barracks position, and once the army is sent
// fights the enemy groups one at a time, always taking the nearest living enemy.
class MM_PlayerSoldier : public MM_Soldier {
public:
    platform::Ref<platform::SceneObject> m_UI_Obj;
    std::vector<std::string> updateIDs;
    glm::vec3 itemPos{0.0f};
    glm::vec3 endPos{0.0f};
    int itemID = 0;
    int posID = 0;
    // animator, attackAnimTime, the weapons and their muzzles: MM_Soldier's.
    platform::Ref<platform::SceneObject> enemyManager;
    platform::Ref<platform::SceneObject> enemyObj;
    int goldType = 0;
    int goldNum = 1;
    bool isUpgrade = false;

    static void DescribeFields(platform::FieldList& f);

    void FixedUpdate() override;

    void Init(const SoldierData& _data, glm::vec3 _endPos, glm::vec3 _itemPos, int _itemID, int _posID,
              bool _isUpgrade);
    void SetEndPos(glm::vec3 _pos);
    void SetMoveEnePos(glm::vec3 _pos);
    void OnStart_GoAttack(platform::SceneObject* _enemyManager);
    void OnSetEnemyManager(platform::SceneObject* _enemyManager);
    void OnRefreshEnemyObj();
    void OnStartShoot() override;
    void OnEndShoot() { OnDestroyProjectile(); }
    void OnPlayAnim_Shoot() { PlayShootOnce(0.5f); }
    void OnDestroySoldier() { RemoveSoldier(); }
    void OnCreateGold() { DropGoldOnce(isCreateGold, goldType, goldNum); }

    void SetSoldierState(SoldierState _state, float _time) override;
    void SetAttackState(AttackState _state) override;
    void OnDeath() override { DieUnderDeathAnchor(); }
    void OnShow_Blood() override {}

    bool IsGoAttack() const { return isGoAttack; }

    void OnUpdate_SoldierState();
    void OnUpdate_Attack();
    void OnUpdate_Move();
    void OnUpdate_Death() { StepRemoval(); }

protected:
    void RefreshTarget() override { OnRefreshEnemyObj(); }

private:
    void SetCapsule(bool enabled);

    bool isCreateGold = false;
    bool isGoAttack = false;
    bool refreshing = false;  // inside the game manager's group switch
};
