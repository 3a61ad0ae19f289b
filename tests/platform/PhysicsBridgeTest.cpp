/*
 * Builds small scenes of colliders and bodies, steps them and checks what comes back from the
 * simulation: positions, trigger and contact messages, ray hits and overlaps. Tests set up objects
 * through the shared scene, advance it with Steps, then read the transforms or the tallies kept by
 * Counter. Code changes to an object are made between steps and show up in the simulation from the
 * next one. The layer tests reuse the same fixture but load a layer table first, so that pairs of
 * layers can ignore each other.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>

#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// Counts the messages its object receives, by kind and phase.
class Counter : public Behaviour {
public:
    // Reading a kind that never arrived creates it with 0, so tests can compare absent messages
    // directly; a misspelt key also reads as 0.
    std::map<std::string, int> counts;
    // The collider argument is ignored, so two colliders of one visitor count as two messages.
    void OnTriggerEnter(Collider&) override { ++counts["triggerEnter"]; }
    void OnTriggerStay(Collider&) override { ++counts["triggerStay"]; }
    void OnTriggerExit(Collider&) override { ++counts["triggerExit"]; }
    void OnCollisionEnter(const Collision&) override { ++counts["contactEnter"]; }
    void OnCollisionStay(const Collision&) override { ++counts["contactStay"]; }
    void OnCollisionExit(const Collision&) override { ++counts["contactExit"]; }
};

class PhysicsBridge : public ::testing::Test {
protected:
    void Steps(int n) {
        // Each frame lasts 0.02 s, the step length the worked numbers below rely on: 50 steps are
        // one second.
        for (int i = 0; i < n; ++i) platform.Frame(0.02);
    }
    SceneObject* Ground() {
        SceneObject* g = scene.CreateObject("ground");
        // Half a unit down with a height of 1 puts the top surface at y = 0.
        g->SetPosition({0, -0.5f, 0});
        g->Add<BoxCollider>()->size = {100, 1, 100};
        return g;
    }
    // A kinematic walker with its detector trigger on a child object, as the commander has.
    SceneObject* Walker(glm::vec3 at) {
        SceneObject* w = scene.CreateObject("walker");
        w->SetPosition(at);
        w->Add<Counter>();
        w->Add<CapsuleCollider>();
        w->Add<Body>()->SetKinematic(true);
        // The detector has no Body of its own, so its sphere belongs to the walker's body. That is
        // why its messages reach both the child and the walker.
        SceneObject* detector = scene.CreateObject("detector", w);
        detector->Add<Counter>();
        auto* sphere = detector->Add<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1.5f;
        return w;
    }
    // Without a Body the zone stays put; its trigger reaches one unit from the centre on each
    // axis.
    SceneObject* Zone(glm::vec3 at) {
        SceneObject* z = scene.CreateObject("zone");
        z->SetPosition(at);
        z->Add<Counter>();
        auto* box = z->Add<BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 2};
        return z;
    }

    Platform platform{Platform::Options{}};
    // Declared after platform because it is bound to that object's scene; members are initialized
    // in declaration order.
    PlatformScene& scene = platform.Scene();
};

TEST_F(PhysicsBridge, DynamicBoxesLandAndRestOnTheGround) {
    Ground();
    SceneObject* box = scene.CreateObject("box");
    box->SetPosition({0, 3, 0});
    box->Add<BoxCollider>();
    Body* body = box->Add<Body>();
    body->SetVelocity({0, 4, 0});
    Counter* counter = box->Add<Counter>();
    // Four seconds. Rising at 4 m/s from y = 3 and falling back takes roughly 1.2 s, which leaves
    // well over 50 steps of resting contact.
    Steps(200);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f) << "written back from the simulation";
    // A single enter also means the box does not lose and regain contact while it settles.
    EXPECT_EQ(counter->counts["contactEnter"], 1);
    EXPECT_GT(counter->counts["contactStay"], 50);
}

TEST_F(PhysicsBridge, AChildTriggerReportsToItsObjectAndToTheBodyObject) {
    // The detector reaches x = -5 + 1.5 = -3.5 and the zone starts at x = -1, so nothing overlaps
    // yet.
    SceneObject* walker = Walker({-5, 1, 0});
    SceneObject* zone = Zone({0, 1, 0});
    Steps(2);
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerEnter"], 0);
    walker->SetPosition({0, 1, 0});  // moved by code: written before the next step
    Steps(3);
    Counter* detector = walker->Find("detector")->Get<Counter>();
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerEnter"], 2) << "the capsule and the detector both enter";
    EXPECT_EQ(detector->counts["triggerEnter"], 1);
    EXPECT_EQ(walker->Get<Counter>()->counts["triggerEnter"], 2) << "its own capsule plus the child's detector";
    EXPECT_EQ(detector->counts["triggerStay"], 3) << "stay every step, the enter step included";
    // Ten units away even the detector's near side, at x = 8.5, is clear of the zone.
    walker->SetPosition({10, 1, 0});
    Steps(2);
    EXPECT_EQ(detector->counts["triggerExit"], 1);
}

TEST_F(PhysicsBridge, DeactivationSendsNoExitAndReenablingEntersAgain) {
    SceneObject* walker = Walker({0, 1, 0});
    SceneObject* zone = Zone({0, 1, 0});
    Steps(2);
    Counter* z = zone->Get<Counter>();
    // Two is the capsule plus the detector; each later return adds another two, giving 4 and then
    // 6.
    ASSERT_EQ(z->counts["triggerEnter"], 2);
    walker->SetActive(false);
    Steps(2);
    EXPECT_EQ(z->counts["triggerExit"], 0);
    walker->SetActive(true);
    Steps(2);
    EXPECT_EQ(z->counts["triggerEnter"], 4) << "back while overlapping: a new enter";
    // Disabling one collider must behave like deactivating the whole object: the pair is dropped
    // without an exit and starts afresh when it is enabled.
    zone->Get<BoxCollider>()->SetEnabled(false);
    Steps(1);
    zone->Get<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(z->counts["triggerExit"], 0);
    EXPECT_EQ(z->counts["triggerEnter"], 6);
}

TEST_F(PhysicsBridge, DestroyingInsideAMessageIsSafe) {
    class Destroyer : public Behaviour {
    public:
        // Destroys the visitor while its message is being delivered. The walker brings two
        // colliders into the zone in the same step, so the second pair can concern an object that
        // is already on its way out.
        void OnTriggerEnter(Collider& other) override { Scene().Destroy(&other.Object()); }
    };
    SceneObject* zone = Zone({0, 1, 0});
    zone->Add<Destroyer>();
    // The Ref turns false once the walker is gone, where a plain pointer would dangle.
    Ref<SceneObject> walker(Walker({0, 1, 0}));
    Steps(3);
    EXPECT_FALSE(walker);
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerExit"], 0);
}

TEST_F(PhysicsBridge, AGrowingSphereMeetsEachUnitOnce) {
    SceneObject* blast = scene.CreateObject("blast");
    blast->Add<Counter>();
    auto* sphere = blast->Add<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.1f;
    blast->Add<Body>()->SetKinematic(true);
    for (int i = 0; i < 6; ++i) {
        SceneObject* unit = scene.CreateObject("unit");
        // Units stand at x = 1 to 6, so the growing sphere reaches them one after another.
        unit->SetPosition({1.0f + i, 0, 0});
        unit->Add<CapsuleCollider>()->radius = 0.3f;
    }
    for (int step = 0; step < 40; ++step) {
        // The radius ends at 0.1 + 39 * 0.2 = 7.9, beyond the last unit. If a resize restarted
        // existing overlaps, units already inside would enter again and the count would exceed 6.
        sphere->SetRadius(0.1f + step * 0.2f);
        Steps(1);
    }
    EXPECT_EQ(blast->Get<Counter>()->counts["triggerEnter"], 6);
}

TEST_F(PhysicsBridge, RaycastFindsTheNearestCollider) {
    Ground();
    SceneObject* box = scene.CreateObject("target");
    box->SetPosition({0, 1, 5});
    box->Add<BoxCollider>();
    // The step comes before the query so that the new colliders are in the simulation when the ray
    // is cast.
    Steps(1);
    const auto hit = platform.Physics().Raycast({0, 1, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->Object(), box);
    // The box is centred at z = 5 and one unit deep, so its near face is at 4.5. The ray runs
    // level at y = 1 and never meets the ground.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3);
}

// Gravity pulls a dynamic body by g t^2 / 2 (9.81 m/s^2); a body without gravity keeps still.
TEST_F(PhysicsBridge, GravityMovesOnlyBodiesThatUseIt) {
    struct Case {
        const char* name;
        bool gravity;
        bool switchedAtRunTime;
        float expectedY;
    };
    // 25 steps of 0.02 s: the step-wise sum g dt^2 (1 + ... + 25) = 1.275 m, close to g t^2 / 2.
    const Case cases[] = {
        {"Falls", true, false, 10.0f - 1.275f},
        {"Floats", false, false, 10.0f},
        {"SwitchedOff", false, true, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* box = scene.CreateObject(c.name);
        box->SetPosition({0, 10, 0});
        box->SetActive(false);  // fields set before the body is enabled, as a template's are
        box->Add<BoxCollider>();
        Body* body = box->Add<Body>();
        // The switched case must start with gravity on, or turning it off later would prove
        // nothing.
        body->useGravity = c.gravity || c.switchedAtRunTime;
        box->SetActive(true);
        if (c.switchedAtRunTime) {
            Steps(1);
            body->SetUseGravity(false);
            // One step of falling leaves about 0.196 m/s. Kept for the remaining 24 steps, it
            // would carry the box some 0.09 m, more than the tolerance allows.
            body->SetVelocity({0, 0, 0});
            box->SetPosition({0, 10, 0});
            Steps(24);
        } else {
            Steps(25);
        }
        EXPECT_NEAR(box->Position().y, c.expectedY, 0.05f);
        // All cases use the same spot, so the box is removed and a step run before the next one
        // appears there.
        scene.Destroy(box);
        Steps(1);
    }
}

// Frozen axes hold against velocity and gravity; the free ones still move.
TEST_F(PhysicsBridge, FrozenAxesHoldTheirPositionAndRotation) {
    SceneObject* box = scene.CreateObject("box");
    box->SetPosition({1, 5, 2});
    box->SetActive(false);  // fields set before the body is enabled, as a template's are
    box->Add<BoxCollider>();
    Body* body = box->Add<Body>();
    body->freezePosition = glm::bvec3(false, true, true);  // slides along x only, as a pushed piece
    body->freezeRotation = glm::bvec3(true, true, true);
    // Drag would slow the slide, and x would fall short of the full 3 m.
    body->drag = 0;
    box->SetActive(true);
    // Every axis gets a speed, so a frozen one is tested against real motion: unfrozen, z would
    // travel 5 m in the second.
    body->SetVelocity({3, 4, 5});
    body->SetAngularVelocity({2, 2, 2});
    Steps(50);  // one second
    EXPECT_NEAR(box->Position().x, 1 + 3, 0.05f) << "x is free: 3 m/s for one second";
    EXPECT_NEAR(box->Position().y, 5, 1e-3f) << "no fall, no rise";
    EXPECT_NEAR(box->Position().z, 2, 1e-3f);
    // The absolute value accepts both q and -q, which describe the same orientation.
    EXPECT_NEAR(std::fabs(glm::dot(box->Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-4f) << "no turn";

    // The counterpart with nothing frozen shows that the stillness above comes from the freeze
    // flags and not from angular velocity being ignored.
    SceneObject* spinner = scene.CreateObject("spinner");
    spinner->SetPosition({10, 5, 0});
    spinner->SetActive(false);
    spinner->Add<BoxCollider>();
    Body* free = spinner->Add<Body>();
    free->useGravity = false;
    free->angularDrag = 0;
    spinner->SetActive(true);
    free->SetAngularVelocity({0, 1, 0});
    Steps(25);  // half a second at one radian a second
    EXPECT_NEAR(glm::degrees(glm::angle(spinner->Rotation())), glm::degrees(0.5f), 1.0f) << "an unfrozen body turns";
}

// A body made kinematic at run time stops falling and is moved by code only; made dynamic
// again it falls from where the code left it.
TEST_F(PhysicsBridge, SwitchingToKinematicHandsTheBodyToCode) {
    SceneObject* box = scene.CreateObject("box");
    box->SetPosition({0, 10, 0});
    box->Add<BoxCollider>();
    Body* body = box->Add<Body>();
    Steps(10);
    const float fallen = box->Position().y;
    // Guards the rest of the test: ten steps of gravity drop the box about 0.22 m, so a value near
    // 10 would mean it never fell.
    ASSERT_LT(fallen, 9.9f);
    body->SetKinematic(true);
    Steps(25);
    EXPECT_NEAR(box->Position().y, fallen, 1e-3f) << "kinematic: gravity no longer moves it";
    const auto seen = platform.Physics().Raycast({0, 20, 0}, {0, -1, 0}, 40);
    ASSERT_TRUE(seen) << "the physics world holds it where its object is";
    // The box's top is half a unit above its centre, so a ray from y = 20 travels 20 - (fallen +
    // 0.5).
    EXPECT_NEAR(seen->distance, 20 - (fallen + 0.5f), 0.01f);
    box->SetPosition({4, 8, 0});
    Steps(5);
    EXPECT_NEAR(glm::distance(box->Position(), glm::vec3(4, 8, 0)), 0.0f, 1e-3f) << "it stays where code puts it";
    // A dynamic box in its way is pushed, as a walking commander pushes pieces.
    body->SetKinematic(false);
    // Clears any speed so that the fall starts from rest: 25 steps drop it about 1.28 m from y =
    // 8, to roughly 6.7, under the limit of 7.5.
    body->SetVelocity({0, 0, 0});
    Steps(25);
    EXPECT_LT(box->Position().y, 7.5f) << "dynamic again: it falls";
    EXPECT_NEAR(box->Position().x, 4.0f, 1e-3f);
}

// A mesh collider is the convex hull of its points (a pyramid here); without points, a box.
TEST_F(PhysicsBridge, MeshCollidersTakeTheShapeOfTheirHullOrBox) {
    SceneObject* pyramid = scene.CreateObject("pyramid");
    auto* hull = pyramid->Add<MeshCollider>();
    // Four base corners at y = 0 and an apex at height 2. Along x the side falls 2 units per unit,
    // so the surface height is 2 * (1 - x): at x = 0.5 it is 1, and a ray from y = 5 travels 4.
    hull->points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}};
    SceneObject* crate = scene.CreateObject("crate");
    crate->SetPosition({10, 0, 0});
    // No points are given, so the size makes the shape: 4 high and centred on y = 0, with its top
    // at 2.
    crate->Add<MeshCollider>()->size = {2, 4, 2};
    Steps(1);
    struct Ray {
        glm::vec3 from;
        float expected;  // distance straight down to the surface
    };
    const Ray rays[] = {
        {{0, 5, 0}, 3.0f},      // the apex at height 2
        {{0.5f, 5, 0}, 4.0f},   // half-way down the slope: height 1
        {{0.9f, 5, 0}, 4.8f},   // near the edge: height 0.2
        {{10, 5, 0}, 3.0f},     // the box's top at half its height
        {{10.9f, 5, 0}, 3.0f},  // flat all the way to its edge
    };
    for (const Ray& r : rays) {
        const auto hit = platform.Physics().Raycast(r.from, {0, -1, 0}, 10);
        ASSERT_TRUE(hit) << r.from.x;
        EXPECT_NEAR(hit->distance, r.expected, 0.03f) << r.from.x;
    }
    // The misses prove the shapes end where they should: the base stops at x = 1 and the crate at
    // x = 11.
    EXPECT_FALSE(platform.Physics().Raycast({1.2f, 5, 0}, {0, -1, 0}, 10)) << "outside the hull's base";
    EXPECT_FALSE(platform.Physics().Raycast({11.2f, 5, 0}, {0, -1, 0}, 10)) << "outside the box";
}

// ---------------------------------------------------------------- layers

constexpr const char* kLayerTable =
    R"({"layers": ["Default", "Zone", "Friend", "Foe"], "ignore": [["Zone", "Friend"], ["Foe", "Foe"]]})";

// The project's layers, loaded before any collider exists.
class PhysicsBridgeLayers : public PhysicsBridge {
protected:
    // Runs before each test body; a fatal failure here keeps the body from running with the wrong
    // layers.
    void SetUp() override {
        std::string error;
        auto table = PhysicsLayers::Parse(kLayerTable, "layers.json", error);
        ASSERT_TRUE(table) << error;
        ASSERT_TRUE(platform.SetLayers(*table, error)) << error;
    }
    int Layer(const char* name) { return platform.Layers().LayerOf(name); }
};

// A collider meets others by its own object's layer: a body's child on another layer than the
// body is matched by the child's.
TEST_F(PhysicsBridgeLayers, EachColliderMeetsOthersByItsObjectsLayer) {
    struct Case {
        const char* name;
        const char* ground;
        const char* box;
        const char* child;  // the collider sits on a child with this layer; null: on the body itself
        bool lands;
    };
    const Case cases[] = {
        {"DefaultOnDefault", "Default", "Default", nullptr, true},
        {"FriendThroughZone", "Zone", "Friend", nullptr, false},
        {"FoeOnZone", "Zone", "Foe", nullptr, true},
        {"FoeThroughFoe", "Foe", "Foe", nullptr, false},
        {"FriendChildOfADefaultBody", "Zone", "Default", "Friend", false},
        {"DefaultChildOfAFriendBody", "Zone", "Friend", "Default", true},
    };
    // Cases are placed ten units apart because earlier boxes and grounds are left in the scene;
    // each ground is only 4 wide, so a box cannot meet its neighbour's.
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 10;
        SceneObject* ground = scene.CreateObject("ground");
        ground->SetLayer(Layer(c.ground));
        ground->SetPosition({x, -0.5f, 0});
        ground->Add<BoxCollider>()->size = {4, 1, 4};
        SceneObject* box = scene.CreateObject("box");
        box->SetLayer(Layer(c.box));
        box->SetPosition({x, 1, 0});
        if (c.child) {
            // The body's object then has no collider itself, so the child's layer alone decides. A
            // Friend shell falls through a Zone ground although its Default body would land.
            SceneObject* shell = scene.CreateObject("shell", box);
            shell->SetLayer(Layer(c.child));
            shell->Add<BoxCollider>();
        } else {
            box->Add<BoxCollider>();
        }
        box->Add<Body>();
        // One second is enough for both outcomes: landing is a drop of 0.5 m, while a free fall
        // covers about 5 m and ends far below -1.
        Steps(50);
        if (c.lands)
            EXPECT_NEAR(box->Position().y, 0.5f, 0.05f) << "rests on the ground";
        else
            EXPECT_LT(box->Position().y, -1.0f) << "falls through";
    }
}

// Triggers and queries follow the same matrix and layers.
TEST_F(PhysicsBridgeLayers, TriggersAndQueriesFollowTheLayers) {
    SceneObject* zone = Zone({0, 1, 0});
    zone->SetLayer(Layer("Zone"));
    // The units have colliders but no Body, so the zone supplies the one body in each pair.
    zone->Add<Body>()->SetKinematic(true);
    std::map<std::string, SceneObject*> units;
    for (const char* layer : {"Default", "Friend", "Foe"}) {
        SceneObject* u = scene.CreateObject(layer);
        u->SetLayer(Layer(layer));
        // All units share the zone's centre, so position cannot tell them apart and only layers
        // decide who meets whom.
        u->SetPosition({0, 1, 0});
        u->Add<Counter>();
        u->Add<SphereCollider>()->radius = 0.3f;
        units[layer] = u;
    }
    Steps(2);
    EXPECT_EQ(units["Default"]->Get<Counter>()->counts["triggerEnter"], 1);
    EXPECT_EQ(units["Foe"]->Get<Counter>()->counts["triggerEnter"], 1);
    EXPECT_EQ(units["Friend"]->Get<Counter>()->counts["triggerEnter"], 0) << "Zone and Friend ignore each other";
    // Default and Foe enter, Friend does not.
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerEnter"], 2);

    for (const auto& [layer, unit] : units) {
        // A mask has one bit per layer number, so layer 3 would be 1 << 3 = 8.
        const uint32_t mask = 1u << Layer(layer.c_str());
        // The small sphere lies inside all three units and the zone; a single hit therefore shows
        // that the mask filtered out the others.
        const auto hits = platform.Physics().OverlapSphere({0, 1, 0}, 0.1f, mask);
        ASSERT_EQ(hits.size(), 1u) << layer;
        EXPECT_EQ(&hits[0]->Object(), unit) << "a mask finds only its own layer";
        // The ray crosses the same crowded centre and must pass the colliders of other layers, the
        // larger zone included, to report the unit.
        const auto ray = platform.Physics().Raycast({0, 1, -5}, {0, 0, 1}, 10, mask);
        ASSERT_TRUE(ray) << layer;
        EXPECT_EQ(&ray->collider->Object(), unit);
    }
}

}  // namespace
