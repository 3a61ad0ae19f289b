/*
 * Checks the easing curves and the tween service by stepping a real Platform with fixed time steps
 * and comparing what the tweens wrote with values worked out by hand. The curve tests call
 * EaseValue directly; the others use a fixture that registers a PlatformTween as a scene system,
 * so tweens advance as Frames steps the platform. A test starts tweens, runs a counted number of
 * frames, then reads scene objects, captured variables or handles. Durations, delays and step
 * sizes are chosen together so that a check falls on a known progress, and changing one of them
 * shifts the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Ease.h"
#include "platform/core/Platform.h"
#include "platform/animation/PlatformTween.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------- easing curves

struct EaseRow {
    // Rows must stay in the enum's order: the mirror test below indexes the table with a curve's
    // numeric value to name the family that failed. The fixed-point test reads the curve from the
    // row itself and does not depend on the order.
    Ease ease;
    const char* name;
    float at025, at05, at08;  // the ends are checked to be exactly 0 and 1
};

// Reference values from the classic (t, b, c, d) formulation of each curve with b = 0,
// c = 1, d = 1, computed separately in double precision.
const EaseRow kEaseRows[] = {
    {Ease::Linear, "Linear", 0.25f, 0.5f, 0.8f},
    {Ease::InSine, "InSine", 0.0761204675f, 0.292893219f, 0.690983006f},
    {Ease::OutSine, "OutSine", 0.382683432f, 0.707106781f, 0.951056516f},
    {Ease::InOutSine, "InOutSine", 0.146446609f, 0.5f, 0.904508497f},
    {Ease::InQuad, "InQuad", 0.0625f, 0.25f, 0.64f},
    {Ease::OutQuad, "OutQuad", 0.4375f, 0.75f, 0.96f},
    {Ease::InOutQuad, "InOutQuad", 0.125f, 0.5f, 0.92f},
    {Ease::InCubic, "InCubic", 0.015625f, 0.125f, 0.512f},
    {Ease::OutCubic, "OutCubic", 0.578125f, 0.875f, 0.992f},
    {Ease::InOutCubic, "InOutCubic", 0.0625f, 0.5f, 0.968f},
    {Ease::InQuart, "InQuart", 0.00390625f, 0.0625f, 0.4096f},
    {Ease::OutQuart, "OutQuart", 0.68359375f, 0.9375f, 0.9984f},
    {Ease::InOutQuart, "InOutQuart", 0.03125f, 0.5f, 0.9872f},
    {Ease::InQuint, "InQuint", 0.0009765625f, 0.03125f, 0.32768f},
    {Ease::OutQuint, "OutQuint", 0.762695312f, 0.96875f, 0.99968f},
    {Ease::InOutQuint, "InOutQuint", 0.015625f, 0.5f, 0.99488f},
    {Ease::InExpo, "InExpo", 0.00552427173f, 0.03125f, 0.25f},
    {Ease::OutExpo, "OutExpo", 0.823223305f, 0.96875f, 0.99609375f},
    {Ease::InOutExpo, "InOutExpo", 0.015625f, 0.5f, 0.9921875f},
    {Ease::InCirc, "InCirc", 0.0317541634f, 0.133974596f, 0.4f},
    {Ease::OutCirc, "OutCirc", 0.661437828f, 0.866025404f, 0.979795897f},
    {Ease::InOutCirc, "InOutCirc", 0.0669872981f, 0.5f, 0.958257569f},
    {Ease::InBack, "InBack", -0.0641365625f, -0.0876975f, 0.29419776f},
    {Ease::OutBack, "OutBack", 0.817409688f, 1.0876975f, 1.04645056f},
    {Ease::InOutBack, "InOutBack", -0.0996818437f, 0.5f, 1.09255566f},
    {Ease::InElastic, "InElastic", -0.00552427173f, -0.015625f, -0.125f},
    {Ease::OutElastic, "OutElastic", 0.911611652f, 1.015625f, 1.00195312f},
    {Ease::InOutElastic, "InOutElastic", 0.0119694444f, 0.5f, 1.00390625f},
    {Ease::InBounce, "InBounce", 0.02734375f, 0.234375f, 0.6975f},
    {Ease::OutBounce, "OutBounce", 0.47265625f, 0.765625f, 0.94f},
    {Ease::InOutBounce, "InOutBounce", 0.1171875f, 0.5f, 0.88625f},
};

// The interior points allow 2e-6 for float rounding, while both ends are compared with exact
// equality.
TEST(Ease, EveryCurveMatchesItsClosedFormAtFixedPoints) {
    // Count serves as the number of curves, so a new enumerator without a row stops the test here
    // instead of going unchecked.
    ASSERT_EQ(std::size(kEaseRows), static_cast<size_t>(Ease::Count)) << "a curve is missing from the table";
    for (const EaseRow& row : kEaseRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EaseValue(row.ease, 0), 0.0f) << "must start exactly at 0";
        // 0.25 and 0.8 lie in different halves, so both branches of an in-out curve are exercised,
        // and 0.5 is where they meet. InOutQuad gives 2 * 0.25^2 = 0.125 at the first point and 1
        // - 2 * 0.2^2 = 0.92 at the last.
        EXPECT_NEAR(EaseValue(row.ease, 0.25f), row.at025, 2e-6);
        EXPECT_NEAR(EaseValue(row.ease, 0.5f), row.at05, 2e-6);
        EXPECT_NEAR(EaseValue(row.ease, 0.8f), row.at08, 2e-6);
        EXPECT_EQ(EaseValue(row.ease, 1), 1.0f)
            << "must end exactly at 1, or a finished tween misses its target";
    }
}

// Compares curves with one another rather than with the table. An out curve is its in curve turned
// around: InQuad at 0.75 is 0.5625, so OutQuad at 0.25 has to be 1 - 0.5625 = 0.4375.
TEST(Ease, OutCurvesMirrorInCurvesAndInOutJoinsTheirHalves) {
    // Each family: In, Out, InOut in that order, right after Linear.
    for (int family = 0; family < 10; ++family) {
        // The casts need Linear at 0 and ten families of three after it without gaps; family 1
        // gives 4, 5 and 6, the Quad curves.
        const Ease in = static_cast<Ease>(1 + family * 3);
        const Ease out = static_cast<Ease>(2 + family * 3);
        const Ease inOut = static_cast<Ease>(3 + family * 3);
        SCOPED_TRACE(kEaseRows[1 + family * 3].name);
        // Runs t from 0.05 to 0.95; the ends are left out because the test above already compares
        // them exactly.
        for (int i = 1; i < 20; ++i) {
            const float t = i / 20.0f;
            EXPECT_NEAR(EaseValue(out, t), 1 - EaseValue(in, 1 - t), 1e-5) << "t " << t;
            // The skip stands after the mirror check, so the out curves of Back and Elastic are
            // still compared with their in curves.
            if (in == Ease::InBack || in == Ease::InElastic) continue;  // their in-out uses its own constant
            // An in-out curve runs the in curve at double speed and half height, then the out
            // curve the same way. For Quad at t = 0.8 that is 0.5 + OutQuad(0.6) / 2 = 0.5 + 0.84
            // / 2 = 0.92.
            const float expected = t < 0.5f ? EaseValue(in, 2 * t) / 2 : 0.5f + EaseValue(out, 2 * t - 1) / 2;
            EXPECT_NEAR(EaseValue(inOut, t), expected, 1e-5) << "t " << t;
        }
    }
}

// Out-of-range progress must give the end values even for Back and Elastic, which leave the 0 to 1
// band between their ends.
TEST(Ease, ProgressOutsideTheUnitRangeIsClampedAndBadCurvesReadAsLinear) {
    EXPECT_EQ(EaseValue(Ease::OutBack, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(Ease::InElastic, 1.5f), 1.0f);
    // NaN fails every ordered comparison, so a plain clamp would let it through to the scene; the
    // expected answer is the start value.
    EXPECT_EQ(EaseValue(Ease::OutQuad, std::nanf("")), 0.0f);
    // 99 names no curve, so the progress has to come back unchanged.
    EXPECT_FLOAT_EQ(EaseValue(static_cast<Ease>(99), 0.3f), 0.3f);
    // Tests below that set no ease rely on this: their expected values, such as 0.75 at half time,
    // are out-quadratic.
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// ---------------------------------------------------------------- tweens

// Starts a flight from its first frame update, the way the game's routines do: tween and
// seconds-wait begin in the middle of a frame.
class Flyer : public Behaviour {
public:
    // The test sets this after Add and before the first frame; Fly uses it without a check.
    PlatformTween* tweens = nullptr;
    int completed = 0;
    // Zero means "not yet". launchedFrame also serves as the started flag, which works because the
    // first stepped frame is number 1.
    uint64_t launchedFrame = 0, completedFrame = 0, resumedFrame = 0;

    void Update() override {
        // Update runs again in later frames; Fly sets launchedFrame, and that keeps a second
        // flight from starting.
        if (launchedFrame == 0) StartRoutine(Fly());
    }
    // Starts a tween and a wait of the same 0.3 s in one step, so the test can compare the frames
    // in which the two end.
    Routine Fly() {
        launchedFrame = Frame();
        // The callback captures this, so the flyer must live as long as the tween; it sits on the
        // very object being moved.
        tweens->LocalMove(&Object(), {1, 0, 3}, 0.3f).OnComplete([this] {
            ++completed;
            completedFrame = Frame();
        });
        co_await WaitSeconds(0.3);
        resumedFrame = Frame();
    }
    uint64_t Frame() const { return Scene().GetClock().FrameCount(); }
};

// gtest builds a new fixture for each test, so tweens, objects and the frame count never carry
// over from one test to the next.
class TweenFixture : public ::testing::Test {
protected:
    TweenFixture() { p.Scene().AddSystem(&tweens); }
    // Must happen in the destructor body: tweens is declared after p and so is destroyed before
    // it, which would leave the scene holding a dangling system pointer.
    ~TweenFixture() override { p.Scene().RemoveSystem(&tweens); }

    // Steps n frames of dt seconds. With the default step, 30 frames are half a second and 6
    // frames a tenth, which is how the tests below place their checks.
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) p.Frame(dt);
    }
    // A tolerance of 0 demands exact equality; tests pass it where a finished tween has to land on
    // its target without rounding error.
    static void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubled acos. abs treats q and -q as the same rotation, and min stops rounding just
    // above 1 from turning acos into NaN. The result has no sign.
    static float Degrees(const glm::quat& a, const glm::quat& b) {
        return glm::degrees(
            2 * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
    }

    // p has to be declared first: the two members after it are initialised from its scene.
    Platform p{Platform::Options{}};
    PlatformTween tweens{p.Scene()};
    SceneObject* object = p.Scene().CreateObject("piece");
};

// Every kind of tween eases out-quadratically unless told otherwise: 1 - (1 - t)^2 of the way
// at progress t, against t for a linear one.
TEST_F(TweenFixture, EveryKindOfTweenEasesOutQuadraticallyUnlessGivenAnotherCurve) {
    float value = 0;
    SceneObject* scaled = p.Scene().CreateObject("scaled");
    SceneObject* moved = p.Scene().CreateObject("moved");
    // Each entry starts one kind of tween; its getter sits at the same index in reads, so the two
    // lists must change together.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> starts = {
        {"Float",
         [&](bool linear) {
             // t is a local handle: the tween goes on running after it goes out of scope.
             Tween t = tweens.Float(0, 1, 1, [&value](float v) { value = v; });
             if (linear) t.SetEase(Ease::Linear);
         }},
        {"Scale",
         [&](bool linear) {
             // Both rounds use the same object, so the start value is put back before the linear
             // one.
             scaled->SetLocalScale(glm::vec3(0));
             Tween t = tweens.Scale(scaled, 1.0f, 1);
             if (linear) t.SetEase(Ease::Linear);
         }},
        {"Move",
         [&](bool linear) {
             moved->SetPosition({0, 0, 0});
             Tween t = tweens.Move(moved, {0, 1, 0}, 1);
             if (linear) t.SetEase(Ease::Linear);
         }},
    };
    const std::vector<std::function<float()>> reads = {[&] { return value; },
                                                       [&] { return scaled->LocalScale().x; },
                                                       [&] { return moved->Position().y; }};
    // The default round runs first, then the linear one, on the same variable and objects.
    for (bool linear : {false, true})
        for (size_t k = 0; k < starts.size(); ++k) {
            SCOPED_TRACE(std::string(starts[k].first) + (linear ? " linear" : " default"));
            starts[k].second(linear);
            // A quarter of the one-second tween: out-quadratic gives 1 - 0.75^2 = 0.4375, and a
            // further quarter gives 1 - 0.5^2 = 0.75.
            Frames(1, 0.25);
            EXPECT_NEAR(reads[k](), linear ? 0.25f : 0.4375f, 1e-4f);
            Frames(1, 0.25);
            EXPECT_NEAR(reads[k](), linear ? 0.5f : 0.75f, 1e-4f);
            // Brings the total to 1.25 s. The last step overshoots, so the value must stop at the
            // target, and the tween is over before the next round reuses its object.
            Frames(3, 0.25);
            EXPECT_NEAR(reads[k](), 1.0f, 1e-4f) << "ends on its target either way";
        }
}

// The frame in which the tween is made does not count towards it. Made in frame 1, it takes its
// first step in frame 2, is halfway after 9 steps in frame 10, and ends with its 18th step in
// frame 19.
TEST_F(TweenFixture, AThreeTenthsSecondFlightEndsOnItsTargetOnTheEighteenthFrameAndCompletesOnce) {
    object->SetLocalPosition({1, 0, 0});
    Flyer* flyer = object->Add<Flyer>();
    // Assigned before any frame runs, since the first Update already launches the flight.
    flyer->tweens = &tweens;
    Frames(1);
    ASSERT_EQ(flyer->launchedFrame, 1u);
    Frames(9);
    EXPECT_NEAR(object->LocalPosition().z, 3 * 0.75f, 1e-4) << "the default ease is out-quadratic";
    Frames(8);
    EXPECT_EQ(flyer->completed, 0);
    // 17 of 18 steps are done, which leaves z at about 2.99, so a completion one frame early would
    // show here.
    EXPECT_LT(object->LocalPosition().z, 3.0f);
    Frames(1);
    EXPECT_EQ(flyer->completed, 1);
    EXPECT_EQ(flyer->completedFrame, 19u) << "18 frames after the one it was made in";
    // Exact, so the end value must be the target itself and not a sum of small steps.
    ExpectVec(object->LocalPosition(), {1, 0, 3}, 0);
    EXPECT_EQ(flyer->resumedFrame, flyer->completedFrame) << "tween and wait of the same length end together";
    // Further frames would expose a second completion or a tween left in the service.
    Frames(30);
    EXPECT_EQ(flyer->completed, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// The parent stands at x = 10, so the world target (10, 5, 0) and the local target (0, 5, 0) name
// the same spot, and both children must arrive there.
TEST_F(TweenFixture, MoveTargetsTheWorldAndLocalMoveTheParentsSpace) {
    SceneObject* parent = p.Scene().CreateObject("anchor");
    parent->SetPosition({10, 0, 0});
    SceneObject* other = p.Scene().CreateObject("other", parent);
    object->SetParent(parent, false);
    tweens.Move(object, {10, 5, 0}, 0.5f);
    tweens.LocalMove(other, {0, 5, 0}, 0.5f);
    Frames(30);
    ExpectVec(object->Position(), {10, 5, 0});
    ExpectVec(object->LocalPosition(), {0, 5, 0});
    ExpectVec(other->Position(), {10, 5, 0});
}

// Three rotations run side by side; the linear ones are measured at half time and the world-space
// one at its end.
TEST_F(TweenFixture, RotationsSlerpTheShortWayInWorldOrLocalSpace) {
    const glm::vec3 up(0, 1, 0);
    tweens.LocalRotate(object, glm::angleAxis(glm::radians(90.0f), up), 1).SetEase(Ease::Linear);
    SceneObject* turned = p.Scene().CreateObject("turned");
    turned->SetLocalRotation(glm::angleAxis(glm::radians(0.0f), up));
    // From 0 to 350 degrees the short way is 10 degrees backwards. Half of that is 5 degrees from
    // the start; the long way would read 175.
    tweens.LocalRotate(turned, glm::angleAxis(glm::radians(350.0f), up), 1).SetEase(Ease::Linear);
    SceneObject* parent = p.Scene().CreateObject("parent");
    // Tipping the parent makes the child's world and local rotations differ, so a tween that wrote
    // the target as a local rotation would miss.
    parent->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    SceneObject* child = p.Scene().CreateObject("child", parent);
    const glm::quat worldTarget = glm::angleAxis(glm::radians(60.0f), up);
    tweens.Rotate(child, worldTarget, 1);

    Frames(30);
    EXPECT_NEAR(Degrees(object->LocalRotation(), glm::angleAxis(glm::radians(45.0f), up)), 0, 0.05f);
    // glm's quaternion constructor takes w first, so (1, 0, 0, 0) is no rotation, which is where
    // turned started.
    EXPECT_NEAR(Degrees(turned->LocalRotation(), glm::quat(1, 0, 0, 0)), 5, 0.05f)
        << "350 degrees is 10 the other way";
    Frames(30);
    EXPECT_NEAR(Degrees(object->LocalRotation(), glm::angleAxis(glm::radians(90.0f), up)), 0, 0.01f);
    EXPECT_NEAR(Degrees(child->Rotation(), worldTarget), 0, 0.05f);
}

// Runs several kinds of start value together, all linear over one second, so that at frame 30 each
// must be exactly halfway.
TEST_F(TweenFixture, AFloatScaleIsUniformAndRelativeFromAndFloatTweensUseTheirStartValues) {
    object->SetLocalScale({1, 2, 3});
    // One number is the target for all three axes: from (1, 2, 3) to 2, halfway is (1.5, 2, 2.5).
    tweens.Scale(object, 2.0f, 1).SetEase(Ease::Linear);
    SceneObject* mover = p.Scene().CreateObject("mover");
    mover->SetLocalPosition({2, 0, 0});
    // SetRelative adds the target to the start: 2 + 1 = 3 at the end and 2.5 halfway.
    tweens.LocalMove(mover, {1, 0, 0}, 1).SetRelative().SetEase(Ease::Linear);
    SceneObject* dropped = p.Scene().CreateObject("dropped");
    dropped->SetLocalPosition({5, 0, 0});
    // From swaps the ends: the given value becomes the start and the object's present 5 becomes
    // the target.
    tweens.LocalMove(dropped, {0, 0, 0}, 1).From().SetEase(Ease::Linear);
    EXPECT_EQ(dropped->LocalPosition().x, 0.0f) << "a from-tween shows its start value at once";
    float fill = 0.2f;
    // This form reads its start from the getter, so it goes from 0.2 to 1 and passes 0.6 halfway.
    // The next one is given both ends as numbers.
    tweens.Float([&] { return fill; }, [&](float v) { fill = v; }, 1.0f, 1).SetEase(Ease::Linear);
    std::vector<float> alphas;
    tweens.Float(1.0f, 0.0f, 1, [&](float v) { alphas.push_back(v); }).SetEase(Ease::Linear);

    Frames(30);
    ExpectVec(object->LocalScale(), {1.5f, 2, 2.5f});
    EXPECT_NEAR(mover->LocalPosition().x, 2.5f, 1e-4);
    EXPECT_NEAR(dropped->LocalPosition().x, 2.5f, 1e-4);
    EXPECT_NEAR(fill, 0.6f, 1e-4);
    Frames(30);
    ExpectVec(object->LocalScale(), {2, 2, 2});
    EXPECT_NEAR(mover->LocalPosition().x, 3, 1e-4);
    EXPECT_NEAR(dropped->LocalPosition().x, 5, 1e-4);
    EXPECT_EQ(fill, 1.0f);
    // One write per frame for 60 frames: the setter is not called when the tween is made, and not
    // twice in the last frame.
    ASSERT_EQ(alphas.size(), 60u);
    EXPECT_EQ(alphas.back(), 0.0f);
}

// The start value is read when the delay ends and not when the tween is made; otherwise the move
// to z = 4 would be undone by a jump back to 0.
TEST_F(TweenFixture, ADelayedTweenStartsFromWhereTheObjectIsWhenItsDelayEnds) {
    // The delay takes frames 1 to 30 and the flight frames 31 to 60. With the start at 4, frame 45
    // is halfway: 4 + (10 - 4) / 2 = 7.
    tweens.LocalMove(object, {0, 0, 10}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_EQ(object->LocalPosition().z, 0.0f);
    object->SetLocalPosition({0, 0, 4});  // game code moves it during the delay
    Frames(15);
    EXPECT_NEAR(object->LocalPosition().z, 4, 1e-3);
    Frames(15);
    EXPECT_NEAR(object->LocalPosition().z, 7, 1e-3);
    Frames(15);
    EXPECT_EQ(object->LocalPosition().z, 10.0f);
}

// Builds one sequence out of all the placing calls, then samples it at fixed frames against a
// table.
TEST_F(TweenFixture, SequencesPlaceAppendedInsertedJoinedAndIntervalItemsOnOneTimeline) {
    std::vector<std::string> calls;
    float glow = 0;
    Tween seq = tweens.Sequence();
    // The times noted on the right are the final ones: the items are placed first, and
    // PrependInterval then shifts them all by 0.25. InsertCallback comes after that shift, so its
    // 1.0 is already a final time and falls on frame 20.
    seq.Append(tweens.LocalMove(object, {1, 0, 0}, 1).SetEase(Ease::Linear))   // 0.25 .. 1.25
        .AppendInterval(0.5f)                                                  // 1.25 .. 1.75
        .Append(tweens.LocalMove(object, {3, 0, 0}, 1).SetEase(Ease::Linear))  // 1.75 .. 2.75, from x = 1
        .Join(tweens.Float(0, 10, 0.5f, [&](float v) { glow = v; }).SetEase(Ease::Linear))  // 1.75 .. 2.25
        .Insert(0, tweens.Scale(object, 2.0f, 0.5f).SetEase(Ease::Linear))                  // 0.25 .. 0.75
        .PrependInterval(0.25f)
        .AppendCallback([&] { calls.push_back("end " + std::to_string(p.Scene().GetClock().FrameCount())); })
        .InsertCallback(1.0f,
                        [&] { calls.push_back("at 1 " + std::to_string(p.Scene().GetClock().FrameCount())); })
        .OnComplete([&] { calls.push_back("complete"); });

    struct Row {
        int frame;  // 20 frames a second
        float x, scale, glow;
    };
    // At frame 40 the time is 2.0, so the second move is a quarter done, 1 + 2 * 0.25 = 1.5, while
    // the shorter float is halfway at 5.
    const Row rows[] = {
        {5, 0, 1, 0},          // 0.25: the prepended interval is over, nothing has moved yet
        {10, 0.25f, 1.5f, 0},  // 0.5
        {15, 0.5f, 2, 0},      // 0.75: the inserted scale ends
        {30, 1, 2, 0},         // 1.5: the interval
        {40, 1.5f, 2, 5},      // 2.0: the second move and the joined float run together
        {45, 2, 2, 10},        // 2.25: the float ends
        {55, 3, 2, 10},        // 2.75: the end
    };
    int frame = 0;
    for (const Row& row : rows) {
        // Rows hold absolute frame numbers, so only the difference from the previous row is
        // stepped; the rows must stay in rising order.
        Frames(row.frame - frame, 0.05);
        frame = row.frame;
        SCOPED_TRACE("frame " + std::to_string(row.frame));
        EXPECT_NEAR(object->LocalPosition().x, row.x, 1e-3);
        EXPECT_NEAR(object->LocalScale().x, row.scale, 1e-3);
        EXPECT_NEAR(glow, row.glow, 1e-3);
    }
    // A callback at the very end of the timeline runs before the sequence reports completion.
    EXPECT_EQ(calls, (std::vector<std::string>{"at 1 20", "end 55", "complete"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenFixture, LoopsRestartOrYoyoAndCompleteOnlyAfterTheLastOne) {
    struct Row {
        const char* name;
        int loops;
        LoopType type;
        int frames;  // 60 a second, 1 s per loop
        float x;
        bool complete;
    };
    // At 75 frames a tween is 0.25 into its second loop: Restart reads 0.25, Yoyo 1 - 0.25 = 0.75.
    // At 615 frames ten loops are over and the eleventh goes forwards again, so the endless one
    // reads 0.25.
    const Row rows[] = {
        {"restart, inside the second loop", 3, LoopType::Restart, 75, 0.25f, false},
        {"restart, the end of the third", 3, LoopType::Restart, 180, 1, true},
        {"yoyo, on the way back", 2, LoopType::Yoyo, 75, 0.75f, false},
        {"yoyo, back at the start", 2, LoopType::Yoyo, 120, 0, true},
        {"yoyo for ever", -1, LoopType::Yoyo, 615, 0.25f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SceneObject* o = p.Scene().CreateObject(row.name);
        int completed = 0;
        // The callback holds a reference to a variable of this loop pass, so the tween must be
        // over before the pass ends; the unfinished rows are killed below.
        tweens.LocalMove(o, {1, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(row.loops, row.type).OnComplete([&] {
            ++completed;
        });
        Frames(row.frames);
        EXPECT_NEAR(o->LocalPosition().x, row.x, 1e-3);
        EXPECT_EQ(completed, row.complete ? 1 : 0);
        if (row.complete) {
            Frames(120);
            EXPECT_EQ(completed, 1) << "completes once, never again";
        } else {
            EXPECT_EQ(tweens.Kill(o, true), 1);
            EXPECT_EQ(completed, 1) << "completing by hand fires it (for ever: ends the loop under way)";
            // A two-loop yoyo ends back at 0. The endless one is in a forward loop when it is
            // killed, so it ends at 1, as the restarting one does.
            EXPECT_NEAR(o->LocalPosition().x, row.type == LoopType::Yoyo && row.loops == 2 ? 0 : 1, 1e-5)
                << "the value the last loop ends on";
        }
        p.Scene().Destroy(o);
    }
}

// A pass lasts 1.5 s, one second of move followed by half a second of scale, and both sequences
// make two passes.
TEST_F(TweenFixture, LoopingSequencesRewindOnRestartAndPlayBackwardsOnYoyo) {
    SceneObject* restart = p.Scene().CreateObject("restart");
    SceneObject* yoyo = p.Scene().CreateObject("yoyo");
    int restartEnds = 0;
    for (SceneObject* o : {restart, yoyo}) {
        Tween seq = tweens.Sequence();
        seq.Append(tweens.LocalMove(o, {1, 0, 0}, 1).SetEase(Ease::Linear))
            .Append(tweens.Scale(o, 2.0f, 0.5f).SetEase(Ease::Linear))
            .SetLoops(2, o == restart ? LoopType::Restart : LoopType::Yoyo);
        // Added after SetLoops, yet still part of the pass: it counts once at the end of each.
        if (o == restart) seq.AppendCallback([&] { ++restartEnds; });
    }
    // The restarted sequence is at 0.25 of its move. The yoyo one stands at 1.5 - 0.25 = 1.25 on
    // the forward timeline, halfway through the scale, with the move still at its end.
    Frames(105);  // 1.75 s: 0.25 s into the second pass
    EXPECT_NEAR(restart->LocalPosition().x, 0.25f, 1e-3);
    EXPECT_NEAR(restart->LocalScale().x, 1, 1e-3) << "the scale was rewound for the new pass";
    EXPECT_NEAR(yoyo->LocalPosition().x, 1, 1e-3);
    EXPECT_NEAR(yoyo->LocalScale().x, 1.5f, 1e-3) << "going back through the scale";
    EXPECT_EQ(restartEnds, 1);
    Frames(75);
    EXPECT_EQ(restartEnds, 2);
    EXPECT_NEAR(restart->LocalPosition().x, 1, 1e-4);
    EXPECT_NEAR(yoyo->LocalPosition().x, 0, 1e-4);
    EXPECT_NEAR(yoyo->LocalScale().x, 1, 1e-4);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, KillByTargetStopsEveryTweenOnTheObjectWithoutCompleting) {
    SceneObject* bystander = p.Scene().CreateObject("bystander");
    int completed = 0;
    auto count = [&] { ++completed; };
    tweens.LocalMove(object, {0, 0, 10}, 1).OnComplete(count);
    tweens.Scale(object, 3.0f, 1).OnComplete(count);
    Tween seq = tweens.Sequence();
    // The interval is over after 12 frames, so the rotation is running when the kill comes at
    // frame 30.
    seq.AppendInterval(0.2f).Append(tweens.LocalRotate(object, glm::quat(0, 0, 1, 0), 1)).OnComplete(count);
    Tween other = tweens.LocalMove(bystander, {1, 0, 0}, 1).OnComplete(count);
    Frames(30);
    const glm::vec3 where = object->LocalPosition();

    // Kill returns how many tweens it stopped. The sequence counts as one and is found through the
    // object its inner tween turns.
    EXPECT_EQ(tweens.Kill(object), 3) << "both tweens and the sequence that moves it";
    // Two seconds have passed by then, longer than any of the tweens would take, so a completion
    // that was going to fire has fired.
    Frames(90);
    EXPECT_EQ(completed, 1) << "only the bystander's tween completed";
    ExpectVec(object->LocalPosition(), where, 0);
    EXPECT_FALSE(seq.IsActive());
    ExpectVec(bystander->LocalPosition(), {1, 0, 0});
    EXPECT_FALSE(other.IsActive());

    tweens.LocalMove(object, {0, 0, -10}, 1).OnComplete(count);
    Frames(6);
    // With true the tween is completed instead of dropped: the target value is written and the
    // callback runs within this call.
    EXPECT_EQ(tweens.Kill(object, true), 1);
    EXPECT_EQ(completed, 2) << "killing with complete jumps to the end and fires once";
    EXPECT_EQ(object->LocalPosition().z, -10.0f);
}

// Covers three ways to depend on an object: as the tween's target, as the target of a sequence
// part that has not begun, and as the target named for a plain float tween.
TEST_F(TweenFixture, ATweenWhoseTargetIsDestroyedStopsQuietly) {
    std::vector<float> writes;
    int completed = 0;
    tweens.LocalMove(object, {0, 0, 10}, 0.3f).OnComplete([&] { ++completed; });
    Tween seq = tweens.Sequence();
    SceneObject* icon = p.Scene().CreateObject("icon");
    // After five frames the scale of the living icon is still under way, yet the later part
    // targets the destroyed object, and that ends the whole sequence.
    seq.Append(tweens.Scale(icon, 2.0f, 0.2f))
        .Append(tweens.LocalMove(object, {5, 0, 0}, 0.2f))
        .OnComplete([&] { ++completed; });
    SceneObject* bar = p.Scene().CreateObject("bar");
    tweens
        .Float(
            0, 1, 0.3f, [&](float v) { writes.push_back(v); }, bar)
        .OnComplete([&] { ++completed; });
    Frames(5);
    p.Scene().Destroy(object);
    p.Scene().Destroy(bar);
    // Counted after Destroy and before the next frame, so a write in the frame that removes the
    // objects would show.
    const size_t writesBefore = writes.size();
    Frames(1);  // destroyed during this frame's flush; nothing is written after Destroy
    EXPECT_EQ(writes.size(), writesBefore);
    Frames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0) << "the sequence goes with one of its targets";
    EXPECT_FALSE(seq.IsActive());
}

// A behaviour that delayed calls and untargeted tweens reach through `this`.
class Panel : public Behaviour {
public:
    int calls = 0;
    float fill = 0;
};

TEST_F(TweenFixture, ALinkedTweenStopsWithItsOwnerAndNeverCallsIntoIt) {
    SceneObject* screen = p.Scene().CreateObject("screen");
    Panel* panel = screen->Add<Panel>();
    int fired = 0;
    int unlinkedFired = 0;
    // The lambda holds a bare pointer to the panel, which dangles once the screen is gone; SetLink
    // is what keeps it from being called then.
    tweens.Sequence().AppendInterval(0.5f).AppendCallback([&fired, panel] {
        ++fired;
        ++panel->calls;
    }).SetLink(screen);
    tweens.Float(0, 1, 0.5f, [&fired, panel](float v) {
        ++fired;
        panel->fill = v;
    }).SetLink(screen);
    // The control: it shows that the linked call stays silent because of its link and not because
    // delayed calls fail to fire.
    tweens.Sequence().AppendInterval(0.5f).AppendCallback([&] { ++unlinkedFired; });
    Frames(5);
    const int firedBefore = fired;
    EXPECT_GT(firedBefore, 0) << "the float tween writes while its owner lives";
    p.Scene().Destroy(screen);
    Frames(60);
    EXPECT_EQ(fired, firedBefore) << "nothing calls into the destroyed panel";
    EXPECT_EQ(unlinkedFired, 1) << "the same delayed call without a link fires on time";
    EXPECT_EQ(tweens.ActiveCount(), 0);

    SceneObject* other = p.Scene().CreateObject("other");
    Tween call = tweens.Sequence().AppendInterval(0.2f).AppendCallback([&] { ++fired; }).SetLink(other);
    // This sequence holds just an interval and a callback, so the link is the one thing that ties
    // it to the object.
    EXPECT_EQ(tweens.Kill(other), 1) << "killing by the linked object reaches a targetless sequence";
    EXPECT_FALSE(call.IsActive());
}

// 0.3 s is 18 frames: ten with the object active and eight without. The tween must still complete
// on time and write its exact target.
TEST_F(TweenFixture, ADeactivatedTargetKeepsItsTweenUntilTheEnd) {
    int completed = 0;
    tweens.LocalMove(object, {0, 3, 0}, 0.3f).OnComplete([&] { ++completed; });
    Frames(10);
    object->SetActive(false);
    Frames(8);
    EXPECT_EQ(completed, 1);
    ExpectVec(object->LocalPosition(), {0, 3, 0}, 0);
}

// Guards the service against changes made from inside its own pass: callbacks kill, complete and
// create tweens, including the one that is calling.
TEST_F(TweenFixture, CallbacksMayStartKillAndCompleteTweensWhileTheServiceIterates) {
    SceneObject* victim = p.Scene().CreateObject("victim");
    SceneObject* hurried = p.Scene().CreateObject("hurried");
    std::vector<std::string> events;
    // Declared ahead so that the lambdas can capture them by reference; they are assigned by the
    // time a frame runs a callback.
    Tween first, victimTween, hurriedTween, chained;

    victimTween = tweens.LocalMove(victim, {0, 0, 1}, 1).OnComplete([&] { events.push_back("victim"); });
    hurriedTween = tweens.LocalMove(hurried, {0, 0, 2}, 1).OnComplete([&] { events.push_back("hurried"); });
    first = tweens.LocalMove(object, {1, 0, 0}, 0.1f).OnComplete([&] {
        events.push_back(first.IsActive() ? "first still active" : "first");
        first.Kill(true);  // already over: no second completion
        victimTween.Kill();
        // Runs hurried's completion at once, nested in this callback, which is why its event comes
        // directly after "first".
        hurriedTween.Complete();
        // The next leg starts from where the first one ended, next frame.
        chained = tweens.LocalMove(object, {1, 1, 0}, 0.1f).OnComplete([&] { events.push_back("chained"); });
        // Storage that moves while it grows would invalidate any reference the service kept across
        // the callback. These tweens change the scale, so the position checks below are not
        // affected.
        for (int i = 0; i < 200; ++i) tweens.Scale(object, 1.0f + i, 1);  // grows the tables mid-pass
    });
    Frames(6);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "hurried"}));
    EXPECT_EQ(hurried->LocalPosition().z, 2.0f);
    EXPECT_LT(victim->LocalPosition().z, 1.0f);
    // The chained tween has not moved the object in the frame it was made in.
    ExpectVec(object->LocalPosition(), {1, 0, 0}, 0);
    Frames(6);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "hurried", "chained"}));
    ExpectVec(object->LocalPosition(), {1, 1, 0}, 0);

    // A sequence that kills itself from one of its own callbacks stops there.
    int after = 0;
    // seq is captured by reference, so the callback kills the sequence through the same handle the
    // test holds. The tween and callbacks behind it must not run.
    Tween seq = tweens.Sequence();
    seq.AppendCallback([&] { seq.Kill(); })
        .Append(tweens.LocalMove(object, {9, 9, 9}, 0.1f))
        .AppendCallback([&] { ++after; })
        .OnComplete([&] { ++after; });
    Frames(20);
    EXPECT_EQ(after, 0);
    ExpectVec(object->LocalPosition(), {1, 1, 0}, 0);

    // One that completes itself (a skip button) jumps to its end and completes once.
    int completions = 0;
    Tween skipped = tweens.Sequence();
    skipped.AppendCallback([&] { skipped.Complete(); })
        .Append(tweens.LocalMove(object, {2, 2, 2}, 1))
        .OnComplete([&] { ++completions; });
    // The callback sits at time 0, so one frame is enough to reach it and skip the whole second of
    // movement.
    Frames(1);
    EXPECT_EQ(completions, 1);
    ExpectVec(object->LocalPosition(), {2, 2, 2}, 0);
    EXPECT_FALSE(skipped.IsActive());
}

// At time scale 0.1, 60 frames are one real second but 0.1 s of game time, so the interface tween
// finishes while the other has covered a tenth.
TEST_F(TweenFixture, UnscaledTweensRunAtFullSpeedWhileTheGameIsSlowedDown) {
    SceneObject* ui = p.Scene().CreateObject("ui");
    p.Scene().GetClock().SetTimeScale(0.1f);
    int uiDone = 0;
    // SetUpdate(true) puts this tween on unscaled time.
    tweens.LocalMove(ui, {1, 0, 0}, 1).SetEase(Ease::Linear).SetUpdate(true).OnComplete([&] { ++uiDone; });
    tweens.LocalMove(object, {1, 0, 0}, 1).SetEase(Ease::Linear);
    Frames(60);
    EXPECT_EQ(uiDone, 1);
    EXPECT_EQ(ui->LocalPosition().x, 1.0f);
    EXPECT_NEAR(object->LocalPosition().x, 0.1f, 1e-3);
    p.Scene().GetClock().SetTimeScale(0);
    Frames(60);
    EXPECT_NEAR(object->LocalPosition().x, 0.1f, 1e-3) << "nothing scaled moves at time scale 0";
}

// A handle to a finished tween must stay dead even when a new tween takes over its slot, so the
// slot index alone cannot identify a tween.
TEST_F(TweenFixture, HandlesAreValuesThatNeverReachAReusedSlot) {
    Tween old = tweens.LocalMove(object, {1, 0, 0}, 0.1f);
    const TweenHandle stored = old;
    Frames(6);
    EXPECT_FALSE(tweens.IsActive(stored));
    Tween fresh = tweens.LocalMove(object, {2, 0, 0}, 0.1f);
    EXPECT_EQ(fresh.Handle().index, stored.index) << "the slot is reused";
    tweens.Kill(stored);
    // Both calls go through a stale handle. If one of them reached the new tween, it would be
    // killed and never arrive at x = 2.
    old.SetEase(Ease::InBack).Kill();
    EXPECT_TRUE(fresh.IsActive());
    Frames(6);
    EXPECT_EQ(object->LocalPosition().x, 2.0f);
    EXPECT_TRUE(TweenHandle{}.IsNone());
}

// Wrong calls have to leave everything else running: each refused tween is expected to finish by
// itself as if the call had not been made.
TEST_F(TweenFixture, MisuseIsRefusedWithoutSideEffects) {
    // Without a target there is nothing to make, so the handle is empty and the whole call chain
    // on it must do nothing.
    Tween none = tweens.LocalMove(nullptr, {1, 0, 0}, 1);
    EXPECT_TRUE(none.Handle().IsNone());
    none.SetEase(Ease::Linear).OnComplete([] {}).Kill(true);  // harmless no-ops

    Tween started = tweens.LocalMove(object, {1, 0, 0}, 0.5f).SetEase(Ease::Linear);
    // Three frames put the tween under way before it is offered to the sequence; 27 more make up
    // its 0.5 s.
    Frames(3);
    Tween seq = tweens.Sequence();
    seq.Append(started);  // already playing on its own: refused
    Tween plain = tweens.Scale(object, 2.0f, 0.1f);
    float loose = 0;
    plain.Append(tweens.Float(0, 1, 0.1f, [&](float v) { loose = v; }));  // not a sequence: refused
    seq.Append(seq);                                                      // itself: refused
    Frames(27);
    EXPECT_NEAR(object->LocalPosition().x, 1, 1e-4) << "the refused tween kept playing by itself";
    EXPECT_EQ(object->LocalScale().x, 2.0f);
    EXPECT_EQ(loose, 1.0f);
    EXPECT_FALSE(seq.IsActive()) << "an empty sequence just completes";
}

}  // namespace
