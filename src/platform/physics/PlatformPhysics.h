#pragma once
#include <utility>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/FrameSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/core/Ref.h"

namespace platform {

class PlatformScene;
class Collider;
class SphereCollider;
class Body;
class SceneObject;

struct PhysicsHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// Puts the scene's colliders and bodies into the physics world and runs it once per fixed
// step: objects moved by code are written before the step, dynamic bodies are read back
// after it, then trigger and contact messages go to the behaviours on both sides (and to
// a body's object for colliders below it). Destroyed objects are never called.
class PlatformPhysics : public FrameSystem {
public:
    PlatformPhysics(PlatformScene& scene, const PhysicsLayers& layers);
    ~PlatformPhysics() override;

    void FixedStep(float dt) override;
    // Made on first use from the project's layers as they are then (settings load first).
    PhysicsWorld& World();
    // Colliders and bodies in the world: while there are any, the layer table is fixed.
    int BuiltCount() const;
    // The project's table changed while nothing was built: the next use makes a fresh world.
    void OnLayersChanged();

    std::optional<PhysicsHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = ~0u, bool hitTriggers = false);
    // What a collider on `layer` would meet (the project's collision matrix) moving from `from` to
    // `to`: every hit collider, nearest first, one hit each, with the point and surface normal where
    // it is first touched. For fast projectiles that may cross a unit between two steps. `radius` 0
    // casts a ray, more sweeps a sphere. Triggers only when `hitTriggers`; `ignore` (the projectile's
    // own collider) is skipped. Shapes already touched at `from` come first at distance 0. Sees
    // objects where they are now, also when moved since the last step. The pointers are good for
    // this frame (destroy is deferred).
    std::vector<PhysicsHit> Sweep(glm::vec3 from, glm::vec3 to, int layer, float radius = 0.0f,
                                  bool hitTriggers = false, const Collider* ignore = nullptr);
    std::vector<Collider*> OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask = ~0u,
                                         bool hitTriggers = false);

    // Called by the behaviours.
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Body& body);
    void Unregister(Body& body);
    void OnSphereRadiusChanged(SphereCollider& sphere);
    void OnTriggerChanged(Collider& collider);

private:
    static uint64_t Key(ColliderId id) { return (uint64_t(id.index) << 32) | id.generation; }
    void BuildDirty();
    void Build(Collider& c);
    void RemoveFromWorld(Collider& c);
    void SyncPosesIn();
    // Before a query: new colliders always, moved poses once per physics step or frame.
    void SyncForQuery();
    void SyncBodiesOut();
    void Deliver(const PhysicsMessage& m);
    SceneObject* ObjectOf(uint64_t owner) const;
    Collider* ColliderOf(ColliderId id) const;
    void MarkSubtreeDirty(SceneObject& object);
    // A layer outside the table (settings not loaded, a bad number) refuses the collider loudly.
    bool LayerInTable(const Collider& c, int layer) const;

    PlatformScene& scene;
    const PhysicsLayers& layers;
    std::unique_ptr<PhysicsWorld> world;
    std::vector<Ref<Collider>> colliders;
    std::vector<Ref<Body>> bodies;
    std::unordered_map<uint64_t, Ref<Collider>> byId;
    bool anyDirty = false;
    uint64_t stepCount = 0;
    std::pair<uint64_t, uint64_t> querySyncedAt{~0ull, ~0ull};  // (frame, step) of the last query sync
    uint64_t querySyncedLayers = ~0ull;                          // the scene's layer version then
};

uint64_t PhysicsOwnerOf(const SceneObject& object);

}  // namespace platform
