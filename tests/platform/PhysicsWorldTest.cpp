/*
 * Exercises PhysicsWorld and PhysicsLayers directly, with no platform around them. Worlds are
 * built from collider and body definitions, advanced in fixed steps, and judged by the poses,
 * query results and messages that come out; Messages() holds what the latest Step produced, so the
 * tests read it after each step and add it up themselves. Owner numbers serve as identities: a
 * test gives each collider it follows its own number and finds it again by that number in messages
 * and hits. The later tests parse JSON layer tables and compare the collision matrix or the error
 * text, ending with the game's own settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {

// Fifty steps make a second. The expected speeds and distances below are worked out from this
// value, so changing it also changes how much game time each loop covers.
constexpr float kStep = 0.02f;

// "Apart" is kept away from "Default"; "Ground" meets both.
PhysicsLayers TestLayers() {
    // A failed parse is recorded as a test failure and the default table is returned, so a broken
    // table does not crash the caller but makes its later expectations fail as well.
    std::string error;
    auto layers = PhysicsLayers::Parse(
        R"({"layers": ["Default", "Apart", "Ground"], "ignore": [["Apart", "Default"]]})", "test.json",
        error);
    EXPECT_TRUE(layers.has_value()) << error;
    return layers.value_or(PhysicsLayers());
}

// Filled by position as enter, stay, exit, so {1, 3, 1} means one enter, three stays and one exit.
struct Counts {
    int enter = 0;
    int stay = 0;
    int exit = 0;
};

// Adds up messages over as many steps as the caller feeds it, with triggers and contacts kept
// separate, so a pair that changes from one kind to the other shows in both.
struct Tally {
    Counts trigger;
    Counts contact;

    void Add(const PhysicsMessage& m) {
        Counts& c = m.kind == MessageKind::Trigger ? trigger : contact;
        if (m.phase == MessagePhase::Enter) ++c.enter;
        if (m.phase == MessagePhase::Stay) ++c.stay;
        if (m.phase == MessagePhase::Exit) ++c.exit;
    }
};

// A static ground whose top face is y = 0, with four walls around a 40 x 40 floor.
std::vector<ColliderId> AddArena(PhysicsWorld& world, int layer = 0) {
    // Half extents: the box is 1 thick and centred at y = -0.5, which puts its top face at 0. A
    // body's resting height is then simply its own half height.
    ColliderDef ground = ColliderDef::Box({20.0f, 0.5f, 20.0f});
    ground.pose.position = {0.0f, -0.5f, 0.0f};
    ground.layer = layer;
    // Tests pick out ground messages by owner 1000, and the walls take 1001 to 1004. Bodies that
    // are told apart by owner need numbers outside that range.
    ground.owner = 1000;
    std::vector<ColliderId> ids = {world.CreateCollider(ground)};
    // Each wall is 0.5 thick on either side of 20.5, so it spans 20 to 21 and its inner face
    // stands flush with the floor's edge. In height it runs from 0 to 4.
    const glm::vec3 wallPlaces[4] = {
        {20.5f, 2.0f, 0.0f}, {-20.5f, 2.0f, 0.0f}, {0.0f, 2.0f, 20.5f}, {0.0f, 2.0f, -20.5f}};
    const glm::vec3 wallSizes[4] = {
        {0.5f, 2.0f, 20.0f}, {0.5f, 2.0f, 20.0f}, {20.0f, 2.0f, 0.5f}, {20.0f, 2.0f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        ColliderDef wall = ColliderDef::Box(wallSizes[i]);
        wall.pose.position = wallPlaces[i];
        wall.layer = layer;
        wall.owner = 1001 + i;
        ids.push_back(world.CreateCollider(wall));
    }
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Message rules: two unit boxes, A at the origin and B moved in (overlapping A by 0.1) or out,
// one script letter per step:
//   i  B in          o  B out           d  disable B's collider (B in)   e  enable it (B in)
//   r  remove B       t  flip B's trigger flag (B in)   l  move B to the layer kept apart (B in)

enum class Kind { Static, Kinematic, Dynamic };

// One side of a message case before it exists in a world. MakeSide turns it into a collider, with
// a body unless the kind is Static; childOffset is read for sides with a body alone.
struct SideSpec {
    Kind kind = Kind::Static;
    bool trigger = false;
    const char* layer = "Default";
    bool childOffset = false;  // the collider sits 3 units off its body's origin (a child object)
};

// One row of the message table: two sides, the script that moves B, and the total counts expected
// once the script has run.
struct MessageCase {
    // Also becomes the gtest test name, which has to be unique in the suite and made of letters,
    // digits and underscores.
    const char* name;
    SideSpec a;
    SideSpec b;
    const char* script;
    Counts trigger;
    Counts contact;
};

// gtest prints a parameter through this operator, so a failure names the case instead of dumping
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const MessageCase& c) { return os << c.name; }

// A built side, holding the handles and owner numbers the messages must report. For a static side
// the body stays none and bodyOwner stays 0, which is also what its messages must carry.
struct Side {
    SideSpec spec;
    ColliderId collider;
    BodyId body;
    uint64_t owner = 0;
    uint64_t bodyOwner = 0;
    glm::vec3 offset{0.0f};

    // Takes the position wanted for the collider, not for the body. With a child offset of (0, 0,
    // 3) and a target of (0.9, 0, 0), the body goes to (0.9, 0, -3) and the collider lands on the
    // target.
    void Place(PhysicsWorld& world, glm::vec3 position) const {
        if (body.IsNone()) {
            world.SetColliderPose(collider, Pose{position, {}});
            return;
        }
        // Teleport and still the body, so the solver's push of the last step never decides what touches.
        world.SetBodyPose(body, Pose{position - offset, {}}, true);
        world.SetLinearVelocity(body, glm::vec3(0.0f));
        world.SetAngularVelocity(body, glm::vec3(0.0f));
    }
};

// Creates the body first, since the collider definition needs its handle, and subtracts the child
// offset so that position again means the collider's place. Gravity is off, so a dynamic side
// moves only when it is placed or pushed.
Side MakeSide(PhysicsWorld& world, const SideSpec& spec, uint64_t owner, glm::vec3 position) {
    Side side;
    side.spec = spec;
    side.owner = owner;
    ColliderDef collider = ColliderDef::Box(glm::vec3(0.5f));
    collider.trigger = spec.trigger;
    collider.layer = world.Layers().LayerOf(spec.layer);
    collider.owner = owner;
    if (spec.kind == Kind::Static) {
        collider.pose.position = position;
    } else {
        side.offset = spec.childOffset ? glm::vec3(0.0f, 0.0f, 3.0f) : glm::vec3(0.0f);
        BodyDef body;
        body.kind = spec.kind == Kind::Dynamic ? BodyKind::Dynamic : BodyKind::Kinematic;
        body.useGravity = false;
        body.pose.position = position - side.offset;
        // Differs from the collider's owner (1 gives 11, 2 gives 12), so a message that mixed up
        // the two numbers would be noticed.
        body.owner = owner + 10;
        side.body = world.CreateBody(body);
        side.bodyOwner = body.owner;
        collider.body = side.body;
        collider.localPosition = side.offset;
    }
    side.collider = world.CreateCollider(collider);
    return side;
}

// Every message names both colliders with their owners and body owners, whichever way round.
void ExpectSidesNamed(const PhysicsMessage& m, const Side& a, const Side& b) {
    // Pairs the message's two sides with A and B by owner, because which one comes first follows
    // from the colliders' slots and not from their role in the test.
    const MessageSide& sa = m.a.owner == a.owner ? m.a : m.b;
    const MessageSide& sb = m.a.owner == a.owner ? m.b : m.a;
    EXPECT_EQ(sa.collider, a.collider);
    EXPECT_EQ(sa.body, a.body);
    EXPECT_EQ(sa.bodyOwner, a.bodyOwner);
    EXPECT_EQ(sb.owner, b.owner);
    EXPECT_EQ(sb.collider, b.collider);
    EXPECT_EQ(sb.body, b.body);
    EXPECT_EQ(sb.bodyOwner, b.bodyOwner);
    // The rule for the order within a message: side a is the collider with the lower slot index.
    EXPECT_LT(m.a.collider.index, m.b.collider.index);
}

class PhysicsMessageTable : public ::testing::TestWithParam<MessageCase> {};

// Plays the script one letter per step: place both sides, apply the letter's action, step once,
// then add up that step's messages. The totals over the whole script are compared at the end, and
// the sides and normals are checked message by message.
TEST_P(PhysicsMessageTable, CountsOverScript) {
    const MessageCase& c = GetParam();
    PhysicsWorld world(TestLayers());
    // The boxes have half size 0.5, so centres 0.9 apart overlap by 0.1 and centres 5 apart leave
    // a gap of 4.
    const glm::vec3 inside{0.9f, 0.0f, 0.0f};
    const glm::vec3 outside{5.0f, 0.0f, 0.0f};
    Side a = MakeSide(world, c.a, 1, glm::vec3(0.0f));
    Side b = MakeSide(world, c.b, 2, outside);
    bool removed = false;
    Tally tally;
    for (const char* s = c.script; *s; ++s) {
        const char action = *s;
        // A dynamic A would be pushed off the origin by the contact, so it is put back before each
        // step. A static A stays where it was made.
        if (a.spec.kind != Kind::Static) a.Place(world, glm::vec3(0.0f));
        // Placing comes before the action, so a letter such as d or t acts on a B that is already
        // inside. Once B is removed its handles are dead and it is not placed again.
        if (!removed) b.Place(world, action == 'o' ? outside : inside);
        if (action == 'd') world.SetColliderEnabled(b.collider, false);
        if (action == 'e') world.SetColliderEnabled(b.collider, true);
        // Flips whatever the flag is now, so a second t in a script would turn B back.
        if (action == 't') world.SetColliderTrigger(b.collider, !world.IsColliderTrigger(b.collider));
        if (action == 'l') world.SetColliderLayer(b.collider, world.Layers().LayerOf("Apart"));
        if (action == 'r') {
            world.RemoveCollider(b.collider);
            world.RemoveBody(b.body);
            removed = true;
        }
        world.Step(kStep);
        for (const PhysicsMessage& m : world.Messages()) {
            tally.Add(m);
            ExpectSidesNamed(m, a, b);
            // Exits are left out, as the normal is only expected to mean something while the two
            // still touch.
            if (m.kind == MessageKind::Contact && m.phase != MessagePhase::Exit) {
                // B lies on +x of A: the normal from b toward a points along -x when a is A.
                float expected = m.a.owner == a.owner ? -1.0f : 1.0f;
                EXPECT_NEAR(m.normal.x, expected, 1e-3f);
            }
        }
    }
    EXPECT_EQ(tally.trigger.enter, c.trigger.enter) << "trigger enters";
    EXPECT_EQ(tally.trigger.stay, c.trigger.stay) << "trigger stays";
    EXPECT_EQ(tally.trigger.exit, c.trigger.exit) << "trigger exits";
    EXPECT_EQ(tally.contact.enter, c.contact.enter) << "contact enters";
    EXPECT_EQ(tally.contact.stay, c.contact.stay) << "contact stays";
    EXPECT_EQ(tally.contact.exit, c.contact.exit) << "contact exits";
}

// Named for the tables below. Fields left out keep the defaults of SideSpec: layer Default and no
// child offset.
constexpr SideSpec kStaticSolid{Kind::Static, false};
constexpr SideSpec kStaticTrigger{Kind::Static, true};
constexpr SideSpec kKinematicSolid{Kind::Kinematic, false};
constexpr SideSpec kKinematicTrigger{Kind::Kinematic, true};
constexpr SideSpec kDynamicSolid{Kind::Dynamic, false};
constexpr SideSpec kDynamicTrigger{Kind::Dynamic, true};
constexpr SideSpec kDynamicApart{Kind::Dynamic, false, "Apart"};
constexpr SideSpec kStaticApart{Kind::Static, false, "Apart"};
constexpr SideSpec kStaticGround{Kind::Static, false, "Ground"};
constexpr SideSpec kChildTriggerOfKinematic{Kind::Kinematic, true, "Default", true};
constexpr SideSpec kChildSolidOfDynamic{Kind::Dynamic, false, "Default", true};
constexpr Counts kNone{0, 0, 0};
constexpr Counts kOnce{1, 3, 1};  // "iiio": enter with the first stay, two more stays, one exit

// The first side is A and the second is B. The rows show that a trigger pair needs a body on at
// least one side, and a contact needs at least one dynamic body. Tracing "iideio": enter and stay,
// stay, silence while disabled, enter and stay, stay, exit, which makes {2, 4, 1}. In "iitio" two
// contact stays end without an exit, then the trigger pair enters, stays twice and exits.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsMessageTable,
    ::testing::Values(
        MessageCase{"StaticSolidVsStaticSolid", kStaticSolid, kStaticSolid, "iiio", kNone, kNone},
        MessageCase{"StaticTriggerVsStaticSolid", kStaticTrigger, kStaticSolid, "iiio", kNone, kNone},
        MessageCase{"StaticTriggerVsStaticTrigger", kStaticTrigger, kStaticTrigger, "iiio", kNone, kNone},
        MessageCase{"StaticTriggerVsDynamicSolid", kStaticTrigger, kDynamicSolid, "iiio", kOnce, kNone},
        MessageCase{"StaticTriggerVsKinematicSolid", kStaticTrigger, kKinematicSolid, "iiio", kOnce, kNone},
        MessageCase{"KinematicTriggerVsStaticSolid", kStaticSolid, kKinematicTrigger, "iiio", kOnce, kNone},
        MessageCase{"DynamicTriggerVsStaticTrigger", kStaticTrigger, kDynamicTrigger, "iiio", kOnce, kNone},
        MessageCase{"KinematicSolidVsStaticSolid", kStaticSolid, kKinematicSolid, "iiio", kNone, kNone},
        MessageCase{"KinematicSolidVsKinematicSolid", kKinematicSolid, kKinematicSolid, "iiio", kNone, kNone},
        MessageCase{"DynamicSolidVsStaticSolid", kStaticSolid, kDynamicSolid, "iiio", kNone, kOnce},
        MessageCase{"DynamicSolidVsKinematicSolid", kKinematicSolid, kDynamicSolid, "iiio", kNone, kOnce},
        MessageCase{"DynamicSolidVsDynamicSolid", kDynamicSolid, kDynamicSolid, "iiio", kNone, kOnce},
        MessageCase{"TriggerOnLayerKeptApart", kStaticTrigger, kDynamicApart, "iiio", kNone, kNone},
        MessageCase{"ContactOnLayerKeptApart", kStaticApart, kDynamicSolid, "iiio", kNone, kNone},
        MessageCase{"GroundLayerMeetsBoth", kStaticGround, kDynamicApart, "iiio", kNone, kOnce},
        MessageCase{"InAndOutTwice", kStaticTrigger, kKinematicSolid, "iioiio", {2, 4, 2}, kNone},
        // Disabled while touching: no exit; enabled while still overlapping: a new enter.
        MessageCase{"DisableThenEnableContact", kStaticSolid, kDynamicSolid, "iideio", kNone, {2, 4, 1}},
        MessageCase{"DisableThenEnableTrigger", kStaticTrigger, kKinematicSolid, "iideio", {2, 4, 1}, kNone},
        MessageCase{
            "DisableThenLeaveWhileDisabled", kStaticTrigger, kKinematicSolid, "iidoo", {1, 2, 0}, kNone},
        MessageCase{"RemoveDuringContact", kStaticSolid, kDynamicSolid, "iiri", kNone, {1, 2, 0}},
        MessageCase{"RemoveDuringTrigger", kStaticTrigger, kKinematicSolid, "iri", {1, 1, 0}, kNone},
        // A changed collider drops its pairs silently and starts afresh as what it now is.
        MessageCase{"SolidBecomesTrigger", kStaticSolid, kDynamicSolid, "iitio", {1, 2, 1}, {1, 2, 0}},
        MessageCase{"MovedToLayerKeptApart", kStaticSolid, kDynamicSolid, "iilio", kNone, {1, 2, 0}},
        // Colliders of child objects: the collider is off the body's origin and reports the body's owner.
        MessageCase{"ChildTriggerOfKinematicBody", kStaticSolid, kChildTriggerOfKinematic, "iiio", kOnce,
                    kNone},
        MessageCase{"ChildSolidOfDynamicBody", kStaticSolid, kChildSolidOfDynamic, "iiio", kNone, kOnce}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(PhysicsWorld, StepIsExactlyOneStepOfDt) {
    // Checks that a Step advances time by the dt it is given. One step of free fall gives a speed
    // of -0.1962 and ten give -1.962. The height also fixes the order of integration: with the
    // velocity updated first the steps add up to 55 and y is about -0.216, while moving first
    // would add up to 45 and give about -0.177.
    PhysicsWorld world(PhysicsLayers{});
    BodyDef def;
    BodyId body = world.CreateBody(def);
    world.CreateCollider([&] {
        ColliderDef c = ColliderDef::Sphere(0.5f);
        c.body = body;
        return c;
    }());
    world.Step(kStep);
    EXPECT_NEAR(world.GetLinearVelocity(body).y, -9.81f * kStep, 1e-5f);
    for (int i = 1; i < 10; ++i) world.Step(kStep);
    EXPECT_NEAR(world.GetLinearVelocity(body).y, -9.81f * kStep * 10.0f, 1e-4f);
    // Semi-implicit Euler over ten steps: y = -g dt^2 (1 + 2 + ... + 10).
    EXPECT_NEAR(world.GetBodyPose(body).position.y, -9.81f * kStep * kStep * 55.0f, 1e-4f);
}

// Throws boxes of very different sizes into the arena, lets ten seconds pass, and asks that each
// ends flat on a face, nearly still, and in unbroken contact with the ground.
TEST(PhysicsWorld, DroppedBoxesComeToRestOnTheGround) {
    PhysicsWorld world(PhysicsLayers{});
    AddArena(world);
    struct Drop {
        glm::vec3 half;
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec3 spin;
    };
    // Crates, and gold pieces thrown about: small cubes and flat pieces thinner than Bullet's
    // usual collision margin.
    const glm::vec3 crate(0.5f);
    const glm::vec3 cube(0.05f);
    const glm::vec3 flat(0.1f, 0.01f, 0.1f);
    const std::vector<Drop> drops = {
        {crate, {-6, 1, -6}, {0, 0, 0}, {0, 0, 0}},
        {crate, {-3, 4, -6}, {0, 0, 0}, {2, 1, 0}},
        {crate, {0, 8, -6}, {1, 0, 0}, {0, 3, 1}},
        {crate, {3, 25, -6}, {0, -10, 0}, {1, 1, 1}},
        {cube, {-6, 1, 4}, {4, 5, -3}, {0, 0, 0}},
        {cube, {-3, 1, 4}, {-5, 1, 5}, {5, 0, 0}},
        {cube, {0, 3, 4}, {2, 3, 0}, {0, 9, 2}},
        {cube, {3, 12, 4}, {0, -15, 0}, {0, 0, 0}},
        {flat, {-6, 1, 10}, {3, 4, 1}, {2, 0, 3}},
        {flat, {0, 6, 10}, {-2, 2, 0}, {0, 5, 0}},
        {glm::vec3(0.03f), {3, 2, 10}, {1, 1, 1}, {1, 2, 3}},
        {glm::vec3(0.25f), {6, 2, 6}, {0, 0, 0}, {4, 4, 4}},
    };
    std::vector<BodyId> bodies;
    for (std::size_t i = 0; i < drops.size(); ++i) {
        BodyDef def;
        def.pose.position = drops[i].position;
        // Gives every box another starting turn, in radians about x, y and z: box 0 has (0, 0,
        // 0.2), box 2 has (0.6, 1.4, 0.2). None of them starts flat, so each has to tumble onto a
        // face.
        def.pose.rotation = glm::quat(glm::vec3(0.3f * i, 0.7f * i, 0.2f));
        def.linearVelocity = drops[i].velocity;
        def.angularVelocity = drops[i].spin;
        // Matches the collider's owner below, so the contacts gathered per owner can be looked up
        // again as 10 + i.
        def.owner = 10 + i;
        bodies.push_back(world.CreateBody(def));
        ColliderDef c = ColliderDef::Box(drops[i].half);
        c.body = bodies.back();
        c.owner = 10 + i;
        world.CreateCollider(c);
    }
    // Keyed by the owner of whatever met the ground. Contacts with the walls or between boxes are
    // not counted here.
    std::map<uint64_t, Tally> groundContacts;
    for (int step = 0; step < 500; ++step) {
        world.Step(kStep);
        for (const PhysicsMessage& m : world.Messages()) {
            if (m.a.owner == 1000 || m.b.owner == 1000)
                groundContacts[m.a.owner == 1000 ? m.b.owner : m.a.owner].Add(m);
        }
    }
    for (std::size_t i = 0; i < drops.size(); ++i) {
        SCOPED_TRACE(i);
        Pose pose = world.GetBodyPose(bodies[i]);
        // Resting on a face: one of the box's own axes points up, and its centre is that half-size high.
        glm::vec3 up = glm::abs(glm::inverse(pose.rotation) * glm::vec3(0, 1, 0));
        // Picks the box axis that lies closest to world up. A flat piece on its broad side gives
        // axis 1 and a half size of 0.01; standing on its edge it would give 0 or 2 and 0.1, so
        // either pose is compared with the right height.
        int axis = up.x > up.y ? (up.x > up.z ? 0 : 2) : (up.y > up.z ? 1 : 2);
        // The cosine of the remaining tilt: 0.99 allows about 8 degrees.
        EXPECT_GT(up[axis], 0.99f);
        const float height = drops[i].half[axis];
        // The allowance shrinks with the piece. A crate of half size 0.5 gets the full 0.02, but a
        // flat piece lying at 0.01 gets 0.0025, since 0.02 would be twice its own height.
        EXPECT_NEAR(pose.position.y, height, std::min(0.02f, 0.25f * height));
        EXPECT_LT(glm::length(world.GetLinearVelocity(bodies[i])), 0.05f);
        const Tally& t = groundContacts[10 + i];
        // A box may bounce and so enter and exit several times. What matters is one enter more
        // than exits, which means the last contact never ended.
        EXPECT_GE(t.contact.enter, 1);
        EXPECT_EQ(t.contact.enter, t.contact.exit + 1) << "the box still lies on the ground at the end";
    }
}

TEST(PhysicsWorld, FastSmallPieceStopsAtThinWall) {
    // Without a swept test the piece would pass through. Its centre would go 0, 0.8, 1.6, 2.4,
    // 3.2, and the wall spans 2.95 to 3.05: at 2.4 the piece's front is at 2.45, at 3.2 its back
    // is at 3.15, so no step ends in an overlap.
    PhysicsWorld world(PhysicsLayers{});
    ColliderDef wall = ColliderDef::Box({0.05f, 2.0f, 5.0f});
    wall.pose.position = {3.0f, 2.0f, 0.0f};
    world.CreateCollider(wall);
    // 0.8 units a step against a wall 0.1 thick: only the swept test can see it.
    BodyDef def;
    def.pose.position = {0.0f, 1.0f, 0.0f};
    def.linearVelocity = {40.0f, 0.0f, 0.0f};
    def.useGravity = false;
    BodyId piece = world.CreateBody(def);
    ColliderDef c = ColliderDef::Box(glm::vec3(0.05f));
    c.body = piece;
    world.CreateCollider(c);
    for (int step = 0; step < 20; ++step) world.Step(kStep);
    // The wall's near face is at 2.95 and the piece's half size is 0.05, so its centre should stop
    // at about 2.90; 0.01 is the allowance. Unhindered it would have travelled 16 units in these
    // 20 steps.
    EXPECT_LT(world.GetBodyPose(piece).position.x, 2.95f - 0.05f + 0.01f);
}

TEST(PhysicsWorld, FrozenAxesIgnoreVelocityAndGravity) {
    // Height is frozen, so both gravity and the upward speed of 5 must have no effect. Turning is
    // frozen about x and z, which leaves y as the one free axis.
    PhysicsWorld world(PhysicsLayers{});
    BodyDef def;
    def.pose.position = {0.0f, 2.0f, 0.0f};
    def.freezePosition = glm::bvec3(false, true, false);
    def.freezeRotation = glm::bvec3(true, false, true);
    BodyId body = world.CreateBody(def);
    ColliderDef c = ColliderDef::Box(glm::vec3(0.5f));
    c.body = body;
    world.CreateCollider(c);
    world.SetLinearVelocity(body, {1.0f, 5.0f, 0.0f});
    world.SetAngularVelocity(body, {3.0f, 1.0f, 3.0f});
    for (int step = 0; step < 10; ++step) world.Step(kStep);
    Pose pose = world.GetBodyPose(body);
    EXPECT_NEAR(pose.position.y, 2.0f, 1e-5f);
    // A speed of 1 for ten steps of 0.02 s. The free axis must move as usual although its
    // neighbour is frozen.
    EXPECT_NEAR(pose.position.x, 0.2f, 1e-3f);
    // Only the free axis turns: local up stays world up.
    EXPECT_NEAR((pose.rotation * glm::vec3(0, 1, 0)).y, 1.0f, 1e-4f);
    // For a turn about y the quaternion's y is the sine of half the angle: 0.2 rad gives sin(0.1),
    // about 0.0998.
    EXPECT_NEAR(pose.rotation.y, std::sin(0.1f), 2e-3f) << "about 0.2 rad about y after 0.2 s";
}

TEST(PhysicsWorld, LayersKeptApartPassThroughEachOther) {
    PhysicsWorld world(TestLayers());
    AddArena(world, 0);
    // Drops a crate on the named layer at the given x. Only the body is returned, as the checks
    // below go by bodies.
    auto drop = [&world](const char* layer, float x) {
        BodyDef def;
        def.pose.position = {x, 2.0f, 0.0f};
        BodyId body = world.CreateBody(def);
        ColliderDef c = ColliderDef::Box(glm::vec3(0.5f));
        c.body = body;
        c.layer = world.Layers().LayerOf(layer);
        world.CreateCollider(c);
        return body;
    };
    BodyId meets = drop("Default", -2.0f);
    BodyId apart = drop("Apart", 2.0f);
    // One body, two children: the lower one is on the layer kept apart from the ground and sinks
    // into it, so the body comes to rest on its upper child.
    BodyDef mixedDef;
    mixedDef.pose.position = {6.0f, 3.0f, 0.0f};
    // The body will be carried by one child, 1 unit to the side of its origin, and would tip over
    // if it were free to turn.
    mixedDef.freezeRotation = glm::bvec3(true);
    BodyId mixed = world.CreateBody(mixedDef);
    for (int i = 0; i < 2; ++i) {
        ColliderDef c = ColliderDef::Box(glm::vec3(0.5f));
        c.body = mixed;
        // Child 0 is on Default at (-1, 0) and child 1 on Apart at (1, -1). With the body at rest
        // at y = 0.5, child 0 stands on the floor while child 1 reaches from -1 to 0, wholly below
        // the floor's top face.
        c.localPosition = {i == 0 ? -1.0f : 1.0f, i == 0 ? 0.0f : -1.0f, 0.0f};
        c.layer = world.Layers().LayerOf(i == 0 ? "Default" : "Apart");
        world.CreateCollider(c);
    }
    int messages = 0;
    for (int step = 0; step < 100; ++step) {
        world.Step(kStep);
        for (const PhysicsMessage& m : world.Messages()) {
            if (m.a.body == apart || m.b.body == apart) ++messages;
        }
    }
    EXPECT_NEAR(world.GetBodyPose(meets).position.y, 0.5f, 0.02f);
    // Two seconds of free fall take it from 2 down to nearly -18, so -5 is passed with plenty to
    // spare unless something held it.
    EXPECT_LT(world.GetBodyPose(apart).position.y, -5.0f);
    EXPECT_EQ(messages, 0);
    // If child 1 met the ground too, the body would come to rest at 1.5 instead.
    EXPECT_NEAR(world.GetBodyPose(mixed).position.y, 0.5f, 0.02f);
}

// Drives capsules of radius 0.4 into a wall, into each other and in front of a pusher, and watches
// how far the solver lets them sink in. Rotation is frozen, as an upright capsule would otherwise
// fall over.
TEST(PhysicsWorld, UnitCapsulesDoNotInterpenetrate) {
    PhysicsWorld world(PhysicsLayers{});
    AddArena(world);
    ColliderDef wall = ColliderDef::Box({0.25f, 1.5f, 4.0f});
    wall.pose.position = {0.0f, 1.5f, 0.0f};
    world.CreateCollider(wall);
    auto unit = [&world](glm::vec3 position) {
        BodyDef def;
        def.pose.position = position;
        def.freezeRotation = glm::bvec3(true);
        BodyId body = world.CreateBody(def);
        ColliderDef c = ColliderDef::Capsule(0.4f, 1.8f);
        c.body = body;
        world.CreateCollider(c);
        return body;
    };
    // One runs into the wall, two run into each other, one is shoved by a kinematic pusher.
    BodyId toWall = unit({-3.0f, 0.9f, 0.0f});
    BodyId left = unit({-3.0f, 0.9f, 8.0f});
    BodyId right = unit({3.0f, 0.9f, 8.0f});
    BodyId shoved = unit({0.0f, 0.9f, -8.0f});
    BodyDef pusherDef;
    pusherDef.kind = BodyKind::Kinematic;
    pusherDef.pose.position = {-3.0f, 0.9f, -8.0f};
    BodyId pusher = world.CreateBody(pusherDef);
    ColliderDef pusherShape = ColliderDef::Box({0.5f, 0.9f, 1.0f});
    pusherShape.body = pusher;
    world.CreateCollider(pusherShape);

    // The closest distances seen over the whole run, so a brief overlap in the middle counts even
    // if the solver has undone it by the end.
    float minPair = 100.0f;
    float minShove = 100.0f;
    for (int step = 0; step < 150; ++step) {
        glm::vec3 v = world.GetLinearVelocity(toWall);
        // The speed is set anew each step, as contact takes it away. The vertical part is read
        // back and kept, otherwise gravity would be cancelled every step.
        world.SetLinearVelocity(toWall, {3.0f, v.y, 0.0f});
        world.SetLinearVelocity(left, {3.0f, world.GetLinearVelocity(left).y, 0.0f});
        world.SetLinearVelocity(right, {-3.0f, world.GetLinearVelocity(right).y, 0.0f});
        // Moves the pusher 0.04 a step, from x = -3 to 3 over the 150 steps. Its front face is 0.5
        // ahead of its centre, so it reaches the unit's side at -0.4 after about 53 steps.
        world.SetBodyPose(pusher, Pose{{-3.0f + 2.0f * kStep * (step + 1), 0.9f, -8.0f}, {}});
        world.Step(kStep);
        minPair = std::min(
            minPair, glm::distance(world.GetBodyPose(left).position, world.GetBodyPose(right).position));
        minShove =
            std::min(minShove, world.GetBodyPose(shoved).position.x - world.GetBodyPose(pusher).position.x);
    }
    Pose atWall = world.GetBodyPose(toWall);
    // The wall's face is at -0.25 and the radius is 0.4, so the centre belongs at -0.65. The upper
    // bound allows 0.02 of sinking in, and the lower one proves that the unit did reach the wall.
    EXPECT_LT(atWall.position.x, -0.25f - 0.4f + 0.02f);
    EXPECT_GT(atWall.position.x, -0.25f - 0.4f - 0.1f);
    EXPECT_NEAR(atWall.position.y, 0.9f, 0.03f);
    // Compared without its sign, because a quaternion and its negative stand for the same
    // rotation.
    EXPECT_GT(std::abs(atWall.rotation.w), 0.9999f) << "rotation is locked";
    // Two radii make 0.8; the pair may overlap by at most 0.03 at its worst moment.
    EXPECT_GT(minPair, 0.8f - 0.03f);
    // The pusher ended 3 units further on; the unit was in its way and stays ahead of it.
    EXPECT_GT(world.GetBodyPose(shoved).position.x, 0.5f);
    // The pusher's half width of 0.5 and the radius of 0.4 keep the centres 0.9 apart, less 0.05
    // for sinking in under the push.
    EXPECT_GT(minShove, 0.5f + 0.4f - 0.05f);
}

// The trigger's overlap is exact: a box that only meets the sphere's bounding box is not inside.
// Bullet rounds box edges by its collision margin (0.04 for this box), so cases keep clear of that band.
struct OverlapCase {
    glm::vec3 boxCentre;
    bool touching;
};

TEST(PhysicsWorld, SphereTriggerOverlapIsExactNotBoundingBox) {
    // In the touching diagonal case, taking the 0.04 margin off the box leaves a core whose
    // nearest point is (0.71, 0.71), 1.004 from the centre; the margin brings the surface to
    // 0.964, inside the radius of 1. At 1.3 the same sum gives 1.148, outside, although the
    // bounding boxes still overlap.
    const std::vector<OverlapCase> cases = {
        {{1.3f, 1.3f, 0.0f}, false},   // nearest box point (0.8, 0.8): 1.13 from the centre
        {{1.17f, 1.17f, 0.0f}, true},  // nearest (0.67, 0.67): 0.95, rounded edge 0.96
        {{1.2f, 1.2f, 1.2f}, false},   // a corner region: nearest (0.7, 0.7, 0.7): 1.21
        {{1.45f, 0.0f, 0.0f}, true},   // face at 0.95
        {{1.55f, 0.0f, 0.0f}, false},  // face at 1.05
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxCentre.x << "," << c.boxCentre.y << "," << c.boxCentre.z);
        PhysicsWorld world(PhysicsLayers{});
        ColliderDef sphere = ColliderDef::Sphere(1.0f);
        sphere.trigger = true;
        world.CreateCollider(sphere);
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        def.pose.position = c.boxCentre;
        ColliderDef box = ColliderDef::Box(glm::vec3(0.5f));
        box.body = world.CreateBody(def);
        world.CreateCollider(box);
        Tally tally;
        world.Step(kStep);
        for (const PhysicsMessage& m : world.Messages()) tally.Add(m);
        EXPECT_EQ(tally.trigger.enter, c.touching ? 1 : 0);
        EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f).size(), c.touching ? 1u : 0u) << "the query agrees";
    }
}

// Grows a trigger sphere through a 9 by 9 grid of standing units and checks that each one enters
// once, at the step where the radius first reaches its surface, and never exits.
TEST(PhysicsWorld, GrowingSphereEntersEachUnitOnce) {
    PhysicsWorld world(PhysicsLayers{});
    BodyDef blastDef;
    blastDef.kind = BodyKind::Kinematic;
    blastDef.pose.position = {0.0f, 0.9f, 0.0f};
    blastDef.owner = 99;
    BodyId blast = world.CreateBody(blastDef);
    ColliderDef sphere = ColliderDef::Sphere(0.1f);
    sphere.trigger = true;
    sphere.body = blast;
    sphere.owner = 98;
    ColliderId blastSphere = world.CreateCollider(sphere);

    const float unitRadius = 0.3f;
    std::map<uint64_t, float> reachAt;  // owner -> radius at which the sphere first meets the unit
    uint64_t owner = 1;
    for (int x = -4; x <= 4; ++x) {
        for (int z = -4; z <= 4; ++z) {
            // The sphere's own place stays empty, which leaves 80 units.
            if (x == 0 && z == 0) continue;
            BodyDef def;
            def.kind = BodyKind::Kinematic;
            def.pose.position = {float(x), 0.9f, float(z)};
            ColliderDef capsule = ColliderDef::Capsule(unitRadius, 1.8f);
            capsule.body = world.CreateBody(def);
            capsule.owner = owner;
            world.CreateCollider(capsule);
            // The sphere's centre and the capsules' centres are all at height 0.9, so the flat
            // distance decides. Unit (1, 1) is reached at 1.414 - 0.3 = 1.114.
            reachAt[owner++] = std::sqrt(float(x * x + z * z)) - unitRadius;
        }
    }

    const int growSteps = 50;
    std::map<uint64_t, int> enters;
    std::map<uint64_t, float> enteredAt;
    int exits = 0;
    float previous = 0.0f;
    for (int step = 0; step < growSteps + 5; ++step) {
        // Grows by 0.1 a step, from 0.1 at step 0 to 5.0 at step 49, and then holds for five more
        // steps, in which no further enter may come. Unit (1, 1), with its reach of 1.114, is not
        // met at 1.1 in step 10 and enters at 1.2 in step 11.
        float radius = 0.1f + (5.0f - 0.1f) * std::min(step, growSteps - 1) / float(growSteps - 1);
        world.SetSphereRadius(blastSphere, radius);
        world.Step(kStep);
        for (const PhysicsMessage& m : world.Messages()) {
            // Neither side is a dynamic body, so contacts cannot occur.
            ASSERT_EQ(m.kind, MessageKind::Trigger);
            const MessageSide& blastSide = m.a.owner == 98 ? m.a : m.b;
            const MessageSide& unitSide = m.a.owner == 98 ? m.b : m.a;
            EXPECT_EQ(blastSide.bodyOwner, 99u);
            if (m.phase == MessagePhase::Enter) {
                ++enters[unitSide.owner];
                enteredAt[unitSide.owner] = radius;
                // Entered exactly when the sphere reached the unit's surface, not a step early or late.
                EXPECT_GE(radius, reachAt[unitSide.owner] - 1e-3f) << "unit " << unitSide.owner;
                EXPECT_LT(previous, reachAt[unitSide.owner] + 1e-3f) << "unit " << unitSide.owner;
            }
            if (m.phase == MessagePhase::Exit) ++exits;
        }
        // Kept so that the enter check can also demand that the last radius was still too small.
        previous = radius;
    }
    int reached = 0;
    for (const auto& [unit, reach] : reachAt) {
        SCOPED_TRACE(unit);
        // The four corner units need 5.657 - 0.3 = 5.357 and are never reached. The farthest of
        // the others, such as (3, 4), need 4.7, so 76 are entered.
        if (reach < 5.0f - 1e-3f) {
            EXPECT_EQ(enters[unit], 1);
            ++reached;
        } else {
            // Reading a missing key creates it with 0, which is just the count wanted for a unit
            // that never entered.
            EXPECT_EQ(enters[unit], 0);
        }
    }
    EXPECT_GT(reached, 50);
    EXPECT_LT(reached, 80) << "the corners of the field stay out of reach";
    EXPECT_EQ(exits, 0);
}

// One kinematic body carries five colliders, and three static zones lie over three of them. Each
// message must name the child that was touched and the shared body owner 20, and changing one
// child must not disturb another child's pair.
TEST(PhysicsWorld, ChildrenOfOneBodyReportThemselves) {
    PhysicsWorld world(TestLayers());
    BodyDef def;
    def.kind = BodyKind::Kinematic;
    def.owner = 20;
    BodyId body = world.CreateBody(def);
    auto child = [&](uint64_t owner, glm::vec3 at, const char* layer) {
        ColliderDef c = ColliderDef::Box(glm::vec3(0.5f));
        c.body = body;
        c.owner = owner;
        c.localPosition = at;
        c.layer = world.Layers().LayerOf(layer);
        return world.CreateCollider(c);
    };
    ColliderId left = child(21, {-2, 0, 0}, "Default");
    child(22, {2, 0, 0}, "Default");
    child(23, {0, 0, 2}, "Apart");
    // A detector on the same body, overlapping its sibling: a body never meets itself.
    child(25, {0, 0, -2}, "Default");
    // Sits inside child 25. Should the two meet, pairsOf would see body owner 20 on both sides and
    // the check for 0 on the zone's side would fail.
    ColliderDef detector = ColliderDef::Sphere(0.8f);
    detector.trigger = true;
    detector.body = body;
    detector.owner = 24;
    detector.localPosition = {0, 0, -2};
    world.CreateCollider(detector);
    auto zone = [&](uint64_t owner, glm::vec3 at) {
        ColliderDef c = ColliderDef::Box(glm::vec3(0.6f));
        c.trigger = true;
        c.owner = owner;
        c.pose.position = at;
        world.CreateCollider(c);
    };
    zone(31, {-2, 0, 0});
    zone(32, {2, 0, 0});
    zone(33, {0, 0, 2});  // Default meets the body's other children's layer, not this child's

    // Sorts the latest step's messages into pairs of zone owner and child owner. The phases are
    // kept in the order they came, so the comparisons below also demand that an enter precedes its
    // stay.
    auto pairsOf = [&world] {
        std::map<std::pair<uint64_t, uint64_t>, std::vector<MessagePhase>> pairs;
        for (const PhysicsMessage& m : world.Messages()) {
            const MessageSide& zoneSide = m.a.bodyOwner == 20 ? m.b : m.a;
            const MessageSide& childSide = m.a.bodyOwner == 20 ? m.a : m.b;
            EXPECT_EQ(childSide.bodyOwner, 20u);
            EXPECT_EQ(zoneSide.bodyOwner, 0u);
            pairs[{zoneSide.owner, childSide.owner}].push_back(m.phase);
        }
        return pairs;
    };
    using Phases = std::vector<MessagePhase>;
    world.Step(kStep);
    auto first = pairsOf();
    // Just 31 with 21 and 32 with 22. Zone 33 covers child 23, whose layer Apart does not meet
    // Default, and the detector shares its body with the child it overlaps.
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first[std::make_pair(uint64_t{31}, uint64_t{21})],
              (Phases{MessagePhase::Enter, MessagePhase::Stay}));
    EXPECT_EQ(first[std::make_pair(uint64_t{32}, uint64_t{22})],
              (Phases{MessagePhase::Enter, MessagePhase::Stay}));

    // Disabling one child reshapes the body; the other child's pair goes on undisturbed.
    world.SetColliderEnabled(left, false);
    world.Step(kStep);
    auto second = pairsOf();
    // The pair of the disabled child is gone without an exit; a leftover exit would make a second
    // entry here.
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(second[std::make_pair(uint64_t{32}, uint64_t{22})], (Phases{MessagePhase::Stay}));

    world.SetColliderEnabled(left, true);
    world.Step(kStep);
    auto third = pairsOf();
    EXPECT_EQ(third.size(), 2u);
    EXPECT_EQ(third[std::make_pair(uint64_t{31}, uint64_t{21})],
              (Phases{MessagePhase::Enter, MessagePhase::Stay}));
    // Child 22 has been inside its zone all along, so it shows a plain stay and no second enter
    // while its sibling starts again.
    EXPECT_EQ(third[std::make_pair(uint64_t{32}, uint64_t{22})], (Phases{MessagePhase::Stay}));
}

// Fixes the order of messages within one step, which scripts can come to rely on: exits first,
// then for each new pair its enter directly followed by its stay.
TEST(PhysicsWorld, ExitsComeFirstThenEachEnterWithItsStay) {
    PhysicsWorld world(PhysicsLayers{});
    ColliderDef zoneDef = ColliderDef::Box({1.0f, 1.0f, 1.0f});
    zoneDef.trigger = true;
    zoneDef.owner = 1;
    world.CreateCollider(zoneDef);
    std::vector<BodyId> units;
    for (int i = 0; i < 3; ++i) {
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        // Unit 10 starts in the middle of the zone. Units 11 and 12 start at x = 5, well outside
        // its half size of 1.
        def.pose.position = {i == 0 ? 0.0f : 5.0f, 0.0f, float(i)};
        ColliderDef c = ColliderDef::Sphere(0.2f);
        c.body = world.CreateBody(def);
        c.owner = 10 + i;
        world.CreateCollider(c);
        units.push_back(c.body);
    }
    world.Step(kStep);
    // Unit 10 leaves while 11 and 12 arrive.
    world.SetBodyPose(units[0], Pose{{5, 0, 0}, {}}, true);
    world.SetBodyPose(units[1], Pose{{0, 0, 0.5f}, {}}, true);
    world.SetBodyPose(units[2], Pose{{0, 0, -0.5f}, {}}, true);
    world.Step(kStep);
    std::vector<std::pair<uint64_t, MessagePhase>> seen;
    for (const PhysicsMessage& m : world.Messages())
        seen.push_back({m.a.owner == 1 ? m.b.owner : m.a.owner, m.phase});
    using P = std::vector<std::pair<uint64_t, MessagePhase>>;
    // The whole sequence is compared, so an extra message fails the test as surely as a wrong
    // order.
    EXPECT_EQ(seen, (P{{10, MessagePhase::Exit},
                       {11, MessagePhase::Enter},
                       {11, MessagePhase::Stay},
                       {12, MessagePhase::Enter},
                       {12, MessagePhase::Stay}}));
}

// Removes colliders and bodies while messages are being handed out. Delivery must stop at messages
// that name a dead collider, and the removed pairs must leave nothing behind for the next step.
TEST(PhysicsWorld, RemovingFromInsideMessageHandlingIsSafe) {
    PhysicsWorld world(PhysicsLayers{});
    ColliderDef zoneDef = ColliderDef::Box({3.0f, 1.0f, 3.0f});
    zoneDef.trigger = true;
    zoneDef.owner = 1;
    ColliderId zone = world.CreateCollider(zoneDef);
    std::vector<std::pair<BodyId, ColliderId>> units;
    for (int i = 0; i < 3; ++i) {
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        def.pose.position = {float(i) - 1.0f, 0.0f, 0.0f};
        ColliderDef c = ColliderDef::Capsule(0.3f, 1.8f);
        c.body = world.CreateBody(def);
        c.owner = 10 + i;
        units.push_back({c.body, world.CreateCollider(c)});
    }
    world.Step(kStep);
    // Stops the test here if the scene is wrong, as the count of one delivery below proves nothing
    // unless there were more messages waiting.
    ASSERT_EQ(world.Messages().size(), 6u);  // three enters, three stays

    // The first message's handler removes every unit and the zone; later messages name removed
    // colliders and are not delivered.
    int delivered = 0;
    world.DispatchMessages([&](const PhysicsMessage&) {
        ++delivered;
        for (auto& [body, collider] : units) {
            world.RemoveCollider(collider);
            world.RemoveCollider(collider);  // twice: a stale handle does nothing
            world.RemoveBody(body);
        }
        world.RemoveCollider(zone);
    });
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(world.ColliderCount(), 0);
    EXPECT_EQ(world.BodyCount(), 0);
    world.Step(kStep);
    EXPECT_TRUE(world.Messages().empty()) << "removed colliders' pairs end without an exit";

    // Slots are reused with a new generation; the old handles stay dead.
    ColliderId fresh = world.CreateCollider(zoneDef);
    EXPECT_FALSE(world.IsValid(zone) && fresh.generation == zone.generation);
    EXPECT_FALSE(world.IsValid(units[0].second));
    // A stale handle can still be asked for its owner; the answer is 0, the same as for no owner.
    EXPECT_EQ(world.GetColliderOwner(units[0].second), 0u);
}

// Random churn in a crowded box, checked against a model of the pairs: an enter only for a pair not
// touching, a stay every step for every touching pair, an exit only for a touching pair, and a
// changed or removed collider forgotten silently. A fixed seed keeps the run the same every time.
TEST(PhysicsWorld, ChurnKeepsEveryPairConsistent) {
    PhysicsWorld world(TestLayers());
    std::vector<ColliderId> arena = AddArena(world, world.Layers().LayerOf("Ground"));
    std::mt19937 rng(7);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto chance = [&](float p) { return uniform(0, 1) < p; };

    struct Live {
        ColliderId collider;
        // Used below to choose between moving the collider and moving its body, so it has to be
        // cleared when the body is removed.
        BodyId body;  // owned by this collider alone, none for static ones
        bool sphere = false;
    };
    std::vector<Live> live;
    uint64_t nextOwner = 1;
    // Keyed by slot and generation together. A slot is reused after a removal, and by index alone
    // the new collider would overwrite the entry of the old one.
    std::map<ColliderId, uint64_t, bool (*)(const ColliderId&, const ColliderId&)> ownerOf(
        [](const ColliderId& x, const ColliderId& y) {
            return x.index != y.index ? x.index < y.index : x.generation < y.generation;
        });
    for (ColliderId id : arena) ownerOf[id] = world.GetColliderOwner(id);
    // The model: pairs that have entered and not yet ended, keyed with the smaller owner first.
    // The kind is stored so that an exit can be matched with the kind of its enter.
    std::map<std::pair<uint64_t, uint64_t>, MessageKind> touching;
    // Drops all pairs of a collider from the model for a change that ends them without an exit. If
    // they overlap still, the next step must report a new enter, which the model accepts only
    // because the pair was dropped here.
    auto forget = [&](ColliderId id) {
        uint64_t owner = ownerOf[id];
        for (auto it = touching.begin(); it != touching.end();) {
            // erase returns the iterator after the erased one, so the walk goes on without
            // touching a dead iterator.
            it = it->first.first == owner || it->first.second == owner ? touching.erase(it) : std::next(it);
        }
    };
    // Adds a random collider: a sphere or box, a trigger in three of ten cases, on any of the
    // three layers, and in equal parts static, dynamic or kinematic. Some of those with a body sit
    // 0.5 above its origin.
    auto spawn = [&] {
        Live l;
        l.sphere = chance(0.5f);
        ColliderDef c = l.sphere ? ColliderDef::Sphere(uniform(0.2f, 1.0f))
                                 : ColliderDef::Box(glm::vec3(uniform(0.2f, 0.8f)));
        c.trigger = chance(0.3f);
        c.layer = int(rng() % 3);
        // Owners are not reused even though slots are, so a message about a removed collider
        // cannot pass for one about its successor.
        c.owner = nextOwner++;
        glm::vec3 at{uniform(-4, 4), uniform(0.5f, 3), uniform(-4, 4)};
        int kind = int(rng() % 3);
        if (kind == 0) {
            c.pose.position = at;
        } else {
            BodyDef b;
            b.kind = kind == 1 ? BodyKind::Dynamic : BodyKind::Kinematic;
            b.pose.position = at;
            // Far from the collider owners, so the owner checks below would notice a body's number
            // given in place of a collider's.
            b.owner = c.owner + 100000;
            l.body = world.CreateBody(b);
            c.body = l.body;
            c.localPosition = chance(0.3f) ? glm::vec3(0, 0.5f, 0) : glm::vec3(0.0f);
        }
        l.collider = world.CreateCollider(c);
        ownerOf[l.collider] = c.owner;
        live.push_back(l);
    };
    for (int i = 0; i < 40; ++i) spawn();

    for (int step = 0; step < 400; ++step) {
        // The same collider may be picked more than once in a step, so changes can pile up on it
        // before physics sees the result.
        for (int op = 0; op < 3 && !live.empty(); ++op) {
            std::size_t pick = rng() % live.size();
            // A reference into the vector, so it ends with the erase and spawn in case 0, which
            // must not use it afterwards.
            Live& l = live[pick];
            switch (rng() % 10) {
                case 0:
                    // Before the removal, a new collider is spawned in its place, so the number of
                    // live ones stays at 40.
                    forget(l.collider);
                    world.RemoveCollider(l.collider);
                    world.RemoveBody(l.body);
                    live.erase(live.begin() + pick);
                    spawn();
                    break;
                case 1:
                    forget(l.collider);
                    // A disabled collider has no pairs in the model, so forgetting does something
                    // only on the way to disabled.
                    world.SetColliderEnabled(l.collider, !world.IsColliderEnabled(l.collider));
                    break;
                case 2:
                    forget(l.collider);
                    world.SetColliderTrigger(l.collider, !world.IsColliderTrigger(l.collider));
                    break;
                case 3:
                    // Setting the layer it already has is no change, so its pairs must carry on.
                    // Only a collider that really moves to layer 0 starts afresh.
                    if (world.GetColliderLayer(l.collider) != 0) forget(l.collider);
                    world.SetColliderLayer(l.collider, 0);
                    break;
                case 4:
                    // A new radius does not count as a change of the collider, so nothing is
                    // forgotten: pairs that still touch keep staying, and those that part must
                    // give a proper exit. The pick may be a box as well as a sphere.
                    world.SetSphereRadius(l.collider, uniform(0.1f, 1.5f));
                    break;
                case 5:
                    if (!l.body.IsNone()) {
                        // A trigger's pairs do not depend on its body's kind and stay.
                        if (!world.IsColliderTrigger(l.collider)) forget(l.collider);
                        world.SetBodyKind(l.body, world.GetBodyKind(l.body) == BodyKind::Dynamic
                                                      ? BodyKind::Kinematic
                                                      : BodyKind::Dynamic);
                    }
                    break;
                case 6:
                    // The collider stays, now static where it was: changed, so its pairs go quietly.
                    if (!l.body.IsNone()) {
                        forget(l.collider);
                        world.RemoveBody(l.body);
                        // From here on it is a static collider, and later moves must go through
                        // SetColliderPose.
                        l.body = BodyId{};
                    }
                    break;
                default: {
                    // Three picks in ten land here, from the values 7 to 9. A move does not reset
                    // pairs either, so enters and exits must follow from the overlap alone.
                    Pose to{{uniform(-4, 4), uniform(0.5f, 3), uniform(-4, 4)}, {}};
                    if (l.body.IsNone()) {
                        world.SetColliderPose(l.collider, to);
                    } else {
                        world.SetBodyPose(l.body, to);
                    }
                }
            }
        }
        world.Step(kStep);
        std::set<std::pair<uint64_t, uint64_t>> stayed;
        for (const PhysicsMessage& m : world.Messages()) {
            // Messages come straight after the step and before the next changes, so both colliders
            // must still exist. ASSERT ends the test, since the lookups below would otherwise work
            // with dead handles.
            ASSERT_TRUE(world.IsValid(m.a.collider) && world.IsValid(m.b.collider)) << "step " << step;
            EXPECT_EQ(m.a.owner, ownerOf[m.a.collider]);
            EXPECT_EQ(m.b.owner, ownerOf[m.b.collider]);
            // minmax returns references to the two owners in m, which live as long as this turn of
            // the loop; the map and the set store copies of the values.
            auto key = std::minmax(m.a.owner, m.b.owner);
            auto found = touching.find(key);
            if (m.phase == MessagePhase::Enter) {
                EXPECT_TRUE(found == touching.end()) << "enter of a touching pair, step " << step;
                touching[key] = m.kind;
            } else if (m.phase == MessagePhase::Stay) {
                EXPECT_TRUE(found != touching.end()) << "stay without enter, step " << step;
                // Gathered so that the loop below can find touching pairs that were passed over in
                // this step.
                stayed.insert(key);
            } else {
                EXPECT_TRUE(found != touching.end() && found->second == m.kind)
                    << "exit without enter, step " << step;
                // The pair is erased only if found, so an unexpected exit is reported as a failure
                // and does not break the run by itself.
                if (found != touching.end()) touching.erase(found);
            }
        }
        // What is left after the step's exits must have stayed in this very step, newly entered
        // pairs included, as an enter comes with a stay.
        for (const auto& [key, kind] : touching) {
            EXPECT_TRUE(stayed.count(key)) << "touching pair without a stay, step " << step;
        }
        // Once model and world disagree, every later step would add failures that follow from the
        // first.
        if (HasFailure()) break;
    }
    // Guards against a run that passes because nothing was touching at all.
    EXPECT_GT(touching.size(), 0u) << "the churn kept some pairs touching";
}

// The collider must outlive its body and keep the world pose it had as a child: the body at (4, 1,
// 0) plus the local offset (0, 0, 1) gives (4, 1, 1).
TEST(PhysicsWorld, RemovedBodyLeavesItsCollidersInPlace) {
    PhysicsWorld world(PhysicsLayers{});
    BodyDef def;
    def.kind = BodyKind::Kinematic;
    def.pose.position = {4.0f, 1.0f, 0.0f};
    BodyId body = world.CreateBody(def);
    ColliderDef c = ColliderDef::Box(glm::vec3(0.5f));
    c.body = body;
    c.localPosition = {0.0f, 0.0f, 1.0f};
    ColliderId collider = world.CreateCollider(c);
    world.RemoveBody(body);
    EXPECT_FALSE(world.IsValid(body));
    EXPECT_TRUE(world.IsValid(collider));
    EXPECT_TRUE(world.GetColliderBody(collider).IsNone());
    glm::vec3 at = world.GetColliderWorldPose(collider).position;
    EXPECT_NEAR(glm::distance(at, glm::vec3(4.0f, 1.0f, 1.0f)), 0.0f, 1e-5f);
    // The pose could be right while the shape was left behind, so a ray is sent down at the same
    // place. It starts at y = 5 and meets the top face at 1.5.
    auto hit = world.Raycast({4.0f, 5.0f, 1.0f}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, collider);
}

// ---------------------------------------------------------------------------------------------
// Queries

struct RayCase {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    const char* layers;  // names joined by ',', or "*" for all
    bool hitTriggers;
    uint64_t owner;  // 0: no hit
    float y;         // of the hit point
};

// The fixed scene for the ray and overlap tables. Around x = 0 the ground's top is at 0, box 2
// spans y 0.5 to 1.5, and trigger 3 spans 2.5 to 3.5. At x = 5 children 41 and 42 of body 40 stand
// one above the other, and at x = -5 lies the thin piece 5.
struct QueryScene {
    PhysicsWorld world{TestLayers()};

    QueryScene() {
        ColliderDef ground = ColliderDef::Box({20.0f, 0.5f, 20.0f});
        ground.pose.position = {0, -0.5f, 0};
        ground.layer = world.Layers().LayerOf("Ground");
        ground.owner = 1;
        world.CreateCollider(ground);
        ColliderDef box = ColliderDef::Box(glm::vec3(0.5f));
        box.pose.position = {0, 1, 0};
        box.owner = 2;
        world.CreateCollider(box);
        ColliderDef sphere = ColliderDef::Sphere(0.5f);
        sphere.pose.position = {0, 3, 0};
        sphere.trigger = true;
        sphere.owner = 3;
        world.CreateCollider(sphere);
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        def.owner = 40;
        BodyId body = world.CreateBody(def);
        for (int i = 0; i < 2; ++i) {
            ColliderDef child = ColliderDef::Box(glm::vec3(0.5f));
            child.body = body;
            // The body stays at the origin, so these offsets are world positions: child 41 has its
            // centre at y = 1 and child 42 at y = 3.
            child.localPosition = {5, 1.0f + 2.0f * i, 0};
            child.owner = 41 + i;
            child.layer = world.Layers().LayerOf(i == 0 ? "Default" : "Apart");
            world.CreateCollider(child);
        }
        // A gold piece thinner than Bullet's usual box margin.
        ColliderDef piece = ColliderDef::Box({0.1f, 0.01f, 0.1f});
        piece.pose.position = {-5, 1, 0};
        piece.owner = 5;
        world.CreateCollider(piece);
    }

    // Turns layer names into query bits: Ground is layer 2 and Apart is layer 1, so "Ground,Apart"
    // gives 4 + 2 = 6. Every name must be in the table, because LayerOf returns -1 for an unknown
    // one and a shift by a negative count is undefined.
    uint32_t Mask(const std::string& names) const {
        if (names == "*") return ~0u;
        uint32_t mask = 0;
        std::stringstream ss(names);
        std::string name;
        while (std::getline(ss, name, ',')) mask |= 1u << world.Layers().LayerOf(name);
        return mask;
    }
};

TEST(PhysicsWorld, RaycastTable) {
    QueryScene scene;
    // From y = 10 a length of 8 ends at y = 2, above the box's top at 1.5, so it misses. The
    // direction (0, -2, 0) shows that length does not scale the distance. At x = 5 the ray meets
    // child 42 at 3.5, and with Default alone it passes through to 41 at 1.5. The sideways ray
    // begins inside piece 5 and does not hit it.
    const std::vector<RayCase> cases = {
        {"solid box under a trigger", {0, 10, 0}, {0, -1, 0}, 20, "*", false, 2, 1.5f},
        {"trigger when asked for", {0, 10, 0}, {0, -2, 0}, 20, "*", true, 3, 3.5f},
        {"mask skips the box", {0, 10, 0}, {0, -1, 0}, 20, "Ground,Apart", false, 1, 0.0f},
        {"too short", {0, 10, 0}, {0, -1, 0}, 8, "*", false, 0, 0},
        {"child of a body", {5, 10, 0}, {0, -1, 0}, 20, "*", false, 42, 3.5f},
        {"child on a masked layer", {5, 10, 0}, {0, -1, 0}, 20, "Default", false, 41, 1.5f},
        {"sideways", {-5, 1, 0}, {1, 0, 0}, 20, "*", false, 2, 1.0f},
        {"zero direction", {0, 10, 0}, {0, 0, 0}, 20, "*", false, 0, 0},
        {"no layers", {0, 10, 0}, {0, -1, 0}, 20, "", false, 0, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit =
            scene.world.Raycast(c.origin, c.direction, c.maxDistance, scene.Mask(c.layers), c.hitTriggers);
        if (c.owner == 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->owner, c.owner);
        EXPECT_NEAR(hit->point.y, c.y, 1e-3f);
        EXPECT_NEAR(hit->distance, glm::distance(c.origin, hit->point), 1e-3f);
        // All rays that hit here meet their surface head on, so the normal must point straight
        // back along the ray.
        EXPECT_NEAR(glm::dot(hit->normal, -glm::normalize(c.direction)), 1.0f, 1e-3f);
        // Owners 41 and 42 are the children of body 40; the other colliders have no body and
        // report 0.
        EXPECT_EQ(hit->bodyOwner, c.owner > 40 ? 40u : 0u);
    }
}

struct ShapeCase {
    const char* name;
    ColliderDef def;
    glm::vec3 origin;
    glm::vec3 direction;
    float distance;  // expected hit distance, negative for a miss
    float tolerance;
};

// The half extents only matter when there are no points to build a shape from, which one case
// below relies on.
ColliderDef WithPoints(std::vector<glm::vec3> points, glm::vec3 halfExtents = glm::vec3(0.5f)) {
    ColliderDef def = ColliderDef::Hull(std::move(points));
    def.halfExtents = halfExtents;
    return def;
}

TEST(PhysicsWorld, ShapesHaveTheirStatedSizes) {
    // A square base with its corners at 1 and an apex at y = 2. The last point, at y = 0.5, lies
    // inside and must not change the hull.
    const std::vector<glm::vec3> pyramid = {{1, 0, 1},   {1, 0, -1}, {-1, 0, 1},
                                            {-1, 0, -1}, {0, 2, 0},  {0, 0.5f, 0}};
    // Rays measure the built shapes. A capsule's height includes its caps: 1.8 high means a top at
    // 0.9, so a ray from 5 travels 4.1. With radius 0.5 and height 0.2 the caps alone decide,
    // giving 5 - 0.5 = 4.5. At x = 0.5 the pyramid's face is at y = 1, which makes 4 less the
    // margin.
    const std::vector<ShapeCase> cases = {
        {"box", ColliderDef::Box({1.0f, 0.5f, 2.0f}), {0, 5, 1.5f}, {0, -1, 0}, 4.5f, 1e-3f},
        {"sphere", ColliderDef::Sphere(0.75f), {5, 0, 0}, {-1, 0, 0}, 4.25f, 1e-3f},
        {"capsule tip to tip", ColliderDef::Capsule(0.4f, 1.8f), {0, 5, 0}, {0, -1, 0}, 4.1f, 1e-3f},
        {"capsule side", ColliderDef::Capsule(0.4f, 1.8f), {5, 0.3f, 0}, {-1, 0, 0}, 4.6f, 2e-3f},
        {"capsule never shorter than its caps",
         ColliderDef::Capsule(0.5f, 0.2f),
         {0, 5, 0},
         {0, -1, 0},
         4.5f,
         1e-3f},
        // Hulls carry a 0.01 margin outside their points: on a face sloping 2 in 1, 0.01 * sqrt(5)
        // vertically.
        {"hull slanted face", WithPoints(pyramid), {0.5f, 5, 0}, {0, -1, 0}, 4.0f - 0.0224f, 0.003f},
        {"hull apex", WithPoints(pyramid), {0, 5, 0}, {0, -1, 0}, 3.0f - 0.01f, 0.005f},
        {"hull outside its base", WithPoints(pyramid), {1.2f, 5, 0}, {0, -1, 0}, -1.0f, 0},
        {"flat points become a thin box",
         WithPoints({{1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1}}),
         {0.5f, 5, 0},
         {0, -1, 0},
         4.99f,
         1e-3f},
        {"too few points become their box",
         WithPoints({{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}}),
         {0, 5, 0},
         {0, -1, 0},
         4.0f,
         1e-3f},
        {"off-centre flat points stay where they are",
         WithPoints({{0, 2, 0}, {2, 2, 0}, {0, 2, 2}, {2, 2, 2}}),
         {1, 5, 1},
         {0, -1, 0},
         5.0f - 2.02f,
         2e-3f},
        {"nothing beside off-centre flat points",
         WithPoints({{0, 2, 0}, {2, 2, 0}, {0, 2, 2}, {2, 2, 2}}),
         {-0.5f, 5, 1},
         {0, -1, 0},
         -1.0f,
         0},
        {"no points use the half extents",
         WithPoints({}, {0.3f, 0.6f, 0.3f}),
         {0, 5, 0},
         {0, -1, 0},
         4.4f,
         1e-3f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world(PhysicsLayers{});
        world.CreateCollider(c.def);
        auto hit = world.Raycast(c.origin, c.direction, 20.0f);
        if (c.distance < 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->distance, c.distance, c.tolerance);
    }
}

struct OverlapQueryCase {
    const char* name;
    glm::vec3 centre;
    float radius;
    const char* layers;
    bool hitTriggers;
    // Must be listed in rising order, since the found owners are sorted before they are compared.
    std::vector<uint64_t> owners;
};

TEST(PhysicsWorld, OverlapSphereTable) {
    QueryScene scene;
    // At height 2.2 a radius of 0.6 reaches down to 1.6 and misses the box's top at 1.5, but meets
    // the trigger, 0.8 away against 0.6 + 0.5. From (1, 2, 1) the box's nearest corner is 0.866
    // away, beyond 0.65. Over the flat piece, whose top is at 1.01, a height of 1.05 leaves 0.04,
    // within 0.045, while 1.06 leaves 0.05.
    const std::vector<OverlapQueryCase> cases = {
        {"inside the box", {0, 1, 0}, 0.1f, "*", false, {2}},
        {"box and ground", {0, 0.3f, 0}, 0.5f, "*", false, {1, 2}},
        {"near but apart", {0, 2.2f, 0}, 0.6f, "*", false, {}},
        {"the trigger when asked", {0, 2.2f, 0}, 0.6f, "*", true, {3}},
        {"bounding boxes only meet", {1.0f, 2.0f, 1.0f}, 0.65f, "*", false, {}},
        {"masked", {0, 0.3f, 0}, 0.5f, "Ground", false, {1}},
        {"children by layer", {5, 2, 0}, 0.6f, "Apart", false, {42}},
        {"just above a flat piece", {-4.95f, 1.05f, 0}, 0.045f, "*", false, {5}},
        {"clear above a flat piece", {-4.95f, 1.06f, 0}, 0.045f, "*", false, {}},
        {"beside a flat piece", {-4.86f, 1.0f, 0}, 0.045f, "*", false, {5}},
    };
    for (const OverlapQueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> owners;
        for (ColliderId id :
             scene.world.OverlapSphere(c.centre, c.radius, scene.Mask(c.layers), c.hitTriggers)) {
            owners.push_back(scene.world.GetColliderOwner(id));
        }
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, c.owners);
    }
}

// ---------------------------------------------------------------------------------------------
// Layers

TEST(PhysicsLayers, MatrixIsSymmetricAndFollowsBothRules) {
    std::string error;
    // onlyMeets strikes out whatever is not listed for C, so C loses B and also itself. Each
    // ignored pair then takes away one more: A with B, and D with itself.
    auto layers = PhysicsLayers::Parse(
        R"({"layers": ["A", "B", "C", "D"], "onlyMeets": {"C": ["A", "D"]}, "ignore": [["A", "B"], ["D", "D"]]})",
        "m.json", error);
    ASSERT_TRUE(layers.has_value()) << error;
    const char* names = "ABCD";
    const bool expected[4][4] = {
        {true, false, true, true},
        {false, true, false, true},
        {true, false, false, true},
        {true, true, true, false},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(layers->Collides(i, j), expected[i][j]) << names[i] << "-" << names[j];
            // The mask and Collides are two views of one matrix: bit j of layer i's mask must say
            // the same as the pair (i, j).
            EXPECT_EQ(((layers->MaskOf(i) >> j) & 1u) != 0, expected[i][j]);
        }
    }
    EXPECT_EQ(layers->LayerOf("C"), 2);
    EXPECT_EQ(layers->LayerOf("E"), -1);
    EXPECT_EQ(layers->NameOf(3), "D");
    // The four layers have the indices 0 to 3, so 4 and -1 are the nearest values outside. They
    // give an empty name and collide with nothing instead of reading past the table.
    EXPECT_EQ(layers->NameOf(4), "");
    EXPECT_EQ(layers->NameOf(-1), "");
    EXPECT_FALSE(layers->Collides(-1, 0));
    EXPECT_FALSE(layers->Collides(0, 4));
}

// 32 layers fill a 32-bit mask to the last bit, so this covers the top bit in both directions.
TEST(PhysicsLayers, ThirtyTwoLayersFit) {
    std::string text = R"({"layers": [)";
    for (int i = 0; i < 32; ++i) text += (i ? ",\"L" : "\"L") + std::to_string(i) + "\"";
    text += R"(], "ignore": [["L31", "L0"]]})";
    std::string error;
    auto layers = PhysicsLayers::Parse(text, "many.json", error);
    ASSERT_TRUE(layers.has_value()) << error;
    EXPECT_EQ(layers->Count(), 32);
    EXPECT_TRUE(layers->Collides(31, 31));
    EXPECT_FALSE(layers->Collides(0, 31));
    // Layer 30 meets all 32 and has every bit set; layer 31 lacks bit 0 alone, because it ignores
    // L0.
    EXPECT_EQ(layers->MaskOf(30), ~0u);
    EXPECT_EQ(layers->MaskOf(31), ~1u);
}

// A table that must be refused, with pieces of the message that have to tell the user where and
// why.
struct BadLayersCase {
    const char* name;
    std::string text;
    std::vector<std::string> parts;  // each must appear in the error
};

std::ostream& operator<<(std::ostream& os, const BadLayersCase& c) { return os << c.name; }

class PhysicsLayersErrors : public ::testing::TestWithParam<BadLayersCase> {};

TEST_P(PhysicsLayersErrors, NameFilePlaceAndReason) {
    const BadLayersCase& c = GetParam();
    std::string error;
    auto layers = PhysicsLayers::Parse(c.text, "Settings/Bad.json", error);
    EXPECT_FALSE(layers.has_value());
    // rfind with position 0 can only match at the start, so the result is 0 exactly when the
    // message begins with the file's name.
    EXPECT_EQ(error.rfind("Settings/Bad.json", 0), 0u) << error;
    for (const std::string& part : c.parts) EXPECT_NE(error.find(part), std::string::npos) << error;
}

// The names L0, L1 and so on are all different, so a list that is too long cannot be refused as a
// duplicate first. With 33 names the first one too many has index 32.
std::string ManyLayers(int count) {
    std::string text = R"({"layers": [)";
    for (int i = 0; i < count; ++i) text += (i ? ",\"L" : "\"L") + std::to_string(i) + "\"";
    return text + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsLayersErrors,
    ::testing::Values(
        BadLayersCase{"Malformed", "{\n  \"layers\": [\"A\",,]\n}", {"Bad.json:2:18:", "malformed JSON"}},
        BadLayersCase{
            "MalformedLastLine", "{\"layers\": [\"A\"],\n\n \"ignore\": [}", {"Bad.json:3:13:", "malformed"}},
        BadLayersCase{"Empty", "", {"Bad.json:1:1:", "malformed"}},
        BadLayersCase{"NotAnObject", "[\"A\"]", {"Bad.json: (root):", "object"}},
        BadLayersCase{"NoLayers", "{}", {": /layers:", "missing"}},
        BadLayersCase{"LayersNotAList", R"({"layers": "A"})", {": /layers:", "array"}},
        BadLayersCase{"NoLayerAtAll", R"({"layers": []})", {": /layers:", "at least one"}},
        BadLayersCase{"NameNotText", R"({"layers": ["A", 3]})", {": /layers/1:", "string"}},
        BadLayersCase{"NameEmpty", R"({"layers": [""]})", {": /layers/0:", "empty"}},
        BadLayersCase{
            "Duplicate", R"({"layers": ["A", "B", "A"]})", {": /layers/2:", "duplicate layer \"A\""}},
        BadLayersCase{"MoreThan32", ManyLayers(33), {": /layers/32:", "more than 32"}},
        BadLayersCase{"UnknownKey", R"({"layers": ["A"], "ignroe": []})", {": /ignroe:", "unknown key"}},
        BadLayersCase{"IgnoreNotAList", R"({"layers": ["A"], "ignore": {}})", {": /ignore:", "array"}},
        BadLayersCase{"IgnoreNotAPair", R"({"layers": ["A"], "ignore": [["A"]]})", {": /ignore/0:", "pair"}},
        BadLayersCase{"IgnoreUnknownLayer",
                      R"({"layers": ["A"], "ignore": [["A", "A"], ["A", "Z"]]})",
                      {": /ignore/1/1:", "unknown layer \"Z\""}},
        BadLayersCase{"OnlyMeetsUnknownKey",
                      R"({"layers": ["A"], "onlyMeets": {"a/b": []}})",
                      {": /onlyMeets/a~1b:", "unknown layer \"a/b\""}},
        BadLayersCase{"OnlyMeetsUnknownValue",
                      R"({"layers": ["A"], "onlyMeets": {"A": ["A", "Q"]}})",
                      {": /onlyMeets/A/1:", "unknown layer \"Q\""}},
        BadLayersCase{"OnlyMeetsNotAList",
                      R"({"layers": ["A"], "onlyMeets": {"A": "A"}})",
                      {": /onlyMeets/A:", "array"}}),
    [](const ::testing::TestParamInfo<BadLayersCase>& info) { return std::string(info.param.name); });

// A file that cannot be opened gives an empty string, which the caller has to test for.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PhysicsLayers, ProjectSettingsFitTheGame) {
    const std::string path = std::string(GARRISON_SOURCE_DIR) + "/assets/Settings/Project.json";
    std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty()) << path;
    std::string error;
    auto layers = PhysicsLayers::Parse(text, "Settings/Project.json", error);
    ASSERT_TRUE(layers.has_value()) << error;
    // The position in this list is the layer's index, and with it the bit in every mask. The
    // comparison therefore fixes the order as well as the names; a layer inserted in the middle
    // would shift all those after it.
    const std::vector<std::string> order = {
        "Default", "Gold",         "Plane",       "Wall",    "Player", "PlayerSoldier", "PlayerBullet",
        "Enemy",   "EnemySoldier", "EnemyBullet", "GameWin", "UI",     "Effect",        "Zone"};
    ASSERT_EQ(layers->Count(), static_cast<int>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(layers->NameOf(static_cast<int>(i)), order[i]);

    // A name that is not in the table becomes -1 and then meets nothing, so the names in the rules
    // must be spelled exactly as in the list above.
    auto meets = [&](const std::string& a, const std::string& b) {
        return layers->Collides(layers->LayerOf(a), layers->LayerOf(b));
    };
    struct Rule {
        const char* a;
        const char* b;
        bool meets;
    };
    const std::vector<Rule> rules = {
        {"PlayerBullet", "Player", false},
        {"PlayerBullet", "PlayerSoldier", false},
        {"PlayerBullet", "PlayerBullet", false},
        {"PlayerBullet", "EnemyBullet", false},
        {"PlayerBullet", "EnemySoldier", true},
        {"PlayerBullet", "Plane", true},
        {"PlayerBullet", "Wall", true},
        {"PlayerBullet", "Enemy", false},
        {"EnemyBullet", "Enemy", false},
        {"EnemyBullet", "EnemySoldier", false},
        {"EnemyBullet", "EnemyBullet", false},
        {"EnemyBullet", "Player", true},
        {"EnemyBullet", "PlayerSoldier", true},
        {"EnemyBullet", "Plane", true},
        {"EnemyBullet", "Wall", true},
        {"Gold", "Plane", true},
        {"Gold", "Wall", true},
        {"Gold", "Player", true},
        {"Gold", "PlayerSoldier", false},
        {"Gold", "EnemySoldier", false},
        {"Gold", "PlayerBullet", false},
        {"Gold", "EnemyBullet", false},
        {"Player", "EnemySoldier", true},
        {"Player", "GameWin", true},
        {"Enemy", "Player", true},
        {"Enemy", "PlayerSoldier", true},
        {"PlayerSoldier", "EnemySoldier", true},
        {"Player", "Plane", true},
        {"EnemySoldier", "Wall", true},
    };
    // Asked both ways round, since the rules are written for one direction and the matrix has to
    // be symmetric.
    for (const Rule& r : rules) {
        EXPECT_EQ(meets(r.a, r.b), r.meets) << r.a << " - " << r.b;
        EXPECT_EQ(meets(r.b, r.a), r.meets) << r.b << " - " << r.a;
    }
    // These four layers are checked against every layer, themselves included: UI and Effect meet
    // nothing, Zone meets Player and PlayerSoldier, and GameWin meets Player alone. A layer added
    // to the list above is covered here without a new rule.
    for (const std::string& other : order) {
        EXPECT_FALSE(meets("UI", other)) << other;
        EXPECT_FALSE(meets("Effect", other)) << other;
        EXPECT_EQ(meets("Zone", other), other == "Player" || other == "PlayerSoldier") << other;
        EXPECT_EQ(meets("GameWin", other), other == "Player") << other;
    }
}

}  // namespace
}  // namespace platform
