/*
 * Flies a missile straight ahead, sweeping the path of each step for contacts, and turns it into a
 * growing blast at the first one. Init fills the flight data and arms the Move state; FixedUpdate
 * then ages the missile and steps either the flight or the blast. Contacts arrive from the sweep
 * and from trigger messages, and both go through OnHitObj, with sweptEntries keeping one contact
 * from counting twice. The missile ends when its life runs out or the blast is fully grown.
 */
#include "units/MM_Missile.h"


#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "units/MM_Soldier.h"

using namespace platform;

void MM_Missile::DescribeFields(FieldList& f) {
    DescribeEffectFields<MM_Missile>(f);
    f.Add("colliderMinScale", &MM_Missile::colliderMinScale);
    f.Add("colliderMaxScale", &MM_Missile::colliderMaxScale);
    f.Add("colliderSpeed", &MM_Missile::colliderSpeed);
    f.Add("m_Collider_obj", &MM_Missile::m_Collider_obj);
    f.Add("curColliderScale", &MM_Missile::curColliderScale);
    f.Add("impactNormal", &MM_Missile::impactNormal);
    f.Add("moveSpeed", &MM_Missile::moveSpeed);
    f.Add("attack", &MM_Missile::attack);
    f.Add("curAttack", &MM_Missile::curAttack);
    f.Add("lifeTime", &MM_Missile::lifeTime);
    f.Add("life_time", &MM_Missile::life_time);
    f.Add("moveDis", &MM_Missile::moveDis);
    f.Add("bulletState", &MM_Missile::bulletState);
}

void MM_Missile::Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
                      int _layerType) {
    StartStraightFlight(_startPos, _endPos, _layerType);
    // The blast sphere may sit on a child: it must hurt the side being fired at, not the shooter's.
    if (const int layer = BulletLayerOf(_layerType); layer >= 0 && m_Collider_obj) m_Collider_obj->SetLayer(layer);
    startPos = _startPos;
    moveDis = _moveDis;  // recorded only: a missile flies until it hits or its life ends
    OnStart();
    buttleData = _data;
    bulletState = BulletState::Start;
    // Kept at full length, not normalised; it is handed to ShowImpact later to orient the impact
    // effect along the line of fire.
    impactNormal = _endPos - _startPos;
    moveSpeed = static_cast<float>(_data.speed);
    attack = curAttack = static_cast<float>(_data.physicalATK);
    life_time = 0;
    lifeTime = static_cast<float>(_data.lifeTime);
    oriPos = direction = Object().Position();
    hitinfo.reset();
    // Entries left from an earlier flight would make OnTriggerEnter ignore a real contact of this
    // one.
    sweptEntries.clear();
    // Set last, because both update steps do nothing in Start: the missile neither ages nor moves
    // until its data is complete.
    bulletState = BulletState::Move;
}

void MM_Missile::OnStart() {
    SetupSpawnedTrail(projectileParticle, projectileScale, projectileParticleObj);
    ShowMuzzle(muzzleParticleObj, muzzleParticle, muzzleScale, false);
    ResetExplosion(m_Collider_obj, colliderMinScale, curColliderScale);
}

void MM_Missile::FixedUpdate() {
    if (Object().IsDestroying()) return;
    OnUpdate_LifeTime();
    // Ageing may just have ended the missile, and a finished one must not move or hurt anything
    // more in this step.
    if (Object().IsDestroying()) return;
    OnUpdate_BulletState();
}

void MM_Missile::OnUpdate_LifeTime() {
    if (bulletState == BulletState::Start) return;
    if (StepLifeTime(life_time, lifeTime)) OnDestroyObj();
}

void MM_Missile::OnUpdate_BulletState() {
    if (bulletState == BulletState::Collider) OnUpdate_Collider();
    else if (bulletState == BulletState::Move) OnUpdate_Move();
}

void MM_Missile::OnUpdate_Move() {
    const glm::vec3 from = Object().Position();
    const glm::vec3 forward = Object().Forward();
    const glm::vec3 to = from + forward * (moveSpeed * GameDelta());
    // The whole stretch is tested, not just its end. At speed 50 and a step of 0.02 s the missile
    // advances 1 unit, enough to jump over a thin collider between two positions.
    if (auto hit = SweepExplosion(from, to, m_Collider_obj)) {
        // Stop just inside the first touch, so the sphere truly overlaps it; what else
        // overlaps there reports in this step's trigger messages.
        Object().SetPosition(from + forward * (hit->distance + kSweepInset));
        hitinfo = hit;
        SceneObject* obj = HitObjectOf(*hit->collider);
        // Noted before the hit is handled, so the trigger message that follows for the same
        // overlap is recognised and skipped.
        sweptEntries.emplace_back(obj);
        OnHitObj(obj, SoldierOf(*hit->collider));
        return;
    }
    Object().SetPosition(to);
}

void MM_Missile::OnUpdate_Collider() {
    // The scale that ends the growth is still applied below, in the same step.
    if (GrowExplosion(curColliderScale, colliderMaxScale, colliderSpeed)) OnDestroyObj();
    SetExplosionRadius(m_Collider_obj, curColliderScale);
}

void MM_Missile::OnTriggerEnter(Collider& other) {
    if (Object().IsDestroying()) return;
    SceneObject* obj = HitObjectOf(other);
    if (!IsSweptEntry(sweptEntries, obj)) OnHitObj(obj, SoldierOf(other));
}

void MM_Missile::OnHitObj(SceneObject* obj, MM_Soldier* soldier) {
    (void)obj;
    // Nothing else in this class moves bulletState to Collider, so this call makes the switch that
    // starts the blast. The effect is passed as a callback, which leaves the helper to decide when
    // an entry should show it.
    OnExplosionEntry(bulletState, soldier, attack,
                     [this] { ShowImpact(impactParticleObj, impactParticle, impactScale, impactNormal); });
}

// The missile's trail is its own child, not pooled: it goes with the missile.
void MM_Missile::OnDestroyObj() { EndFlight(nullptr, impactParticleObj); }
