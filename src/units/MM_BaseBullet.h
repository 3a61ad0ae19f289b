#pragma once
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "data/BulletData.h"
#include "platform/core/Behaviour.h"
#include "platform/core/FieldList.h"
#include "platform/core/Ref.h"
#include "platform/physics/PlatformPhysics.h"
#include "units/BulletState.h"
#include "units/MM_Soldier.h"

namespace platform {
class Collider;
class SceneObject;
class SphereCollider;
class Template;
}  // namespace platform

// Anything a weapon launches. The virtual Init is what a barrage volley calls; the
// straight and ballistic projectiles derive from it too and share the effect and sweep
// helpers below.
class MM_BaseBullet : public platform::Behaviour {
public:
    virtual void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
                      int _layerType) {
        (void)_startPos;
        (void)_endPos;
        (void)_data;
        (void)_moveDis;
        (void)_layerType;
    }

    // Side of the firing unit to projectile layer: 0 the player's, anything else the enemy's.
    // -1 when the project has no such layer (small test worlds).
    static int BulletLayerOf(int _layerType);
    // The unit behind a collider: on its own object, else on the object of its body.
    static MM_Soldier* SoldierOf(platform::Collider& collider);
    static MM_Soldier* SoldierOf(platform::SceneObject* object);
    // Where the physics messages deliver a collider's news: its body's object, else its own.
    static platform::SceneObject* HitObjectOf(platform::Collider& collider);
    // Rotation that turns world up onto `normal` (identity for a zero normal).
    static glm::quat UpTo(const glm::vec3& normal);
    // The game clock that moves units and projectiles.
    static float GameDelta();
    // The level's anchors for projectiles and effects; nullptr (scene root) without a level.
    static platform::SceneObject* BulletAnchor();
    static platform::SceneObject* EffectAnchor();

protected:
    // The effect fields every launched projectile kind lists first, in this order.
    template <class T>
    static void DescribeEffectFields(platform::FieldList& f) {
        f.Add("impactParticle", &T::impactParticle);
        f.Add("impactScale", &T::impactScale);
        f.Add("projectileParticle", &T::projectileParticle);
        f.Add("projectileScale", &T::projectileScale);
        f.Add("muzzleParticle", &T::muzzleParticle);
        f.Add("muzzleScale", &T::muzzleScale);
    }

    // How far past a swept first touch an exploding projectile stops, so its sphere overlaps.
    static constexpr float kSweepInset = 0.05f;

    // The first solid thing a collider on `layer` would meet moving from `from` to `to`,
    // skipping `self`. Fast projectiles cover more than a unit's width between physics
    // steps, so contacts alone would miss some hits.
    std::optional<platform::PhysicsHit> SweepFirst(const glm::vec3& from, const glm::vec3& to, int layer, float radius,
                                                   const platform::Collider* self);
    // World radius of a sphere collider (its radius times the largest axis of its scale).
    static float WorldRadius(const platform::SphereCollider& sphere);

    // Bullets and missiles: on the firing side's layer, at rest, at `_startPos` facing `_endPos`.
    void StartStraightFlight(const glm::vec3& _startPos, const glm::vec3& _endPos, int _layerType);
    // The flight's clock on the game clock; true once `lifeTime` has run out.
    static bool StepLifeTime(float& life_time, float lifeTime);
    // Ends the flight for good: out of the physics at once (the rest of this frame's steps
    // must not meet it again), then destroyed. A pooled trail is hidden first.
    void EndFlight(platform::SceneObject* pooledTrail, platform::Ref<platform::SceneObject>& impactSlot);

    // Effects of one flight, each shown once into its slot. `scaleChildren` also scales each
    // direct child of the flash.
    void ShowMuzzle(platform::Ref<platform::SceneObject>& slot, const platform::Template* muzzle, float scale,
                    bool scaleChildren);
    void ShowImpact(platform::Ref<platform::SceneObject>& slot, const platform::Template* impact, float scale,
                    const glm::vec3& normal);
    // A pooled trail under this projectile at local zero, reused for the object's whole life.
    void SetupPooledTrail(const platform::Template* trail, float scale, platform::Ref<platform::SceneObject>& slot);
    // A trail spawned (not pooled) under this projectile, without child scaling.
    void SetupSpawnedTrail(const platform::Template* trail, float scale, platform::Ref<platform::SceneObject>& slot);

    // The explosion of missiles and shells: the sphere trigger on `colliderObj`, reset to
    // `minScale` for each flight and grown to its end.
    static void ResetExplosion(const platform::Ref<platform::SceneObject>& colliderObj, float minScale,
                               float& curScale);
    static void SetExplosionRadius(const platform::Ref<platform::SceneObject>& colliderObj, float radius);
    // One step of growth by `speed` x game clock; true once it has reached `maxScale` (clamped).
    static bool GrowExplosion(float& curScale, float maxScale, float speed);
    // The first solid thing the explosion sphere meets on the way from `from` to `to`.
    std::optional<platform::PhysicsHit> SweepExplosion(const glm::vec3& from, const glm::vec3& to,
                                                       const platform::Ref<platform::SceneObject>& colliderObj);
    // True for the trigger entry of an object the sweep already counted (and forgets it), so
    // that entry does not hurt twice.
    static bool IsSweptEntry(std::vector<platform::Ref<platform::SceneObject>>& sweptEntries,
                             platform::SceneObject* obj);
    // The explosion damage rule: the first entry turns the projectile to exploding and shows
    // the caller's effects (`onExplode`); every entry while it explodes hurts the unit there.
    template <class F>
    static void OnExplosionEntry(BulletState& state, MM_Soldier* soldier, float attack, F&& onExplode) {
        if (state == BulletState::Move) {
            state = BulletState::Collider;
            onExplode();
        }
        if (state == BulletState::Collider && soldier) soldier->OnAddHarm(attack);
    }
};
