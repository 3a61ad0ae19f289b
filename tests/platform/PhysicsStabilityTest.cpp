#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {

constexpr float kStep = 0.02f;
constexpr int kMinuteOfSteps = 3000;  // 60 s of game time

// The tuning the game ships with, so these scenes judge the settings the player gets.
PhysicsLayers ProjectLayers() {
    const std::string path = std::string(GARRISON_ASSET_DIR) + "/Settings/Project.json";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto layers = PhysicsLayers::Parse(text, path, error);
    EXPECT_TRUE(layers.has_value()) << error;
    return layers.value_or(PhysicsLayers());
}

ColliderId AddGround(PhysicsWorld& world, glm::vec3 centre = {0.0f, -0.5f, 0.0f}, glm::quat rotation = {}) {
    ColliderDef ground = ColliderDef::Box({20.0f, 0.5f, 20.0f});
    ground.pose = Pose{centre, rotation};
    ground.owner = 1;
    return world.CreateCollider(ground);
}

BodyId AddCrate(PhysicsWorld& world, glm::vec3 position, glm::quat rotation = {}, uint64_t owner = 10) {
    BodyDef def;
    def.pose = Pose{position, rotation};
    def.owner = owner;
    ColliderDef box = ColliderDef::Box(glm::vec3(0.5f));
    box.body = world.CreateBody(def);
    box.owner = owner;
    world.CreateCollider(box);
    return box.body;
}

float TiltDegrees(glm::quat from, glm::quat to) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(from), glm::normalize(to))));
    return glm::degrees(2.0f * std::acos(d));
}

// After a second to settle, nothing may creep for the rest of the minute, and everything goes to
// sleep (a still pile that stays awake costs solver time every step of the level).
void ExpectStaysPut(PhysicsWorld& world, const std::vector<BodyId>& crates, float maxDrift, float maxTiltDeg,
                    const char* scene) {
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    std::vector<Pose> settled;
    for (BodyId b : crates) settled.push_back(world.GetBodyPose(b));
    for (int i = 50; i < kMinuteOfSteps; ++i) world.Step(kStep);
    for (size_t i = 0; i < crates.size(); ++i) {
        const Pose now = world.GetBodyPose(crates[i]);
        EXPECT_LT(glm::length(now.position - settled[i].position), maxDrift)
            << scene << ": crate " << i << " crept from its resting place";
        EXPECT_LT(TiltDegrees(settled[i].rotation, now.rotation), maxTiltDeg)
            << scene << ": crate " << i << " tipped";
        EXPECT_TRUE(world.IsBodySleeping(crates[i])) << scene << ": crate " << i << " never went to sleep";
    }
}

// A column of crates stands for a minute. The shipped iteration count is cheap but not on the
// edge: a column twice as tall as the usual stack must stand too, so a heavier pile in a level
// does not fall where the test scene just holds.
TEST(PhysicsStabilityTest, ColumnsOfCratesStandForAMinute) {
    struct Case {
        const char* name;
        int crates;
        float tolerance;  // how far the top crate may end from where the column puts it
    };
    for (const Case& c : {Case{"stack", 5, 0.05f}, Case{"tall column", 10, 0.1f}}) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world(ProjectLayers());
        AddGround(world);
        std::vector<BodyId> crates;
        // Dropped a hair apart, as a level places them, so the solver has to settle the column.
        for (int i = 0; i < c.crates; ++i)
            crates.push_back(AddCrate(world, {0.0f, 0.5f + 1.001f * i, 0.0f}, {}, 10 + i));
        ExpectStaysPut(world, crates, 0.02f, 1.0f, c.name);
        const Pose top = world.GetBodyPose(crates.back());
        EXPECT_NEAR(top.position.x, 0.0f, c.tolerance) << "the column leaned over";
        EXPECT_NEAR(top.position.y, c.crates - 0.5f, c.tolerance) << "the column sank into itself or fell";
    }
}

TEST(PhysicsStabilityTest, CrateRestsOnASlopeForAMinute) {
    // Both sides' friction 0.5 combine to 0.25 in Bullet; 10 degrees (tan 0.18) must hold.
    const glm::quat tilt = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1));
    PhysicsWorld world(ProjectLayers());
    AddGround(world, {0.0f, -0.5f, 0.0f}, tilt);
    // The slope's top face passes through the origin; the crate sits on it, square to it.
    std::vector<BodyId> crates = {AddCrate(world, tilt * glm::vec3(0.0f, 0.501f, 0.0f), tilt)};
    ExpectStaysPut(world, crates, 0.02f, 1.0f, "slope");
}

TEST(PhysicsStabilityTest, SleepingCratesWakeWhenHit) {
    PhysicsWorld world(ProjectLayers());
    AddGround(world);
    BodyId crate = AddCrate(world, {0.0f, 0.5f, 0.0f});
    for (int i = 0; i < 500; ++i) world.Step(kStep);
    ASSERT_TRUE(world.IsBodySleeping(crate));
    BodyDef ballDef;
    ballDef.pose.position = {-3.0f, 0.5f, 0.0f};
    ballDef.linearVelocity = {8.0f, 0.0f, 0.0f};
    ballDef.useGravity = false;
    ColliderDef ball = ColliderDef::Sphere(0.3f);
    ball.body = world.CreateBody(ballDef);
    world.CreateCollider(ball);
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    EXPECT_GT(world.GetBodyPose(crate).position.x, 0.1f) << "a sleeping crate ignored the ball that hit it";
}

// Static colliders sleep to save their bounds refresh; new or moved ones must still find what
// they overlap, even a body that is asleep.
TEST(PhysicsStabilityTest, StaticTriggersSeeSleepingBodies) {
    struct Case {
        const char* name;
        bool createOver;  // true: created over the body; false: created away, then moved over it
    };
    const Case cases[] = {{"created over a sleeping crate", true}, {"moved onto a sleeping crate", false}};
    for (const Case& c : cases) {
        PhysicsWorld world(ProjectLayers());
        AddGround(world);
        BodyId crate = AddCrate(world, {0.0f, 0.5f, 0.0f});
        for (int i = 0; i < 500; ++i) world.Step(kStep);
        ASSERT_TRUE(world.IsBodySleeping(crate)) << c.name;
        ColliderDef zone = ColliderDef::Sphere(1.0f);
        zone.trigger = true;
        zone.owner = 99;
        zone.pose.position = c.createOver ? glm::vec3(0.0f, 0.5f, 0.0f) : glm::vec3(8.0f, 0.5f, 0.0f);
        ColliderId id = world.CreateCollider(zone);
        if (!c.createOver) {
            for (int i = 0; i < 3; ++i) world.Step(kStep);
            world.SetColliderPose(id, Pose{{0.0f, 0.5f, 0.0f}, {}});
        }
        int enters = 0, stays = 0;
        for (int i = 0; i < 5; ++i) {
            world.Step(kStep);
            for (const PhysicsMessage& m : world.Messages()) {
                if (m.kind != MessageKind::Trigger || (m.a.owner != 99 && m.b.owner != 99)) continue;
                enters += m.phase == MessagePhase::Enter;
                stays += m.phase == MessagePhase::Stay;
            }
        }
        EXPECT_EQ(enters, 1) << c.name;
        EXPECT_EQ(stays, 5) << c.name << ": the overlap must be reported every step it lasts";
    }
}

// The broadphase has bounds; things beyond them must still collide.
TEST(PhysicsStabilityTest, CratesFarOutsideTheUsualFieldStillLand) {
    PhysicsWorld world(ProjectLayers());
    AddGround(world, {3000.0f, -0.5f, -2500.0f});
    BodyId crate = AddCrate(world, {3000.0f, 3.0f, -2500.0f});
    for (int i = 0; i < 150; ++i) world.Step(kStep);
    EXPECT_NEAR(world.GetBodyPose(crate).position.y, 0.5f, 0.05f);
}

TEST(PhysicsStabilityTest, TuningComesFromTheProjectSettings) {
    struct Case {
        const char* name;
        const char* physics;  // the "physics" member, or nullptr to leave it out
        bool ok;
        int iterations;
        float deactivation;
        const char* errorPart;
    };
    const Case cases[] = {
        {"defaults when absent", nullptr, true, 10, 2.0f, ""},
        {"both given", R"({"solverIterations": 7, "deactivationTime": 0.5})", true, 7, 0.5f, ""},
        {"zero sleep time means never", R"({"deactivationTime": 0})", true, 10, 0.0f, ""},
        {"iterations not whole", R"({"solverIterations": 2.5})", false, 0, 0, "/physics/solverIterations"},
        {"iterations zero", R"({"solverIterations": 0})", false, 0, 0, "/physics/solverIterations"},
        {"sleep time negative", R"({"deactivationTime": -1})", false, 0, 0, "/physics/deactivationTime"},
        {"sleep time a string", R"({"deactivationTime": "1"})", false, 0, 0, "/physics/deactivationTime"},
        {"unknown key", R"({"iterations": 4})", false, 0, 0, "/physics/iterations"},
        {"not an object", "4", false, 0, 0, "/physics"},
    };
    for (const Case& c : cases) {
        std::string text = R"({"layers": ["Default"])";
        if (c.physics) text += std::string(R"(, "physics": )") + c.physics;
        text += "}";
        std::string error;
        auto layers = PhysicsLayers::Parse(text, "Project.json", error);
        ASSERT_EQ(layers.has_value(), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(layers->Tuning().solverIterations, c.iterations) << c.name;
            EXPECT_FLOAT_EQ(layers->Tuning().deactivationTime, c.deactivation) << c.name;
        } else {
            EXPECT_NE(error.find(std::string("Project.json: ") + c.errorPart), std::string::npos)
                << c.name << ": " << error;
        }
    }
}

}  // namespace
}  // namespace platform
