#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "game/IGameEvent.h"
#include "platform/core/Ref.h"
#include "units/MM_Soldier.h"
#include "units/RecoverState.h"

namespace platform {
class FieldList;
class SceneObject;
class Template;
}  // namespace platform

// The commander: steered by one finger, carries the gold stack on his back, pays it into
// zones, fires at enemies while standing once the army is attacking, regenerates after a
// pause, and fails the level when he dies (his stack falls to the ground first).
class MM_Player : public MM_Soldier, public IGameEvent {
public:
    static inline MM_Player* instance = nullptr;

    // animator, attackAnimTime, the weapons and their muzzles: MM_Soldier's.
    platform::Ref<platform::SceneObject> m_Backpack_Tra;
    platform::Ref<platform::SceneObject> m_Collider_Obj;
    platform::Ref<platform::SceneObject> m_UI_Obj;
    std::vector<platform::Ref<platform::SceneObject>> goldList_1;
    std::vector<platform::Ref<platform::SceneObject>> goldList_2;
    float recover = 1;
    float recoverInterval = 0.5f;
    float rotateSpeed = 5;
    int shakeType_AddGold = 7;
    int shakeType_SubGold = 8;
    platform::Ref<platform::SceneObject> enemyManager;
    platform::Ref<platform::SceneObject> enemyObj;
    bool isCanAttack = false;
    float curScale = 0;
    bool isStart = false;
    // The finger is steering; the HUD and the game manager clear it directly to stop him.
    bool isMove = false;
    // Kept at least this far from walls along the walking direction; the capsule's own
    // radius when that is larger.
    float wallDistance = 0.5f;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnCollisionEnter(const platform::Collision& collision) override;

    // ---- IGameEvent
    void OnInit() override;
    void OnGame_Win() override;

    void Init();
    void SetMoveDir(glm::vec3 _dir, float _var);
    void SetIsMove(bool _isMove) { isMove = _isMove; }
    bool IsMove() const { return isMove; }
    void SetSoldierState(SoldierState _state, float _time) override;
    void SetAttackState(AttackState _state) override;
    void OnIsCanAttack_True();
    void OnIsCanAttack_False();
    void OnRefreshEnemyObj();
    void OnStartShoot() override;
    void OnEndShoot() {}
    void OnPlayAnim_Shoot();
    void OnAddHarm(float _harm) override;
    void OnShow_Blood() override;
    void OnDeath() override;
    void SetRecoverState(RecoverState _state);
    RecoverState GetRecoverState() const { return recoverState; }

    // ---- the gold stack
    void OnInit_Gold();
    void OnAddGold(int _type, int _num, platform::SceneObject* _obj);
    void OnAddGold(int _type, int _num);
    bool OnSubGold(int _type, int _num, glm::vec3 _pos, std::function<void()> _action);
    void OnShowCurGold();
    void OnFallGold();

    void OnUpdate_Idle();
    void OnUpdate_Enemy();
    void OnUpdate_Move();
    void OnUpdate_RecoverState();

private:
    void SetCapsuleEnabled(bool enabled);
    void ShowDetector(bool shown);
    void ApplyDetectorScale();
    // The part of a step along `direction` that keeps wallDistance clear of "Wall" colliders;
    // `normal` (when given) gets the flattened face normal of the wall that cut the step short.
    float FreeDistance(const glm::vec3& from, const glm::vec3& direction, float distance,
                       glm::vec3* normal = nullptr) const;
    // Where a step of `distance` along `direction` really takes him: up to the wall, then the
    // rest of the step projected onto the wall, as far as the same check allows.
    glm::vec3 WallStep(const glm::vec3& from, const glm::vec3& direction, float distance) const;
    std::vector<platform::Ref<platform::SceneObject>>& GoldList(int type) { return type == 2 ? goldList_2 : goldList_1; }
    const platform::Template* GoldPrefab(int type) const;
    platform::SceneObject* SpawnGold(int type);
    void RefreshHudGold();

    float curRecoverTime = 0;
    RecoverState recoverState = RecoverState::FullBlood;
    float moveSpeedVar = 0;
    float curMoveSpeed = 0;
    glm::vec3 moveDir{0.0f};
    glm::vec3 endAngle{0.0f};
};
