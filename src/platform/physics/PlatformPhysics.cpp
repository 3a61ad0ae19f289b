/*
 * Keeps one PhysicsWorld matched to a scene's Collider and Body behaviours, and turns its ids back
 * into Collider pointers for messages and queries. Bodies enter the world as soon as they
 * register, while colliders are only marked dirty and get built at the next FixedStep or query. A
 * step builds, pushes in what code moved, steps the world, copies dynamic poses back and then
 * delivers messages, in that order. Stored placement versions tell a pose set by code from one
 * that physics wrote itself.
 */
#include "platform/physics/PlatformPhysics.h"

#include <algorithm>

#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

// Packs the handle with its index in the upper 32 bits and its generation in the lower: index 5,
// generation 2 becomes 0x0000000500000002. ObjectOf unpacks the same layout, so the two must
// change together.
uint64_t PhysicsOwnerOf(const SceneObject& object) {
    const Handle h = object.GetHandle();
    return (uint64_t(h.index) << 32) | h.generation;
}

PlatformPhysics::PlatformPhysics(PlatformScene& scene, const PhysicsLayers& layers) : scene(scene), layers(layers) {}

PlatformPhysics::~PlatformPhysics() = default;

PhysicsWorld& PlatformPhysics::World() {
    // Created on first use, so a scene without physics never pays for a world.
    if (!world) world = std::make_unique<PhysicsWorld>(layers);
    return *world;
}

int PlatformPhysics::BuiltCount() const { return world ? world->ColliderCount() + world->BodyCount() : 0; }

void PlatformPhysics::OnLayersChanged() {
    // An empty world is dropped so that the next World() call constructs one from the current
    // layers. A world with anything built in it stays, because colliders and bodies hold ids into
    // it.
    if (BuiltCount() == 0) world.reset();
}

bool PlatformPhysics::LayerInTable(const Collider& c, int layer) const {
    // With 8 layers, 0 to 7 pass while -1 and 8 are refused; an empty table refuses every layer.
    if (layer >= 0 && layer < layers.Count()) return true;
    spdlog::error("physics: collider on '{}' refused: layer {} is not among the {} project layers "
                  "(are the project settings loaded?)",
                  c.Object().Name(), layer, layers.Count());
    return false;
}

SceneObject* PlatformPhysics::ObjectOf(uint64_t owner) const {
    return scene.Registry().Object(Handle{uint32_t(owner >> 32), uint32_t(owner & 0xffffffffu)});
}

Collider* PlatformPhysics::ColliderOf(ColliderId id) const {
    auto it = byId.find(Key(id));
    // Ids from before a removal or rebuild yield null, since RemoveFromWorld erases their entry.
    // Callers must check.
    return it == byId.end() ? nullptr : it->second.Get();
}

// ---- registration ----

void PlatformPhysics::Register(Collider& c) {
    // The collider reaches the world only when BuildDirty runs. Registering again forces a rebuild
    // but adds no second list entry.
    c.dirty = true;
    anyDirty = true;
    if (std::find(colliders.begin(), colliders.end(), &c) == colliders.end()) colliders.emplace_back(&c);
}

void PlatformPhysics::Unregister(Collider& c) {
    RemoveFromWorld(c);
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
}

void PlatformPhysics::RemoveFromWorld(Collider& c) {
    if (c.id.IsNone()) return;
    // The key comes from c.id, so the entry has to go before the id is cleared.
    byId.erase(Key(c.id));
    World().RemoveCollider(c.id);
    c.id = ColliderId{};
    c.attachedBody.Reset();
}

void PlatformPhysics::MarkSubtreeDirty(SceneObject& object) {
    // A rebuild is how a collider changes its body: Build searches upward again and takes the
    // nearest usable one.
    for (Collider* c : object.GetAllInChildren<Collider>(false)) {
        c->dirty = true;
        anyDirty = true;
    }
}

void PlatformPhysics::Register(Body& b) {
    SceneObject& o = b.Object();
    BodyDef def;
    def.kind = b.isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    def.pose = {o.Position(), o.Rotation()};
    def.mass = b.mass;
    def.useGravity = b.useGravity;
    // Unregister stores the last linear velocity here, so a body that is registered again carries
    // on with it.
    def.linearVelocity = b.pendingVelocity;
    def.angularVelocity = b.pendingAngularVelocity;
    def.freezeRotation = b.freezeRotation;
    def.freezePosition = b.freezePosition;
    def.linearDamping = b.drag;
    def.angularDamping = b.angularDrag;
    def.owner = PhysicsOwnerOf(o);
    b.id = World().CreateBody(def);
    // The world already has this pose; without the stored version the next SyncPosesIn would take
    // it for a move made by code.
    b.syncedVersion = o.PlacementVersion();
    bodies.emplace_back(&b);
    MarkSubtreeDirty(o);  // its colliders now belong to it
}

void PlatformPhysics::Unregister(Body& b) {
    if (!b.id.IsNone()) {
        // Must be read before RemoveBody, as the getter returns only its default for a removed
        // body.
        b.pendingVelocity = World().GetLinearVelocity(b.id);
        World().RemoveBody(b.id);
        b.id = BodyId{};
    }
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    MarkSubtreeDirty(b.Object());  // they become static, or belong to a body further up
}

void PlatformPhysics::OnSphereRadiusChanged(SphereCollider& sphere) {
    // A sphere not yet in the world needs nothing here, because Build takes its radius from Shape.
    if (sphere.id.IsNone()) return;
    const ColliderDef shape = sphere.Shape(sphere.Object().LossyScale());
    World().SetSphereRadius(sphere.id, shape.radius);
}

void PlatformPhysics::OnTriggerChanged(Collider& c) {
    if (!c.id.IsNone()) World().SetColliderTrigger(c.id, c.isTrigger);
}

// ---- building ----

static Body* EnabledBodyAbove(SceneObject& object) {
    // Starts at the object itself, so its own body wins over one on a parent. Bodies without an id
    // are passed over, as a collider could not be attached to them.
    for (SceneObject* o = &object; o; o = o->Parent())
        for (Body* b : o->GetAll<Body>())
            if (b->IsActiveAndEnabled() && !b->Id().IsNone()) return b;
    return nullptr;
}

void PlatformPhysics::Build(Collider& c) {
    RemoveFromWorld(c);
    SceneObject& o = c.Object();
    const glm::vec3 scale = o.LossyScale();
    // Recorded even when the layer is refused below, so SyncPosesIn tries again only after the
    // layer changes instead of logging the error on every pass.
    c.builtLayer = o.Layer();
    if (!LayerInTable(c, o.Layer())) {
        c.dirty = false;  // stays out of the world until its layer changes or it is enabled again
        return;
    }
    ColliderDef def = c.Shape(scale);
    def.trigger = c.isTrigger;
    def.layer = o.Layer();
    def.owner = PhysicsOwnerOf(o);
    Body* body = EnabledBodyAbove(o);
    if (body) {
        const SceneObject& bo = body->Object();
        const glm::quat inverse = glm::inverse(bo.Rotation());
        def.body = body->Id();
        // The collider's centre in the body's frame, left in world units because poses carry no
        // scale. For a body at (10,0,0) turned 90 degrees about Y and a centre at (10,0,-2), the
        // difference (0,0,-2) turns back into (2,0,0).
        def.localPosition = inverse * (o.TransformPoint(c.center) - bo.Position());
        def.localRotation = glm::normalize(inverse * o.Rotation());
    } else {
        def.pose = {o.Position(), o.Rotation()};
        // The owner's pose has no scale, so the centre is scaled here: (0,1,0) under scale (2,3,2)
        // becomes (0,3,0).
        def.localPosition = c.center * scale;
    }
    c.id = World().CreateCollider(def);
    c.attachedBody = body;
    c.builtLayer = o.Layer();
    c.builtScale = scale;
    c.syncedVersion = o.PlacementVersion();
    c.dirty = false;
    byId[Key(c.id)] = Ref<Collider>(&c);
}

void PlatformPhysics::BuildDirty() {
    if (!anyDirty) return;
    // Cleared before the loop, so a mark set while building survives for the next call.
    anyDirty = false;
    for (size_t i = 0; i < colliders.size(); ++i)
        if (Collider* c = colliders[i].Get(); c && c->dirty) Build(*c);
}

void PlatformPhysics::SyncPosesIn() {
    for (auto& ref : bodies) {
        Body* b = ref.Get();
        if (!b || b->id.IsNone()) continue;
        SceneObject& o = b->Object();
        // Equal versions mean nothing moved it since the last sync; SyncBodiesOut stores the
        // version after its own writes.
        if (o.PlacementVersion() == b->syncedVersion) continue;
        // Code moved it: dynamic bodies jump, kinematic ones travel and push.
        World().SetBodyPose(b->id, {o.Position(), o.Rotation()}, !b->isKinematic);
        b->syncedVersion = o.PlacementVersion();
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider* c = colliders[i].Get();
        if (!c) continue;
        SceneObject& o = c->Object();
        // A layer change reaches the world before the next step or query, moved or not.
        if (o.Layer() != c->builtLayer) {
            // Stored before the check, so a bad layer is reported once per change.
            c->builtLayer = o.Layer();
            if (!LayerInTable(*c, o.Layer())) {
                RemoveFromWorld(*c);
                continue;
            }
            if (c->id.IsNone()) {
                Build(*c);  // refused before for its layer: back in now
                continue;
            }
            World().SetColliderLayer(c->id, o.Layer());
        }
        if (c->id.IsNone()) continue;
        if (o.PlacementVersion() == c->syncedVersion) continue;
        c->syncedVersion = o.PlacementVersion();
        const glm::vec3 scale = o.LossyScale();
        // Scale is baked into the shape, so a real change needs a new radius or a rebuild. The
        // comparison is with the scale last applied, so slow growth still counts: three steps of
        // 0.00004 add up to 0.00012 and pass the limit.
        if (glm::any(glm::greaterThan(glm::abs(scale - c->builtScale), glm::vec3(1e-4f)))) {
            if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
                OnSphereRadiusChanged(*sphere);
                c->builtScale = scale;
            } else {
                // The rebuild gives a new id and drops the collider's pairs, so whatever it still
                // touches gets a fresh enter. Build also stores the pose and version, hence the
                // continue.
                Build(*c);
                continue;
            }
        }
        // Colliders under a body follow it through their local offset.
        if (!c->attachedBody) World().SetColliderPose(c->id, {o.Position(), o.Rotation()});
    }
}

void PlatformPhysics::SyncForQuery() {
    // Runs before the early return, so a collider registered since the last query is found even
    // when the pose walk is skipped.
    BuildDirty();
    // Walking every collider for each of a hundred projectile sweeps in one step was the largest
    // cost of a big battle. Once per step or frame is enough: what moved later in the same pass
    // is seen one step late, a fraction of a unit. A layer change is seen at once.
    const std::pair<uint64_t, uint64_t> now{scene.GetClock().FrameCount(), stepCount};
    if (now == querySyncedAt && scene.LayerVersion() == querySyncedLayers) return;
    querySyncedAt = now;
    querySyncedLayers = scene.LayerVersion();
    SyncPosesIn();
}

void PlatformPhysics::SyncBodiesOut() {
    for (auto& ref : bodies) {
        Body* b = ref.Get();
        // Kinematic bodies take their pose from the scene, so nothing is copied back.
        if (!b || b->id.IsNone() || b->isKinematic) continue;
        if (World().IsBodySleeping(b->id)) continue;
        SceneObject& o = b->Object();
        const Pose pose = World().GetBodyPose(b->id);
        o.SetPositionAndRotation(pose.position, pose.rotation);
        // Without this, the next SyncPosesIn would treat the simulated pose as a move by code and
        // make the body jump to it.
        b->syncedVersion = o.PlacementVersion();
    }
}

// ---- the step ----

void PlatformPhysics::FixedStep(float dt) {
    if (colliders.empty() && bodies.empty() && !world) return;
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const Ref<Body>& r) { return !r; }), bodies.end());
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](const Ref<Collider>& r) { return !r; }),
                    colliders.end());
    BuildDirty();
    SyncPosesIn();
    // Changes the key SyncForQuery compares, so the first query after this step, even one from a
    // message handler, syncs poses again.
    ++stepCount;
    World().Step(dt);
    SyncBodiesOut();
    // Comes after SyncBodiesOut, so handlers see objects where this step left them.
    World().DispatchMessages([this](const PhysicsMessage& m) { Deliver(m); });
}

namespace {

// Snapshots by reference: a handler may add behaviours, or remove one for good, meanwhile.
std::vector<Ref<Behaviour>> Receivers(SceneObject& receiver) {
    std::vector<Ref<Behaviour>> targets;
    // Behaviours added by a handler are not in this copy and miss the current message.
    for (const auto& b : receiver.Behaviours()) targets.emplace_back(b.get());
    return targets;
}

void SendTrigger(SceneObject& receiver, Collider& other, MessagePhase phase) {
    for (const Ref<Behaviour>& ref : Receivers(receiver)) {
        Behaviour* b = ref.Get();
        if (!b) continue;
        switch (phase) {
            case MessagePhase::Enter: b->OnTriggerEnter(other); break;
            case MessagePhase::Stay: b->OnTriggerStay(other); break;
            case MessagePhase::Exit: b->OnTriggerExit(other); break;
        }
    }
}

void SendContact(SceneObject& receiver, const Collision& collision, MessagePhase phase) {
    for (const Ref<Behaviour>& ref : Receivers(receiver)) {
        Behaviour* b = ref.Get();
        if (!b) continue;
        switch (phase) {
            case MessagePhase::Enter: b->OnCollisionEnter(collision); break;
            case MessagePhase::Stay: b->OnCollisionStay(collision); break;
            case MessagePhase::Exit: b->OnCollisionExit(collision); break;
        }
    }
}

}  // namespace

void PlatformPhysics::Deliver(const PhysicsMessage& m) {
    Collider* ca = ColliderOf(m.a.collider);
    Collider* cb = ColliderOf(m.b.collider);
    if (!ca || !cb) return;
    struct Side {
        Collider* self;
        Collider* other;
        const MessageSide* mine;
        const MessageSide* theirs;
        glm::vec3 normal;
    };
    // Each side gets the normal pointing toward itself. For a ball as a resting on ground b, the
    // ball receives (0,1,0) and the ground (0,-1,0).
    const Side sides[2] = {{ca, cb, &m.a, &m.b, m.normal}, {cb, ca, &m.b, &m.a, -m.normal}};
    for (const Side& s : sides) {
        std::vector<SceneObject*> receivers{&s.self->Object()};
        // A collider on a child of the body's object informs both objects; when they are the same
        // object it is told once.
        if (s.mine->bodyOwner && s.mine->bodyOwner != s.mine->owner)
            if (SceneObject* bodyObject = ObjectOf(s.mine->bodyOwner)) receivers.push_back(bodyObject);
        for (SceneObject* r : receivers) {
            if (m.kind == MessageKind::Trigger) {
                SendTrigger(*r, *s.other, m.phase);
            } else {
                Collision collision;
                collision.collider = s.other;
                collision.body = s.other->AttachedBody();
                collision.object = collision.body ? &collision.body->Object() : &s.other->Object();
                collision.point = m.point;
                collision.normal = s.normal;
                // Velocities are read after the step, so they already include its collision
                // response. A side without a body counts as still: moving at (3,0,0) against a
                // static wall gives a relative velocity of (-3,0,0).
                const glm::vec3 mine = s.mine->body.IsNone() ? glm::vec3(0) : World().GetLinearVelocity(s.mine->body);
                const glm::vec3 theirs = s.theirs->body.IsNone() ? glm::vec3(0) : World().GetLinearVelocity(s.theirs->body);
                collision.relativeVelocity = theirs - mine;
                SendContact(*r, collision, m.phase);
            }
        }
    }
}

std::optional<PhysicsHit> PlatformPhysics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                   uint32_t layerMask, bool hitTriggers) {
    SyncForQuery();
    const auto hit = World().Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
    if (!hit) return std::nullopt;
    Collider* c = ColliderOf(hit->collider);
    if (!c) return std::nullopt;
    return PhysicsHit{c, hit->point, hit->normal, hit->distance};
}

std::vector<PhysicsHit> PlatformPhysics::Sweep(glm::vec3 from, glm::vec3 to, int layer, float radius,
                                               bool hitTriggers, const Collider* ignore) {
    std::vector<PhysicsHit> found;
    // Takes the layer of the thing being swept, not a mask, and looks up what it can meet. An
    // empty mask returns before any syncing.
    const uint32_t mask = World().Layers().MaskOf(layer);
    if (mask == 0) return found;
    SyncForQuery();
    // Read after SyncForQuery, which may rebuild the ignored collider and give it a new id.
    const ColliderId skip = ignore ? ignore->id : ColliderId{};
    // Keeps the world's nearest-first order.
    for (const RaycastHit& hit : World().Sweep(from, to, radius, mask, hitTriggers, skip))
        if (Collider* c = ColliderOf(hit.collider)) found.push_back(PhysicsHit{c, hit.point, hit.normal, hit.distance});
    return found;
}

std::vector<Collider*> PlatformPhysics::OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask,
                                                      bool hitTriggers) {
    SyncForQuery();
    std::vector<Collider*> found;
    // Unlike Sweep, the caller's mask is used as it is, without the layer table.
    for (ColliderId id : World().OverlapSphere(centre, radius, layerMask, hitTriggers))
        if (Collider* c = ColliderOf(id)) found.push_back(c);
    return found;
}

}  // namespace platform
