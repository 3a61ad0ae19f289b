// The frame-stepped interface motions: slides with their settle, zooms, pulses, spins,
// swings and fades, counted in frames, and their restart rules.
#include <cmath>
#include <string>
#include <vector>

#include "UIAnimationWorld.h"
#include "platform/core/MathUtil.h"
#include "ui/ObjectTimeDie.h"
#include "ui/UIAnimation.h"

using platform::SceneObject;
using AT = UIAnimation::AnimationType;

namespace {

// The z angle as a signed value in (-180, 180].
float SignedZ(const SceneObject* e) {
    // Rotations read back in 0..360, so a swing to -10 arrives as 350 and becomes -10 again. 180
    // itself stays positive.
    float z = e->LocalEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

}  // namespace

// Fixture for motions that advance one step per frame. Animate returns with the start pose applied
// and no frame run, so a test checks that pose first and then counts frames exactly. Distances and
// speeds are picked to give whole steps, which is why many positions are compared with equality.
class UIAnimationTest : public UIAnimationWorld {
protected:
    // The component is configured while the element is inactive, and Show comes last because
    // enabling applies the start pose from those settings. `set` runs after the defaults, so it
    // can turn autoPlay off; an empty one is skipped.
    UIAnimation* Animate(SceneObject* e, AT type, const std::function<void(UIAnimation&)>& set = {}) {
        auto* a = e->Add<UIAnimation>();
        a->animtype = type;
        a->autoPlay = true;
        if (set) set(*a);
        Show(e);
        return a;
    }
};

// ---------------------------------------------------------------- slides

struct SlideCase {
    const char* name;
    AT type;
    // Units per frame, not per second.
    float speed;
    glm::vec2 size;
    glm::vec2 startOffset;  // from rest, applied on enable
    // The distance divided by the speed, rounded up: 300 / 70 is 4.29, so frame 5.
    int restFrame;          // first frame that ends at rest
};

TEST_F(UIAnimationTest, SlidesStepBySpeedReachRestClampedThenSettleForTwoFrames) {
    const SlideCase cases[] = {
        {"bottom-in 50 over 200", AT::MoveBottomIn, 50, {300, 200}, {0, -200}, 4},
        {"top-in 50 over 200", AT::MoveTopIn, 50, {300, 200}, {0, 200}, 4},
        {"left-in 70 over 300 (overshoot clamped)", AT::MoveLeftIn, 70, {300, 120}, {-300, 0}, 5},
        {"right-in 100 over 300", AT::MoveRightIn, 100, {300, 120}, {300, 0}, 3},
        {"speed beyond the distance", AT::MoveLeftIn, 1000, {300, 120}, {-300, 0}, 1},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from zero on both axes, so a slide that aimed at the origin would fail.
        const glm::vec2 rest(40, -30);
        SceneObject* e = MakeElement(c.size, rest);
        UIAnimation* a = Animate(e, c.type, [&](UIAnimation& u) { u.movespeed = c.speed; });
        EXPECT_EQ(Anchored(e), rest + c.startOffset) << "the start pose is one rectangle away";
        // Points from the start pose back to rest. The sign of a zero offset is 0, so the other
        // axis must not move at all.
        const glm::vec2 dir = -glm::sign(c.startOffset);
        // The frames before rest, each a full step. For 70 over 300, x starts at 40 - 300 = -260
        // and stands at 20 after four frames; a fifth full step would reach 90 and is cut to 40.
        // With speed 1000 the loop does not run, as the first frame already arrives.
        for (int f = 1; f < c.restFrame; ++f) {
            Frames(1);
            EXPECT_EQ(Anchored(e), rest + c.startOffset + dir * c.speed * static_cast<float>(f))
                << "frame " << f;
        }
        Frames(1);
        EXPECT_EQ(Anchored(e), rest) << "reaches rest, clamped, on frame " << c.restFrame;
        // Reaching rest is not the end. Code that waits on GetAnimIsDone gets its answer two
        // frames later.
        EXPECT_FALSE(a->GetAnimIsDone()) << "then settles";
        Frames(1);
        EXPECT_EQ(Anchored(e), rest);
        EXPECT_FALSE(a->GetAnimIsDone());
        Frames(1);
        EXPECT_EQ(Anchored(e), rest) << "the settle leaves it at rest";
        EXPECT_TRUE(a->GetAnimIsDone()) << "done two frames after reaching rest";
        Frames(3);
        EXPECT_EQ(Anchored(e), rest) << "and it stays there";
        p->Scene().Destroy(e);
        Frames(1);
    }
}

TEST_F(UIAnimationTest, SpeedGainsApplyPerSecondOfScaledTimeAndEachStartRestoresTheEditorSpeed) {
    // 600 wide, so the few frames played here stay well short of rest and no clamp hides the step
    // sizes.
    SceneObject* e = MakeElement({600, 100});
    UIAnimation* a = Animate(e, AT::MoveLeftIn, [](UIAnimation& u) {
        u.movespeed = 10;
        u.addspeed = 600;  // +10 per frame at 60 frames a second
    });
    const float start = Anchored(e).x;
    Frames(1);
    // The step is taken before the gain: 10 on the first frame, then 20 on the second, 30 in all.
    EXPECT_FLOAT_EQ(Anchored(e).x - start, 10);
    Frames(1);
    EXPECT_FLOAT_EQ(Anchored(e).x - start, 30) << "the second frame moves by the raised speed";
    // The gain is written into movespeed itself, so a replay has to restore the configured value
    // or it would begin at the raised speed.
    EXPECT_GT(a->movespeed, 10.0f);

    // A replay from the start pose moves by the editor speed again.
    a->SetAnimData(AT::MoveLeftIn);
    const float again = Anchored(e).x;
    EXPECT_FLOAT_EQ(again, start);
    Frames(1);
    EXPECT_FLOAT_EQ(Anchored(e).x - again, 10);

    // Slowed time: steps are still per frame, only the gain slows with it.
    a->SetAnimData(AT::MoveLeftIn);
    // Each frame now gains 600 / 60 * 0.1 = 1, so the two steps are 10 and 11. The scale is
    // changed after the restart, before the first step.
    p->Scene().GetClock().SetTimeScale(0.1f);
    Frames(2);
    EXPECT_NEAR(Anchored(e).x - start, 10 + 11, 1e-3) << "a tenth of the gain at time scale 0.1";
}

// ---------------------------------------------------------------- the other motions

struct MotionCase {
    const char* name;
    AT type;
    // Runs before the element is shown; may be empty for a motion that needs no settings.
    std::function<void(UIAnimation&)> set;
    int doneFrame;  // -1: never done
    // Checks the pose on the frame the motion reports done; empty for those that do not end.
    std::function<void(const SceneObject*)> atEnd;
};

TEST_F(UIAnimationTest, EachMotionEndsOnItsFrameInItsFinalPose) {
    // The frame counts follow from the steps. Zoom out goes 0.7, 0.4, 0.1 and would then pass
    // below 0, so it is clamped on frame 4. Move-x covers the width of 200 in two frames but is
    // done on frame 4, the same two-frame delay that the slides have.
    const MotionCase cases[] = {
        {"zoom in by 0.25", AT::ZoomIn, [](UIAnimation& u) { u.scalespeed = 0.25f; }, 4,
         [](const SceneObject* e) { EXPECT_EQ(e->LocalScale(), glm::vec3(1.0f)); }},
        {"zoom out by 0.3 clamps at 0", AT::ZoomOut, [](UIAnimation& u) { u.scalespeed = 0.3f; }, 4,
         [](const SceneObject* e) { EXPECT_EQ(e->LocalScale(), glm::vec3(0.0f)); }},
        {"full turn by 90", AT::RotateZ, [](UIAnimation& u) { u.rotatespeed = 90; }, 4,
         [](const SceneObject* e) { EXPECT_NEAR(SignedZ(e), 0, 1e-3); }},
        {"move-x to the width", AT::MoveX, [](UIAnimation& u) { u.movespeed = 100; }, 4,
         [](const SceneObject* e) { EXPECT_FLOAT_EQ(Anchored(e).x, 200); }},
        {"fade by 0.25 from opaque", AT::Alpha, [](UIAnimation& u) { u.alphspeed = 0.25f; }, 4,
         [](const SceneObject* e) { EXPECT_EQ(e->Get<platform::UiImage>()->color.a, 0.0f); }},
        {"swing count 0 resets at once", AT::RotatePPZ,
         [](UIAnimation& u) {
             // rotatecount is left alone, so no swing is asked for: the first frame must set the
             // angle back to 0 instead of taking a step of 10.
             u.rotateangle = 30;
             u.rotatespeed = 10;
         },
         1, [](const SceneObject* e) { EXPECT_NEAR(SignedZ(e), 0, 1e-3); }},
        {"no step: never done", AT::None, {}, -1, {}},
        {"forward: never done", AT::Forward, {}, -1, {}},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* e = MakeElement({200, 100});
        UIAnimation* a = Animate(e, c.type, c.set);
        // Done after Animate, since the start pose is already applied by then and would otherwise
        // hide the 25 degrees.
        if (c.type == AT::RotatePPZ)
            e->SetLocalEulerAngles({0, 0, 25});  // knocked askew before its first frame
        // FramesUntil gives -1 when 30 frames pass without an end, which is the doneFrame of the
        // two rows that never finish.
        const int frames = FramesUntil([&] { return a->GetAnimIsDone(); }, 30);
        EXPECT_EQ(frames, c.doneFrame);
        if (c.atEnd) c.atEnd(e);
        p->Scene().Destroy(e);
        Frames(1);
    }
}

TEST_F(UIAnimationTest, FadeStartsFullyOpaqueOnTheZeroToOneScale) {
    SceneObject* e = MakeElement({100, 100}, {0, 0}, Widget::Text);
    // A faint start value shows that the fade sets full opacity itself and does not continue from
    // the colour it finds.
    e->Get<platform::UiText>()->color.a = 0.2f;
    Animate(e, AT::Alpha, [](UIAnimation& u) { u.alphspeed = 0.1f; });
    EXPECT_FLOAT_EQ(e->Get<platform::UiText>()->color.a, 1.0f)
        << "a text is the colour target without an image";
    Frames(1);
    EXPECT_FLOAT_EQ(e->Get<platform::UiText>()->color.a, 0.9f) << "the fade shows from its first frame";
}

TEST_F(UIAnimationTest, FadeWithNeitherImageNorTextEndsAtOnce) {
    SceneObject* e = MakeElement({100, 100}, {0, 0}, Widget::None);
    UIAnimation* a = Animate(e, AT::Alpha, [](UIAnimation& u) { u.alphspeed = 0.1f; });
    // 1 is the smallest count FramesUntil can return, since it asks after each frame. A real fade
    // by 0.1 would need about ten.
    EXPECT_EQ(FramesUntil([&] { return a->GetAnimIsDone(); }, 5), 1);
}

TEST_F(UIAnimationTest, BounceOfCountTwoPulsesTwiceAndEndsAtScaleOne) {
    SceneObject* e = MakeElement({100, 100});
    UIAnimation* a = Animate(e, AT::Bounce, [](UIAnimation& u) {
        // The peak scale. From 1 to 1.5 by 0.25 is two frames up and two down, so a pulse takes
        // four frames and two pulses take eight.
        u.bouncesize = 1.5f;
        u.bouncespeed = 0.25f;
        u.bouncecount = 2;
    });
    std::vector<float> xs;
    // The condition is also the recorder: it is called once after each frame, so xs holds one
    // scale per frame, the last one from the frame that ended the motion.
    const int frames = FramesUntil(
        [&] {
            xs.push_back(e->LocalScale().x);
            return a->GetAnimIsDone();
        },
        30);
    const std::vector<float> expected = {1.25f, 1.5f, 1.25f, 1.0f, 1.25f, 1.5f, 1.25f, 1.0f};
    EXPECT_EQ(frames, 8);
    // Asserted before the loop, which indexes both lists by the expected length.
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-5) << "frame " << i + 1;
    EXPECT_EQ(e->LocalScale(), glm::vec3(1.0f));
}

TEST_F(UIAnimationTest, SwingGoesUpToTheAngleDownToItsNegativeAndCountsOneSwing) {
    SceneObject* e = MakeElement({100, 100});
    UIAnimation* a = Animate(e, AT::RotatePPZ, [](UIAnimation& u) {
        u.rotateangle = 30;
        u.rotatespeed = 10;
        u.rotatecount = 1;
    });
    std::vector<float> zs;
    const int frames = FramesUntil(
        [&] {
            zs.push_back(SignedZ(e));
            return a->GetAnimIsDone();
        },
        30);
    // The ninth frame would reach -30, but the swing ends there and the angle is set back to 0 in
    // the same frame, so -30 is not seen from outside.
    const std::vector<float> expected = {10, 20, 30, 20, 10, 0, -10, -20, 0};
    EXPECT_EQ(frames, 9) << "up 3 frames, down 6 frames to -30, where the swing ends";
    ASSERT_EQ(zs.size(), expected.size());
    for (size_t i = 0; i < zs.size(); ++i) EXPECT_NEAR(zs[i], expected[i], 1e-3) << "frame " << i + 1;
}

TEST_F(UIAnimationTest, RotateInTurnsThePanelUprightShowingTheSwingOnlyWhileItRuns) {
    // The panel is shown and the swing stays inactive, so the motion itself must switch the swing
    // on. The component sits on a third element and turns the panel through a reference.
    SceneObject* panel = MakeElement({300, 300});
    SceneObject* swing = MakeElement({50, 50});
    Show(panel);
    SceneObject* e = MakeElement({100, 100});
    UIAnimation* a = Animate(e, AT::RotateIn, [&](UIAnimation& u) {
        u.panel = platform::Ref<SceneObject>(panel);
        u.swing = platform::Ref<SceneObject>(swing);
        u.rotatespeed = 45;
    });
    EXPECT_TRUE(swing->ActiveSelf());
    // Half a turn may read as 180 or -180, so the sign is dropped.
    EXPECT_NEAR(std::abs(SignedZ(panel)), 180, 1e-3) << "starts upside down";
    // Two steps of 45 take the panel from 180 to 90, two more to 0. It is done on that frame,
    // without the settle frames of a slide, and the swing is hidden again.
    Frames(2);
    EXPECT_NEAR(SignedZ(panel), 90, 1e-3);
    EXPECT_FALSE(a->GetAnimIsDone());
    Frames(2);
    EXPECT_TRUE(a->GetAnimIsDone());
    EXPECT_NEAR(SignedZ(panel), 0, 1e-3);
    EXPECT_FALSE(swing->ActiveSelf());
}

TEST_F(UIAnimationTest, LoopRestartsFromTheStartPoseTheFrameAfterItEnds) {
    SceneObject* e = MakeElement({100, 100});
    UIAnimation* a = Animate(e, AT::ZoomIn, [](UIAnimation& u) {
        u.scalespeed = 0.5f;
        u.isloop = true;
    });
    // Two steps of 0.5 complete the zoom. GetAnimIsDone is true for this one frame, so code that
    // watches a loop has to look every frame.
    Frames(2);
    EXPECT_TRUE(a->GetAnimIsDone());
    EXPECT_EQ(e->LocalScale(), glm::vec3(1.0f));
    // The restart uses up a frame of its own: the scale is 0 here, not 0.5, so a two-step loop
    // repeats every three frames.
    Frames(1);
    EXPECT_EQ(e->LocalScale(), glm::vec3(0.0f)) << "the restart frame puts the start pose back";
    EXPECT_FALSE(a->GetAnimIsDone());
    Frames(1);
    EXPECT_EQ(e->LocalScale(), glm::vec3(0.5f));
}

TEST_F(UIAnimationTest, WithoutAutoPlayOnlyStartPlayRunsItAndEveryEnableReappliesTheStartPose) {
    SceneObject* e = MakeElement({200, 100}, {10, 0});
    UIAnimation* a = Animate(e, AT::MoveRightIn, [](UIAnimation& u) {
        u.autoPlay = false;
        u.movespeed = 100;
    });
    // The start pose is one width to the right, 10 + 200 = 210, and must hold for all five frames
    // without autoPlay.
    Frames(5);
    EXPECT_EQ(Anchored(e), glm::vec2(210, 0)) << "waits in its start pose";
    a->StartPlay();
    // Two steps of 100 and two frames of settle.
    EXPECT_EQ(FramesUntil([&] { return a->GetAnimIsDone(); }, 10), 4);
    EXPECT_EQ(Anchored(e), glm::vec2(10, 0));

    // A panel shown again starts from outside again, the rest pose recorded once.
    e->SetActive(false);
    // No frame runs and StartPlay is not called: enabling alone puts the element back outside,
    // where it waits again.
    e->SetActive(true);
    EXPECT_EQ(Anchored(e), glm::vec2(210, 0));
}

TEST_F(UIAnimationTest, TimedDeathCountsScaledFrameTime) {
    struct Case {
        float timeScale;
        int framesAlive;  // frames it survives at 60 a second
    };
    // 29 frames are 0.483 s, and 59 at half speed are 0.492 s, both just under the dieTime of 0.5.
    for (const Case c : {Case{1.0f, 29}, Case{0.5f, 59}}) {
        SCOPED_TRACE(c.timeScale);
        p->Scene().GetClock().SetTimeScale(c.timeScale);
        SceneObject* effect = p->Scene().CreateObject("Muzzle");
        effect->Add<ObjectTimeDie>()->dieTime = 0.5f;
        // Tells whether the object still exists after it has been freed, which the raw pointer
        // cannot.
        platform::Ref<SceneObject> ref(effect);
        Frames(c.framesAlive);
        EXPECT_TRUE(ref && !ref->IsDestroying()) << "alive just short of its delay";
        // One of these frames passes the delay; the others leave time for the object to be removed
        // after it was marked for destruction.
        Frames(3);
        EXPECT_FALSE(ref) << "gone once the delay has passed";
    }
}
