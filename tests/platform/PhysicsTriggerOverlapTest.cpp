#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {

constexpr float kStep = 0.02f;

struct Shape {
    ShapeKind kind;
    float radius;       // sphere, capsule
    float height;       // capsule
    glm::vec3 half;     // box

    ColliderDef Def() const {
        switch (kind) {
            case ShapeKind::Sphere: return ColliderDef::Sphere(radius);
            case ShapeKind::Capsule: return ColliderDef::Capsule(radius, height);
            default: return ColliderDef::Box(half);
        }
    }
};

const Shape kBall{ShapeKind::Sphere, 1.0f, 0, {}};
const Shape kPebble{ShapeKind::Sphere, 0.5f, 0, {}};
const Shape kUnit{ShapeKind::Capsule, 0.35f, 1.8f, {}};     // core from y -0.55 to 0.55
const Shape kLog{ShapeKind::Capsule, 0.5f, 3.0f, {}};       // core from -1 to 1
const Shape kCrate{ShapeKind::Box, 0, 0, glm::vec3(0.5f)};  // edges rounded by 0.04
const Shape kZone{ShapeKind::Box, 0, 0, glm::vec3(1.0f)};

const glm::quat kUpright{1.0f, 0.0f, 0.0f, 0.0f};
const glm::quat kLying = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));  // along X
const glm::quat kAlongZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
const glm::quat kTurned = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));

struct OverlapCase {
    const char* name;
    Shape trigger;  // static, at the origin
    glm::quat triggerTurn;
    Shape other;  // on a kinematic body
    glm::vec3 otherAt;
    glm::quat otherTurn;
    bool touching;
};

// Each pair just inside and just outside (by 0.02) of touching, turned where turning matters.
const OverlapCase kCases[] = {
    {"ball-pebble in", kBall, kUpright, kPebble, {1.48f, 0, 0}, kUpright, true},
    {"ball-pebble out", kBall, kUpright, kPebble, {1.52f, 0, 0}, kUpright, false},
    {"ball-unit side in", kBall, kUpright, kUnit, {1.33f, 0, 0}, kUpright, true},
    {"ball-unit side out", kBall, kUpright, kUnit, {1.37f, 0, 0}, kUpright, false},
    {"ball-unit cap in", kBall, kUpright, kUnit, {0, 1.88f, 0}, kUpright, true},
    {"ball-unit cap out", kBall, kUpright, kUnit, {0, 1.92f, 0}, kUpright, false},
    {"lying log-unit in", kLog, kLying, kUnit, {0.5f, 0, 0.83f}, kUpright, true},
    {"lying log-unit out", kLog, kLying, kUnit, {0.5f, 0, 0.87f}, kUpright, false},
    // Only true when the log lies along X: standing, its axis is 1.53 from the unit's.
    {"lying log reaches along X", kLog, kLying, kUnit, {1.5f, 0, 0.3f}, kUpright, true},
    {"log over crossed log in", kLog, kLying, kLog, {0.8f, 0.98f, 0}, kAlongZ, true},
    {"log over crossed log out", kLog, kLying, kLog, {0.8f, 1.02f, 0}, kAlongZ, false},
    {"ball-crate face in", kBall, kUpright, kCrate, {1.48f, 0, 0}, kUpright, true},
    {"ball-crate face out", kBall, kUpright, kCrate, {1.52f, 0, 0}, kUpright, false},
    // Turned 45 degrees, the crate's rounded vertical edge points at the ball: 0.46 * sqrt 2 + 0.04.
    {"ball-turned crate edge in", kBall, kUpright, kCrate, {1.67f, 0, 0}, kTurned, true},
    {"ball-turned crate edge out", kBall, kUpright, kCrate, {1.71f, 0, 0}, kTurned, false},
    {"ball-crate inside", kBall, kUpright, kCrate, {0.1f, 0, 0}, kTurned, true},
    {"zone-pebble in", kZone, kUpright, kPebble, {1.48f, 0, 0}, kUpright, true},
    {"zone-pebble out", kZone, kUpright, kPebble, {1.52f, 0, 0}, kUpright, false},
    // Unturned, the zone's corner would reach the pebble; turned, its face stops 0.2 short of it.
    {"turned zone-pebble diagonal out", kZone, kTurned, kPebble, {1.2f, 0, 1.2f}, kUpright, false},
    {"zone-pebble diagonal in", kZone, kUpright, kPebble, {1.2f, 0, 1.2f}, kUpright, true},
    {"zone-unit in", kZone, kUpright, kUnit, {1.33f, 0, 0}, kUpright, true},
    {"zone-unit out", kZone, kUpright, kUnit, {1.37f, 0, 0}, kUpright, false},
};

TEST(PhysicsTriggerOverlap, ShapesTouchExactlyWhereTheyMeet) {
    for (const OverlapCase& c : kCases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world(PhysicsLayers{});
        ColliderDef trigger = c.trigger.Def();
        trigger.trigger = true;
        trigger.pose = Pose{{0, 0, 0}, c.triggerTurn};
        trigger.owner = 1;
        world.CreateCollider(trigger);
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        def.pose = Pose{c.otherAt, c.otherTurn};
        ColliderDef other = c.other.Def();
        other.body = world.CreateBody(def);
        other.owner = 2;
        world.CreateCollider(other);
        for (int step = 0; step < 3; ++step) {
            world.Step(kStep);
            int enters = 0, stays = 0, exits = 0;
            for (const PhysicsMessage& m : world.Messages()) {
                ASSERT_EQ(m.kind, MessageKind::Trigger);
                enters += m.phase == MessagePhase::Enter;
                stays += m.phase == MessagePhase::Stay;
                exits += m.phase == MessagePhase::Exit;
            }
            EXPECT_EQ(enters, c.touching && step == 0 ? 1 : 0) << "step " << step;
            EXPECT_EQ(stays, c.touching ? 1 : 0) << "step " << step;
            EXPECT_EQ(exits, 0) << "step " << step;
        }
        if (c.trigger.kind == ShapeKind::Sphere) {
            EXPECT_EQ(world.OverlapSphere({0, 0, 0}, c.trigger.radius).size(), c.touching ? 1u : 0u)
                << "the overlap query agrees";
        }
    }
}

struct Tally {
    int enters = 0, stays = 0, exits = 0;
    void Add(const PhysicsWorld& world) {
        for (const PhysicsMessage& m : world.Messages()) {
            if (m.kind != MessageKind::Trigger) continue;
            enters += m.phase == MessagePhase::Enter;
            stays += m.phase == MessagePhase::Stay;
            exits += m.phase == MessagePhase::Exit;
        }
    }
};

// A crate that comes to rest inside a pay zone goes to sleep with the zone; it must still be
// inside as far as the zone can tell, every step, through a step of no time too.
TEST(PhysicsTriggerOverlap, SleepingCrateStaysInsideItsZone) {
    PhysicsWorld world(PhysicsLayers{});
    ColliderDef ground = ColliderDef::Box({10.0f, 0.5f, 10.0f});
    ground.pose.position = {0, -0.5f, 0};
    world.CreateCollider(ground);
    ColliderDef zone = ColliderDef::Sphere(1.0f);
    zone.trigger = true;
    zone.pose.position = {0, 0.5f, 0};
    const ColliderId zoneId = world.CreateCollider(zone);
    BodyDef def;
    def.pose.position = {0, 0.6f, 0};
    ColliderDef crate = ColliderDef::Box(glm::vec3(0.5f));
    crate.body = world.CreateBody(def);
    world.CreateCollider(crate);

    Tally tally;
    const int steps = 250;  // 5 s: long past the sleep delay
    for (int i = 0; i < steps; ++i) {
        world.Step(kStep);
        tally.Add(world);
        if (i == 200) {
            world.Step(0.0f);
            tally.Add(world);
        }
    }
    EXPECT_TRUE(world.IsBodySleeping(crate.body)) << "the scene must reach the sleeping case";
    EXPECT_EQ(tally.enters, 1);
    EXPECT_EQ(tally.stays, steps + 1);
    EXPECT_EQ(tally.exits, 0);

    // Moving the zone away wakes it, and the crate leaves it once.
    world.SetColliderPose(zoneId, Pose{{5.0f, 0.5f, 0.0f}, {}});
    Tally after;
    for (int i = 0; i < 3; ++i) {
        world.Step(kStep);
        after.Add(world);
    }
    EXPECT_EQ(after.exits, 1);
    EXPECT_EQ(after.stays, 0);
}

// A unit walking through a trigger enters once, stays while inside and exits once; removing the
// trigger while the unit is inside gives no exit for the gone collider, and no stale stay.
TEST(PhysicsTriggerOverlap, WalkThroughAndRemovalInside) {
    PhysicsWorld world(PhysicsLayers{});
    ColliderDef sensor = ColliderDef::Sphere(1.0f);
    sensor.trigger = true;
    const ColliderId sensorId = world.CreateCollider(sensor);
    BodyDef def;
    def.kind = BodyKind::Kinematic;
    def.pose.position = {-3.0f, 0, 0};
    ColliderDef unit = ColliderDef::Capsule(0.35f, 1.8f);
    unit.body = world.CreateBody(def);
    world.CreateCollider(unit);

    Tally walk;
    int insideSteps = 0;
    for (int i = 0; i <= 60; ++i) {
        const float x = -3.0f + 0.1f * i;  // -3 to 3
        world.SetBodyPose(unit.body, Pose{{x, 0, 0}, {}});
        world.Step(kStep);
        walk.Add(world);
        insideSteps += std::abs(x) - 0.35f <= 1.0f;
    }
    EXPECT_EQ(walk.enters, 1);
    EXPECT_EQ(walk.exits, 1);
    EXPECT_EQ(walk.stays, insideSteps);

    world.SetBodyPose(unit.body, Pose{{0, 0, 0}, {}});
    world.Step(kStep);
    world.RemoveCollider(sensorId);
    world.Step(kStep);
    EXPECT_TRUE(world.Messages().empty());
    world.Step(0.0f);
    EXPECT_TRUE(world.Messages().empty());
}

}  // namespace
}  // namespace platform
