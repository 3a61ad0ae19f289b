// The eased tween components: pop-in, slide-in, turn and fade over a fixed time, with
// reverse, back-and-forth, loop, stop and their start and end callbacks.
#include <cmath>

#include "UIAnimationWorld.h"
#include "platform/core/MathUtil.h"
#include "ui/EasyAnimation_Enlarge.h"
#include "ui/EasyAnimation_Fade.h"
#include "ui/EasyAnimation_Move.h"
#include "ui/EasyAnimation_Rotate.h"

using platform::SceneObject;

// Fixture for tweens that run on time instead of a count of frames. A test builds an inactive
// element, attaches a tween with listeners, then calls Show, which starts the play. Seconds turns
// a time into whole frames of 1/60 s, rounded to the nearest, so 0.3 s is 18 frames; checks in
// mid-play need a tolerance of about one frame's step.
class UIAnimationEasedTest : public UIAnimationWorld {
protected:
    // Plays `seconds` of simulated frames.
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }

    // Defaults are written before `set` runs, so a test can override any of them, as the
    // two-second move and the tween without auto play do. The element must still be inactive here,
    // because Show starts the play with whatever is configured by then. An empty `set` is skipped.
    template <class T>
    T* Attach(SceneObject* e, const std::function<void(T&)>& set) {
        auto* a = e->Add<T>();
        a->isAutoPlay = true;
        a->easetype = EaseActionMethod::Linear;
        a->animationTime = 0.5f;
        if (set) set(*a);
        return a;
    }
};

TEST_F(UIAnimationEasedTest, EnlargeGrowsFromNothingToItsRestScaleOverItsTimeAndCallsBackOnce) {
    SceneObject* e = MakeElement({100, 100});
    // A rest scale other than 1 shows that the tween ends on the element's own scale and not on a
    // fixed one.
    e->SetLocalScale(glm::vec3(2.0f));
    int started = 0, ended = 0;
    auto* a = Attach<EasyAnimation_Enlarge>(e, {});
    a->addListener([&] { ++started; }, PlayActionType::On_Start);
    a->addListener([&] { ++ended; }, PlayActionType::On_End);
    Show(e);
    // No frame has run yet: Show alone starts the play, calls the start listeners and applies the
    // first pose.
    EXPECT_TRUE(a->isPlaying);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(e->LocalScale(), glm::vec3(0.0f)) << "starts from nothing";
    Frames(15);  // a quarter second of the half second
    EXPECT_NEAR(e->LocalScale().x, 1.0f, 1e-3) << "linear: half way";
    // 15 + 18 frames make 0.55 s, just past the half second, so the last step has to be cut to the
    // end of the curve.
    Seconds(0.3);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(e->LocalScale(), glm::vec3(2.0f)) << "ends exactly on the rest scale";
    EXPECT_EQ(ended, 1);
    // Another 60 frames give a finished tween the chance to call its end listeners again.
    Seconds(1);
    EXPECT_EQ(ended, 1);
}

TEST_F(UIAnimationEasedTest, PlaysRunOnScaledFrameTime) {
    SceneObject* e = MakeElement({100, 100});
    auto* a = Attach<EasyAnimation_Enlarge>(e, {});
    // Set before Show so that the whole play runs at half speed. 33 frames then count as 0.275 s,
    // which is 0.55 of the 0.5 s duration, and the next 33 carry it past the end.
    p->Scene().GetClock().SetTimeScale(0.5f);
    Show(e);
    Seconds(0.55);
    EXPECT_TRUE(a->isPlaying) << "half speed: half way after the nominal time";
    EXPECT_NEAR(e->LocalScale().x, 0.55f, 0.02f);
    Seconds(0.55);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(e->LocalScale(), glm::vec3(1.0f));
}

TEST_F(UIAnimationEasedTest, MoveSlidesInFromOneRectangleAwayOnEachSide) {
    struct Case {
        EasyAnimation_Move::Animation_MoveType type;
        glm::vec3 start;  // offset from rest
    };
    using MT = EasyAnimation_Move::Animation_MoveType;
    // The offset is the element's own width or height, with y pointing up: a 300 by 120 element
    // comes from 300 to the side or 120 above or below.
    const Case cases[] = {{MT::MoveLeftIn, {-300, 0, 0}},
                          {MT::MoveRightIn, {300, 0, 0}},
                          {MT::MoveTopIn, {0, 120, 0}},
                          {MT::MoveBottomIn, {0, -120, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Placed away from the origin, so an offset measured from zero instead of from rest would
        // show.
        SceneObject* e = MakeElement({300, 120}, {20, 40});
        auto* a = Attach<EasyAnimation_Move>(e, [&](EasyAnimation_Move& m) { m.moveType = c.type; });
        Show(e);
        // Read after Show, when the rest position has been recorded. It is a local position, so it
        // is compared with LocalPosition and not with the anchored one.
        const glm::vec3 rest = a->initPostion;
        EXPECT_NEAR(glm::distance(e->LocalPosition(), rest + c.start), 0, 1e-3);
        Frames(15);
        EXPECT_NEAR(glm::distance(e->LocalPosition(), rest + c.start * 0.5f), 0, 0.5f);
        Seconds(0.3);
        EXPECT_FALSE(a->isPlaying);
        EXPECT_NEAR(glm::distance(e->LocalPosition(), rest), 0, 1e-3);
        p->Scene().Destroy(e);
        Frames(1);
    }
}

TEST_F(UIAnimationEasedTest, RotateTurnsByItsIncrementFromTheRestAngles) {
    SceneObject* e = MakeElement({100, 100});
    // 350 is chosen so that adding 40 crosses the full circle: 390 reads back as 30.
    e->SetLocalEulerAngles({0, 0, 350});
    auto* a = Attach<EasyAnimation_Rotate>(e, [](EasyAnimation_Rotate& r) {
        r.incrementRotate = {0, 0, 40};
    });
    Show(e);
    EXPECT_NEAR(a->lastRotation.z, 350, 1e-3) << "rest angles read in 0..360";
    Seconds(1);
    EXPECT_NEAR(e->LocalEulerAngles().z, 30, 1e-3) << "350 + 40";
}

TEST_F(UIAnimationEasedTest, FadeRunsTheImageAlphaAndWithoutAnImageEndsAtTheFirstStep) {
    SceneObject* e = MakeElement({100, 100});
    auto* fade = Attach<EasyAnimation_Fade>(e, [](EasyAnimation_Fade& f) {
        f.isImage = true;
        f.startAlpha = 0.2f;
        f.endAlpha = 1.0f;
    });
    // The start alpha is on the image before any frame runs. A quarter second later it is 0.2 +
    // 0.8 * 0.5 = 0.6.
    Show(e);
    EXPECT_FLOAT_EQ(e->Get<platform::UiImage>()->color.a, 0.2f);
    Frames(15);
    EXPECT_NEAR(e->Get<platform::UiImage>()->color.a, 0.6f, 1e-3);
    Seconds(0.3);
    EXPECT_FALSE(fade->isPlaying);
    EXPECT_FLOAT_EQ(e->Get<platform::UiImage>()->color.a, 1.0f);

    // Set up to fade an image the element does not have: nothing breaks, the play just ends.
    SceneObject* bare = MakeElement({100, 100}, {0, 0}, Widget::None);
    int ended = 0;
    auto* b = Attach<EasyAnimation_Fade>(bare, [](EasyAnimation_Fade& f) { f.isImage = true; });
    b->addListener([&] { ++ended; }, PlayActionType::On_End);
    Show(bare);
    // One frame is far short of the half-second duration, so the end comes from the missing image.
    // The end listeners are still called, and code waiting for them is not left hanging.
    Frames(1);
    EXPECT_FALSE(b->isPlaying);
    EXPECT_EQ(ended, 1);
}

TEST_F(UIAnimationEasedTest, StopMidPlayShowsTheFinalPoseAtOnceAndDisablingStopsToo) {
    SceneObject* e = MakeElement({300, 120});
    int ended = 0;
    auto* a = Attach<EasyAnimation_Move>(e, [](EasyAnimation_Move& m) {
        m.moveType = EasyAnimation_Move::Animation_MoveType::MoveLeftIn;
        // Replaces the half second set by Attach, so that 0.5 s in the slide is a quarter done and
        // Stop has a real jump to make.
        m.animationTime = 2;
    });
    a->addListener([&] { ++ended; }, PlayActionType::On_End);
    Show(e);
    const glm::vec3 rest = a->initPostion;
    Seconds(0.5);
    ASSERT_TRUE(a->isPlaying);
    // Stop puts the rest pose and calls the end listeners before it returns; the checks after it
    // run no frame.
    a->Stop();
    EXPECT_FALSE(a->isPlaying);
    EXPECT_NEAR(glm::distance(e->LocalPosition(), rest), 0, 1e-3);
    EXPECT_EQ(ended, 1);
    Seconds(0.5);
    EXPECT_NEAR(glm::distance(e->LocalPosition(), rest), 0, 1e-3)
        << "the drive is gone: nothing moves it after";

    a->rPlay();
    Seconds(0.5);
    ASSERT_TRUE(a->isPlaying);
    // Disabling in mid-play counts as an end too: the listeners are called a second time, within
    // SetActive itself.
    e->SetActive(false);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(ended, 2);
}

TEST_F(UIAnimationEasedTest, ReverseBackAndLoopChooseTheDirectionAndTheEnd) {
    struct Case {
        const char* name;
        bool reverse, back;
        float atQuarter, atEnd;  // scale after 0.125 s and once finished
        float seconds;           // when it is finished
    };
    // Linear over 0.5 s, 0.125 s is a quarter of the way: 0.25 going up, 0.75 when reversed. There
    // and back takes two legs, 1 s in all, and finishes at 0 where it began.
    const Case cases[] = {
        {"forward", false, false, 0.25f, 1.0f, 0.6f},
        {"reverse", true, false, 0.75f, 0.0f, 0.6f},
        {"there and back", false, true, 0.25f, 0.0f, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* e = MakeElement({100, 100});
        auto* a = Attach<EasyAnimation_Enlarge>(e, [&](EasyAnimation_Enlarge& en) {
            en.isReverse = c.reverse;
            en.isBack = c.back;
        });
        Show(e);
        Seconds(0.125);
        // 0.125 s is 7.5 frames and cannot be hit exactly; eight frames give about 0.267, hence
        // the 0.02 allowed.
        EXPECT_NEAR(e->LocalScale().x, c.atQuarter, 0.02f);
        if (c.back) {
            Seconds(0.5);
            EXPECT_TRUE(a->isPlaying) << "on its way back";
            // 0.63 s in: turned at 0.5 s, about 0.13 s back down from the peak.
            EXPECT_NEAR(e->LocalScale().x, 0.72f, 0.04f);
            // c.seconds counts from Show, so the time already played is taken off.
            Seconds(c.seconds - 0.625);
        } else {
            Seconds(c.seconds - 0.125);
        }
        EXPECT_FALSE(a->isPlaying);
        EXPECT_NEAR(e->LocalScale().x, c.atEnd, 1e-4);
        p->Scene().Destroy(e);
        Frames(1);
    }

    SceneObject* e = MakeElement({100, 100});
    int ended = 0;
    auto* a = Attach<EasyAnimation_Enlarge>(e, [](EasyAnimation_Enlarge& en) { en.isLoop = true; });
    a->addListener([&] { ++ended; }, PlayActionType::On_End);
    Show(e);
    // 0.75 s is a quarter second into the second run, where the scale is about 0.5. Passing the
    // end of a run does not call the end listeners.
    Seconds(0.75);
    EXPECT_TRUE(a->isPlaying) << "a loop keeps playing";
    EXPECT_LT(e->LocalScale().x, 0.6f) << "and starts over from nothing";
    EXPECT_EQ(ended, 0);
    // Gone while `ended` still exists: a loop stopped by its element's end calls its end listeners.
    p->Scene().Destroy(e);
    Frames(1);
}

TEST_F(UIAnimationEasedTest, RemovedListenersAreNotCalled) {
    SceneObject* e = MakeElement({100, 100});
    int kept = 0, removed = 0;
    auto* a = Attach<EasyAnimation_Enlarge>(e, [](EasyAnimation_Enlarge& en) { en.isAutoPlay = false; });
    a->addListener([&] { ++kept; }, PlayActionType::On_End);
    // addListener returns the id that removeListener needs, together with the same action type.
    // The other listener stays, which shows that removal takes out one entry and not the whole
    // list.
    const int id = a->addListener([&] { ++removed; }, PlayActionType::On_End);
    a->removeListener(id, PlayActionType::On_End);
    Show(e);
    EXPECT_FALSE(a->isPlaying) << "no auto play";
    a->Play();
    Seconds(1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
}
