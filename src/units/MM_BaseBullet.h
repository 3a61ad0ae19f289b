#pragma once
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "data/BulletData.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/PlatformPhysics.h"

namespace platform {
class Collider;
class SceneObject;
class SphereCollider;
class Template;
}  // namespace platform

class MM_Soldier;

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
    // How far past a swept first touch an exploding projectile stops, so its sphere overlaps.
    static constexpr float kSweepInset = 0.05f;

    // The first solid thing a collider on `layer` would meet moving from `from` to `to`,
    // skipping `self`. Fast projectiles cover more than a unit's width between physics
    // steps, so contacts alone would miss some hits.
    std::optional<platform::PhysicsHit> SweepFirst(const glm::vec3& from, const glm::vec3& to, int layer, float radius,
                                                   const platform::Collider* self);
    // World radius of a sphere collider (its radius times the largest axis of its scale).
    static float WorldRadius(const platform::SphereCollider& sphere);

    // Effects of one flight. `scaleChildren` also scales each direct child (and widens trails).
    platform::SceneObject* SpawnMuzzle(const platform::Template* muzzle, float scale, bool scaleChildren);
    platform::SceneObject* SpawnImpact(const platform::Template* impact, float scale, const glm::vec3& normal);
    // A pooled trail under this projectile at local zero, reused for the object's whole life.
    void SetupPooledTrail(const platform::Template* trail, float scale, platform::Ref<platform::SceneObject>& slot);
    // A trail spawned (not pooled) under this projectile, without child scaling.
    void SetupSpawnedTrail(const platform::Template* trail, float scale, platform::Ref<platform::SceneObject>& slot);
};
