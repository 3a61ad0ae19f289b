#pragma once
// The base brings the row, state, reference and physics types these use.
#include "units/MM_BaseBullet.h"

// A straight-flying rocket that never steers; on its first trigger contact it explodes:
// a sphere trigger grows from colliderMinScale to colliderMaxScale and hurts each unit
// once per entry.
class MM_Missile : public MM_BaseBullet {
public:
    const platform::Template* impactParticle = nullptr;
    float impactScale = 1;
    const platform::Template* projectileParticle = nullptr;
    float projectileScale = 0.5f;
    const platform::Template* muzzleParticle = nullptr;
    float muzzleScale = 0.5f;

    float colliderMinScale = 1;
    float colliderMaxScale = 2;
    float colliderSpeed = 10;
    platform::Ref<platform::SceneObject> m_Collider_obj;  // carries the explosion sphere trigger
    glm::vec3 impactNormal{0.0f};
    BulletData buttleData;
    float moveSpeed = 0;
    float attack = 0;
    float curAttack = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
              int _layerType) override;
    void OnStart();
    void OnDestroyObj();

    void FixedUpdate() override;
    void OnTriggerEnter(platform::Collider& other) override;

    BulletState State() const { return bulletState; }
    float ColliderScale() const { return curColliderScale; }

private:
    void OnUpdate_LifeTime();
    void OnUpdate_BulletState();
    void OnUpdate_Move();
    void OnUpdate_Collider();
    // One entry of something into the explosion (or, before it, the missile's path).
    void OnHitObj(platform::SceneObject* obj, MM_Soldier* soldier);

    platform::Ref<platform::SceneObject> impactParticleObj;
    platform::Ref<platform::SceneObject> projectileParticleObj;
    platform::Ref<platform::SceneObject> muzzleParticleObj;
    float curColliderScale = 1;
    float lifeTime = 0;
    float life_time = 0;
    glm::vec3 startPos{0.0f};
    float moveDis = 0;
    BulletState bulletState = BulletState::Start;
    glm::vec3 oriPos{0.0f};
    glm::vec3 direction{0.0f};
    std::optional<platform::PhysicsHit> hitinfo;
    // Objects the sweep already counted; their next trigger entry is that same entry and
    // must not hurt again.
    std::vector<platform::Ref<platform::SceneObject>> sweptEntries;
};
