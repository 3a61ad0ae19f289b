#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/ui/PlatformInput.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

using namespace platform;

namespace {

// "d" went down, "h" held, "u" went up; "." for each that is false.
std::string StateOf(const PlatformInput& in) {
    std::string s;
    s += in.IsDown() ? 'd' : '.';
    s += in.IsHeld() ? 'h' : '.';
    s += in.IsUp() ? 'u' : '.';
    return s;
}

// Reads the pointer in Update and LateUpdate, and may push a raw event in the middle of the frame.
class Probe : public Behaviour {
public:
    PlatformInput* input = nullptr;
    std::vector<std::string> inUpdate, inLateUpdate;
    bool releaseDuringUpdate = false;

    void Update() override {
        inUpdate.push_back(StateOf(*input));
        if (releaseDuringUpdate) {
            input->PointerUp(5, 5);
            releaseDuringUpdate = false;
        }
    }
    void LateUpdate() override { inLateUpdate.push_back(StateOf(*input)); }
};

class InputFixture : public ::testing::Test {
protected:
    InputFixture() {
        ui.SetScreenSize(540, 960);
        input.SetSource(&script);
        probe = p.Scene().CreateObject("Probe")->Add<Probe>();
        probe->input = &input;
    }
    ~InputFixture() override { input.SetSource(nullptr); }
    uint64_t NextFrame() { return p.Scene().GetClock().FrameCount() + 1; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) p.Frame(1.0 / 60.0);
    }

    Platform p{Platform::Options{}};
    PlatformUi& ui = p.Ui();
    PlatformInput& input = p.Input();
    ScriptedInput script{p.Scene()};
    Probe* probe = nullptr;
};

struct LatchCase {
    const char* name;
    std::vector<std::pair<int, char>> events;  // frame (from the next one), 'D' down, 'U' up, 'C' cancel
    std::vector<std::string> expect;           // state seen on each frame
};

TEST_F(InputFixture, EventsLatchAtMostOneDownAndOneUpPerFrameInOrder) {
    const LatchCase cases[] = {
        {"tap over two frames", {{0, 'D'}, {1, 'U'}}, {"dh.", "..u", "..."}},
        {"held for a while", {{0, 'D'}, {3, 'U'}}, {"dh.", ".h.", ".h.", "..u", "..."}},
        {"press and release in one frame", {{0, 'D'}, {0, 'U'}}, {"d.u", "..."}},
        {"release then a new press in one frame",
         {{0, 'D'}, {1, 'U'}, {1, 'D'}},
         {"dh.", "..u", "dh.", ".h."}},
        {"press, release, press in one frame", {{0, 'D'}, {0, 'U'}, {0, 'D'}}, {"d.u", "dh.", ".h."}},
        {"a release with no press", {{0, 'U'}}, {"...", "..."}},
        {"a second down while held", {{0, 'D'}, {1, 'D'}}, {"dh.", ".h.", ".h."}},
        {"the window loses the pointer", {{0, 'D'}, {1, 'C'}}, {"dh.", "..u", "..."}},
    };
    for (const LatchCase& c : cases) {
        // Each case starts from a lifted pointer.
        script.Release({1, 1});
        Frames(1);
        probe->inUpdate.clear();
        const uint64_t first = NextFrame();
        for (const auto& [frame, type] : c.events) {
            if (type == 'D')
                script.PressAt(first + frame, {10, 10});
            else if (type == 'U')
                script.ReleaseAt(first + frame, {10, 10});
            else
                script.CancelAt(first + frame);
        }
        Frames(static_cast<int>(c.expect.size()));
        EXPECT_EQ(probe->inUpdate, c.expect) << c.name;
    }
}

TEST_F(InputFixture, EveryBehaviourSeesTheSameStateForTheWholeFrame) {
    script.PressAt(NextFrame(), {10, 10});
    Frames(1);
    probe->releaseDuringUpdate = true;  // a raw event arriving in the middle of a frame
    Frames(2);
    EXPECT_EQ(probe->inUpdate, (std::vector<std::string>{"dh.", ".h.", "..u"}));
    EXPECT_EQ(probe->inLateUpdate, (std::vector<std::string>{"dh.", ".h.", "..u"}))
        << "the mid-frame release shows on the next frame, not in this frame's late updates";
}

TEST_F(InputFixture, PositionsInWindowAndReferencePixels) {
    // One frame: down, a move, up. Window 540 x 960 shows the canvas at half size.
    const uint64_t f = NextFrame();
    script.PressAt(f, {100, 200});
    script.MoveAt(f, {150, 250});
    script.ReleaseAt(f, {300, 400});
    Frames(1);
    EXPECT_EQ(input.DownPosition(), glm::vec2(100, 200));
    EXPECT_EQ(input.UpPosition(), glm::vec2(300, 400));
    EXPECT_EQ(input.Position(), glm::vec2(300, 400));
    EXPECT_EQ(input.ReferenceDownPosition(), glm::vec2(200, 1520)) << "+y up from the bottom-left";
    EXPECT_EQ(input.ReferenceUpPosition(), glm::vec2(600, 1120));

    ui.SetScreenSize(1080, 1920);  // the window was resized
    script.PressAt(NextFrame(), {100, 200});
    Frames(1);
    EXPECT_EQ(input.ReferencePosition(), glm::vec2(100, 1720)) << "the next latch uses the new fit";
}

TEST_F(InputFixture, TouchCountCountsTheHeldPointer) {
    // A mouse never reports a count: the held button is one touch.
    script.Press({10, 10}).Wait(1).Move({20, 20}).Wait(1).Release({20, 20}).Wait(1);
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        counts.push_back(input.TouchCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0, 0}));

    // A touch screen reports its fingers.
    const uint64_t f = NextFrame();
    script.PressAt(f, {10, 10});
    script.TouchCountAt(f, 1);
    script.TouchCountAt(f + 1, 2);
    script.TouchCountAt(f + 2, 1);
    script.ReleaseAt(f + 3, {10, 10});
    script.TouchCountAt(f + 3, 0);
    counts.clear();
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        counts.push_back(input.TouchCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 0}));

    // Down and up in one frame still count the touch on that frame.
    script.PressAt(NextFrame(), {10, 10});
    script.ReleaseAt(NextFrame(), {10, 10});
    Frames(1);
    EXPECT_EQ(input.TouchCount(), 1);
}

TEST_F(InputFixture, ScriptedDragsAndTapsPlayFrameByFrame) {
    script.Drag({0, 0}, {90, 30}, 3).Tap(7, 8);
    std::vector<std::string> states;
    std::vector<glm::vec2> at;
    for (int i = 0; i < 7; ++i) {
        Frames(1);
        states.push_back(StateOf(input));
        at.push_back(input.Position());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"dh.", ".h.", ".h.", ".h.", "..u", "dh.", "..u"}));
    const std::vector<glm::vec2> expected{{0, 0}, {30, 10}, {60, 20}, {90, 30}, {90, 30}, {7, 8}, {7, 8}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(glm::distance(at[i], expected[i]), 0.0f, 1e-4f) << "frame " << i;
    EXPECT_TRUE(script.Done());

    // The cursor never schedules into the past: after idle frames a tap starts on the next frame.
    Frames(5);
    script.Tap(1, 2);
    Frames(1);
    EXPECT_EQ(StateOf(input), "dh.");
    // A step for a frame that already ran plays on the next one.
    Frames(2);
    script.PressAt(1, {3, 4});
    Frames(1);
    EXPECT_EQ(StateOf(input), "dh.");
    EXPECT_EQ(input.Position(), glm::vec2(3, 4));
}

TEST_F(InputFixture, TheHitTestTellsWhetherThePointerIsOverTheInterface) {
    SceneObject* canvasObject = p.Scene().CreateObject("Canvas");
    canvasObject->Add<UiCanvas>();
    SceneObject* button = p.Scene().CreateObject("Button", canvasObject);
    UiRect* r = button->Add<UiRect>();
    r->anchorMin = r->anchorMax = r->pivot = glm::vec2(0.0f);
    r->sizeDelta = {200, 200};  // reference (0,0)..(200,200): the window's bottom-left corner
    button->Add<UiImage>();

    script.PressAt(NextFrame(), {50, 900});
    Frames(1);
    EXPECT_TRUE(input.IsPointerOverUi());
    EXPECT_EQ(input.ObjectUnderPointer(), button);
    script.MoveAt(NextFrame(), {270, 480});
    Frames(1);
    EXPECT_FALSE(input.IsPointerOverUi()) << "the middle of the screen is open ground";
    EXPECT_EQ(input.ObjectUnderPointer(), nullptr);
}

TEST(InputWithoutUiTest, MapsWithTheReferenceSizedWindowAndFindsNoInterface) {
    Platform p{Platform::Options{}};
    PlatformInput input{p.Scene()};
    p.Scene().AddSystem(&input);
    input.PointerDown(100, 100);
    p.Frame(1.0 / 60.0);
    EXPECT_TRUE(input.IsDown());
    EXPECT_EQ(input.ReferencePosition(), glm::vec2(100, 1820));
    EXPECT_FALSE(input.IsPointerOverUi());
    p.Scene().RemoveSystem(&input);
}

}  // namespace
