#pragma once
// The base brings the row, state, reference and physics types these use.
#include "units/MM_BaseBullet.h"

// A ballistic shell: flies a parabola under gravity 9.8 that passes through its target
// point after distance / speed seconds, then flies on along the same law until it touches
// something, and explodes like a missile.
class MM_Cannon : public MM_BaseBullet {
public:
    static constexpr float g = -9.8f;
    // Shortest planned flight: a target at the muzzle (or a speed of 0) would otherwise
    // divide the launch velocity by zero.
    static constexpr float kMinFlightTime = 0.05f;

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
    glm::vec3 impactNormal{0.0f, 1.0f, 0.0f};              // editor-set for shells
    BulletData buttleData;
    float speed = 0;
    float attack = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, int _layerType);
    // A barrage volley's call: the travel limit does not apply to shells.
    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
              int _layerType) override;
    void OnStart();
    void OnDestroyObj();

    void FixedUpdate() override;
    void OnTriggerEnter(platform::Collider& other) override;

    BulletState State() const { return bulletState; }
    float ColliderScale() const { return curColliderScale; }
    float PlannedTime() const { return time; }
    const glm::vec3& LaunchVelocity() const { return verticalSpeed; }
    const glm::vec3& EndPos() const { return endPos; }
    const glm::vec3& CurrentAngle() const { return currentAngle; }

private:
    void OnUpdate_BulletState();
    void OnUpdate_BulletState_Move();
    void OnUpdate_BulletState_Collider();
    void OnUpdate_LifeTime();
    void OnHitObj(platform::SceneObject* obj, MM_Soldier* soldier);

    platform::Ref<platform::SceneObject> impactParticleObj;
    platform::Ref<platform::SceneObject> projectileParticleObj;
    platform::Ref<platform::SceneObject> muzzleParticleObj;
    float height = 2;
    float curColliderScale = 1;
    glm::vec3 startPos{0.0f};
    glm::vec3 endPos{0.0f};
    float lifeTime = 0;
    float life_time = 0;
    glm::vec3 verticalSpeed{0.0f};
    glm::vec3 Gravity{0.0f};
    glm::vec3 currentAngle{0.0f};
    float dTime = 0;
    float time = 0;
    BulletState bulletState = BulletState::Start;
    std::vector<platform::Ref<platform::SceneObject>> sweptEntries;
};
