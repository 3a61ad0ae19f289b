/*
 * Lobs a shell along a parabola and, at its first touch, turns it into a growing explosion. Init
 * works out the launch velocity from distance and speed; FixedUpdate then runs either the flight
 * or the explosion, followed by the life clock. Swept hits and trigger entries both reach
 * OnHitObj, with sweptEntries keeping one touch from counting twice. The state moves from Start to
 * Move to Collider and goes back only through another Init.
 */
#include "units/MM_Cannon.h"

#include <cmath>

#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "units/MM_Soldier.h"

using namespace platform;

namespace {
// std::atan2 gives radians, while the Euler angles here are in degrees.
constexpr float kRadToDeg = 57.29578f;
}

void MM_Cannon::DescribeFields(FieldList& f) {
    DescribeEffectFields<MM_Cannon>(f);
    f.Add("colliderMinScale", &MM_Cannon::colliderMinScale);
    f.Add("colliderMaxScale", &MM_Cannon::colliderMaxScale);
    f.Add("colliderSpeed", &MM_Cannon::colliderSpeed);
    f.Add("m_Collider_obj", &MM_Cannon::m_Collider_obj);
    f.Add("curColliderScale", &MM_Cannon::curColliderScale);
    f.Add("impactNormal", &MM_Cannon::impactNormal);
    f.Add("speed", &MM_Cannon::speed);
    f.Add("attack", &MM_Cannon::attack);
    f.Add("lifeTime", &MM_Cannon::lifeTime);
    f.Add("life_time", &MM_Cannon::life_time);
    f.Add("dTime", &MM_Cannon::dTime);
    f.Add("time", &MM_Cannon::time);
    f.Add("bulletState", &MM_Cannon::bulletState);
}

void MM_Cannon::Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
                     int _layerType) {
    (void)_moveDis;
    Init(_startPos, _endPos, _data, _layerType);
}

void MM_Cannon::Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, int _layerType) {
    const int layer = BulletLayerOf(_layerType);
    if (layer >= 0) {
        Object().SetLayer(layer);
        // The explosion sphere sits on its own object, so it needs the firing side's layer as well
        // as the shell.
        if (m_Collider_obj) m_Collider_obj->SetLayer(layer);
    }
    // ShowImpact fills its slot once per flight, so an impact left from an earlier one is removed
    // and the slot emptied.
    if (impactParticleObj) Scene().Destroy(impactParticleObj.Get());
    impactParticleObj.Reset();
    OnStart();
    buttleData = _data;
    bulletState = BulletState::Start;
    startPos = _startPos;
    endPos = _endPos;
    speed = static_cast<float>(_data.speed);
    attack = static_cast<float>(_data.physicalATK);
    life_time = 0;
    dTime = 0;
    lifeTime = static_cast<float>(_data.lifeTime);

    // A target at the muzzle, or a speed of 0, would make the flight time 0 (or endless)
    // and the launch velocity divide by zero: fly at least kMinFlightTime.
    const float distance = glm::distance(endPos, startPos);
    time = speed > 0 ? distance / speed : kMinFlightTime;
    // The negated test also catches NaN, and isfinite catches an endless time. A distance of 0.3
    // at speed 10 gives 0.03 and is raised to 0.05.
    if (!(time >= kMinFlightTime) || !std::isfinite(time)) time = kMinFlightTime;
    Object().SetPosition(startPos);
    const glm::vec3 d = endPos - startPos;
    // The 4.9 is half of 9.8: the extra upward speed cancels the fall over the planned time. For a
    // level target 20 away at speed 10, time is 2 and the upward speed 9.8, so the height at the
    // end is 9.8 * 2 - 4.9 * 4 = 0.
    verticalSpeed = glm::vec3(d.x / time, time * 4.9f + d.y / time, d.z / time);
    Gravity = glm::vec3(0.0f);
    // Flight rewrites only x and y of this angle, so the roll the shell has now is kept.
    currentAngle = Object().EulerAngles();
    // An entry left from an earlier flight would swallow a real trigger entry in this one.
    sweptEntries.clear();
    bulletState = BulletState::Move;
}

void MM_Cannon::OnStart() {
    SetupPooledTrail(projectileParticle, projectileScale, projectileParticleObj);
    ShowMuzzle(muzzleParticleObj, muzzleParticle, muzzleScale, true);
    ResetExplosion(m_Collider_obj, colliderMinScale, curColliderScale);
}

void MM_Cannon::FixedUpdate() {
    if (Object().IsDestroying()) return;
    OnUpdate_BulletState();
    if (Object().IsDestroying()) return;
    OnUpdate_LifeTime();
}

// One branch runs per step, so the explosion starts growing in the step after the hit.
void MM_Cannon::OnUpdate_BulletState() {
    if (bulletState == BulletState::Collider) OnUpdate_BulletState_Collider();
    else if (bulletState == BulletState::Move) OnUpdate_BulletState_Move();
}

void MM_Cannon::OnUpdate_BulletState_Move() {
    const float delta = GameDelta();
    dTime += delta;
    // Computed afresh from the total flight time, not added up, so verticalSpeed stays the
    // untouched launch velocity.
    Gravity.y = g * dTime;
    const glm::vec3 velocity = verticalSpeed + Gravity;
    const glm::vec3 from = Object().Position();
    const glm::vec3 to = from + velocity * delta;

    const auto hit = SweepExplosion(from, to, m_Collider_obj);
    if (hit) {
        const float length = glm::distance(from, to);
        // A step of no length has no direction; dividing by it would give NaN.
        const glm::vec3 dir = length > 0 ? (to - from) / length : glm::vec3(0.0f);
        Object().SetPosition(from + dir * (hit->distance + kSweepInset));
    } else {
        Object().SetPosition(to);
    }

    // Pitch from the horizontal speed, so a shell fired along any axis (or straight up)
    // points along its path; the heading follows the path whenever it has one.
    const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // Climbing gives a negative pitch: equal upward and horizontal speeds give -45, straight up
    // -90.
    currentAngle.x = -kRadToDeg * std::atan2(velocity.y, horizontal);
    currentAngle.y = horizontal > 1e-4f ? kRadToDeg * std::atan2(velocity.x, velocity.z) : Object().EulerAngles().y;
    Object().SetEulerAngles(currentAngle);

    // Handled after position and angle are set, so the impact is shown with the shell already in
    // its final pose.
    if (hit) {
        SceneObject* obj = HitObjectOf(*hit->collider);
        // Recorded before the hit is handled, so that OnTriggerEnter can drop the physics' own
        // report of this overlap.
        sweptEntries.emplace_back(obj);
        OnHitObj(obj, SoldierOf(*hit->collider));
    }
}

void MM_Cannon::OnUpdate_BulletState_Collider() {
    // With the default sizes 1 to 2 and speed 10, growth lasts 0.1 seconds of game clock.
    if (GrowExplosion(curColliderScale, colliderMaxScale, colliderSpeed)) OnDestroyObj();
    SetExplosionRadius(m_Collider_obj, curColliderScale);
}

// The clock runs on through the explosion and is not restarted at the hit, so it can also end a
// shell that is still growing.
void MM_Cannon::OnUpdate_LifeTime() {
    if (bulletState == BulletState::Start) return;
    if (StepLifeTime(life_time, lifeTime)) OnDestroyObj();
}

void MM_Cannon::OnTriggerEnter(Collider& other) {
    if (Object().IsDestroying()) return;
    SceneObject* obj = HitObjectOf(other);
    if (!IsSweptEntry(sweptEntries, obj)) OnHitObj(obj, SoldierOf(other));
}

// Hitting the ground gives no soldier: the shell explodes and harms nobody yet. Units the growing
// sphere reaches later come through here too, and each such entry deals the full attack value.
void MM_Cannon::OnHitObj(SceneObject* obj, MM_Soldier* soldier) {
    (void)obj;
    // Unlike a missile's, a shell's trail goes out at the hit.
    OnExplosionEntry(bulletState, soldier, attack, [this] {
        ShowImpact(impactParticleObj, impactParticle, impactScale, impactNormal);
        if (projectileParticleObj) projectileParticleObj->SetActive(false);
    });
}

void MM_Cannon::OnDestroyObj() { EndFlight(projectileParticleObj.Get(), impactParticleObj); }
