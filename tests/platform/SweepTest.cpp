/*
 * Drives the physics sweep along a line of known colliders and checks which ones it reports, in
 * what order, how far away, and with what point and normal. SetUp installs the layers first,
 * because Place looks them up by name, then places the colliders and runs one frame. The tests
 * start from that lane: a table varies layer, radius, triggers and the ignored collider, while
 * others move, disable, destroy or add objects before sweeping. The expected distances follow from
 * the positions and radii in SetUp, so changing one there means recalculating them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// A lane along +x at height 1: the shot's own sphere at 0, a sphere unit at 3 (front face 2.5), a
// ghost the shot's layer never meets at 4.5, a capsule unit at 6 (front face 5.7) and a trigger
// zone at 8 (front face 7).
class Sweep : public ::testing::Test {
protected:
    // Uses SetUp and not a constructor because the ASSERT macros return from the function, which a
    // constructor does not allow.
    void SetUp() override {
        std::string error;
        // An ignore entry names two layers that do not meet, and Shot is also paired with itself.
        // Inert has an empty list in onlyMeets, so it meets no layer at all.
        auto parsed = PhysicsLayers::Parse(
            R"({"layers": ["Default", "Shot", "Unit", "Ghost", "Inert"],
                "ignore": [["Shot", "Ghost"], ["Shot", "Shot"]], "onlyMeets": {"Inert": []}})",
            "sweep.json", error);
        ASSERT_TRUE(parsed) << error;
        ASSERT_TRUE(platform.SetLayers(*parsed, error)) << error;
        own = Place("own", {0, 1, 0}, "Shot")->Add<SphereCollider>();
        own->radius = 0.2f;
        Place("sphere", {3, 1, 0}, "Unit")->Add<SphereCollider>()->radius = 0.5f;
        Place("ghost", {4.5f, 1, 0}, "Ghost")->Add<SphereCollider>()->radius = 0.5f;
        auto* capsule = Place("capsule", {6, 1, 0}, "Unit")->Add<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 2.0f;
        auto* zone = Place("zone", {8, 1, 0}, "Unit")->Add<BoxCollider>();
        zone->size = {2, 2, 2};
        zone->isTrigger = true;
        platform.Frame(0.02);
    }

    SceneObject* Place(const char* name, glm::vec3 at, const char* layer) {
        SceneObject* o = scene.CreateObject(name);
        o->SetPosition(at);
        o->SetLayer(platform.Layers().LayerOf(layer));
        return o;
    }

    Platform platform{Platform::Options{}};
    PlatformScene& scene = platform.Scene();
    SphereCollider* own = nullptr;
};

struct Expected {
    std::string name;
    float distance;
};

struct SweepCase {
    const char* label;
    glm::vec3 from;
    glm::vec3 to;
    const char* layer;
    float radius;
    bool hitTriggers;
    // When true, the sweep is given the shot's own collider to leave out. The case that finds
    // "own" sweeps as Unit, since Shot does not meet Shot and would miss it either way.
    bool ignoreOwn;
    std::vector<Expected> hits;  // nearest first
};

TEST_F(Sweep, ReportsWhatTheLayerMeetsNearestFirst) {
    // Distances run from the start to the first touch. Backwards from x = 10, the zone's far face
    // at 9 gives 1.0, the capsule's at 6.3 gives 3.7 and the sphere's at 3.5 gives 6.5. Passing
    // beside the unit, the centres are 0.6 apart in height and the radii add up to 0.7, so contact
    // comes sqrt(0.49 - 0.36) = 0.36 before x = 3, at 2.64. At height 1.8 the gap is 0.8, more
    // than 0.7, and nothing is hit. A start inside a collider counts as distance 0.
    const std::vector<SweepCase> cases = {
        {"ray through both units", {0, 1, 0}, {10, 1, 0}, "Shot", 0, false, true, {{"sphere", 2.5f}, {"capsule", 5.7f}}},
        {"ray with triggers", {0, 1, 0}, {10, 1, 0}, "Shot", 0, true, true,
         {{"sphere", 2.5f}, {"capsule", 5.7f}, {"zone", 7.0f}}},
        {"backwards: still nearest first", {10, 1, 0}, {0.5f, 1, 0}, "Shot", 0, true, true,
         {{"zone", 1.0f}, {"capsule", 3.7f}, {"sphere", 6.5f}}},
        {"a layer meeting the ghost sees it", {0, 1, 0}, {10, 1, 0}, "Default", 0, false, true,
         {{"sphere", 2.5f}, {"ghost", 4.0f}, {"capsule", 5.7f}}},
        {"not ignoring its own collider", {0, 1, 0}, {4, 1, 0}, "Unit", 0, false, false,
         {{"own", 0.0f}, {"sphere", 2.5f}}},
        {"a fast step crossing the unit", {2.2f, 1, 0}, {3.7f, 1, 0}, "Shot", 0, false, true, {{"sphere", 0.3f}}},
        {"starting inside a unit", {3, 1, 0}, {3.2f, 1, 0}, "Shot", 0, false, true, {{"sphere", 0.0f}}},
        {"sphere sweep touches earlier", {0, 1, 0}, {10, 1, 0}, "Shot", 0.2f, false, true,
         {{"sphere", 2.3f}, {"capsule", 5.5f}}},
        {"sphere sweep passing beside the unit", {0, 1.6f, 0}, {4, 1.6f, 0}, "Shot", 0.2f, false, true,
         {{"sphere", 2.64f}}},
        {"sphere sweep missing above the unit", {0, 1.8f, 0}, {4, 1.8f, 0}, "Shot", 0.2f, false, true, {}},
        {"stopping short", {0, 1, 0}, {2.4f, 1, 0}, "Shot", 0, false, true, {}},
        {"a layer meeting nothing", {0, 1, 0}, {10, 1, 0}, "Inert", 0, true, false, {}},
        {"an unknown layer", {0, 1, 0}, {10, 1, 0}, "Missing", 0, true, false, {}},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto hits = platform.Physics().Sweep(c.from, c.to, platform.Layers().LayerOf(c.layer), c.radius,
                                                   c.hitTriggers, c.ignoreOwn ? own : nullptr);
        // Stops this test on a mismatch, because the loop below indexes the expected hits with the
        // position of the actual ones.
        ASSERT_EQ(hits.size(), c.hits.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            SCOPED_TRACE(c.hits[i].name);
            ASSERT_NE(hits[i].collider, nullptr);
            EXPECT_EQ(hits[i].collider->Object().Name(), c.hits[i].name);
            EXPECT_NEAR(hits[i].distance, c.hits[i].distance, 0.02f);
            // Holds for hits at distance 0 too, where the sweep begins inside the collider and
            // there is no surface crossing to take a normal from.
            EXPECT_NEAR(glm::length(hits[i].normal), 1.0f, 1e-3f);
            // The normal faces the shot: it points back against the way.
            EXPECT_LT(glm::dot(hits[i].normal, c.to - c.from), 0.0f);
        }
    }
}

TEST_F(Sweep, HitPointsLieOnTheSurfaceFacingTheShot) {
    const auto rays = platform.Physics().Sweep({0, 1, 0}, {10, 1, 0}, platform.Layers().LayerOf("Shot"));
    // The zone is a trigger and is not reported unless the caller asks for triggers, so the two
    // units are all that is left.
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_NEAR(rays[0].point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(rays[0].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(rays[1].point.x, 5.7f, 1e-3f);

    // A sphere touches the unit sphere where the two surfaces meet, not at its own centre.
    const auto balls = platform.Physics().Sweep({0, 1, 0}, {10, 1, 0}, platform.Layers().LayerOf("Shot"), 0.2f);
    ASSERT_EQ(balls.size(), 2u);
    // The ball's centre stops at x = 2.3, and the contact lies its radius of 0.2 further on, at
    // 2.5.
    EXPECT_NEAR(balls[0].point.x, 2.5f, 0.02f);
    EXPECT_NEAR(balls[0].point.y, 1.0f, 0.02f);
}

TEST_F(Sweep, SeesUnitsWhereCodeMovedThemSinceTheLastStep) {
    SceneObject* sphere = scene.FindObject("sphere");
    ASSERT_NE(sphere, nullptr);
    sphere->SetPosition({3, 10, 0});  // no physics step in between
    // Both sweeps are needed: this one shows that the old place is empty, the next that the sphere
    // is found at its new height.
    const auto hits = platform.Physics().Sweep({0, 1, 0}, {4, 1, 0}, platform.Layers().LayerOf("Shot"));
    EXPECT_TRUE(hits.empty());
    const auto above = platform.Physics().Sweep({0, 10, 0}, {4, 10, 0}, platform.Layers().LayerOf("Shot"));
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0].collider->Object().Name(), "sphere");
}

TEST_F(Sweep, DisabledAndDestroyedCollidersAreNotHit) {
    scene.FindObject("sphere")->Get<SphereCollider>()->SetEnabled(false);
    scene.Destroy(scene.FindObject("capsule"));
    // Destroy takes effect at the end of a frame, so one must pass before the capsule is gone.
    platform.Frame(0.02);
    // Asks for triggers so that the zone remains as a hit, which shows that the sweep still works
    // and has not simply come back empty.
    const auto hits = platform.Physics().Sweep({0, 1, 0}, {10, 1, 0}, platform.Layers().LayerOf("Shot"), 0, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider->Object().Name(), "zone");
}

TEST_F(Sweep, EachColliderOfOneBodyIsItsOwnHit) {
    // A tank: one kinematic body, hull and turret on child objects, across a second lane.
    SceneObject* tank = Place("tank", {0, 1, 20}, "Unit");
    // Kinematic, so the tank is not pulled down by the frame below and the distances stay exact.
    tank->Add<Body>()->SetKinematic(true);
    SceneObject* hull = scene.CreateObject("hull", tank);
    hull->SetLocalPosition({3, 0, 0});
    // The children get their layer themselves; the test does not count on them taking over the
    // tank's.
    hull->SetLayer(platform.Layers().LayerOf("Unit"));
    hull->Add<BoxCollider>();
    SceneObject* turret = scene.CreateObject("turret", tank);
    turret->SetLocalPosition({6, 0, 0});
    turret->SetLayer(platform.Layers().LayerOf("Unit"));
    turret->Add<SphereCollider>()->radius = 0.5f;
    platform.Frame(0.02);
    // Runs once as a ray and once as a small sphere, since both must report the colliders
    // separately. The hull's front is at 2.5 and the turret's at 6 - 0.5 = 5.5; a radius of 0.1
    // brings the hits forward to 2.4 and 5.4.
    for (float radius : {0.0f, 0.1f}) {
        SCOPED_TRACE(radius);
        const auto hits =
            platform.Physics().Sweep({0, 1, 20}, {10, 1, 20}, platform.Layers().LayerOf("Shot"), radius);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].collider->Object().Name(), "hull");
        EXPECT_NEAR(hits[0].distance, 2.5f - radius, 0.02f);
        EXPECT_EQ(hits[1].collider->Object().Name(), "turret");
        EXPECT_NEAR(hits[1].distance, 5.5f - radius, 0.02f);
    }
}

}  // namespace
