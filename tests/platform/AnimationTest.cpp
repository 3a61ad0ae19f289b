/*
 * Drives an animation controller through whole platform frames and checks which state plays and
 * how far it has got. The first fixture builds the states in code and covers playing by name,
 * selection by integer parameter, looping, speed and re-enabling. The second writes a prefab file
 * into a temporary asset root and loads it, checking that states arrive intact and that broken
 * ones are reported with their place. In both, the controller sits on a scene object, so its time
 * moves only when the platform runs a frame.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/animation/AnimationController.h"
#include "platform/core/Platform.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A unit's controller as the unit code drives it: looping poses picked by "AnimState",
// one-shot states played by name.
class AnimationFixture : public ::testing::Test {
protected:
    AnimationFixture() {
        SceneObject* o = p.Scene().CreateObject("soldier");
        // The object stays inactive until its states are in place, because enabling is what
        // selects the first pose. With the states known by then, AnimState 0 leads to Idle.
        o->SetActive(false);
        anim = o->Add<AnimationController>();
        // The values are name, length in seconds, whether it loops, the parameter that selects it
        // and the value that parameter must have.
        anim->AddState({"Idle", 2.0f, true, "AnimState", 0});
        anim->AddState({"Walk", 1.0f, true, "AnimState", 1});
        anim->AddState({"Dying", 1.5f, false, "AnimState", 5});
        anim->AddState({"Shoot", 0.5f, false, "", 0});
        anim->AddState({"Wave", 1.0f, true, "", 0});
        o->SetActive(true);
    }
    void Seconds(double s) {
        // Steps in frames of a sixtieth of a second, so 0.25 becomes 15 frames. Rounding keeps a
        // product that lands just under a whole number from losing a frame.
        for (int i = 0, n = static_cast<int>(std::lround(s * 60)); i < n; ++i) p.Frame(1.0 / 60.0);
    }

    Platform p{Platform::Options{}};
    AnimationController* anim = nullptr;
};

TEST_F(AnimationFixture, PlayStartsTheNamedStateFromItsBeginningEvenWhenItIsPlaying) {
    EXPECT_EQ(anim->CurrentState(), "Idle") << "AnimState 0 selects the idle pose on enable";
    ASSERT_TRUE(anim->Play("Wave"));
    EXPECT_EQ(anim->CurrentState(), "Wave");
    EXPECT_EQ(anim->StateTime(), 0.0f);
    Seconds(0.25);
    EXPECT_NEAR(anim->StateTime(), 0.25f, 1e-4);
    // Playing the current state by name rewinds it, unlike setting a parameter to the value it
    // already has.
    ASSERT_TRUE(anim->Play("Wave"));
    EXPECT_EQ(anim->StateTime(), 0.0f);
    EXPECT_FALSE(anim->Play("Dance"));
    EXPECT_EQ(anim->CurrentState(), "Wave") << "an unknown state changes nothing";
}

TEST_F(AnimationFixture, SpeedAndTheTimeScaleBothScaleStateTime) {
    anim->SetSpeed(0.5f);
    Seconds(0.5);
    EXPECT_NEAR(anim->StateTime(), 0.25f, 1e-4);
    p.Scene().GetClock().SetTimeScale(0.5f);
    Seconds(0.5);
    // The first half second at speed 0.5 gave 0.25. The second is halved again by the time scale
    // and adds 0.125, making 0.375, which is then divided by Idle's length of 2.
    EXPECT_NEAR(anim->StateTime(), 0.375f, 1e-4);
    EXPECT_NEAR(anim->NormalizedTime(), 0.375f / 2, 1e-4);
    EXPECT_EQ(anim->Speed(), 0.5f);
}

TEST_F(AnimationFixture, LoopsWrapAndOneShotsHoldTheirLastPose) {
    anim->SetInteger("AnimState", 1);
    // Walk lasts one second, so 1.25 seconds wraps to 0.25. A looping state does not count as
    // finished even after passing its end.
    Seconds(1.25);
    EXPECT_EQ(anim->CurrentState(), "Walk");
    EXPECT_NEAR(anim->StateTime(), 0.25f, 1e-4);
    EXPECT_NEAR(anim->NormalizedTime(), 0.25f, 1e-4);
    EXPECT_FALSE(anim->IsStateFinished());

    anim->SetInteger("AnimState", 5);
    Seconds(3);
    EXPECT_EQ(anim->CurrentState(), "Dying");
    // Time stops exactly at the length, hence the exact comparison. Dying stays current after its
    // end because the parameter still selects it.
    EXPECT_EQ(anim->StateTime(), 1.5f);
    EXPECT_EQ(anim->NormalizedTime(), 1.0f);
    EXPECT_TRUE(anim->IsStateFinished());
}

TEST_F(AnimationFixture, ParametersSelectPosesOnlyWhenTheirValueChanges) {
    EXPECT_EQ(anim->GetInteger("AnimState"), 0);
    EXPECT_EQ(anim->GetInteger("Never"), 0);
    anim->SetInteger("AnimState", 1);
    EXPECT_EQ(anim->GetInteger("AnimState"), 1);
    EXPECT_EQ(anim->CurrentState(), "Walk");
    // Thirty frames add up to half a second. Restarting on each call would leave the time near a
    // single frame.
    for (int step = 0; step < 30; ++step) {  // units set the pose every physics step
        anim->SetInteger("AnimState", 1);
        p.Frame(1.0 / 60.0);
    }
    EXPECT_NEAR(anim->StateTime(), 0.5f, 1e-4) << "setting the same value must not restart the walk";
    anim->SetInteger("Other", 7);
    EXPECT_EQ(anim->CurrentState(), "Walk") << "a value no state listens to changes nothing";
    EXPECT_EQ(anim->Integers().at("Other"), 7);
}

TEST_F(AnimationFixture, AOneShotPlayedByNameHandsBackToThePoseTheParametersSelect) {
    anim->Play("Shoot");
    Seconds(0.25);
    EXPECT_EQ(anim->CurrentState(), "Shoot");
    anim->SetInteger("AnimState", 0);  // unchanged: the shot goes on
    EXPECT_EQ(anim->CurrentState(), "Shoot");
    // Completes the half second that Shoot lasts. Idle then begins at exactly zero, so the frame
    // that ends the shot adds no time to the pose that follows.
    Seconds(0.25);
    EXPECT_EQ(anim->CurrentState(), "Idle") << "the shot ended";
    EXPECT_EQ(anim->StateTime(), 0.0f);

    anim->Play("Shoot");
    Seconds(0.1);
    anim->SetInteger("AnimState", 1);  // a new pose interrupts the shot
    EXPECT_EQ(anim->CurrentState(), "Walk");
    EXPECT_EQ(anim->StateTime(), 0.0f);
}

TEST_F(AnimationFixture, ReenablingStartsOverInTheSelectedPoseAndInactiveObjectsDoNotAdvance) {
    anim->SetInteger("AnimState", 1);
    anim->Play("Wave");
    Seconds(0.5);
    // Deactivating freezes the time at 0.5 and keeps the parameters. Enabling again drops Wave,
    // which was played by name, and goes back to Walk because AnimState is still 1.
    anim->Object().SetActive(false);
    Seconds(0.5);
    EXPECT_NEAR(anim->StateTime(), 0.5f, 1e-4);
    anim->Object().SetActive(true);
    EXPECT_EQ(anim->CurrentState(), "Walk");
    EXPECT_EQ(anim->StateTime(), 0.0f);
}

// ---------------------------------------------------------------- from a template

class AnimationTemplate : public ::testing::Test {
protected:
    // Templates refer to components by type name, so the name has to be registered before any
    // template is loaded. Once for the suite is enough.
    static void SetUpTestSuite() { BehaviourTypes::Register<AnimationController>("AnimationController"); }
    AnimationTemplate() {
        root = unique.Path();
        fs::create_directories(root / "Prefabs");
        Platform::Options options;
        options.assetRoot = root;
        platform = std::make_unique<Platform>(options);
    }
    ~AnimationTemplate() override {
        // Runs before the members are destroyed, so the platform is gone before the directory that
        // holds its assets.
        platform.reset();
    }
    const Template* Load(const std::string& components, std::string& error) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded. The components text is pasted in unchecked, which lets tests supply broken
        // states.
        std::ofstream(root / "Prefabs/Unit.json")
            << R"({"name": "Unit", "components": [)" << components << "]}";
        return platform->Resources().LoadTemplate("Prefabs/Unit", error);
    }

    testsupport::TempDir unique{"garrison-anim"};
    fs::path root;
    std::unique_ptr<Platform> platform;
};

TEST_F(AnimationTemplate, StatesDefaultStateAndSpeedComeFromTheTemplate) {
    std::string error;
    const Template* unit = Load(R"({"type": "AnimationController", "defaultState": "Rest", "speed": 0.5,
        "states": [{"name": "Walk", "length": 0.8, "parameter": "AnimState", "value": 1},
                   {"name": "Rest", "length": 2},
                   {"name": "Shoot", "length": 0.4, "loop": false}]})",
                                error);
    ASSERT_TRUE(unit) << error;
    SceneObject* copy = platform->Scene().Instantiate(*unit);
    auto* anim = copy->Get<AnimationController>();
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->States().size(), 3u);
    EXPECT_EQ(anim->States()[0].length, 0.8f);
    EXPECT_TRUE(anim->States()[1].loop) << "states loop unless told otherwise";
    EXPECT_FALSE(anim->States()[2].loop);
    EXPECT_EQ(anim->CurrentState(), "Rest") << "no state matches AnimState 0, so the default plays";
    EXPECT_EQ(anim->Speed(), 0.5f);
    // A matching parameter value takes over from the default state, which only fills in while
    // nothing matches.
    anim->SetInteger("AnimState", 1);
    EXPECT_EQ(anim->CurrentState(), "Walk");
}

TEST_F(AnimationTemplate, BrokenStatesNameThePlaceAndTheReason) {
    struct Row {
        const char* states;
        const char* expected;
    };
    const Row rows[] = {
        {R"([{"name": "A"}, {"name": "B", "length": -1}])",
         "/components/0/states/1: \"length\": expected seconds"},
        {R"([{"length": 1}])", "/components/0/states/0: missing required field \"name\""},
        {R"([{"name": "A", "speed": 2}])", "\"speed\": unknown key of a state"},
        {R"([{"name": "A", "value": "one"}])", "\"value\": expected an integer"},
        {R"(["Walk"])", "/components/0/states/0: expected a state"},
    };
    // Rows reuse one path and one platform, so each expected message also depends on the file
    // being read again after a failed load.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.states);
        std::string error;
        EXPECT_FALSE(
            Load(std::string(R"({"type": "AnimationController", "states": )") + row.states + "}", error));
        // Looks for a fragment, not the whole message. Where a place is given, its last number is
        // the state's index from zero, so the bad second state is states/1.
        EXPECT_NE(error.find(row.expected), std::string::npos) << error;
        EXPECT_NE(error.find("Unit.json"), std::string::npos) << error;
    }
}

}  // namespace
