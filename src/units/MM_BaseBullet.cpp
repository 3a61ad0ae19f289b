/*
 * Shared toolkit for projectiles: launching, life time, swept hit tests, effects and a growing
 * explosion sphere. It keeps no flight state itself; timers, effect slots and explosion sizes are
 * passed in by reference, so the caller owns them. A flight starts with StartStraightFlight, is
 * stepped with StepLifeTime and the sweeps, and finishes in EndFlight. Effects hang under the
 * shared effect anchor, while trails are attached to the projectile.
 */
#include "units/MM_BaseBullet.h"

#include <algorithm>
#include <cmath>

#include "data/ObjPool.h"
#include "data/StaticData.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/visual/Trail.h"
#include "units/MM_Soldier.h"

using namespace platform;

namespace {
// Both lives are in seconds and are handed to the timed Destroy, so the effects need no further
// care from the projectile.
constexpr float kMuzzleLife = 1.5f;
constexpr float kImpactLife = 0.5f;

// Sets each direct child's scale outright, replacing what its template had; deeper children just
// follow their parents. A trail's width is a separate number, so it is multiplied on request.
void ScaleDirectChildren(SceneObject& object, float scale, bool widenTrails) {
    for (SceneObject* child : object.Children()) {
        child->SetLocalScale(glm::vec3(scale));
        if (!widenTrails) continue;
        if (Trail* trail = child->Get<Trail>()) trail->width *= scale;
    }
}
}  // namespace

int MM_BaseBullet::BulletLayerOf(int _layerType) {
    // Side 0 is the player; any other value counts as the enemy.
    const std::string& name = _layerType == 0 ? StaticData::PLAYERBULLET : StaticData::ENEMYBULLET;
    return Platform::Current().Layers().LayerOf(name);
}

MM_Soldier* MM_BaseBullet::SoldierOf(SceneObject* object) { return object ? object->Get<MM_Soldier>() : nullptr; }

MM_Soldier* MM_BaseBullet::SoldierOf(Collider& collider) {
    // The collider's own object is asked first, then the object of the body it belongs to, so a
    // hit on a child collider still finds its unit.
    if (MM_Soldier* s = collider.Object().Get<MM_Soldier>()) return s;
    Body* body = collider.AttachedBody();
    return body ? body->Object().Get<MM_Soldier>() : nullptr;
}

SceneObject* MM_BaseBullet::HitObjectOf(Collider& collider) {
    Body* body = collider.AttachedBody();
    // Colliders that share one body give the same object, so a target made of several colliders
    // can be recognised as one.
    return body ? &body->Object() : &collider.Object();
}

glm::quat MM_BaseBullet::UpTo(const glm::vec3& normal) { return FromToRotation(glm::vec3(0, 1, 0), normal); }

float MM_BaseBullet::GameDelta() { return MM_GameManager::GetDeltaTime(); }

SceneObject* MM_BaseBullet::BulletAnchor() {
    return MM_GameTra::instance ? MM_GameTra::instance->m_Bullet_Tra.Get() : nullptr;
}

SceneObject* MM_BaseBullet::EffectAnchor() {
    return MM_GameTra::instance ? MM_GameTra::instance->m_Effect_Tra.Get() : nullptr;
}

float MM_BaseBullet::WorldRadius(const SphereCollider& sphere) {
    // A sphere cannot stretch, so the largest axis counts, with mirrored axes made positive:
    // radius 0.5 at scale (1, -3, 2) gives 1.5.
    const glm::vec3 s = glm::abs(sphere.Object().LossyScale());
    return sphere.radius * std::max({s.x, s.y, s.z});
}

std::optional<PhysicsHit> MM_BaseBullet::SweepFirst(const glm::vec3& from, const glm::vec3& to, int layer,
                                                    float radius, const Collider* self) {
    // A negative layer means there is no layer to test against, so nothing can be hit.
    if (layer < 0) return std::nullopt;
    for (const PhysicsHit& hit : Ctx().Physics().Sweep(from, to, layer, radius, false, self)) {
        // The projectile's other colliders (a body collider beside the explosion sphere) are not targets.
        if (&hit.collider->Object() == &Object() || hit.collider->Object().IsChildOf(&Object())) continue;
        return hit;
    }
    return std::nullopt;
}

void MM_BaseBullet::StartStraightFlight(const glm::vec3& _startPos, const glm::vec3& _endPos, int _layerType) {
    const int layer = BulletLayerOf(_layerType);
    // If the layer name is unknown, the object stays on the layer it already has.
    if (layer >= 0) Object().SetLayer(layer);
    // Clears any speed the body already had, so that it cannot carry into this flight.
    if (Body* body = Object().Get<Body>()) body->SetVelocity(glm::vec3(0.0f));
    Object().SetPosition(_startPos);
    // Equal points give no direction to face, so the current rotation is kept.
    if (_endPos != _startPos) Object().LookAt(_endPos);
}

bool MM_BaseBullet::StepLifeTime(float& life_time, float lifeTime) {
    life_time += GameDelta();
    // Reaching the limit exactly already counts as expired. The counter is not reset here, so
    // later calls keep returning true.
    return life_time >= lifeTime;
}

void MM_BaseBullet::EndFlight(SceneObject* pooledTrail, Ref<SceneObject>& impactSlot) {
    // Makes a second call harmless, for example when a hit and the end of the life time fall
    // together.
    if (Object().IsDestroying()) return;
    if (pooledTrail) pooledTrail->SetActive(false);
    // Only the reference is dropped; the impact effect stays visible until its own timer removes
    // it.
    impactSlot.Reset();
    // Switched off before Destroy, so the projectile is out of play even if the removal completes
    // later.
    Object().SetActive(false);
    Scene().Destroy(&Object());
}

void MM_BaseBullet::ShowMuzzle(Ref<SceneObject>& slot, const Template* muzzle, float scale, bool scaleChildren) {
    // The slot doubles as a guard: while it holds a flash, repeated calls do not spawn another.
    if (slot || !muzzle) return;
    SceneObject* flash = Scene().Instantiate(*muzzle, EffectAnchor());
    if (!flash) return;
    flash->SetPositionAndRotation(Object().Position(), Object().Rotation());
    flash->SetLocalScale(glm::vec3(scale));
    if (scaleChildren) ScaleDirectChildren(*flash, scale, false);
    Scene().Destroy(flash, kMuzzleLife);
    slot = flash;
}

void MM_BaseBullet::ShowImpact(Ref<SceneObject>& slot, const Template* impact, float scale, const glm::vec3& normal) {
    if (slot || !impact) return;
    SceneObject* effect = Scene().Instantiate(*impact, EffectAnchor());
    if (!effect) return;
    // Turns the effect's up axis to the surface normal, so it stands out from whatever was hit.
    effect->SetPositionAndRotation(Object().Position(), UpTo(normal));
    effect->SetLocalScale(glm::vec3(scale));
    ScaleDirectChildren(*effect, scale, false);
    Scene().Destroy(effect, kImpactLife);
    slot = effect;
}

void MM_BaseBullet::SetupPooledTrail(const Template* trail, float scale, Ref<SceneObject>& slot) {
    if (!trail) return;
    ObjPool* pool = ObjPool::instance;
    // The pool is told about the template before it is asked for an object of it.
    if (pool) pool->OnAddPool(trail);
    if (!slot) {
        // Without a pool the trail is simply instantiated, so the projectile still gets one.
        SceneObject* obj = pool ? pool->GetPoolObj(trail) : Scene().Instantiate(*trail);
        if (!obj) return;
        obj->SetParent(&Object(), false);
        obj->SetLocalPosition(glm::vec3(0.0f));
        obj->SetLocalRotation(glm::quat(1, 0, 0, 0));
        obj->SetLocalScale(glm::vec3(scale));
        ScaleDirectChildren(*obj, scale, true);
        slot = obj;
    }
    // Also reached when the slot was already filled, which turns an existing trail back on without
    // placing or scaling it again.
    slot->SetActive(true);
}

void MM_BaseBullet::SetupSpawnedTrail(const Template* trail, float scale, Ref<SceneObject>& slot) {
    if (!trail) return;
    if (!slot) {
        // Parented to the projectile from the start and never taken from the pool, unlike
        // SetupPooledTrail.
        SceneObject* obj = Scene().Instantiate(*trail, &Object());
        if (!obj) return;
        obj->SetLocalPosition(glm::vec3(0.0f));
        obj->SetLocalRotation(glm::quat(1, 0, 0, 0));
        obj->SetLocalScale(glm::vec3(scale));
        slot = obj;
    }
    slot->SetActive(true);
}

void MM_BaseBullet::ResetExplosion(const Ref<SceneObject>& colliderObj, float minScale, float& curScale) {
    curScale = minScale;
    // The object's scale goes back to 1, so the sphere's radius alone carries the explosion size.
    if (colliderObj) colliderObj->SetLocalScale(glm::vec3(1.0f));
    SetExplosionRadius(colliderObj, curScale);
}

void MM_BaseBullet::SetExplosionRadius(const Ref<SceneObject>& colliderObj, float radius) {
    if (!colliderObj) return;
    if (SphereCollider* sphere = colliderObj->Get<SphereCollider>()) sphere->SetRadius(radius);
}

bool MM_BaseBullet::GrowExplosion(float& curScale, float maxScale, float speed) {
    // Grows by game time and stops at the limit: from 2.8 with speed 5 and a step of 0.1 it
    // reaches 3.3, is clamped to a maximum of 3 and returns true.
    curScale += GameDelta() * speed;
    if (!(curScale >= maxScale)) return false;
    curScale = maxScale;
    return true;
}

std::optional<PhysicsHit> MM_BaseBullet::SweepExplosion(const glm::vec3& from, const glm::vec3& to,
                                                        const Ref<SceneObject>& colliderObj) {
    SphereCollider* sphere = colliderObj ? colliderObj->Get<SphereCollider>() : nullptr;
    // Without an explosion object the sweep uses the projectile's own layer and radius 0, which
    // makes it a thin line test.
    const int layer = colliderObj ? colliderObj->Layer() : Object().Layer();
    return SweepFirst(from, to, layer, sphere ? WorldRadius(*sphere) : 0.0f, sphere);
}

bool MM_BaseBullet::IsSweptEntry(std::vector<Ref<SceneObject>>& sweptEntries, SceneObject* obj) {
    auto swept = std::find_if(sweptEntries.begin(), sweptEntries.end(),
                              [obj](const Ref<SceneObject>& r) { return r.Get() == obj; });
    if (swept == sweptEntries.end()) return false;
    // Each entry is used up by one match, so asking again about the same object returns false
    // unless it was listed twice.
    sweptEntries.erase(swept);
    return true;
}
