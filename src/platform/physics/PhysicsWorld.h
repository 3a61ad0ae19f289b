#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/PhysicsLayers.h"

namespace platform {

// Colliders and bodies are owned by the world and reached through handles: index + generation,
// index 0 is never used, so a zero handle means "none". A handle of something removed stays
// harmless: every call with it does nothing and every getter returns its default.
struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNone() const { return index == 0; }
    bool operator==(const ColliderId&) const = default;
};

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNone() const { return index == 0; }
    bool operator==(const BodyId&) const = default;
};

// A world placement without scale: the scene bakes scale into the shape sizes it passes.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Box edges are rounded by Bullet's collision margin (0.04, or a tenth of the thinnest half size
// when smaller); hulls are grown by 0.01 beyond their points. Everything else is exact.
enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };
enum class BodyKind : uint8_t { Dynamic, Kinematic };

struct ColliderDef {
    ShapeKind shape = ShapeKind::Box;
    glm::vec3 halfExtents{0.5f};    // Box, and Mesh without usable points
    float radius = 0.5f;            // Sphere, Capsule
    float height = 2.0f;            // Capsule: tip to tip along local Y; never less than 2 * radius
    std::vector<glm::vec3> points;  // Mesh: the convex hull of these, in the collider's frame

    // Relative to the body's pose when attached to a body, else to the owner's pose below. The scene
    // folds the offsets of child objects between the collider and its body into this.
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};

    BodyId body;  // none: a static collider, placed by `pose` and SetColliderPose
    Pose pose;    // static colliders only: the owner's world pose

    int layer = 0;
    bool enabled = true;
    bool trigger = false;
    float friction = 0.5f;  // static solids; a body's solids use the body's material
    float restitution = 0.0f;
    uint64_t owner = 0;  // the scene object the collider reports to

    static ColliderDef Box(glm::vec3 halfExtents);
    static ColliderDef Sphere(float radius);
    static ColliderDef Capsule(float radius, float height);
    static ColliderDef Hull(std::vector<glm::vec3> points);
};

struct BodyDef {
    BodyKind kind = BodyKind::Dynamic;
    Pose pose;
    float mass = 1.0f;  // dynamic only; at least a small positive value is used
    bool useGravity = true;
    glm::vec3 linearVelocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // radians per second
    glm::bvec3 freezeRotation{false};
    glm::bvec3 freezePosition{false};
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float friction = 0.5f;
    float restitution = 0.0f;
    uint64_t owner = 0;  // the scene object carrying the body; colliders under it report it as body owner
};

enum class MessageKind : uint8_t { Trigger, Contact };
enum class MessagePhase : uint8_t { Enter, Stay, Exit };

struct MessageSide {
    ColliderId collider;
    BodyId body;             // none for a static collider
    uint64_t owner = 0;      // the collider's owner
    uint64_t bodyOwner = 0;  // the owner of the collider's body, 0 without a body
};

// One step's news about one pair. Sides are ordered by collider index, so a pair always
// reads the same way round.
struct PhysicsMessage {
    MessageKind kind = MessageKind::Contact;
    MessagePhase phase = MessagePhase::Enter;
    MessageSide a;
    MessageSide b;
    glm::vec3 point{0.0f};   // enter and stay: the deepest touching point
    glm::vec3 normal{0.0f};  // contacts: unit normal pointing from b toward a
};

struct RaycastHit {
    ColliderId collider;
    BodyId body;
    uint64_t owner = 0;
    uint64_t bodyOwner = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// The physics world of one scene on Bullet.
//
// A step is: the scene writes poses of what code moved (SetBodyPose, SetColliderPose), Step(dt) runs
// exactly one Bullet step and then compares this step's touching pairs with the last step's to make
// the messages. Touching is decided from the narrow phase at the start of the step (Bullet's order),
// so a trigger reports exactly what overlaps its shape, never what only overlaps its bounding box.
//
// Rules of the messages:
//   - trigger enter/stay/exit when at least one side is a trigger and at least one side has a body;
//   - contact enter/stay/exit when both sides are solid and at least one has a dynamic body;
//   - stay comes every step while touching, the enter step included; per step all exits come
//     first, then each touching pair's enter (when new) followed by its stay;
//   - colliders of one body never meet each other, and layers the matrix keeps apart never meet;
//   - removing, disabling or changing (trigger flag, layer, body kind) a collider drops its pairs
//     without an exit; if it still overlaps once back, a new enter follows. Changing a sphere's
//     radius or moving a collider keeps its pairs.
class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsLayers& layers, glm::vec3 gravity = {0.0f, -9.81f, 0.0f});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsLayers& Layers() const;

    BodyId CreateBody(const BodyDef& def);
    // Its colliders stay and become static ones at their current world placement.
    void RemoveBody(BodyId id);
    bool IsValid(BodyId id) const;

    ColliderId CreateCollider(const ColliderDef& def);
    void RemoveCollider(ColliderId id);
    bool IsValid(ColliderId id) const;

    void SetColliderEnabled(ColliderId id, bool enabled);
    void SetColliderTrigger(ColliderId id, bool trigger);
    void SetColliderLayer(ColliderId id, int layer);
    // Spheres only; keeps the collider's pairs, so a growing sphere reports each overlap once.
    void SetSphereRadius(ColliderId id, float radius);
    // Static colliders: the owner's world pose. Ignored for colliders under a body.
    void SetColliderPose(ColliderId id, const Pose& pose);
    void SetColliderLocalPose(ColliderId id, glm::vec3 localPosition, glm::quat localRotation);

    bool IsColliderEnabled(ColliderId id) const;
    bool IsColliderTrigger(ColliderId id) const;
    int GetColliderLayer(ColliderId id) const;
    float GetSphereRadius(ColliderId id) const;
    uint64_t GetColliderOwner(ColliderId id) const;
    BodyId GetColliderBody(ColliderId id) const;
    // The collider's world placement (body or owner pose combined with its local offset).
    Pose GetColliderWorldPose(ColliderId id) const;

    // Dynamic bodies jump there (velocity kept). Kinematic bodies move there during the next step,
    // pushing what is in the way, unless `teleport` is set.
    void SetBodyPose(BodyId id, const Pose& pose, bool teleport = false);
    Pose GetBodyPose(BodyId id) const;
    void SetBodyKind(BodyId id, BodyKind kind);
    BodyKind GetBodyKind(BodyId id) const;
    void SetUseGravity(BodyId id, bool useGravity);
    bool GetUseGravity(BodyId id) const;
    // Velocities apply to dynamic bodies; a kinematic body's velocity is what its last move implied.
    void SetLinearVelocity(BodyId id, glm::vec3 velocity);
    glm::vec3 GetLinearVelocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, glm::vec3 velocity);
    glm::vec3 GetAngularVelocity(BodyId id) const;
    void SetFreezeRotation(BodyId id, glm::bvec3 freeze);
    void SetFreezePosition(BodyId id, glm::bvec3 freeze);
    uint64_t GetBodyOwner(BodyId id) const;
    bool IsBodySleeping(BodyId id) const;

    // One Bullet step of exactly dt (no substeps), then the message pass.
    void Step(float dt);
    // The last step's messages; valid until the next Step.
    const std::vector<PhysicsMessage>& Messages() const;
    // Calls `handler` for the last step's messages in order, skipping those whose collider was
    // removed meanwhile (also by an earlier call of the handler), so no destroyed owner is called.
    void DispatchMessages(const std::function<void(const PhysicsMessage&)>& handler) const;

    // The nearest enabled collider on a layer in `layerMask` (bit i = layer i) along the ray.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = ~0u, bool hitTriggers = false) const;
    // Every enabled collider on a layer in `layerMask` met on the way from `from` to `to`, nearest
    // first, one hit per collider (where it is first touched). `radius` 0 casts a ray, more sweeps a
    // sphere of that radius. `ignore` (a projectile's own collider) is never reported. A shape the
    // ray starts inside, or the sphere already overlaps at `from`, is reported at distance 0 with
    // point `from` and the normal facing back along the way.
    std::vector<RaycastHit> Sweep(glm::vec3 from, glm::vec3 to, float radius = 0.0f, uint32_t layerMask = ~0u,
                                  bool hitTriggers = false, ColliderId ignore = {}) const;
    // Every enabled collider on a layer in `layerMask` whose shape overlaps the sphere.
    std::vector<ColliderId> OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask = ~0u,
                                          bool hitTriggers = false) const;

    int BodyCount() const;
    int ColliderCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
