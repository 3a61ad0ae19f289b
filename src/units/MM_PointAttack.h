#pragma once
#include <cstdint>

// The base brings the row, state, reference and physics types these use.
#include "units/MM_BaseBullet.h"

// A barrage placed straight on its target point. After delayTime it drops up to createNum
// falling shells, one every createInterval, scattered over createScope around the point,
// while a damage sphere there switches on colliderTime after the start, grows to
// colliderMaxScale and hurts every unit once per entry. It ends lifeTime after the start.
// Every clock runs on the game clock.
class MM_PointAttack : public MM_BaseBullet {
public:
    const platform::Template* m_Bullet_Prefab = nullptr;
    float bulletScale = 0.5f;
    int createNum = 5;
    float createInterval = 0.5f;
    bool isRandom = true;
    glm::vec2 createScope{-5.0f, 5.0f};
    platform::Ref<platform::SceneObject> m_CreateStartPos_Tra;
    platform::Ref<platform::SceneObject> m_CreateEndPos_Tra;
    bool isMove = true;
    float moveSpeed = 2;
    const platform::Template* muzzleParticle = nullptr;
    float muzzleScale = 0.5f;
    // Shows queue on the camera and pause the game: a strike fired again and again (the
    // gunship's volleys) leaves this off.
    bool isCameraMove = true;
    float colliderTime = 0.5f;
    float colliderMinScale = 1;
    float colliderMaxScale = 2;
    float colliderSpeed = 10;
    platform::Ref<platform::SceneObject> m_Collider_obj;
    float delayTime = 1;
    float lifeTime = 2;
    glm::vec3 impactNormal{0.0f};
    BulletData buttleData;
    float speed = 0;
    float attack = 0;
    float curAttack = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
              int _layerType) override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;

    void OnStart();
    void OnCreateBullet();
    void OnDestroyObj();

    BulletState State() const { return bulletState; }
    bool IsCreate() const { return isCreate; }
    int CurCreateNum() const { return curCreateNum; }
    float CurLifeTime() const { return curLifeTime; }
    float ColliderScale() const { return curColliderScale; }
    platform::SceneObject* MuzzleParticleObj() const { return muzzleParticleObj.Get(); }

private:
    void OnUpdate_LifeTime();
    void OnUpdate_CreateBullet();
    void OnUpdate_Collider();
    platform::Routine IInit();

    bool isCreate = false;
    float curCreateTime = 0;
    int curCreateNum = 0;
    platform::Ref<platform::SceneObject> muzzleParticleObj;
    float curCollTime = 0;
    float curColliderScale = 1;
    float curLifeTime = 0;
    BulletState bulletState = BulletState::Start;
    uint64_t initRoutine = 0;
};
