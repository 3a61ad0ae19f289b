/*
 * Flies a round in a straight line and ends it at its first hit, at the edge of its range or when
 * its time runs out. Init places the round and sets it moving; after that FixedUpdate checks clock
 * and range first, then sweeps the path and moves. Swept hits and physics messages meet in
 * OnCollisionObj, where the state lets only the first one count. Each way out goes through
 * OnDestroyObj.
 */
#include "units/MM_Bullet.h"

#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/SphereCollider.h"
#include "units/MM_Soldier.h"

using namespace platform;

void MM_Bullet::DescribeFields(FieldList& f) {
    DescribeEffectFields<MM_Bullet>(f);
    f.Add("impactNormal", &MM_Bullet::impactNormal);
    f.Add("speed", &MM_Bullet::speed);
    f.Add("attack", &MM_Bullet::attack);
    f.Add("curAttack", &MM_Bullet::curAttack);
    f.Add("lifeTime", &MM_Bullet::lifeTime);
    f.Add("life_time", &MM_Bullet::life_time);
    f.Add("moveDis", &MM_Bullet::moveDis);
    f.Add("bulletState", &MM_Bullet::bulletState);
}

void MM_Bullet::Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
                     int _layerType) {
    StartStraightFlight(_startPos, _endPos, _layerType);
    startPos = _startPos;
    moveDis = _moveDis;
    OnStart();
    buttleData = _data;
    bulletState = BulletState::Start;
    impactNormal = _endPos - _startPos;
    speed = static_cast<float>(_data.speed);
    attack = curAttack = static_cast<float>(_data.physicalATK);
    life_time = 0;
    lifeTime = static_cast<float>(_data.lifeTime);
    oriPos = direction = Object().Position();
    hitinfo.reset();
    // Set last, once range, speed and clock hold this flight's values: the step methods do nothing
    // while the state is Start.
    bulletState = BulletState::Move;
}

void MM_Bullet::OnStart() {
    SetupPooledTrail(projectileParticle, projectileScale, projectileParticleObj);
    ShowMuzzle(muzzleParticleObj, muzzleParticle, muzzleScale, true);
}

void MM_Bullet::FixedUpdate() {
    if (Object().IsDestroying()) return;
    OnUpdate_LifeTime();
    // The clock or range check may just have ended the flight; going on would sweep and move an
    // object already being destroyed.
    if (Object().IsDestroying()) return;
    OnUpdate_Move();
}

void MM_Bullet::OnUpdate_LifeTime() {
    if (bulletState == BulletState::Start) return;
    if (StepLifeTime(life_time, lifeTime) || glm::distance(Object().Position(), startPos) > moveDis) OnDestroyObj();
}

// Sweeps the step's path so a round faster than a unit is wide still meets it, and
// stops at the edge of the range instead of crossing it.
void MM_Bullet::OnUpdate_Move() {
    if (bulletState != BulletState::Move) return;
    const glm::vec3 from = Object().Position();
    const glm::vec3 forward = Object().Forward();
    float step = speed * GameDelta();
    const float left = moveDis - glm::distance(from, startPos);
    // With moveDis 10, 9 already flown and a step of 2, left is 1: the step is cut to 1 and the
    // round ends there. The sweep still covers that last stretch, so a target inside it is hit
    // before the range ends the flight.
    const bool reachesRange = step >= left;
    if (reachesRange) step = left > 0 ? left : 0;
    const glm::vec3 to = from + forward * step;

    const SphereCollider* sphere = Object().Get<SphereCollider>();
    const Collider* own = Object().Get<Collider>();
    if (auto hit = SweepFirst(from, to, Object().Layer(), sphere ? WorldRadius(*sphere) : 0.0f, own)) {
        Object().SetPosition(from + forward * hit->distance);
        hitinfo = hit;
        OnCollisionObj(HitObjectOf(*hit->collider));
        return;
    }
    Object().SetPosition(to);
    if (reachesRange) OnDestroyObj();
}

void MM_Bullet::OnCollisionEnter(const Collision& collision) { OnCollisionObj(collision.object); }

void MM_Bullet::OnTriggerEnter(Collider& other) { OnCollisionObj(HitObjectOf(other)); }

void MM_Bullet::OnCollisionObj(SceneObject* obj) {
    // The sweep and a physics message can report the same touch. The first sets Collider, so the
    // second returns here and the harm is dealt once.
    if (bulletState == BulletState::Collider || Object().IsDestroying()) return;
    bulletState = BulletState::Collider;
    life_time = 0;
    ShowImpact(impactParticleObj, impactParticle, impactScale, impactNormal);
    if (MM_Soldier* soldier = SoldierOf(obj)) soldier->OnAddHarm(curAttack);
    OnDestroyObj();
}

void MM_Bullet::OnDestroyObj() { EndFlight(projectileParticleObj.Get(), impactParticleObj); }
