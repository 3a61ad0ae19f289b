#pragma once
// The base brings the row, state, reference and physics types these use.
#include "units/MM_BaseBullet.h"

namespace platform {
struct Collision;
}

// A straight-flying round: hurts the first thing it touches (a unit, a wall, the ground)
// and vanishes; never flies beyond its unit's attack range.
class MM_Bullet : public MM_BaseBullet {
public:
    const platform::Template* impactParticle = nullptr;
    float impactScale = 1;
    const platform::Template* projectileParticle = nullptr;
    float projectileScale = 0.5f;
    const platform::Template* muzzleParticle = nullptr;
    float muzzleScale = 0.5f;

    glm::vec3 impactNormal{0.0f};
    BulletData buttleData;
    float speed = 0;
    float attack = 0;
    float curAttack = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
              int _layerType) override;
    void OnStart();
    void OnCollisionObj(platform::SceneObject* obj);
    void OnDestroyObj();

    void FixedUpdate() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider& other) override;

    BulletState State() const { return bulletState; }
    float LifeTime() const { return life_time; }

private:
    void OnUpdate_LifeTime();
    void OnUpdate_Move();

    platform::Ref<platform::SceneObject> impactParticleObj;
    platform::Ref<platform::SceneObject> projectileParticleObj;
    platform::Ref<platform::SceneObject> muzzleParticleObj;
    float lifeTime = 0;
    float life_time = 0;
    glm::vec3 startPos{0.0f};
    float moveDis = 0;
    BulletState bulletState = BulletState::Start;
    glm::vec3 oriPos{0.0f};
    glm::vec3 direction{0.0f};
    std::optional<platform::PhysicsHit> hitinfo;  // the swept hit that ended the flight
};
