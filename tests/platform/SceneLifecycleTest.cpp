/*
 * Checks the life of scene objects and behaviours on a real Platform: when hooks fire, when a
 * destroyed object goes, how frame time turns into fixed steps, and where reparenting leaves an
 * object. A test builds objects through the scene, drives time with platform.Frame, and compares
 * the lines its behaviours wrote through Note into the fixture's log. Take hands those lines over
 * and empties the log, so an expectation covers just what happened since the previous Take. Tests
 * about time read counters or the clock instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

using namespace platform;

namespace {

// Points at the running fixture's log. It is null between tests, and Note then drops the line, so
// a hook that fires outside a fixture's life writes nowhere.
std::vector<std::string>* journal = nullptr;

void Note(const std::string& line) {
    if (journal) journal->push_back(line);
}

// Writes every hook it receives into the journal, tagged with its object's name.
class Probe : public Behaviour {
public:
    std::string tag;
    void Awake() override { Note(Object().Name() + ".Awake"); }
    void OnEnable() override { Note(Object().Name() + ".OnEnable"); }
    void Start() override { Note(Object().Name() + ".Start"); }
    void FixedUpdate() override { Note(Object().Name() + ".FixedUpdate"); }
    void Update() override { Note(Object().Name() + ".Update"); }
    void LateUpdate() override { Note(Object().Name() + ".LateUpdate"); }
    void OnDisable() override { Note(Object().Name() + ".OnDisable"); }
    void OnDestroy() override { Note(Object().Name() + ".OnDestroy"); }
};

// Has no per-frame hooks: must never be visited each frame.
class Quiet : public Behaviour {};

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() { journal = &log; }
    // Runs before the members are destroyed, so hooks fired while the platform is torn down find a
    // null journal and are dropped.
    ~SceneFixture() override { journal = nullptr; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) platform.Frame(1.0 / 60.0);
    }
    std::vector<std::string> Take() {
        auto out = log;
        log.clear();
        return out;
    }

    std::vector<std::string> log;
    Platform platform{Platform::Options{}};
    // Bound to the platform's own scene, so it must stay declared after platform, which has to be
    // constructed first.
    PlatformScene& scene = platform.Scene();
};

using Lines = std::vector<std::string>;

TEST_F(SceneFixture, CreationRunsAwakeAndEnableAtOnceAndStartBeforeTheFirstUpdate) {
    SceneObject* a = scene.CreateObject("a");
    a->Add<Probe>();
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
    // 0.02 s is exactly one fixed step, so the list holds one FixedUpdate. A 1/60 s frame is
    // shorter than a step and could pass without one.
    platform.Frame(0.02);
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(SceneFixture, DisabledBehaviourAwakesButDoesNotEnableOrStart) {
    SceneObject* a = scene.CreateObject("a");
    // Must come before Add: on an active object the Awake and OnEnable would run inside Add, as
    // the test above shows.
    a->SetActive(false);
    Probe* p = a->Add<Probe>();
    p->SetEnabled(false);
    EXPECT_TRUE(Take().empty()) << "an inactive object gets nothing";
    a->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"a.Awake"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    p->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"a.OnEnable"}));
    Frames(1);
    const Lines started = Take();
    ASSERT_FALSE(started.empty()) << "never started";
    // Compares the first line alone, because whether a fixed step also falls into this 1/60 s
    // frame depends on the time accumulated so far.
    EXPECT_EQ(started.front(), "a.Start");
}

TEST_F(SceneFixture, DeactivatingAParentDisablesTheSubtreeButKeepsChildFlags) {
    SceneObject* parent = scene.CreateObject("p");
    SceneObject* child = scene.CreateObject("c", parent);
    child->Add<Probe>();
    // Throws away the Awake and OnEnable from creation, so the next Take starts at the
    // deactivation.
    Take();
    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_EQ(Take(), (Lines{"c.OnDisable"}));
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "no updates while inactive in the hierarchy";
    parent->SetActive(true);
    // Coming back gives OnEnable alone: Awake ran at creation and is not repeated.
    EXPECT_EQ(Take(), (Lines{"c.OnEnable"}));
}

TEST_F(SceneFixture, DestructionWaitsForTheEndOfTheFrameAndRefsThenReadEmpty) {
    SceneObject* parent = scene.CreateObject("p");
    SceneObject* child = scene.CreateObject("c", parent);
    child->Add<Probe>();
    Ref<SceneObject> ref(child);
    // After the frame the raw child pointer dangles, so the test asks only the two refs and the
    // parent from then on.
    Ref<Probe> probeRef(child->Get<Probe>());
    Take();
    scene.Destroy(child);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_EQ(parent->ChildCount(), 1) << "still counts as its parent's child";
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(parent->ChildCount(), 0);
    const Lines lines = Take();
    // Destroyed at the end of the frame: it still got this frame's updates.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"c.OnDisable", "c.OnDestroy"}));
}

TEST_F(SceneFixture, DestroyAfterDelayCountsScaledTime) {
    SceneObject* a = scene.CreateObject("a");
    Ref<SceneObject> ref(a);
    // The delay is one second of scaled time, and a time scale set after this call still stretches
    // it. After 130 frames the scaled time is 130 / 60 * 0.5 = 1.08 s, so the object is gone.
    scene.Destroy(a, 1.0f);
    scene.GetClock().SetTimeScale(0.5f);
    Frames(100);  // 1.67 real seconds = 0.83 scaled
    EXPECT_TRUE(ref);
    Frames(30);
    EXPECT_FALSE(ref);
}

class StepCounter : public Behaviour {
public:
    int steps = 0;
    float lastDelta = 0;
    void FixedUpdate() override {
        ++steps;
        // Read inside the step, where the clock reports the step length and not the frame's time.
        lastDelta = Scene().GetClock().DeltaTime();
    }
};

// Steps are real time times scale divided by 0.02: 60 frames make 1 s, so scale 1 gives 50 steps,
// 0.1 gives 5 and 0 gives none. The tolerance of one allows for time left over from earlier
// frames, as the rows share one platform.
TEST_F(SceneFixture, FixedStepsFollowScaledTime) {
    struct Row {
        float scale;
        int frames;
        int expectedSteps;
    };
    // One second of real time at 60 frames per second.
    for (const Row& row : {Row{1.0f, 60, 50}, Row{0.1f, 60, 5}, Row{0.0f, 60, 0}}) {
        SceneObject* o = scene.CreateObject("counter");
        StepCounter* counter = o->Add<StepCounter>();
        scene.GetClock().SetTimeScale(row.scale);
        Frames(1);  // the start frame
        counter->steps = 0;
        Frames(row.frames);
        EXPECT_NEAR(counter->steps, row.expectedSteps, 1) << "time scale " << row.scale;
        // At scale 0 no step is expected, so there is no step length to compare. At 0.1 it is
        // still 0.02: scaling changes how many steps run, not how long each is.
        if (row.expectedSteps > 0) {
            EXPECT_FLOAT_EQ(counter->lastDelta, 0.02f) << "frame time inside a step";
        }
        scene.Destroy(o);
    }
}

// What every behaviour and timer sees of a long frame (a stall, a breakpoint, a phone waking):
// at most a third of a second, scaled afterwards; a negative frame time counts as none.
TEST_F(SceneFixture, FrameTimeSeenByTheGameIsCappedThenScaled) {
    class DeltaProbe : public Behaviour {
    public:
        // Starts at a value no case expects, so an Update that never ran cannot pass for the zero
        // of the negative frame.
        float seen = -1;
        void Update() override { seen = Scene().GetClock().DeltaTime(); }
    };
    struct Case {
        double real;
        float scale;
        double unscaled;  // what the frame counts as
    };
    // The third case fixes the order: 5 s is capped to 1/3 and then halved to 1/6. Scaling first
    // would give 2.5, capped to 1/3.
    const Case cases[] = {{0.1, 1.0f, 0.1}, {5.0, 1.0f, 1.0 / 3.0}, {5.0, 0.5f, 1.0 / 3.0}, {-1.0, 1.0f, 0.0}};
    DeltaProbe* probe = scene.CreateObject("probe")->Add<DeltaProbe>();
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.real << " s at scale " << c.scale);
        Clock& clock = scene.GetClock();
        clock.SetTimeScale(c.scale);
        const double time = clock.Time(), unscaledTime = clock.UnscaledTime();
        platform.Frame(c.real);
        EXPECT_NEAR(probe->seen, c.unscaled * c.scale, 1e-6);
        EXPECT_NEAR(clock.UnscaledDeltaTime(), c.unscaled, 1e-6);
        EXPECT_NEAR(clock.Time() - time, c.unscaled * c.scale, 1e-6) << "game time";
        EXPECT_NEAR(clock.UnscaledTime() - unscaledTime, c.unscaled, 1e-6) << "real time";
    }
    // A delayed destroy counts the capped time too: five seconds of stall are a third of one.
    scene.GetClock().SetTimeScale(1.0f);
    SceneObject* o = scene.CreateObject("timed");
    Ref<SceneObject> ref(o);
    // The 5 s frame counts as 0.33 s, short of the 0.5 s delay; the 0.2 s frame brings it to 0.53
    // s.
    scene.Destroy(o, 0.5f);
    platform.Frame(5.0);
    EXPECT_TRUE(ref) << "a stall does not skip the rest of its life";
    platform.Frame(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(SceneFixture, LongFramesAreCappedToAThirdOfASecond) {
    SceneObject* o = scene.CreateObject("counter");
    StepCounter* counter = o->Add<StepCounter>();
    Frames(1);
    counter->steps = 0;
    platform.Frame(5.0);
    // A third of a second holds 16.7 steps of 0.02 s, so 16 run, or 17 with the time left from the
    // start frame. Uncapped, 5 s would be 250.
    EXPECT_LE(counter->steps, 17);
    EXPECT_GE(counter->steps, 16);
}

// Each type gets exactly the per-frame hooks it defines, once a frame, also when it inherits
// them; a type without any is left out of the passes.
class OnlyLate : public Behaviour {
public:
    void LateUpdate() override { Note(Object().Name() + ".LateUpdate"); }
};
class InheritsHooks : public Probe {};

TEST_F(SceneFixture, EachTypeIsVisitedForTheHooksItDefines) {
    scene.CreateObject("late")->Add<OnlyLate>();
    scene.CreateObject("inherited")->Add<InheritsHooks>();
    scene.CreateObject("quiet")->Add<Quiet>();
    // Gets Awake, OnEnable and Start out of the way. Its 1/60 s is too short for a step and is
    // carried over, which still leaves one step in each 0.02 s frame below.
    Frames(1);
    Take();
    platform.Frame(0.02);  // exactly one fixed step
    platform.Frame(0.02);
    // A pass finishes for all objects before the next begins, so both LateUpdate lines follow the
    // Update. Within a pass, creation order decides: late comes before inherited.
    EXPECT_EQ(Take(), (Lines{"inherited.FixedUpdate", "inherited.Update", "late.LateUpdate", "inherited.LateUpdate",
                             "inherited.FixedUpdate", "inherited.Update", "late.LateUpdate", "inherited.LateUpdate"}));
    EXPECT_FALSE(BehaviourType::Of<Quiet>().hooks.update || BehaviourType::Of<Quiet>().hooks.fixedUpdate ||
                 BehaviourType::Of<Quiet>().hooks.lateUpdate)
        << "a hook-less type is kept out of the per-frame lists";
}

// Spawns and destroys from inside a pass: the pass must not be disturbed.
class Spawner : public Behaviour {
public:
    static inline int updates = 0;  // outlives the spawner, which destroys itself
    void Update() override {
        ++updates;
        SceneObject* o = Scene().CreateObject("spawned");
        o->Add<Probe>();
        // Destruction waits for the end of the frame, so this object stays valid for the rest of
        // its own Update.
        Scene().Destroy(&Object());
    }
};

TEST_F(SceneFixture, ObjectsSpawnedDuringAPassStartNextFrame) {
    SceneObject* s = scene.CreateObject("spawner");
    // The counter is static and keeps its value from one run of the test to the next, so it is
    // reset here.
    Spawner::updates = 0;
    s->Add<Spawner>();
    Ref<SceneObject> spawnerRef(s);
    Frames(1);
    EXPECT_EQ(Spawner::updates, 1);
    EXPECT_FALSE(spawnerRef) << "destroyed itself at the end of the frame";
    Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "spawned.Update"), 0) << "not updated before its start";
    Frames(1);
    lines = Take();
    ASSERT_FALSE(lines.empty()) << "the spawned object was never started";
    EXPECT_EQ(lines.front(), "spawned.Start");
}

TEST_F(SceneFixture, ReparentingKeepsWorldOrLocalPlacement) {
    SceneObject* a = scene.CreateObject("a");
    a->SetPosition({10, 0, 0});
    a->SetEulerAngles({0, 90, 0});
    SceneObject* b = scene.CreateObject("b");
    b->SetPosition({1, 2, 3});
    b->SetParent(a, true);
    EXPECT_NEAR(glm::distance(b->Position(), glm::vec3(1, 2, 3)), 0, 1e-4);
    SceneObject* c = scene.CreateObject("c");
    // With false the local offset is kept and the world position changes: a stands at x = 10 and
    // the offset adds 1, giving x = 11. With true, b above stays where it was in the world.
    c->SetLocalPosition({0, 0, 1});
    c->SetParent(a, false);
    // a faces +X after turning 90 degrees about Y, so its local +Z is world +X.
    EXPECT_NEAR(glm::distance(c->Position(), glm::vec3(11, 0, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(a->Forward(), glm::vec3(1, 0, 0)), 0, 1e-5);
}

}  // namespace
