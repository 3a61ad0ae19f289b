#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform {

namespace {

// Resting solids sit a hair inside each other or a hair apart as the solver settles them; within
// this distance a contact still counts as touching, so resting contacts do not flicker.
constexpr float kContactSlop = 0.01f;
// Triggers report true overlap only.
constexpr float kTriggerSlop = 0.0f;
// Bullet's shapes need a positive size; a radius of 0 (a detector growing from nothing) uses this.
constexpr float kMinSize = 1e-4f;
// A flat hull (a ground quad) becomes a box at least this thick on each side.
constexpr float kMinFlatHalfThickness = 0.01f;
constexpr float kHullMargin = 0.01f;

// The sweep-and-prune broadphase works inside fixed bounds (far beyond any level; things outside
// still collide, only less cheaply) and with a fixed number of objects.
constexpr float kWorldHalfSize = 2000.0f;
constexpr float kWorldBottom = -500.0f;
constexpr float kWorldTop = 1000.0f;
constexpr int kMaxBroadphaseObjects = 16383;

// Tags in btCollisionObject::userIndex2 telling what userIndex indexes.
constexpr int kTagCollider = 1;
constexpr int kTagBody = 2;

btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform ToBt(const Pose& pose) {
    return btTransform(ToBt(glm::normalize(pose.rotation)), ToBt(pose.position));
}
btTransform ToBt(glm::vec3 position, glm::quat rotation) { return ToBt(Pose{position, rotation}); }
Pose ToPose(const btTransform& t) { return Pose{ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

bool IsIdentity(glm::vec3 position, glm::quat rotation) {
    return position == glm::vec3(0.0f) && rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Colliders under one body share one Bullet object, so the broadphase only sees the union of their
// layers. Bullet asks this for each child of a compound; every shape of ours carries its layer in
// userIndex and the mask of the layers it meets in userIndex2 (shapes of no layer carry -1).
bool ChildShapesMayMeet(const btCollisionShape* a, const btCollisionShape* b) {
    int layerA = a->getUserIndex();
    int layerB = b->getUserIndex();
    if (layerA < 0 || layerB < 0) return true;
    return (static_cast<uint32_t>(a->getUserIndex2()) >> layerB) & 1u;
}

void TagShape(btCollisionShape* shape, int layer, uint32_t mask) {
    shape->setUserIndex(layer);
    shape->setUserIndex2(static_cast<int>(mask));
}

// Bullet keeps a box's margin inside it (edges are rounded by it) and shrinks the margin by itself
// for boxes thinner than ten margins, so flat gold pieces keep their true size.
std::unique_ptr<btCollisionShape> MakeBox(glm::vec3 halfExtents) {
    return std::make_unique<btBoxShape>(ToBt(glm::max(halfExtents, glm::vec3(kMinSize))));
}

std::unique_ptr<btCollisionShape> MakeHullOf(const std::vector<glm::vec3>& points) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (const glm::vec3& p : points) hull->addPoint(ToBt(p), false);
    hull->optimizeConvexHull();
    // The hull's margin grows it outward; keep it small so the shape is what the points say.
    hull->setMargin(kHullMargin);
    hull->recalcLocalAabb();
    return hull;
}

std::unique_ptr<btCollisionShape> MakeHull(const ColliderDef& def) {
    if (def.points.empty()) return MakeBox(def.halfExtents);
    glm::vec3 lo = def.points[0];
    glm::vec3 hi = def.points[0];
    for (const glm::vec3& p : def.points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    glm::vec3 size = hi - lo;
    float thinnest = std::min(size.x, std::min(size.y, size.z));
    if (def.points.size() >= 4 && thinnest >= 1e-4f) return MakeHullOf(def.points);
    // Too few or flat points (a ground quad): the box around them, given some thickness.
    glm::vec3 centre = (lo + hi) * 0.5f;
    glm::vec3 half = glm::max(size * 0.5f, glm::vec3(kMinFlatHalfThickness));
    if (glm::length(centre) < 1e-4f) return MakeBox(half);
    // Off the collider's origin: the same box as a hull of its corners, so it stays where the points are.
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(centre + half * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    }
    return MakeHullOf(corners);
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderDef& def) {
    switch (def.shape) {
        case ShapeKind::Box:
            return MakeBox(def.halfExtents);
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(std::max(def.radius, kMinSize));
        case ShapeKind::Capsule: {
            float radius = std::max(def.radius, kMinSize);
            float cylinder = std::max(0.0f, def.height - 2.0f * radius);
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
        case ShapeKind::Mesh:
            return MakeHull(def);
    }
    return MakeBox(def.halfExtents);
}

struct ColliderRec {
    uint32_t generation = 1;
    bool alive = false;
    ShapeKind kind = ShapeKind::Box;
    float radius = 0.0f;
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Pose ownerPose;
    int layer = 0;
    bool enabled = true;
    bool trigger = false;
    float friction = 0.5f;
    float restitution = 0.0f;
    uint64_t owner = 0;
    uint32_t body = 0;  // body index, 0 for a static collider
    // Static solids and every trigger have a Bullet object of their own; solids under a body are
    // children of the body's shape instead (a trigger cannot be part of a solid compound).
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
};

struct BodyRec {
    uint32_t generation = 1;
    bool alive = false;
    BodyKind kind = BodyKind::Dynamic;
    float mass = 1.0f;
    bool useGravity = true;
    uint64_t owner = 0;
    std::unique_ptr<btRigidBody> rigid;
    // Several solids, or one with an offset, make a compound; a lone centred solid is used directly.
    std::unique_ptr<btCompoundShape> compound;
    std::vector<uint32_t> colliders;  // every collider attached, in creation order
    std::vector<uint32_t> solids;     // the enabled solids, in Bullet's child order
    bool inWorld = false;
};

// A touching pair this step: collider indices low/high packed into one key.
struct PairHit {
    uint64_t key = 0;
    MessageKind kind = MessageKind::Contact;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from the high-index collider toward the low-index one
};

struct PairState {
    uint64_t key = 0;
    MessageKind kind = MessageKind::Contact;
};

uint64_t PairKey(uint32_t a, uint32_t b) {
    uint32_t lo = std::min(a, b);
    uint32_t hi = std::max(a, b);
    return (static_cast<uint64_t>(lo) << 32) | hi;
}
uint32_t KeyLow(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
uint32_t KeyHigh(uint64_t key) { return static_cast<uint32_t>(key & 0xffffffffu); }

// ---- exact overlap of the shapes triggers use most ----

// A sphere or a capsule as its core segment plus a radius (a sphere's segment is one point).
struct Rounded {
    btVector3 a, b;
    float radius = 0.0f;
};

std::optional<Rounded> AsRounded(const btCollisionObject* o) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btVector3 c = t.getOrigin();
        return Rounded{c, c, static_cast<const btSphereShape*>(shape)->getRadius()};
    }
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        btVector3 axis(0, 0, 0);
        axis[capsule->getUpAxis()] = capsule->getHalfHeight();
        return Rounded{t * -axis, t * axis, capsule->getRadius()};
    }
    return std::nullopt;
}

// Closest points of segments p1-q1 and p2-q2 (clamped parameters; degenerate segments are points).
void ClosestOnSegments(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                       btVector3& c1, btVector3& c2) {
    const btVector3 d1 = q1 - p1;
    const btVector3 d2 = q2 - p2;
    const btVector3 r = p1 - p2;
    const float a = d1.dot(d1);
    const float e = d2.dot(d2);
    const float f = d2.dot(r);
    constexpr float kTiny = 1e-12f;
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kTiny && e <= kTiny) {
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2);
            const float denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

struct Overlap {
    float distance = 0.0f;  // negative when the shapes overlap
    btVector3 point{0, 0, 0};
};

// Sphere or capsule against sphere or capsule.
Overlap RoundedOverlap(const Rounded& x, const Rounded& y) {
    btVector3 cx;
    btVector3 cy;
    ClosestOnSegments(x.a, x.b, y.a, y.b, cx, cy);
    const btVector3 d = cy - cx;
    const float len = d.length();
    Overlap o;
    o.distance = len - x.radius - y.radius;
    const btVector3 dir = len > 1e-6f ? d / len : btVector3(0, 1, 0);
    // Halfway between the two surfaces along the line of centres.
    o.point = ((cx + dir * x.radius) + (cy - dir * y.radius)) * 0.5f;
    return o;
}

// A sphere against a box with Bullet's rounded edges: the box is its inner core grown by the margin.
Overlap SphereBoxOverlap(const btVector3& centre, float radius, const btCollisionObject* box) {
    const auto* shape = static_cast<const btBoxShape*>(box->getCollisionShape());
    const btTransform& t = box->getWorldTransform();
    const float margin = shape->getMargin();
    const btVector3 core = shape->getHalfExtentsWithoutMargin();
    const btVector3 local = t.invXform(centre);
    btVector3 nearest = local;
    for (int i = 0; i < 3; ++i) nearest[i] = std::clamp(local[i], -core[i], core[i]);
    Overlap o;
    const btVector3 d = local - nearest;
    const float len = d.length();
    if (len > 1e-6f) {
        o.distance = len - margin - radius;
        const btVector3 dir = d / len;
        o.point = t * (((nearest + dir * margin) + (local - dir * radius)) * 0.5f);
    } else {
        // The centre is inside the core: deeper than any face.
        float inside = core[0] - std::abs(local[0]);
        for (int i = 1; i < 3; ++i) inside = std::min(inside, core[i] - std::abs(local[i]));
        o.distance = -inside - margin - radius;
        o.point = centre;
    }
    return o;
}

// Overlap of two shapes when it is cheap and exact to work out here; none leaves the pair to Bullet.
std::optional<Overlap> ExactOverlap(const btCollisionObject* o0, const btCollisionObject* o1) {
    const std::optional<Rounded> r0 = AsRounded(o0);
    const std::optional<Rounded> r1 = AsRounded(o1);
    if (r0 && r1) return RoundedOverlap(*r0, *r1);
    const int type0 = o0->getCollisionShape()->getShapeType();
    const int type1 = o1->getCollisionShape()->getShapeType();
    if (r0 && r0->a == r0->b && type0 == SPHERE_SHAPE_PROXYTYPE && type1 == BOX_SHAPE_PROXYTYPE)
        return SphereBoxOverlap(r0->a, r0->radius, o1);
    if (r1 && r1->a == r1->b && type1 == SPHERE_SHAPE_PROXYTYPE && type0 == BOX_SHAPE_PROXYTYPE)
        return SphereBoxOverlap(r1->a, r1->radius, o0);
    return std::nullopt;
}

}  // namespace

struct PhysicsWorld::Impl {
    // Drops broadphase pairs that can never give a message or a push, before Bullet spends any
    // narrow-phase work on them: static against static, kinematic against static or kinematic
    // solids, and colliders of the same body.
    struct PairFilter : btOverlapFilterCallback {
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
            if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
            return impl->MayInteract(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    // Knows its world, so the near callback can test trigger pairs itself.
    struct Dispatcher : btCollisionDispatcher {
        Impl* impl;
        Dispatcher(btCollisionConfiguration* configIn, Impl* implIn) : btCollisionDispatcher(configIn), impl(implIn) {}
    };

    // A trigger only needs to know whether it overlaps, so pairs with a trigger in them skip
    // Bullet's contact manifolds where the shapes allow an exact test (spheres, capsules, a
    // sphere and a box), and pairs that can never give a message skip the narrow phase.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info) {
        Impl& impl = *static_cast<Dispatcher&>(dispatcher).impl;
        if (!impl.TestTriggerPair(pair, dispatcher)) btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }

    PhysicsLayers layers;
    glm::vec3 gravity;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btAxisSweep3> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    // Declared before the world so both outlive it.
    PairFilter filter;
    btEmptyShape emptyShape;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<ColliderRec> colliders;
    std::vector<BodyRec> bodies;
    std::vector<uint32_t> freeColliders;
    std::vector<uint32_t> freeBodies;
    int liveColliders = 0;
    int liveBodies = 0;

    std::vector<PairState> touching;  // last step's pairs, sorted by key
    std::vector<PairHit> hits;        // scratch of the message pass
    std::vector<PairHit> exactHits;   // trigger pairs the near callback tested this step
    std::vector<PairHit> lastExactHits;  // sorted by key; what sleeping pairs keep reporting
    std::vector<PairState> current;   // scratch of the message pass
    std::vector<PhysicsMessage> messages;
    std::vector<PhysicsMessage> stayMessages;  // scratch: enters and stays, appended after exits
    // Static colliders sleep, so Bullet neither refreshes their bounds nor pairs them with other
    // sleepers. New or moved ones stay awake for one step so what they touch is found.
    std::vector<uint32_t> wokenStatics;
    int objectsInWorld = 0;
    bool reportedFull = false;

    Impl(const PhysicsLayers& layersIn, glm::vec3 gravityIn) : layers(layersIn), gravity(gravityIn) {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<Dispatcher>(config.get(), this);
        dispatcher->setNearCallback(&NearCallback);
        // Sweep and prune beats the dynamic tree for many small, mostly still or slowly moving
        // objects on a flat field, which is what a level is.
        broadphase = std::make_unique<btAxisSweep3>(btVector3(-kWorldHalfSize, kWorldBottom, -kWorldHalfSize),
                                                    btVector3(kWorldHalfSize, kWorldTop, kWorldHalfSize),
                                                    static_cast<unsigned short>(kMaxBroadphaseObjects + 1));
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        world->setGravity(ToBt(gravity));
        world->setForceUpdateAllAabbs(false);
        world->getSolverInfo().m_numIterations = layers.Tuning().solverIterations;
        filter.impl = this;
        world->getPairCache()->setOverlapFilterCallback(&filter);
        // Process-wide hooks of Bullet; they read only the shapes' own tags, so every world may set them.
        gCompoundChildShapePairCallback = &ChildShapesMayMeet;
        gCompoundCompoundChildShapePairCallback = &ChildShapesMayMeet;
        colliders.emplace_back();  // index 0 means none
        bodies.emplace_back();
    }

    // Bullet's sweep and prune has a fixed number of slots and breaks past them: refuse loudly.
    bool RoomForOne() {
        if (objectsInWorld < kMaxBroadphaseObjects) return true;
        if (!reportedFull) {
            spdlog::error("physics: more than {} objects in one world; further colliders are left out",
                          kMaxBroadphaseObjects);
            reportedFull = true;
        }
        return false;
    }

    // A static collider that appeared or moved is awake until the next step has seen it.
    void WakeStatic(uint32_t index) {
        ColliderRec& c = colliders[index];
        if (!c.inWorld || c.body != 0) return;
        c.object->forceActivationState(ACTIVE_TAG);
        wokenStatics.push_back(index);
    }

    void SleepWokenStatics() {
        for (uint32_t index : wokenStatics) {
            ColliderRec& c = colliders[index];
            if (c.alive && c.inWorld && c.body == 0) c.object->forceActivationState(ISLAND_SLEEPING);
        }
        wokenStatics.clear();
    }

    ~Impl() {
        // Bullet's world touches its objects while it is torn down: take them all out first.
        for (ColliderRec& c : colliders) {
            if (c.inWorld) world->removeCollisionObject(c.object.get());
            c.inWorld = false;
        }
        for (BodyRec& b : bodies) {
            if (b.inWorld) world->removeRigidBody(b.rigid.get());
            b.inWorld = false;
        }
    }

    // ---- lookups ----

    ColliderRec* Find(ColliderId id) {
        if (id.index == 0 || id.index >= colliders.size()) return nullptr;
        ColliderRec& c = colliders[id.index];
        return c.alive && c.generation == id.generation ? &c : nullptr;
    }
    const ColliderRec* Find(ColliderId id) const { return const_cast<Impl*>(this)->Find(id); }
    BodyRec* Find(BodyId id) {
        if (id.index == 0 || id.index >= bodies.size()) return nullptr;
        BodyRec& b = bodies[id.index];
        return b.alive && b.generation == id.generation ? &b : nullptr;
    }
    const BodyRec* Find(BodyId id) const { return const_cast<Impl*>(this)->Find(id); }

    ColliderId IdOf(uint32_t index) const { return ColliderId{index, colliders[index].generation}; }
    BodyId BodyIdOf(uint32_t index) const {
        return index == 0 ? BodyId{} : BodyId{index, bodies[index].generation};
    }

    bool IsDynamic(const ColliderRec& c) const {
        return c.body != 0 && bodies[c.body].kind == BodyKind::Dynamic;
    }

    // The collider a Bullet object (and a compound child index) stands for; 0 when none.
    uint32_t Resolve(const btCollisionObject* object, int childIndex) const {
        int index = object->getUserIndex();
        int tag = object->getUserIndex2();
        if (tag == kTagCollider) return static_cast<uint32_t>(index);
        if (tag != kTagBody) return 0;
        const BodyRec& b = bodies[index];
        if (!b.compound) return b.solids.size() == 1 ? b.solids[0] : 0;
        if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size())) return 0;
        return b.solids[childIndex];
    }

    bool MayInteract(const btCollisionObject* o0, const btCollisionObject* o1) const {
        struct Side {
            bool ours = false;
            bool trigger = false;
            uint32_t body = 0;
            bool dynamic = false;
        };
        auto sideOf = [this](const btCollisionObject* o) {
            Side s;
            int index = o->getUserIndex();
            int tag = o->getUserIndex2();
            if (tag == kTagCollider) {
                const ColliderRec& c = colliders[index];
                s = Side{true, c.trigger, c.body, IsDynamic(c)};
            } else if (tag == kTagBody) {
                s = Side{true, false, static_cast<uint32_t>(index), bodies[index].kind == BodyKind::Dynamic};
            }
            return s;
        };
        Side a = sideOf(o0);
        Side b = sideOf(o1);
        if (!a.ours || !b.ours) return true;
        if (a.body != 0 && a.body == b.body) return false;
        if (a.trigger || b.trigger) return a.body != 0 || b.body != 0;
        return a.dynamic || b.dynamic;
    }

    // What a touching pair of colliders reports, if anything.
    std::optional<MessageKind> Classify(uint32_t i0, uint32_t i1) const {
        const ColliderRec& c0 = colliders[i0];
        const ColliderRec& c1 = colliders[i1];
        if (c0.body != 0 && c0.body == c1.body) return std::nullopt;
        if (!layers.Collides(c0.layer, c1.layer)) return std::nullopt;
        if (c0.trigger || c1.trigger) {
            if (c0.body == 0 && c1.body == 0) return std::nullopt;
            return MessageKind::Trigger;
        }
        if (!IsDynamic(c0) && !IsDynamic(c1)) return std::nullopt;
        return MessageKind::Contact;
    }

    btTransform LocalTransform(const ColliderRec& c) const { return ToBt(c.localPosition, c.localRotation); }

    btTransform WorldTransform(const ColliderRec& c) const {
        btTransform base = c.body != 0 ? bodies[c.body].rigid->getWorldTransform() : ToBt(c.ownerPose);
        return base * LocalTransform(c);
    }

    bool HasOwnObject(const ColliderRec& c) const { return c.trigger || c.body == 0; }

    // ---- pairs ----

    // A removed, disabled or changed collider leaves its pairs without an exit.
    void DropPairs(uint32_t index) {
        touching.erase(std::remove_if(touching.begin(), touching.end(),
                                      [index](const PairState& p) {
                                          return KeyLow(p.key) == index || KeyHigh(p.key) == index;
                                      }),
                       touching.end());
        lastExactHits.erase(std::remove_if(lastExactHits.begin(), lastExactHits.end(),
                                           [index](const PairHit& h) {
                                               return KeyLow(h.key) == index || KeyHigh(h.key) == index;
                                           }),
                            lastExactHits.end());
    }

    // ---- Bullet objects ----

    // Puts a collider's own object in or out of the Bullet world to match its flags.
    void SyncObject(uint32_t index) {
        ColliderRec& c = colliders[index];
        if (c.inWorld) {
            world->removeCollisionObject(c.object.get());
            c.inWorld = false;
            --objectsInWorld;
        }
        if (!c.alive || !c.enabled || !HasOwnObject(c)) return;
        if (!RoomForOne()) return;
        if (!c.object) c.object = std::make_unique<btCollisionObject>();
        btCollisionObject* o = c.object.get();
        o->setCollisionShape(c.shape.get());
        o->setWorldTransform(WorldTransform(c));
        o->setInterpolationWorldTransform(o->getWorldTransform());
        int flags =
            c.body != 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        // Triggers that ride a body stay awake so they keep seeing what they overlap.
        o->forceActivationState(c.body != 0 ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        o->setFriction(c.friction);
        o->setRestitution(c.restitution);
        o->setUserIndex(static_cast<int>(index));
        o->setUserIndex2(kTagCollider);
        TagShape(c.shape.get(), c.layer, layers.MaskOf(c.layer));
        world->addCollisionObject(o, static_cast<int>(1u << c.layer),
                                  static_cast<int>(layers.MaskOf(c.layer)));
        c.inWorld = true;
        ++objectsInWorld;
        WakeStatic(index);
    }

    void UpdateMass(BodyRec& b) {
        btRigidBody* r = b.rigid.get();
        if (b.kind == BodyKind::Kinematic) {
            r->setMassProps(0.0f, btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0, 0, 0);
            btCollisionShape* shape = r->getCollisionShape();
            if (shape == &emptyShape) {
                inertia = btVector3(1, 1, 1) * (0.1f * b.mass);
            } else {
                shape->calculateLocalInertia(b.mass, inertia);
            }
            r->setMassProps(b.mass, inertia);
            // With equal inertia on every axis (cubes, balls) the gyroscopic term is zero: skip it.
            const float spread = std::max({inertia.x(), inertia.y(), inertia.z()}) -
                                 std::min({inertia.x(), inertia.y(), inertia.z()});
            const bool isotropic = spread <= 1e-6f * std::max(inertia.x(), 1e-12f);
            r->setFlags(isotropic ? (r->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
                                  : (r->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY));
        }
        r->updateInertiaTensor();
    }

    // Fast pieces (thrown gold) must not tunnel through the ground: sweep a sphere when a step moves
    // a body further than half its thinnest size.
    void UpdateCcd(BodyRec& b) {
        btRigidBody* r = b.rigid.get();
        btCollisionShape* shape = r->getCollisionShape();
        if (shape == &emptyShape || b.kind == BodyKind::Kinematic) {
            r->setCcdMotionThreshold(0.0f);
            return;
        }
        btTransform identity;
        identity.setIdentity();
        btVector3 lo;
        btVector3 hi;
        shape->getAabb(identity, lo, hi);
        btVector3 size = hi - lo;
        float thinnest = std::min(size.x(), std::min(size.y(), size.z()));
        r->setCcdMotionThreshold(0.5f * thinnest);
        r->setCcdSweptSphereRadius(0.4f * thinnest);
    }

    // Rebuilds a body's Bullet shape from its enabled solids and puts it back into the world. Every
    // Bullet pair of the body goes; pairs that still touch are found again by the next step.
    void RebuildBody(uint32_t index) {
        BodyRec& b = bodies[index];
        btRigidBody* r = b.rigid.get();
        if (b.inWorld) {
            world->removeRigidBody(r);
            b.inWorld = false;
            --objectsInWorld;
        }
        b.solids.clear();
        for (uint32_t ci : b.colliders) {
            const ColliderRec& c = colliders[ci];
            if (c.enabled && !c.trigger) b.solids.push_back(ci);
        }
        std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
        uint32_t group = 0;
        uint32_t mask = 0;
        for (uint32_t ci : b.solids) {
            ColliderRec& c = colliders[ci];
            TagShape(c.shape.get(), c.layer, layers.MaskOf(c.layer));
            group |= 1u << c.layer;
            mask |= layers.MaskOf(c.layer);
        }
        if (b.solids.empty() && b.kind == BodyKind::Kinematic) {
            // Nothing solid and nothing to simulate: kept out of the world, so it is only added
            // once it gets a solid collider, never removed for that (a removal walks every pair).
            r->setCollisionShape(&emptyShape);
            oldCompound.reset();
            return;
        }
        if (b.solids.empty()) {
            r->setCollisionShape(&emptyShape);  // a dynamic body falls even with triggers alone
        } else if (b.solids.size() == 1 &&
                   IsIdentity(colliders[b.solids[0]].localPosition, colliders[b.solids[0]].localRotation)) {
            r->setCollisionShape(colliders[b.solids[0]].shape.get());
        } else {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
            for (uint32_t ci : b.solids) {
                b.compound->addChildShape(LocalTransform(colliders[ci]), colliders[ci].shape.get());
            }
            r->setCollisionShape(b.compound.get());
        }
        oldCompound.reset();

        int flags = r->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (b.kind == BodyKind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        r->setCollisionFlags(flags);
        r->setFlags(b.useGravity ? (r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                                 : (r->getFlags() | BT_DISABLE_WORLD_GRAVITY));
        UpdateMass(b);
        UpdateCcd(b);
        if (!RoomForOne()) return;
        world->addRigidBody(r, static_cast<int>(group), static_cast<int>(mask));
        b.inWorld = true;
        ++objectsInWorld;
        r->setGravity(b.useGravity && b.kind == BodyKind::Dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
        if (b.kind == BodyKind::Kinematic) {
            r->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            r->forceActivationState(ACTIVE_TAG);
            r->activate(true);
        }
    }

    // Triggers riding a body follow it; solids under it move with the body by themselves.
    void FollowBody(uint32_t index) {
        BodyRec& b = bodies[index];
        for (uint32_t ci : b.colliders) {
            ColliderRec& c = colliders[ci];
            if (!c.inWorld) continue;
            c.object->setWorldTransform(WorldTransform(c));
            world->updateSingleAabb(c.object.get());
        }
    }

    // ---- message pass ----

    // True when the pair needs nothing more from Bullet: it holds a trigger and either can never
    // report or was tested exactly here.
    bool TestTriggerPair(btBroadphasePair& pair, btCollisionDispatcher& dispatch) {
        const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (o0->hasContactResponse() && o1->hasContactResponse()) return false;
        const uint32_t c0 = Resolve(o0, 0);
        const uint32_t c1 = Resolve(o1, 0);
        // Compounds (several solids on one body) need Bullet's per-child manifolds.
        const bool compound = o0->getCollisionShape()->isCompound() || o1->getCollisionShape()->isCompound();
        if (c0 == 0 || c1 == 0 || c0 == c1 || compound) return false;
        const std::optional<MessageKind> kind = Classify(c0, c1);
        const std::optional<Overlap> overlap = kind ? ExactOverlap(o0, o1) : std::nullopt;
        if (kind && !overlap) return false;
        if (pair.m_algorithm) {
            // Tested here from now on: a manifold kept from before would report stale points.
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatch.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        if (!kind) return true;
        const uint64_t key = PairKey(c0, c1);
        if (!dispatch.needsCollision(o0, o1)) {
            // Both asleep: Bullet keeps such pairs as they were, and so do we.
            auto it = std::lower_bound(lastExactHits.begin(), lastExactHits.end(), key,
                                       [](const PairHit& h, uint64_t k) { return h.key < k; });
            if (it != lastExactHits.end() && it->key == key) exactHits.push_back(*it);
            return true;
        }
        if (overlap->distance > kTriggerSlop) return true;
        PairHit hit;
        hit.key = key;
        hit.kind = *kind;
        hit.distance = overlap->distance;
        hit.point = ToGlm(overlap->point);
        exactHits.push_back(hit);
        return true;
    }

    void CollectHits() {
        hits.clear();
        std::sort(exactHits.begin(), exactHits.end(), [](const PairHit& x, const PairHit& y) { return x.key < y.key; });
        hits.insert(hits.end(), exactHits.begin(), exactHits.end());
        lastExactHits.swap(exactHits);
        exactHits.clear();
        int manifolds = dispatcher->getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            int count = m->getNumContacts();
            if (count == 0) continue;
            // A manifold holds the points of one pair of shapes (compounds get one per child), so its
            // deepest point speaks for it.
            int deepest = 0;
            for (int j = 1; j < count; ++j) {
                if (m->getContactPoint(j).getDistance() < m->getContactPoint(deepest).getDistance())
                    deepest = j;
            }
            const btManifoldPoint& p = m->getContactPoint(deepest);
            uint32_t c0 = Resolve(m->getBody0(), p.m_index0);
            uint32_t c1 = Resolve(m->getBody1(), p.m_index1);
            if (c0 == 0 || c1 == 0 || c0 == c1) continue;
            std::optional<MessageKind> kind = Classify(c0, c1);
            if (!kind) continue;
            float slop = *kind == MessageKind::Trigger ? kTriggerSlop : kContactSlop;
            if (p.getDistance() > slop) continue;
            PairHit hit;
            hit.key = PairKey(c0, c1);
            hit.kind = *kind;
            hit.distance = p.getDistance();
            hit.point = ToGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from object 1 toward object 0; ours from high toward low.
            glm::vec3 normal = ToGlm(p.m_normalWorldOnB);
            hit.normal = c0 < c1 ? normal : -normal;
            hits.push_back(hit);
        }
        std::sort(hits.begin(), hits.end(), [](const PairHit& x, const PairHit& y) {
            return x.key != y.key ? x.key < y.key : x.distance < y.distance;
        });
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const PairHit& x, const PairHit& y) { return x.key == y.key; }),
                   hits.end());
    }

    MessageSide SideOf(uint32_t index) const {
        const ColliderRec& c = colliders[index];
        MessageSide side;
        side.collider = IdOf(index);
        side.body = BodyIdOf(c.body);
        side.owner = c.owner;
        side.bodyOwner = c.body != 0 ? bodies[c.body].owner : 0;
        return side;
    }

    PhysicsMessage MakeMessage(uint64_t key, MessageKind kind, MessagePhase phase) const {
        PhysicsMessage m;
        m.kind = kind;
        m.phase = phase;
        m.a = SideOf(KeyLow(key));
        m.b = SideOf(KeyHigh(key));
        return m;
    }

    void BuildMessages() {
        CollectHits();
        messages.clear();
        stayMessages.clear();
        current.clear();
        std::size_t old = 0;
        auto exitOld = [this](const PairState& p) {
            messages.push_back(MakeMessage(p.key, p.kind, MessagePhase::Exit));
        };
        for (const PairHit& hit : hits) {
            while (old < touching.size() && touching[old].key < hit.key) exitOld(touching[old++]);
            bool known = old < touching.size() && touching[old].key == hit.key;
            if (known && touching[old].kind != hit.kind) {
                exitOld(touching[old]);
                known = false;
            }
            if (old < touching.size() && touching[old].key == hit.key) ++old;
            PhysicsMessage m = MakeMessage(hit.key, hit.kind, MessagePhase::Enter);
            m.point = hit.point;
            if (hit.kind == MessageKind::Contact) m.normal = hit.normal;
            if (!known) stayMessages.push_back(m);
            m.phase = MessagePhase::Stay;
            stayMessages.push_back(m);
            current.push_back(PairState{hit.key, hit.kind});
        }
        while (old < touching.size()) exitOld(touching[old++]);
        messages.insert(messages.end(), stayMessages.begin(), stayMessages.end());
        touching.swap(current);
    }

    // ---- query callbacks ----

    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl& impl;
        uint32_t layerMask;
        bool hitTriggers;
        uint32_t collider = 0;
        btVector3 normal{0, 0, 0};

        RayCallback(const Impl& implIn, uint32_t mask, bool triggers)
            : impl(implIn), layerMask(mask), hitTriggers(triggers) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return hitTriggers || o->hasContactResponse();
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            uint32_t index = impl.Resolve(r.m_collisionObject, child);
            if (index == 0 || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            const auto& c = impl.colliders[index];
            if (!((layerMask >> c.layer) & 1u) || (c.trigger && !hitTriggers)) return m_closestHitFraction;
            collider = index;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = normalInWorldSpace
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    };

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const btCollisionObject* probe;
        uint32_t layerMask;
        bool hitTriggers;
        std::vector<uint32_t> found;

        OverlapCallback(const Impl& implIn, const btCollisionObject* probeIn, uint32_t mask, bool triggers)
            : impl(implIn), probe(probeIn), layerMask(mask), hitTriggers(triggers) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return hitTriggers || o->hasContactResponse();
        }

        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > 0.0f) return 0;
            bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            uint32_t index = impl.Resolve(other, probeFirst ? index1 : index0);
            if (index == 0) return 0;
            const auto& c = impl.colliders[index];
            if (!((layerMask >> c.layer) & 1u) || (c.trigger && !hitTriggers)) return 0;
            found.push_back(index);
            return 0;
        }
    };

    // Sweeps keep every collider met, each at its first touch. m_closestHitFraction stays at 1 so
    // Bullet hands over every object on the way, not only ones nearer than the last.
    struct SweepHit {
        uint32_t collider = 0;
        float fraction = 1.0f;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 0, 0};
    };

    struct SweepFilter {
        const Impl& impl;
        uint32_t layerMask;
        bool hitTriggers;
        uint32_t ignore;
        std::vector<SweepHit> hits;

        bool Wants(btBroadphaseProxy* proxy) const {
            if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return hitTriggers || o->hasContactResponse();
        }

        void Add(const btCollisionObject* object, int child, float fraction, const btVector3& point,
                 const btVector3& normal) {
            Add(impl.Resolve(object, child), fraction, point, normal);
        }

        void Add(uint32_t index, float fraction, const btVector3& point, const btVector3& normal) {
            if (index == 0 || index == ignore) return;
            const auto& c = impl.colliders[index];
            if (!((layerMask >> c.layer) & 1u) || (c.trigger && !hitTriggers)) return;
            for (SweepHit& h : hits) {
                if (h.collider != index) continue;
                if (fraction < h.fraction) h = SweepHit{index, fraction, point, normal};
                return;
            }
            hits.push_back(SweepHit{index, fraction, point, normal});
        }
    };

    struct SweepRayCallback : btCollisionWorld::RayResultCallback {
        SweepFilter& filter;
        btVector3 from, to;
        SweepRayCallback(SweepFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Wants(proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            filter.Add(r.m_collisionObject, child, r.m_hitFraction, from.lerp(to, r.m_hitFraction), normal);
            return m_closestHitFraction;
        }
    };

    struct SweepConvexCallback : btCollisionWorld::ConvexResultCallback {
        SweepFilter& filter;
        explicit SweepConvexCallback(SweepFilter& f) : filter(f) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Wants(proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Bullet gives the touching point in world space despite the field's name.
            filter.Add(r.m_hitCollisionObject, child, r.m_hitFraction, r.m_hitPointLocal, normal);
            return m_closestHitFraction;
        }
    };
};

// ---------------------------------------------------------------------------------------------

ColliderDef ColliderDef::Box(glm::vec3 halfExtents) {
    ColliderDef def;
    def.shape = ShapeKind::Box;
    def.halfExtents = halfExtents;
    return def;
}

ColliderDef ColliderDef::Sphere(float radius) {
    ColliderDef def;
    def.shape = ShapeKind::Sphere;
    def.radius = radius;
    return def;
}

ColliderDef ColliderDef::Capsule(float radius, float height) {
    ColliderDef def;
    def.shape = ShapeKind::Capsule;
    def.radius = radius;
    def.height = height;
    return def;
}

ColliderDef ColliderDef::Hull(std::vector<glm::vec3> points) {
    ColliderDef def;
    def.shape = ShapeKind::Mesh;
    def.points = std::move(points);
    return def;
}

PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers, glm::vec3 gravity)
    : impl(std::make_unique<Impl>(layers, gravity)) {}

PhysicsWorld::~PhysicsWorld() = default;

const PhysicsLayers& PhysicsWorld::Layers() const { return impl->layers; }

// ---- bodies ----

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    uint32_t index;
    if (!impl->freeBodies.empty()) {
        index = impl->freeBodies.back();
        impl->freeBodies.pop_back();
    } else {
        index = static_cast<uint32_t>(impl->bodies.size());
        impl->bodies.emplace_back();
    }
    BodyRec& b = impl->bodies[index];
    b.alive = true;
    b.kind = def.kind;
    b.mass = std::max(def.mass, 1e-3f);
    b.useGravity = def.useGravity;
    b.owner = def.owner;
    b.colliders.clear();
    b.solids.clear();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, &impl->emptyShape);
    info.m_startWorldTransform = ToBt(def.pose);
    info.m_linearDamping = def.linearDamping;
    info.m_angularDamping = def.angularDamping;
    info.m_friction = def.friction;
    info.m_restitution = def.restitution;
    b.rigid = std::make_unique<btRigidBody>(info);
    btRigidBody* r = b.rigid.get();
    r->setUserIndex(static_cast<int>(index));
    r->setUserIndex2(kTagBody);
    r->setAngularFactor(
        btVector3(def.freezeRotation.x ? 0 : 1, def.freezeRotation.y ? 0 : 1, def.freezeRotation.z ? 0 : 1));
    r->setLinearFactor(
        btVector3(def.freezePosition.x ? 0 : 1, def.freezePosition.y ? 0 : 1, def.freezePosition.z ? 0 : 1));
    impl->RebuildBody(index);
    if (def.kind == BodyKind::Dynamic) {
        r->setLinearVelocity(ToBt(def.linearVelocity) * r->getLinearFactor());
        r->setAngularVelocity(ToBt(def.angularVelocity) * r->getAngularFactor());
    }
    ++impl->liveBodies;
    return BodyId{index, b.generation};
}

void PhysicsWorld::RemoveBody(BodyId id) {
    BodyRec* b = impl->Find(id);
    if (!b) return;
    btTransform pose = b->rigid->getWorldTransform();
    std::vector<uint32_t> attached = b->colliders;
    if (b->inWorld) {
        impl->world->removeRigidBody(b->rigid.get());
        --impl->objectsInWorld;
    }
    b->inWorld = false;
    for (uint32_t ci : attached) {
        ColliderRec& c = impl->colliders[ci];
        impl->DropPairs(ci);
        c.body = 0;
        c.ownerPose = ToPose(pose);
        impl->SyncObject(ci);
    }
    b->colliders.clear();
    b->solids.clear();
    b->rigid.reset();
    b->compound.reset();
    b->alive = false;
    ++b->generation;
    impl->freeBodies.push_back(id.index);
    --impl->liveBodies;
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl->Find(id) != nullptr; }

// ---- colliders ----

ColliderId PhysicsWorld::CreateCollider(const ColliderDef& def) {
    BodyRec* body = nullptr;
    if (!def.body.IsNone()) {
        body = impl->Find(def.body);
        assert(body && "CreateCollider: the body handle is stale; create the body first or pass none");
    }
    int layer = def.layer;
    if (layer < 0 || layer >= impl->layers.Count()) {
        assert(false && "CreateCollider: layer number outside the project's layers; use LayerOf(name)");
        layer = 0;
    }
    uint32_t index;
    if (!impl->freeColliders.empty()) {
        index = impl->freeColliders.back();
        impl->freeColliders.pop_back();
    } else {
        index = static_cast<uint32_t>(impl->colliders.size());
        impl->colliders.emplace_back();
    }
    ColliderRec& c = impl->colliders[index];
    c.alive = true;
    c.kind = def.shape;
    c.radius = std::max(def.radius, kMinSize);
    c.shape = MakeShape(def);
    c.localPosition = def.localPosition;
    c.localRotation = glm::normalize(def.localRotation);
    c.ownerPose = def.pose;
    c.layer = layer;
    c.enabled = def.enabled;
    c.trigger = def.trigger;
    c.friction = def.friction;
    c.restitution = def.restitution;
    c.owner = def.owner;
    c.body = body ? def.body.index : 0;
    TagShape(c.shape.get(), c.layer, impl->layers.MaskOf(c.layer));
    ++impl->liveColliders;
    if (body) {
        body->colliders.push_back(index);
        if (c.enabled && !c.trigger) impl->RebuildBody(c.body);
    }
    impl->SyncObject(index);
    return ColliderId{index, c.generation};
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
    ColliderRec* c = impl->Find(id);
    if (!c) return;
    impl->DropPairs(id.index);
    c->alive = false;
    impl->SyncObject(id.index);
    if (c->body != 0) {
        BodyRec& b = impl->bodies[c->body];
        b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), id.index), b.colliders.end());
        bool wasSolid = std::find(b.solids.begin(), b.solids.end(), id.index) != b.solids.end();
        if (wasSolid) impl->RebuildBody(c->body);
    }
    c->object.reset();
    c->shape.reset();
    c->body = 0;
    ++c->generation;
    impl->freeColliders.push_back(id.index);
    --impl->liveColliders;
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl->Find(id) != nullptr; }

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    ColliderRec* c = impl->Find(id);
    if (!c || c->enabled == enabled) return;
    impl->DropPairs(id.index);
    c->enabled = enabled;
    impl->SyncObject(id.index);
    if (c->body != 0 && !c->trigger) impl->RebuildBody(c->body);
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool trigger) {
    ColliderRec* c = impl->Find(id);
    if (!c || c->trigger == trigger) return;
    impl->DropPairs(id.index);
    c->trigger = trigger;
    impl->SyncObject(id.index);
    if (c->body != 0 && c->enabled) impl->RebuildBody(c->body);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    ColliderRec* c = impl->Find(id);
    if (!c || c->layer == layer) return;
    if (layer < 0 || layer >= impl->layers.Count()) {
        assert(false && "SetColliderLayer: layer number outside the project's layers; use LayerOf(name)");
        return;
    }
    impl->DropPairs(id.index);
    c->layer = layer;
    TagShape(c->shape.get(), c->layer, impl->layers.MaskOf(c->layer));
    impl->SyncObject(id.index);
    if (c->body != 0 && c->enabled && !c->trigger) impl->RebuildBody(c->body);
}

void PhysicsWorld::SetSphereRadius(ColliderId id, float radius) {
    ColliderRec* c = impl->Find(id);
    if (!c || c->kind != ShapeKind::Sphere) return;
    c->radius = std::max(radius, kMinSize);
    static_cast<btSphereShape*>(c->shape.get())->setUnscaledRadius(c->radius);
    if (c->inWorld) {
        impl->world->updateSingleAabb(c->object.get());
        impl->WakeStatic(id.index);
        return;
    }
    if (c->body == 0) return;
    BodyRec& b = impl->bodies[c->body];
    auto it = std::find(b.solids.begin(), b.solids.end(), id.index);
    if (it == b.solids.end()) return;
    if (b.compound) {
        int child = static_cast<int>(it - b.solids.begin());
        b.compound->updateChildTransform(child, b.compound->getChildTransform(child), true);
    }
    impl->UpdateMass(b);
    impl->UpdateCcd(b);
    if (b.inWorld) impl->world->updateSingleAabb(b.rigid.get());
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
    ColliderRec* c = impl->Find(id);
    if (!c || c->body != 0) return;
    if (c->ownerPose.position == pose.position && c->ownerPose.rotation == pose.rotation) return;
    c->ownerPose = pose;
    if (!c->inWorld) return;
    c->object->setWorldTransform(impl->WorldTransform(*c));
    impl->world->updateSingleAabb(c->object.get());
    impl->WakeStatic(id.index);
}

void PhysicsWorld::SetColliderLocalPose(ColliderId id, glm::vec3 localPosition, glm::quat localRotation) {
    ColliderRec* c = impl->Find(id);
    if (!c) return;
    c->localPosition = localPosition;
    c->localRotation = glm::normalize(localRotation);
    if (c->inWorld) {
        c->object->setWorldTransform(impl->WorldTransform(*c));
        impl->world->updateSingleAabb(c->object.get());
        impl->WakeStatic(id.index);
    } else if (c->body != 0 && c->enabled && !c->trigger) {
        impl->RebuildBody(c->body);
    }
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c && c->enabled;
}

bool PhysicsWorld::IsColliderTrigger(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c && c->trigger;
}

int PhysicsWorld::GetColliderLayer(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c ? c->layer : -1;
}

float PhysicsWorld::GetSphereRadius(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c && c->kind == ShapeKind::Sphere ? c->radius : 0.0f;
}

uint64_t PhysicsWorld::GetColliderOwner(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c ? c->owner : 0;
}

BodyId PhysicsWorld::GetColliderBody(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c ? impl->BodyIdOf(c->body) : BodyId{};
}

Pose PhysicsWorld::GetColliderWorldPose(ColliderId id) const {
    const ColliderRec* c = impl->Find(id);
    return c ? ToPose(impl->WorldTransform(*c)) : Pose{};
}

// ---- body state ----

void PhysicsWorld::SetBodyPose(BodyId id, const Pose& pose, bool teleport) {
    BodyRec* b = impl->Find(id);
    if (!b) return;
    btRigidBody* r = b->rigid.get();
    btTransform t = ToBt(pose);
    r->setWorldTransform(t);
    // A kinematic body keeps its previous placement as the start of the move, so Bullet derives
    // the velocity that pushes dynamic bodies out of its way.
    if (b->kind == BodyKind::Dynamic || teleport) r->setInterpolationWorldTransform(t);
    if (b->kind == BodyKind::Dynamic) r->activate(true);
    if (b->inWorld) impl->world->updateSingleAabb(r);
    impl->FollowBody(id.index);
}

Pose PhysicsWorld::GetBodyPose(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b ? ToPose(b->rigid->getWorldTransform()) : Pose{};
}

void PhysicsWorld::SetBodyKind(BodyId id, BodyKind kind) {
    BodyRec* b = impl->Find(id);
    if (!b || b->kind == kind) return;
    for (uint32_t ci : b->colliders) {
        if (!impl->colliders[ci].trigger) impl->DropPairs(ci);
    }
    b->kind = kind;
    btRigidBody* r = b->rigid.get();
    r->setLinearVelocity(btVector3(0, 0, 0));
    r->setAngularVelocity(btVector3(0, 0, 0));
    r->setInterpolationWorldTransform(r->getWorldTransform());
    impl->RebuildBody(id.index);
    // Colliders riding the body change from static-like to kinematic-like objects and back.
    for (uint32_t ci : b->colliders) impl->SyncObject(ci);
}

BodyKind PhysicsWorld::GetBodyKind(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b ? b->kind : BodyKind::Dynamic;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    BodyRec* b = impl->Find(id);
    if (!b || b->useGravity == useGravity) return;
    b->useGravity = useGravity;
    btRigidBody* r = b->rigid.get();
    r->setFlags(useGravity ? (r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                           : (r->getFlags() | BT_DISABLE_WORLD_GRAVITY));
    r->setGravity(useGravity && b->kind == BodyKind::Dynamic ? ToBt(impl->gravity) : btVector3(0, 0, 0));
    if (b->kind == BodyKind::Dynamic) r->activate(true);
}

bool PhysicsWorld::GetUseGravity(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b && b->useGravity;
}

void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity) {
    BodyRec* b = impl->Find(id);
    if (!b || b->kind != BodyKind::Dynamic) return;
    btRigidBody* r = b->rigid.get();
    // Bullet applies the freeze factors to forces and impulses only, not to a velocity set directly.
    r->setLinearVelocity(ToBt(velocity) * r->getLinearFactor());
    r->activate(true);
}

glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 velocity) {
    BodyRec* b = impl->Find(id);
    if (!b || b->kind != BodyKind::Dynamic) return;
    btRigidBody* r = b->rigid.get();
    r->setAngularVelocity(ToBt(velocity) * r->getAngularFactor());
    r->activate(true);
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b ? ToGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetFreezeRotation(BodyId id, glm::bvec3 freeze) {
    BodyRec* b = impl->Find(id);
    if (!b) return;
    btRigidBody* r = b->rigid.get();
    r->setAngularFactor(btVector3(freeze.x ? 0 : 1, freeze.y ? 0 : 1, freeze.z ? 0 : 1));
    r->setAngularVelocity(r->getAngularVelocity() * r->getAngularFactor());
}

void PhysicsWorld::SetFreezePosition(BodyId id, glm::bvec3 freeze) {
    BodyRec* b = impl->Find(id);
    if (!b) return;
    btRigidBody* r = b->rigid.get();
    r->setLinearFactor(btVector3(freeze.x ? 0 : 1, freeze.y ? 0 : 1, freeze.z ? 0 : 1));
    r->setLinearVelocity(r->getLinearVelocity() * r->getLinearFactor());
}

uint64_t PhysicsWorld::GetBodyOwner(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b ? b->owner : 0;
}

bool PhysicsWorld::IsBodySleeping(BodyId id) const {
    const BodyRec* b = impl->Find(id);
    return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

// ---- stepping ----

void PhysicsWorld::Step(float dt) {
    if (dt > 0.0f) {
        // Bullet keeps the sleep delay in one process-wide value; each world sets its own.
        gDeactivationTime = impl->layers.Tuning().deactivationTime;
        // maxSubSteps 0: exactly one step of dt; the engine's fixed-step loop owns the timing.
        impl->world->stepSimulation(dt, 0, dt);
        impl->SleepWokenStatics();
        for (uint32_t i = 1; i < impl->bodies.size(); ++i) {
            const BodyRec& b = impl->bodies[i];
            if (b.alive && b.kind == BodyKind::Dynamic && b.colliders.size() > b.solids.size())
                impl->FollowBody(i);
        }
    } else {
        impl->exactHits = impl->lastExactHits;  // no step, no near callbacks: pairs stand as they were
    }
    impl->BuildMessages();
}

const std::vector<PhysicsMessage>& PhysicsWorld::Messages() const { return impl->messages; }

void PhysicsWorld::DispatchMessages(const std::function<void(const PhysicsMessage&)>& handler) const {
    // Indexing, not iterators: the list itself is never changed between steps, but stay safe if a
    // handler keeps a reference to it.
    const std::vector<PhysicsMessage>& list = impl->messages;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PhysicsMessage& m = list[i];
        if (!IsValid(m.a.collider) || !IsValid(m.b.collider)) continue;
        handler(m);
    }
}

// ---- queries ----

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                uint32_t layerMask, bool hitTriggers) const {
    float length = glm::length(direction);
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
    glm::vec3 dir = direction / length;
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * maxDistance);
    Impl::RayCallback callback(*impl, layerMask, hitTriggers);
    impl->world->rayTest(from, to, callback);
    if (callback.collider == 0) return std::nullopt;
    RaycastHit hit;
    MessageSide side = impl->SideOf(callback.collider);
    hit.collider = side.collider;
    hit.body = side.body;
    hit.owner = side.owner;
    hit.bodyOwner = side.bodyOwner;
    hit.distance = callback.m_closestHitFraction * maxDistance;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(callback.normal));
    return hit;
}

std::vector<RaycastHit> PhysicsWorld::Sweep(glm::vec3 from, glm::vec3 to, float radius, uint32_t layerMask,
                                            bool hitTriggers, ColliderId ignore) const {
    std::vector<RaycastHit> result;
    const auto finite = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!std::isfinite(radius) || radius < 0.0f || !finite(from) || !finite(to)) return result;
    const glm::vec3 way = to - from;
    const float length = glm::length(way);
    const glm::vec3 back = length > 0.0f ? -way / length : glm::vec3(0.0f);
    Impl::SweepFilter filter{*impl, layerMask, hitTriggers, IsValid(ignore) ? ignore.index : 0u, {}};

    // What is already touched at the start: Bullet's casts do not report shapes they begin inside.
    for (ColliderId id : OverlapSphere(from, std::max(radius, kMinSize), layerMask, hitTriggers))
        filter.Add(id.index, 0.0f, ToBt(from), ToBt(back));

    if (length > 0.0f) {
        if (radius <= 0.0f) {
            Impl::SweepRayCallback callback(filter, ToBt(from), ToBt(to));
            impl->world->rayTest(ToBt(from), ToBt(to), callback);
        } else {
            btSphereShape shape(radius);
            btTransform a, b;
            a.setIdentity();
            b.setIdentity();
            a.setOrigin(ToBt(from));
            b.setOrigin(ToBt(to));
            Impl::SweepConvexCallback callback(filter);
            impl->world->convexSweepTest(&shape, a, b, callback);
        }
    }

    std::stable_sort(filter.hits.begin(), filter.hits.end(),
                     [](const Impl::SweepHit& x, const Impl::SweepHit& y) { return x.fraction < y.fraction; });
    for (const Impl::SweepHit& h : filter.hits) {
        RaycastHit hit;
        MessageSide side = impl->SideOf(h.collider);
        hit.collider = side.collider;
        hit.body = side.body;
        hit.owner = side.owner;
        hit.bodyOwner = side.bodyOwner;
        hit.distance = h.fraction * length;
        hit.point = ToGlm(h.point);
        const glm::vec3 n = ToGlm(h.normal);
        hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : back;
        result.push_back(hit);
    }
    return result;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, uint32_t layerMask,
                                                    bool hitTriggers) const {
    std::vector<ColliderId> result;
    if (!(radius > 0.0f)) return result;
    btSphereShape shape(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    btTransform t;
    t.setIdentity();
    t.setOrigin(ToBt(centre));
    probe.setWorldTransform(t);
    Impl::OverlapCallback callback(*impl, &probe, layerMask, hitTriggers);
    impl->world->contactTest(&probe, callback);
    std::sort(callback.found.begin(), callback.found.end());
    callback.found.erase(std::unique(callback.found.begin(), callback.found.end()), callback.found.end());
    for (uint32_t index : callback.found) result.push_back(impl->IdOf(index));
    return result;
}

int PhysicsWorld::BodyCount() const { return impl->liveBodies; }
int PhysicsWorld::ColliderCount() const { return impl->liveColliders; }

}  // namespace platform
