/*
 * Checks how a scene becomes a draw list, without a window. The fixture builds a world in code,
 * advances it with Frame and reads the result from the renderer's LastFrame, where meshes are
 * looked up by the colour they were given. Some tests skip the frame loop and call the renderer's
 * static functions for poses and interface items directly, so the expected numbers can be worked
 * out by hand. Animated tests depend on the exact sequence of frame times, because a pose is
 * judged at a known moment of a one-second state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/animation/AnimationController.h"
#include "platform/visual/Camera.h"
#include "platform/visual/Effect.h"
#include "platform/visual/GroundDecal.h"
#include "platform/visual/Light.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformBehaviours.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "render/SceneRenderer.h"

using namespace platform;

namespace {

using Part = MeshRenderer::Part;

// Transforms a point, not a direction: w is 1, so the translation counts. There is no divide by w
// afterwards, which is fine for the affine world and pose matrices used here.
glm::vec3 Apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// Compares by distance, so the tolerance covers the three axes together, and prints the actual
// point because a bare distance would not show which way it is off.
void ExpectNear3(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-4f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// glm matrices are column-major, so the first index is the column. A failure at [3][1] is
// therefore the y of the translation.
void ExpectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << what << " [" << c << "][" << r << "]";
}

// A small world built in code: a camera, a light and whatever a test adds, with the scene
// renderer running in the frame (no window, no GL: it only fills its draw list).
class SceneRendererFixture : public ::testing::Test {
protected:
    // The platform and the renderer are already constructed when this body runs. The camera stands
    // at (0, 10, -10) pitched 45 degrees down, so its centre line meets the ground at the origin,
    // and tests place what should be visible near there.
    SceneRendererFixture() {
        RegisterPlatformBehaviours();
        cameraObject = p.Scene().CreateObject("Main Camera");
        cameraObject->SetPosition({0, 10, -10});
        cameraObject->SetEulerAngles({45, 0, 0});
        camera = cameraObject->Add<Camera>();
        camera->fieldOfView = 50;
        camera->clearColor = {0.1f, 0.2f, 0.3f, 1.0f};
        SceneObject* light = p.Scene().CreateObject("Light");
        light->SetEulerAngles({50, 30, 0});
        light->Add<Light>();
    }

    // The position is relative to the parent, or the world position when the parent is null. The
    // colour doubles as the mesh's identity for Find, so meshes that a test looks up need
    // different colours within that test.
    SceneObject* Mesh(const std::string& name, SceneObject* parent, glm::vec3 position, glm::vec4 color,
                      Part part = Part::None, Primitive primitive = Primitive::Capsule) {
        SceneObject* o = p.Scene().CreateObject(name, parent);
        o->SetLocalPosition(position);
        auto* mesh = o->Add<MeshRenderer>();
        mesh->primitive = primitive;
        mesh->color = color;
        mesh->partKind = part;
        mesh->castShadow = true;
        return o;
    }
    // A unit's controller as the units drive it: "AnimState" 0 idle, 1 walking, 5 dying.
    AnimationController* Controller(SceneObject* o) {
        // The object is inactive while the states are added, so the controller becomes active only
        // once its three states exist.
        o->SetActive(false);
        auto* anim = o->Add<AnimationController>();
        anim->AddState({"Idle", 1.0f, true, "AnimState", 0});
        anim->AddState({"Walk", 1.0f, true, "AnimState", 1});
        anim->AddState({"Dying", 1.0f, false, "AnimState", 5});
        o->SetActive(true);
        return anim;
    }
    // Matches red, green and blue exactly and ignores alpha, so a mesh that is fading out is still
    // found. The first match wins, and null means the mesh was not drawn. The pointer refers into
    // the last frame's list, so look it up again after another Frame instead of keeping it.
    const MeshInstance* Find(glm::vec4 color) const {
        for (const MeshInstance& m : renderer.LastFrame().meshes)
            if (m.color.r == color.r && m.color.g == color.g && m.color.b == color.b) return &m;
        return nullptr;
    }
    void Frame(double seconds = 1.0 / 60.0) { p.Frame(seconds); }

    // Declared before the renderer because the renderer's initialiser takes this platform's scene
    // and interface. Members are destroyed in reverse, so the renderer also goes first.
    Platform p{Platform::Options{}};
    SceneRenderer renderer{p.Scene(), &p.Ui()};
    SceneObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};

const glm::vec4 kBody(0.2f, 0.3f, 0.9f, 1.0f), kLeg(0.1f, 0.1f, 0.4f, 1.0f), kArm(0.3f, 0.4f, 0.8f, 1.0f),
    kGun(0.2f, 0.2f, 0.2f, 1.0f), kWall(0.8f, 0.7f, 0.6f, 1.0f), kHidden(0.5f, 0.5f, 0.0f, 1.0f);

TEST_F(SceneRendererFixture, DrawsTheActiveMeshesAtTheirWorldPlacementWithTheCameraAndLight) {
    SceneObject* base = p.Scene().CreateObject("Base");
    base->SetPosition({3, 0, 4});
    base->SetEulerAngles({0, 90, 0});
    base->SetLocalScale(glm::vec3(2.0f));
    SceneObject* wall = Mesh("Wall", base, {1, 0.5f, 0}, kWall, Part::None, Primitive::Box);
    wall->SetLocalEulerAngles({0, 0, 10});
    // Two different ways of being hidden: here the object itself is inactive, while the next mesh
    // sits on an active object and has only its renderer component disabled.
    Mesh("Off", base, {0, 0, 0}, kHidden)->SetActive(false);
    SceneObject* disabled = Mesh("Disabled", base, {0, 0, 0}, kHidden);
    disabled->Get<MeshRenderer>()->SetEnabled(false);
    Frame();

    const RenderFrame& frame = renderer.LastFrame();
    ASSERT_EQ(frame.meshes.size(), 1u) << "inactive objects and disabled renderers are not drawn";
    const MeshInstance& m = frame.meshes[0];
    EXPECT_EQ(m.kind, PrimitiveKind::Box);
    // Follows from castShadow, which the Mesh helper switches on.
    EXPECT_TRUE(m.castsBlobShadow);
    // By hand: the base turns 90 degrees about y (local +x becomes world -z, local +z world +x)
    // and doubles; the wall sits 2 forward-right of it and leans 10 degrees about its own z.
    const float c10 = std::cos(glm::radians(10.0f)), s10 = std::sin(glm::radians(10.0f));
    // The local position (1, 0.5, 0) doubles to (2, 1, 0), turns to (0, 1, -2) and, with the base
    // at (3, 0, 4), ends at (3, 1, 2).
    ExpectNear3(Apply(m.world, {0, 0, 0}), {3, 1, 2}, "the wall's origin");
    ExpectNear3(Apply(m.world, {1, 0, 0}), glm::vec3(3, 1, 2) + 2.0f * glm::vec3(0, s10, -c10), "its local +x");
    ExpectNear3(Apply(m.world, {0, 1, 0}), glm::vec3(3, 1, 2) + 2.0f * glm::vec3(0, c10, s10), "its local +y");
    ExpectNear3(Apply(m.world, {0, 0, 1}), glm::vec3(3, 1, 2) + 2.0f * glm::vec3(1, 0, 0), "its local +z");

    EXPECT_NEAR(glm::distance(frame.camera.position, cameraObject->Position()), 0.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    // The absolute value accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(frame.camera.rotation, cameraObject->Rotation())), 1.0f, 1e-5f);
    EXPECT_EQ(frame.camera.fieldOfViewDeg, 50.0f);
    EXPECT_EQ(frame.clearColor, camera->clearColor);
    const glm::vec3 lightForward = p.Scene().FindObject("Light")->Forward();
    EXPECT_NEAR(glm::distance(frame.light.direction, lightForward), 0.0f, 1e-5f);

    // Fill is called directly, with no Frame between, so this shows that a destroyed object drops
    // out at once and does not linger until the next update.
    p.Scene().Destroy(wall);
    RenderFrame now;
    renderer.Fill(now);
    EXPECT_TRUE(now.meshes.empty()) << "an object destroyed this frame is no longer drawn";
}

// Culling has to look at a mesh's extent and its shadow as well as its centre: the ground and the
// flyer have centres out of view and must stay, the other two outsiders must go.
TEST_F(SceneRendererFixture, MeshesWhollyOutsideTheViewAreLeftOut) {
    const glm::vec4 kInView(0.9f, 0.1f, 0.1f, 1), kBehind(0.1f, 0.9f, 0.1f, 1), kAside(0.1f, 0.1f, 0.9f, 1),
        kGround(0.4f, 0.6f, 0.3f, 1), kShadowOnly(0.6f, 0.6f, 0.6f, 1);
    Mesh("InView", nullptr, {0, 0.5f, 2}, kInView);
    Mesh("Behind", nullptr, {0, 0.5f, -30}, kBehind);
    // About 14 units deep in front of the camera but 60 to the side, so it is far beyond the edge
    // of a narrow portrait picture.
    Mesh("Aside", nullptr, {60, 0.5f, 0}, kAside);
    // Centred behind the camera, but large enough to reach under the view.
    Mesh("Ground", nullptr, {0, 0, -60}, kGround, Part::None, Primitive::Plane)->SetLocalScale({200, 1, 200});
    // High above the top of the picture, with its blob shadow on the ground in view.
    SceneObject* flyer = Mesh("Flyer", nullptr, {0, 60, 2}, kShadowOnly, Part::None, Primitive::Sphere);
    flyer->Get<MeshRenderer>()->shadowRadius = 1.0f;
    // Set before the frame because the side limits of the view depend on the width-to-height
    // ratio, here 540 / 960 = 0.5625.
    renderer.SetDrawableSize({540, 960});
    Frame();
    EXPECT_NE(Find(kInView), nullptr);
    EXPECT_NE(Find(kGround), nullptr) << "a mesh reaching into the view stays";
    EXPECT_NE(Find(kShadowOnly), nullptr) << "its shadow is in the picture";
    EXPECT_EQ(Find(kBehind), nullptr);
    EXPECT_EQ(Find(kAside), nullptr);
    // Find stops at the first match, so the total is what rules out a mesh being listed twice.
    EXPECT_EQ(renderer.LastFrame().meshes.size(), 3u);
}

TEST_F(SceneRendererFixture, TheFirstEnabledCameraIsUsedAndWithoutOneNothingIsDrawn) {
    // Only the component is disabled here. Further down the second camera is taken out by
    // deactivating its object, so both ways of losing a camera are covered.
    camera->SetEnabled(false);
    SceneObject* second = p.Scene().CreateObject("Second Camera");
    second->SetPosition({5, 5, 5});
    auto* other = second->Add<Camera>();
    other->clearColor = {0.9f, 0.1f, 0.1f, 1.0f};
    Mesh("Wall", nullptr, {0, 0, 0}, kWall);
    Frame();
    EXPECT_EQ(renderer.LastFrame().clearColor, other->clearColor);
    EXPECT_NEAR(glm::distance(renderer.LastFrame().camera.position, glm::vec3(5, 5, 5)), 0.0f, 1e-5f);

    second->SetActive(false);
    // Gives the interface something to draw, so that the empty screenUi below comes from the
    // missing camera and not from an empty scene. The wall does the same for the meshes.
    SceneObject* canvas = p.Scene().CreateObject("HUD");
    canvas->Add<UiCanvas>();
    SceneObject* panel = p.Scene().CreateObject("Panel", canvas);
    panel->Add<UiRect>();
    panel->Add<UiImage>();
    Frame();
    const RenderFrame& frame = renderer.LastFrame();
    EXPECT_TRUE(frame.meshes.empty());
    EXPECT_TRUE(frame.screenUi.empty());
    EXPECT_EQ(frame.clearColor, glm::vec4(0, 0, 0, 1)) << "no camera: a black screen";
}

// A walking unit: legs and arms swing from their joints in opposite phase, the whole model
// bobs, children of a part follow it, and the pose repeats every pass of the state.
TEST_F(SceneRendererFixture, WalkSwingsTheLimbsFromTheirJointsAndMovesWithTime) {
    SceneObject* unit = p.Scene().CreateObject("Soldier");
    AnimationController* anim = Controller(unit);
    Mesh("Body", unit, {0, 1.0f, 0}, kBody, Part::Body);
    SceneObject* leg = Mesh("LegL", unit, {-0.15f, 0.35f, 0}, kLeg, Part::LegL);
    // The scaled capsule reaches 0.35 above and below its centre at height 0.35, so at rest the
    // hip is at 0.7 and the foot at 0.
    leg->SetLocalScale({0.2f, 0.35f, 0.2f});
    SceneObject* arm = Mesh("ArmR", unit, {0.4f, 1.1f, 0}, kArm, Part::ArmR);
    SceneObject* gun = Mesh("Gun", arm, {0, -0.9f, 0.5f}, kGun, Part::None, Primitive::Box);
    // The state changes as soon as the parameter is set, with no frame needed, so the walk starts
    // at phase 0 and the frame times below can be read as phases.
    anim->SetInteger("AnimState", 1);
    ASSERT_EQ(anim->CurrentState(), "Walk");

    struct Sample {
        glm::vec3 hip, foot, hand, gunCentre;
        float bodyY;
    };
    // Reads the last frame, so each call belongs right after the Frame it measures. The checks use
    // EXPECT because a gtest ASSERT returns without a value, which a lambda returning a Sample
    // cannot do; the early return keeps null pointers from being read.
    auto sample = [&]() {
        const MeshInstance* l = Find(kLeg);
        const MeshInstance* a = Find(kArm);
        const MeshInstance* g = Find(kGun);
        const MeshInstance* b = Find(kBody);
        EXPECT_TRUE(l && a && g && b);
        if (!l || !a || !g || !b) return Sample{};
        // A capsule's joint is its top (local y = 1), its far end the bottom (y = -1).
        return Sample{Apply(l->world, {0, 1, 0}), Apply(l->world, {0, -1, 0}), Apply(a->world, {0, -1, 0}),
                      Apply(g->world, {0, 0, 0}), b->world[3].y};
    };
    Frame(0.25);  // a quarter of the stride: the left leg at one end of its swing
    const Sample first = sample();
    Frame(0.25);
    Frame(0.25);  // three quarters: at the other end (frames are capped at 1/3 s)
    const Sample second = sample();

    // Measured from the hip, so that movement of the whole model cancels out and only the swing of
    // the leg remains. Opposite signs then give a negative product.
    const float swing1 = first.foot.z - first.hip.z, swing2 = second.foot.z - second.hip.z;
    EXPECT_LT(swing1 * swing2, 0.0f) << "forward, then back";
    EXPECT_GT(std::fabs(swing1 - swing2), 0.5f) << "a stride, not a twitch";
    // Both samples are half a stride apart, so any bob the hip shares with the body has to be the
    // same at one quarter and at three quarters.
    EXPECT_NEAR(glm::distance(first.hip, second.hip), 0.0f, 1e-3f)
        << "about the hip, which stays where it is";
    EXPECT_GT((second.hand.z - first.hand.z) * (second.foot.z - first.foot.z), 0.0f)
        << "the right arm swings with the left leg, as people walk";
    // The inverse of the arm's drawn matrix brings the gun's drawn centre back into the arm's own
    // space, where it must still be at its local (0, -0.9, 0.5). The arm is looked up before the
    // next Frame so that it belongs to the same pose as the second sample.
    const glm::vec3 gunOnArm = Apply(glm::inverse(Find(kArm)->world), second.gunCentre);
    EXPECT_NEAR(glm::distance(gunOnArm, gun->LocalPosition()), 0.0f, 1e-3f)
        << "a child of a part moves with the part";
    const float restY = unit->Position().y + 1.0f;
    EXPECT_GT(first.bodyY, restY + 0.02f) << "the body bobs up mid-step";

    // A full second would be cut down by the frame cap, so the pass is made of three thirds. The
    // phase goes from 0.75 round to 0.75 again.
    Frame(1.0 / 3.0);
    Frame(1.0 / 3.0);
    Frame(1.0 / 3.0);  // one whole pass later the same pose
    const Sample again = sample();
    EXPECT_NEAR(glm::distance(again.foot, second.foot), 0.0f, 1e-3f);
}

// Follows one non-looping second of dying in steps of 0.2 s, so index 0 is 0.2 s and index 3 is
// 0.8 s. The pack has no part kind of its own and shows that the fade applies to the model, not
// just to posed parts.
TEST_F(SceneRendererFixture, DeathFallsOverAndFadesOutThenIsGone) {
    SceneObject* unit = p.Scene().CreateObject("Soldier");
    AnimationController* anim = Controller(unit);
    Mesh("Body", unit, {0, 1.0f, 0}, kBody, Part::Body);
    Mesh("Pack", unit, {0, 1.0f, -0.3f}, kGun, Part::None, Primitive::Box);
    Frame();
    const MeshInstance* idle = Find(kBody);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->color.a, 1.0f);
    // The unit stands at the origin without rotation, so the expected matrix is just the pack's
    // local offset.
    ExpectMatrixNear(Find(kGun)->world, glm::translate(glm::mat4(1.0f), glm::vec3(0, 1.0f, -0.3f)),
                     "idle leaves unposed parts where they are");

    anim->SetInteger("AnimState", 5);
    ASSERT_EQ(anim->CurrentState(), "Dying");
    std::vector<float> alpha, uprightness;
    for (int step = 0; step < 4; ++step) {
        Frame(0.2);
        const MeshInstance* body = Find(kBody);
        ASSERT_NE(body, nullptr) << "still drawn at " << (step + 1) * 0.2 << " s";
        alpha.push_back(body->color.a);
        // Column 1 is the mesh's own up axis in the world. Its y is 1 when standing and 0 when
        // lying flat; normalising keeps scale out of it.
        uprightness.push_back(glm::normalize(glm::vec3(body->world[1])).y);
        EXPECT_EQ(Find(kGun)->color.a, body->color.a) << "the whole model fades together";
    }
    EXPECT_LT(uprightness[2], 0.2f) << "lying on the ground by 0.6 s";
    EXPECT_LT(uprightness[1], uprightness[0]);
    EXPECT_GT(alpha[0], 0.99f) << "it falls before it fades";
    EXPECT_LT(alpha[3], alpha[2]);
    EXPECT_LT(alpha[2], alpha[1]);
    // Brings the time to 0.8 + 0.25 = 1.05 s, just past the one-second state. A fully faded mesh
    // is left out of the list altogether, not listed with zero alpha.
    Frame(0.25);
    EXPECT_TRUE(anim->IsStateFinished());
    EXPECT_EQ(Find(kBody), nullptr) << "faded out completely at the end of the state";
}

// A telling state name decides first: "Idle" stays idle although AnimState is 1. Names such as
// "Pose2" say nothing about the pose, so there the parameter decides, and 2 gives flying.
TEST_F(SceneRendererFixture, PoseFamiliesComeFromTheStateNameOrTheUnitParameter) {
    SceneObject* o = p.Scene().CreateObject("Model");
    o->SetActive(false);
    auto* anim = o->Add<AnimationController>();
    const char* names[] = {"Idle", "Walk", "Shoot", "Death", "Fly", "Pose0", "Pose1", "Pose2", "Pose5"};
    for (const char* n : names) anim->AddState({n, 1.0f, true, "", 0});
    o->SetActive(true);
    struct Case {
        const char* state;
        int animState;
        PoseKind expected;
    };
    const Case cases[] = {
        {"Idle", 1, PoseKind::Idle},   {"Walk", 0, PoseKind::Walk},    {"Shoot", 0, PoseKind::Shoot},
        {"Death", 0, PoseKind::Death}, {"Fly", 0, PoseKind::Flying},   {"Pose0", 0, PoseKind::Idle},
        {"Pose1", 1, PoseKind::Walk},  {"Pose2", 2, PoseKind::Flying}, {"Pose5", 5, PoseKind::Death},
    };
    for (const Case& c : cases) {
        anim->SetInteger("AnimState", c.animState);
        // Played by name after the parameter is set, so the state under test is the current one
        // when its pose is asked for.
        ASSERT_TRUE(anim->Play(c.state));
        EXPECT_EQ(SceneRenderer::PoseKindOf(*anim), c.expected)
            << c.state << " with AnimState " << c.animState;
    }
}

// PartPose is a pure function of the sample, the part and a number, so no scene or frame is
// needed. An identity matrix means that the part is left in its rest placement.
TEST_F(SceneRendererFixture, ShootKicksTheGunBackAndFlyingSpinsTheRotor) {
    PoseSample shot;
    shot.kind = PoseKind::Shoot;
    shot.phase = 0.12f;  // the peak of the kick
    // Follows a point 0.5 in front of the gun's origin. At rest it stays at (0, 0, 0.5), so z
    // below 0.45 means a kick of more than 0.05.
    const glm::vec3 muzzle = Apply(SceneRenderer::PartPose(shot, Part::Gun, 0.5f), {0, 0, 0.5f});
    EXPECT_LT(muzzle.z, 0.45f) << "pushed back";
    EXPECT_GT(muzzle.y, 0.0f) << "muzzle up";
    shot.phase = 1.0f;
    ExpectMatrixNear(SceneRenderer::PartPose(shot, Part::Gun, 0.5f), glm::mat4(1.0f),
                     "settled after the shot");

    PoseSample flight;
    flight.kind = PoseKind::Flying;
    flight.length = 1.0f;
    flight.phase = 0.01f;  // five turns a second: 18 degrees in
    const glm::vec3 blade = Apply(SceneRenderer::PartPose(flight, Part::Rotor, 0.5f), {1, 0, 0});
    // A positive turn about y carries +x towards -z, so z is negated to get a positive angle: 0.01
    // s x 5 turns x 360 = 18 degrees.
    EXPECT_NEAR(glm::degrees(std::atan2(-blade.z, blade.x)), 18.0f, 0.5f);
    flight.phase = 1.0f;
    ExpectMatrixNear(SceneRenderer::PartPose(flight, Part::Rotor, 0.5f), glm::mat4(1.0f),
                     "a whole number of turns per pass: no jump at the loop");
    flight.kind = PoseKind::Idle;
    // At five turns a second this phase would be one and a half turns, so a rotor that was still
    // spinning could not pass for the identity.
    flight.phase = 0.3f;
    ExpectMatrixNear(SceneRenderer::PartPose(flight, Part::Rotor, 0.5f), glm::mat4(1.0f), "parked rotor");
}

TEST_F(SceneRendererFixture, EffectsDecalsAndTrailsAreListedWithTheirState) {
    SceneObject* blast = p.Scene().CreateObject("Blast");
    blast->SetPosition({1, 2, 3});
    auto* effect = blast->Add<Effect>();
    effect->kind = Effect::Kind::Ring;
    effect->duration = 1.0f;
    effect->size = 2.0f;
    effect->groundAligned = true;
    SceneObject* zone = p.Scene().CreateObject("Zone");
    zone->SetPosition({-2, 0, 1});
    zone->SetEulerAngles({0, 30, 0});
    auto* decal = zone->Add<GroundDecal>();
    decal->size = 3.0f;
    decal->sprite = Sprite{"Ring"};
    SceneObject* shell = p.Scene().CreateObject("Shell");
    shell->AddBehaviour(*BehaviourTypes::Find("Trail"));
    for (int i = 0; i < 6; ++i) {
        // Moved before the frame, so the trail sees the new position in that same frame. The last
        // one is z = 5, which is why the newest point is (0, 1, 5).
        shell->SetPosition({0, 1, static_cast<float>(i)});
        Frame(0.05);
    }
    const RenderFrame& frame = renderer.LastFrame();
    ASSERT_EQ(frame.effects.size(), 1u);
    EXPECT_EQ(frame.effects[0].kind, EffectKind::Ring);
    EXPECT_NEAR(frame.effects[0].age, 0.3f, 1e-3f);
    EXPECT_EQ(frame.effects[0].seed, effect->Seed());
    EXPECT_EQ(frame.effects[0].size, 2.0f);
    EXPECT_TRUE(frame.effects[0].groundAligned);
    EXPECT_EQ(frame.effects[0].position, glm::vec3(1, 2, 3));

    ASSERT_EQ(frame.groundMarkers.size(), 1u);
    EXPECT_EQ(frame.groundMarkers[0].sprite, "Ring");
    EXPECT_NEAR(frame.groundMarkers[0].rotationDeg, 30.0f, 1e-3f);
    EXPECT_EQ(frame.groundMarkers[0].size, 3.0f);

    ASSERT_EQ(frame.trails.size(), 1u);
    ASSERT_GE(frame.trails[0].points.size(), 2u);
    EXPECT_EQ(frame.trails[0].points.back(), glm::vec3(0, 1, 5)) << "newest point last, at the object";
    EXPECT_LT(frame.trails[0].points.front().z, 5.0f);
}

// ---------------------------------------------------------------- interface

UiDrawItem ImageItem(UiImage::FillMethod method, int origin, bool clockwise) {
    // The rectangle is in bottom-up units: 300 wide from x = 100, and 50 high from y = 200 to 250.
    // The four edges differ, so a swapped axis or a wrong edge shows up.
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Image;
    item.rectMin = {100, 200};
    item.rectMax = {400, 250};
    item.pivot = {0.25f, 0.0f};
    item.filled = true;
    item.fillMethod = method;
    item.fillOrigin = origin;
    item.fillClockwise = clockwise;
    item.fillAmount = 0.3f;
    return item;
}

// The flip uses the upper edge: with a height of 1920, a top at 250 becomes y = 1670. Horizontal
// and vertical fills reverse when the origin is 1, radial ones when they run anticlockwise.
TEST(SceneRendererUi, ItemsFlipToTopDownPixelsAndKeepTheirFill) {
    struct Case {
        UiImage::FillMethod method;
        int origin;
        bool clockwise;
        FillMethod fill;
        bool reverse;
    };
    const Case cases[] = {
        {UiImage::FillMethod::Horizontal, 0, true, FillMethod::Horizontal, false},
        {UiImage::FillMethod::Horizontal, 1, true, FillMethod::Horizontal, true},
        {UiImage::FillMethod::Vertical, 0, true, FillMethod::Vertical, false},
        {UiImage::FillMethod::Vertical, 1, true, FillMethod::Vertical, true},
        {UiImage::FillMethod::Radial360, 0, true, FillMethod::Radial, false},
        {UiImage::FillMethod::Radial360, 0, false, FillMethod::Radial, true},
    };
    for (const Case& c : cases) {
        UiCommand out;
        SceneRenderer::TranslateItem(ImageItem(c.method, c.origin, c.clockwise), 1920.0f, out);
        // Names the case in any failure of this pass, since the checks below look the same for
        // every row.
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin);
        EXPECT_EQ(out.kind, UiCommand::Kind::Rect);
        EXPECT_EQ(out.x, 100.0f);
        EXPECT_EQ(out.y, 1920.0f - 250.0f);
        EXPECT_EQ(out.width, 300.0f);
        EXPECT_EQ(out.height, 50.0f);
        EXPECT_EQ(out.pivot, glm::vec2(0.25f, 1.0f)) << "a bottom pivot is the bottom in top-down pixels too";
        EXPECT_EQ(out.fill, c.fill);
        EXPECT_EQ(out.fillReverse, c.reverse);
        EXPECT_EQ(out.fillAmount, 0.3f);
    }
    UiDrawItem plain = ImageItem(UiImage::FillMethod::Horizontal, 0, true);
    // The fill method and amount are still set, so this shows that the filled flag alone decides
    // whether there is a fill.
    plain.filled = false;
    UiCommand out;
    // A height of 0 leaves only the change of sign, so the top edge at 250 becomes -250.
    SceneRenderer::TranslateItem(plain, 0.0f, out);
    EXPECT_EQ(out.fill, FillMethod::None);
    EXPECT_EQ(out.y, -250.0f) << "a world panel's origin is its pivot";
}

TEST(SceneRendererUi, TextAlignmentSplitsIntoBothAxes) {
    const TextAlignH h[] = {TextAlignH::Left, TextAlignH::Center, TextAlignH::Right};
    const TextAlignV v[] = {TextAlignV::Top, TextAlignV::Middle, TextAlignV::Bottom};
    const UiText::Align aligns[] = {
        UiText::Align::TopLeft,    UiText::Align::Top,    UiText::Align::TopRight,
        UiText::Align::Left,       UiText::Align::Center, UiText::Align::Right,
        UiText::Align::BottomLeft, UiText::Align::Bottom, UiText::Align::BottomRight};
    // The alignments are listed row by row, so i % 3 is the column and i / 3 the row: i = 5 is
    // Right, with h[2] = Right and v[1] = Middle. Reordering the list breaks the lookup.
    for (int i = 0; i < 9; ++i) {
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::Text;
        item.text = "Gold";
        item.fontSize = 60.0f;
        item.align = aligns[i];
        UiCommand out;
        // Commands are reused between frames, so translating a text item has to clear the sprite a
        // previous image left behind.
        out.sprite = "left over from a reused command";
        SceneRenderer::TranslateItem(item, 1920.0f, out);
        EXPECT_EQ(out.kind, UiCommand::Kind::Text);
        EXPECT_EQ(out.alignH, h[i % 3]) << i;
        EXPECT_EQ(out.alignV, v[i / 3]) << i;
        EXPECT_EQ(out.text, "Gold");
        EXPECT_EQ(out.fontSize, 60.0f);
        EXPECT_TRUE(out.sprite.empty());
    }
}

// Changes the label in its late update: the frame must show this frame's text.
class Counter : public Behaviour {
public:
    // Has to be set before the first late update, which writes through it without a check.
    UiText* label = nullptr;
    int count = 0;
    // Counts before writing, so the text after the first frame is "1" and the number equals the
    // frames run so far.
    void LateUpdate() override { label->text = std::to_string(++count); }
};

TEST_F(SceneRendererFixture, TheInterfaceIsDrawnAsLaidOutThisFrameOnScreenAndInTheWorld) {
    SceneObject* hud = p.Scene().CreateObject("HUD");
    hud->Add<UiCanvas>();
    SceneObject* bar = p.Scene().CreateObject("Bar", hud);
    auto* rect = bar->Add<UiRect>();
    // With both anchors and the pivot at zero, anchoredPosition is the lower left corner. The bar
    // covers x 100 to 400 and y 200 to 250, the same rectangle as in ImageItem.
    rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(0.0f);
    rect->anchoredPosition = {100, 200};
    rect->sizeDelta = {300, 50};
    auto* image = bar->Add<UiImage>();
    image->sprite = Sprite{"Bar"};
    image->color = {1, 0, 0, 1};
    image->imageType = UiImage::Type::Filled;
    image->fillOrigin = 1;
    image->SetFillAmount(0.4f);
    SceneObject* label = p.Scene().CreateObject("Label", bar);
    auto* labelRect = label->Add<UiRect>();
    // Anchors from 0 to 1 with no extra size stretch the label over the whole bar, so the caption
    // must share the bar's top edge later on.
    labelRect->anchorMin = glm::vec2(0.0f);
    labelRect->anchorMax = glm::vec2(1.0f);
    labelRect->sizeDelta = glm::vec2(0.0f);
    auto* text = label->Add<UiText>();
    text->align = UiText::Align::TopLeft;
    hud->Add<Counter>()->label = text;

    SceneObject* unit = p.Scene().CreateObject("Unit");
    unit->SetPosition({1, 0, 3});
    SceneObject* panel = p.Scene().CreateObject("HealthBar", unit);
    panel->SetLocalPosition({0, 2, 0});
    auto* world = panel->Add<UiCanvas>();
    world->mode = UiCanvas::Mode::WorldSpace;
    world->size = {100, 20};
    world->faceCamera = true;
    world->depthTest = false;
    // Stretched over the canvas of 100 by 20, whose origin is at its centre, so its corner lies at
    // -50 and its top 10 above.
    SceneObject* fill = p.Scene().CreateObject("Fill", panel);
    auto* fillRect = fill->Add<UiRect>();
    fillRect->anchorMin = glm::vec2(0.0f);
    fillRect->anchorMax = glm::vec2(1.0f);
    fillRect->sizeDelta = glm::vec2(0.0f);
    fill->Add<UiImage>()->color = {0, 1, 0, 1};

    Frame();
    // The second frame makes the counter read "2". A renderer that collected the interface before
    // the late updates would still show "1".
    Frame();
    const RenderFrame& frame = renderer.LastFrame();
    // Just the bar and its label, with the parent first so that the text lies over it. The health
    // bar's fill is not among them; it goes to the world canvas.
    ASSERT_EQ(frame.screenUi.size(), 2u);
    const UiCommand& back = frame.screenUi[0];
    EXPECT_EQ(back.kind, UiCommand::Kind::Rect);
    EXPECT_EQ(back.sprite, "Bar");
    EXPECT_EQ(back.color, glm::vec4(1, 0, 0, 1));
    EXPECT_NEAR(back.x, 100.0f, 1e-3f);
    EXPECT_NEAR(back.y, 1920.0f - 250.0f, 1e-3f);
    EXPECT_NEAR(back.width, 300.0f, 1e-3f);
    EXPECT_EQ(back.fill, FillMethod::Horizontal);
    EXPECT_TRUE(back.fillReverse);
    EXPECT_NEAR(back.fillAmount, 0.4f, 1e-6f);
    const UiCommand& caption = frame.screenUi[1];
    EXPECT_EQ(caption.kind, UiCommand::Kind::Text);
    EXPECT_EQ(caption.text, "2") << "the text set in this frame's late update";
    EXPECT_EQ(caption.alignH, TextAlignH::Left);
    EXPECT_EQ(caption.alignV, TextAlignV::Top);
    EXPECT_NEAR(caption.y, back.y, 1e-3f);

    ASSERT_EQ(frame.worldCanvases.size(), 1u);
    const WorldCanvas& w = frame.worldCanvases[0];
    EXPECT_NEAR(glm::distance(w.position, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // At 0.01 units a pixel, the canvas of 100 by 20 is 1 unit wide and 0.2 high in the world.
    EXPECT_NEAR(w.unitsPerPixel, 0.01f, 1e-7f);
    EXPECT_TRUE(w.faceCamera);
    EXPECT_FALSE(w.depthTest);
    ASSERT_EQ(w.commands.size(), 1u);
    EXPECT_NEAR(w.commands[0].x, -50.0f, 1e-3f);
    EXPECT_NEAR(w.commands[0].y, -10.0f, 1e-3f) << "top edge above the pivot: negative in +y-down pixels";
    EXPECT_NEAR(w.commands[0].height, 20.0f, 1e-3f);

    // Only the unit is deactivated; its canvas is a child and disappears with it. The HUD is
    // separate and keeps counting, hence "3" on the third frame.
    unit->SetActive(false);
    Frame();
    EXPECT_TRUE(renderer.LastFrame().worldCanvases.empty()) << "a hidden unit's bar goes with it";
    EXPECT_EQ(renderer.LastFrame().screenUi[1].text, "3");
}

}  // namespace
