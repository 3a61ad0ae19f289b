/*
 * Checks when routines, the coroutines a Behaviour runs, start, resume and stop. Runner logs a
 * word at each point its routines reach; the fixture steps the platform in frames of 1/60 s, and
 * the tests compare the log with the waits that should have passed. Tests of stopping also look at
 * the scene's routine count, which must return to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Platform.h"

using namespace platform;

namespace {

// The latest step, or a marker when none ran: a routine that never starts fails, not crashes.
std::string Last(const std::vector<std::string>& steps) { return steps.empty() ? "<no step>" : steps.back(); }

class Runner : public Behaviour {
public:
    std::vector<std::string> steps;
    // Read by the WaitUntil condition in Waits(), so a test decides when that wait ends.
    bool flag = false;

    // Logs a word after each wait, so the last word shows which wait the routine is now held at.
    Routine Waits() {
        steps.push_back("begin");
        co_await WaitFrame();
        steps.push_back("frame");
        co_await WaitSeconds(0.5);
        steps.push_back("seconds");
        co_await WaitUntil([this] { return flag; });
        steps.push_back("condition");
        co_await WaitFixedStep();
        steps.push_back("fixed");
        co_await WaitEndOfFrame();
        steps.push_back("end");
    }
    // The wait takes about six frames of 1/60 s.
    Routine Child() {
        steps.push_back("child begin");
        co_await WaitSeconds(0.1);
        steps.push_back("child end");
    }
    // Awaits the child routine directly, while AwaitsRoutine waits by id for one that was started
    // separately.
    Routine Parent() {
        co_await Child();
        steps.push_back("parent after child");
    }
    // Never ends by itself, so if its ticks stop, something outside the routine has stopped it.
    Routine Forever() {
        for (;;) {
            steps.push_back("tick");
            co_await WaitFrame();
        }
    }
    Routine AwaitsRoutine(uint64_t id) {
        co_await WaitRoutine(id);
        steps.push_back("after other");
    }
    Routine DeactivatesItself() {
        steps.push_back("before");
        Object().SetActive(false);
        steps.push_back("after");  // runs on: the stop takes effect at the next wait
        co_await WaitFrame();
        steps.push_back("never");
    }
};

class RoutineFixture : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) platform.Frame(1.0 / 60.0);
    }
    // Must be declared first, because the object and the runner below are created from its scene.
    Platform platform{Platform::Options{}};
    SceneObject* object = platform.Scene().CreateObject("runner");
    Runner* runner = object->Add<Runner>();
};

TEST_F(RoutineFixture, EachWaitResumesAtItsPoint) {
    runner->StartRoutine(runner->Waits());
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin"})) << "runs at once up to the first wait";
    // The first frame ends the WaitFrame, and the half-second wait begins there.
    Frames(1);
    EXPECT_EQ(Last(runner->steps), "frame");
    Frames(29);  // 0.48 s after the seconds-wait began
    EXPECT_EQ(Last(runner->steps), "frame");
    // Now 31 frames, or 0.517 s, have passed since that wait began, just over the 0.5 s asked for.
    Frames(2);
    EXPECT_EQ(Last(runner->steps), "seconds");
    // The flag is still false, so further frames must not move the routine on.
    Frames(3);
    EXPECT_EQ(Last(runner->steps), "seconds");
    runner->flag = true;
    Frames(1);
    EXPECT_EQ(Last(runner->steps), "condition");
    Frames(2);
    EXPECT_EQ(Last(runner->steps), "end");
}

TEST_F(RoutineFixture, SecondWaitsStopAtTimeScaleZero) {
    runner->StartRoutine(runner->Child());
    platform.Scene().GetClock().SetTimeScale(0);
    // Two seconds' worth of frames, twenty times the wait, yet none of it counts while the scale
    // is 0.
    Frames(120);
    EXPECT_EQ(Last(runner->steps), "child begin");
    platform.Scene().GetClock().SetTimeScale(1);
    // Ten frames are 0.167 s, enough for the whole 0.1 s wait.
    Frames(10);
    EXPECT_EQ(Last(runner->steps), "child end");
}

TEST_F(RoutineFixture, AwaitingAnotherRoutineGoesOnWhenItEnds) {
    runner->StartRoutine(runner->Parent());
    Frames(12);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"child begin", "child end", "parent after child"}));
}

TEST_F(RoutineFixture, DeactivationStopsForGoodButDisablingDoesNot) {
    runner->StartRoutine(runner->Forever());
    Frames(2);
    runner->SetEnabled(false);
    Frames(2);
    // One tick at the start and one for each of the four frames, two of them with the behaviour
    // disabled.
    const size_t ticks = runner->steps.size();
    EXPECT_EQ(ticks, 5u) << "disabling the behaviour alone keeps the routine running";
    // No frame runs between the two calls, so even a brief deactivation has to end the routine.
    object->SetActive(false);
    object->SetActive(true);
    Frames(3);
    EXPECT_EQ(runner->steps.size(), ticks) << "deactivation stopped it for good";
    EXPECT_EQ(platform.Scene().Routines().Count(), 0u);
}

TEST_F(RoutineFixture, ARoutineThatDeactivatesItsObjectStopsAtItsNextWait) {
    runner->StartRoutine(runner->DeactivatesItself());
    Frames(3);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(platform.Scene().Routines().Count(), 0u);
}

TEST_F(RoutineFixture, DestroyingTheObjectEndsItsRoutinesWithoutResuming) {
    runner->StartRoutine(runner->Forever());
    platform.Scene().Destroy(object);
    Frames(3);  // must not touch the freed behaviour
    EXPECT_EQ(platform.Scene().Routines().Count(), 0u);
}

TEST_F(RoutineFixture, StartingOnAnInactiveObjectIsRefused) {
    object->SetActive(false);
    // An id of 0 means that nothing was started. The empty log shows that the body did not even
    // run up to its first wait.
    EXPECT_EQ(runner->StartRoutine(runner->Forever()), 0u);
    EXPECT_TRUE(runner->steps.empty());
}

TEST_F(RoutineFixture, ABehaviourDestroyedAloneIsNeverResumedByTheRoutineItWaitedFor) {
    SceneObject* other = platform.Scene().CreateObject("other");
    Runner* slow = other->Add<Runner>();
    // The child runs on another object, so it outlives the waiter and ends while nobody is left to
    // resume.
    const uint64_t child = slow->StartRoutine(slow->Child());
    Runner* waiter = object->Add<Runner>();
    waiter->StartRoutine(waiter->AwaitsRoutine(child));
    waiter->StartRoutine(waiter->Waits());  // its condition reads the behaviour
    // Turns false once the behaviour is destroyed, which lets the test check this without touching
    // the freed pointer.
    Ref<Runner> gone(waiter);
    platform.Scene().DestroyBehaviour(waiter);
    Frames(12);  // the awaited routine ends here; the freed waiter must not run
    EXPECT_FALSE(gone);
    EXPECT_EQ(Last(slow->steps), "child end");
    EXPECT_EQ(platform.Scene().Routines().Count(), 0u);
    EXPECT_EQ(runner->steps.size(), 0u) << "the object's other behaviour is untouched";
}

}  // namespace
