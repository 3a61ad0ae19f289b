/*
 * Checks the desktop front end at two levels. The fixture tests hand made-up window events
 * straight to DesktopFrontEnd::Deliver with no window open, run one engine frame, and read the
 * result from the Platform's input, UI and app state. The window tests create a front end on SDL's
 * offscreen and dummy drivers, attach a Platform to it, and then push SDL events through Step or
 * listen to the mixer. Their order is Create, Attach, the work itself, then Detach while both
 * objects still exist.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DesktopAudio.h"
#include "app/DesktopFrontEnd.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/visual/Camera.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/core/Platform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "render/AudioDevice.h"
#include "render/Renderer.h"
#include "render/Window.h"

using platform::WindowEvent;
using Type = WindowEvent::Type;

namespace {

// For Resized the x and y carry the new width and height instead of a pointer position. The touch
// count is the number of pointers still down after the event, so a release of the last one passes
// 0.
WindowEvent Event(Type type, float x = 0, float y = 0, int touches = 0) {
    WindowEvent e;
    e.type = type;
    e.position = {x, y};
    e.touchCount = touches;
    return e;
}

// The real window as CI has it: the offscreen video driver and the dummy sound card. Null, with
// `error` saying why, when no window can be had.
std::unique_ptr<DesktopFrontEnd> OffscreenFrontEnd(std::string& error) {
    // SDL reads these variables when its video and audio subsystems start, so they must be set
    // before Create. The final 1 replaces a value the caller's environment already has.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FrontEndOptions options;
    options.vsync = false;
    options.assetDirectory = GARRISON_ASSET_DIR;
    return DesktopFrontEnd::Create(options, error);
}

// Counts the pauses the app sends to the scene's behaviours.
class PauseProbe : public platform::Behaviour {
public:
    // Keeps the values in the order they arrive, so a test can compare the whole sequence and
    // notice a repeated or swapped call.
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

// A 540x960 window's worth of engine: a full-screen button and a pause probe.
class FrontEndEvents : public ::testing::Test {
protected:
    FrontEndEvents() {
        // 540x960 is exactly half of the 1080x1920 reference screen in both directions, so one
        // window pixel is two reference pixels and no bars are needed.
        p.Ui().SetScreenSize(540, 960);
        platform::SceneObject* canvas = p.Scene().CreateObject("Hud");
        canvas->Add<platform::UiCanvas>();
        platform::SceneObject* button = p.Scene().CreateObject("Button", canvas);
        auto* rect = button->Add<platform::UiRect>();
        // Anchors at 0 and 1 with no extra size stretch the button over its whole parent, so a
        // pointer anywhere on the canvas lands on it.
        rect->anchorMin = glm::vec2(0.0f);
        rect->anchorMax = glm::vec2(1.0f);
        rect->sizeDelta = glm::vec2(0.0f);
        button->Add<platform::UiImage>();
        button->Add<platform::UiButton>()->AddListener([this] { ++clicks; });
        probe = canvas->Add<PauseProbe>();
    }
    // The whole batch arrives before a single frame runs, as events gathered between two frames
    // would. It expects Deliver to return true, so a batch containing Quit has to call
    // DesktopFrontEnd::Deliver itself.
    void Deliver(const std::vector<WindowEvent>& events) {
        EXPECT_TRUE(DesktopFrontEnd::Deliver(events, p));
        p.Frame(1.0 / 60.0);
    }

    platform::Platform p{platform::Platform::Options{}};
    // Points at a component held by the scene inside p, so it is valid only as long as p is.
    PauseProbe* probe = nullptr;
    int clicks = 0;
};

TEST_F(FrontEndEvents, ATapClicksButAPointerLostToTheWindowIsCancelled) {
    // Press and release share one frame here, and the tap must still count as a click.
    Deliver({Event(Type::PointerDown, 270, 480, 1), Event(Type::PointerUp, 270, 480, 0)});
    EXPECT_EQ(clicks, 1) << "press and release on the button";
    EXPECT_FALSE(p.Input().IsCancelled());

    // The press gets a frame of its own, so the pointer is already held when the next batch takes
    // it away.
    Deliver({Event(Type::PointerDown, 270, 480, 1)});
    EXPECT_TRUE(p.Input().IsHeld());
    // Focus loss: the window lifts the pointer, then reports the pause.
    Deliver({Event(Type::PointerUp, 270, 480, 0), Event(Type::Pause)});
    // The lost pointer reads as both up and cancelled. The second flag is what tells it from the
    // ordinary release above, which has the same PointerUp event but no Pause after it.
    EXPECT_TRUE(p.Input().IsUp());
    EXPECT_TRUE(p.Input().IsCancelled());
    EXPECT_EQ(clicks, 1) << "a lost pointer clicks nothing";
    EXPECT_TRUE(p.App().IsPaused());
    Deliver({Event(Type::Resume)});
    EXPECT_FALSE(p.App().IsPaused());
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false})) << "the behaviours hear pause, then resume";
}

TEST_F(FrontEndEvents, ThePointerIsInWindowPixelsAndFollowsAResize) {
    Deliver({Event(Type::PointerDown, 100, 200, 1), Event(Type::PointerMove, 120, 260, 2)});
    // Both events fall in one frame, and the later one decides the position and the touch count.
    EXPECT_EQ(p.Input().Position(), glm::vec2(120, 260));
    EXPECT_EQ(p.Input().TouchCount(), 2);
    // Reference y counts from the bottom while window y counts from the top: x is 120 * 2 = 240
    // and y is 1920 - 260 * 2 = 1400.
    EXPECT_EQ(p.Input().ReferencePosition(), glm::vec2(240, 1920 - 520))
        << "half-size window: twice in reference pixels";

    // A landscape window: the canvas is centred with bars at the sides.
    Deliver({Event(Type::Resized, 1080, 960), Event(Type::PointerMove, 270, 480, 1)});
    // At 1080x960 the height limits the scale to 960 / 1920 = 0.5, so the canvas is 540 wide with
    // a bar of 270 on each side. Window x 270 is therefore the canvas's left edge, reference x 0,
    // and y is 1920 - 480 * 2 = 960.
    EXPECT_EQ(p.Ui().Fit().windowWidth, 1080);
    EXPECT_EQ(p.Input().ReferencePosition(), glm::vec2(0, 960));
    Deliver({Event(Type::PointerUp, 270, 480, 0)});
    EXPECT_EQ(p.Input().TouchCount(), 0);
}

TEST_F(FrontEndEvents, QuitEndsTheLoopAfterTheEventsBeforeIt) {
    // False means the loop should end, yet the press ahead of Quit must still have reached the
    // input, which the frame below shows.
    EXPECT_FALSE(DesktopFrontEnd::Deliver({Event(Type::PointerDown, 10, 10, 1), Event(Type::Quit)}, p));
    p.Frame(1.0 / 60.0);
    EXPECT_TRUE(p.Input().IsDown());
}

// The real window on the offscreen driver: SDL events in, a drawn frame out.
TEST(FrontEndWindow, RunsFramesFromWindowEventsAndHandsEverythingBack) {
    platform::Platform p{platform::Platform::Options{}};
    platform::SceneObject* eye = p.Scene().CreateObject("Camera");
    // Five up, five back and pitched down by 45 degrees, the camera looks at the origin, so the
    // box is in view and gives the frame one mesh to draw.
    eye->SetPosition({0, 5, -5});
    eye->SetEulerAngles({45, 0, 0});
    eye->Add<platform::Camera>();
    p.Scene().CreateObject("Box")->Add<platform::MeshRenderer>();

    std::string error;
    auto frontEnd = OffscreenFrontEnd(error);
    ASSERT_NE(frontEnd, nullptr) << error;
    frontEnd->Attach(p);
    // The options name no size, so 540 is the front end's default width, and Attach has passed it
    // on to the UI.
    EXPECT_EQ(p.Ui().Fit().windowWidth, 540);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE) << "the screen stays awake while the game runs";
    p.Audio().Play(platform::AudioClip{"PickUp"});
    ASSERT_FALSE(frontEnd->Audio().IsSilent()) << "the dummy audio driver still gives a device";
    EXPECT_EQ(frontEnd->Audio().PlayingVoices(), 1) << "the game's sound reaches the device";

    // SDL mouse and window events name the window they belong to, so the made-up ones below carry
    // this window's id.
    const Uint32 id = SDL_GetWindowID(frontEnd->GetWindow().Handle());
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = id;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 200;
    down.button.y = 300;
    SDL_PushEvent(&down);
    ASSERT_TRUE(frontEnd->Step(1.0 / 60.0));
    EXPECT_TRUE(p.Input().IsDown());
    EXPECT_EQ(p.Input().Position(), glm::vec2(200, 300));
    EXPECT_EQ(frontEnd->GetRenderer().LastStats().meshInstances, 1) << "the frame drew the scene";

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = id;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    // Losing focus pauses the app but does not end the loop, so Step still returns true. The mouse
    // button from the previous step was never released, which is why there is a pointer to cancel.
    ASSERT_TRUE(frontEnd->Step(1.0 / 60.0));
    EXPECT_TRUE(p.App().IsPaused());
    EXPECT_TRUE(p.Input().IsCancelled());
    EXPECT_TRUE(frontEnd->Audio().IsMuted()) << "no sound while in the background";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(frontEnd->Step(1.0 / 60.0)) << "closing the window ends the loop";

    frontEnd->Detach();
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
    // The first sound may still be playing. Clearing it means a voice counted below could only
    // come from the sound played after Detach.
    frontEnd->Audio().Device().Mixer().StopAll();
    const int played = p.Audio().PlayedCount();
    p.Audio().Play(platform::AudioClip{"Shoot"});
    EXPECT_EQ(p.Audio().PlayedCount(), played + 1) << "the engine still takes the sound";
    EXPECT_EQ(frontEnd->Audio().PlayingVoices(), 0) << "but no device is behind it any more";
}

// The sound switch and a video's silence must reach what the player hears: the mixer's output
// for a sound already playing, not only the engine's volume number.
TEST(FrontEndWindow, TheSoundSwitchAndAVideoSilenceTheMixer) {
    platform::Platform p{platform::Platform::Options{}};
    std::string error;
    auto frontEnd = OffscreenFrontEnd(error);
    ASSERT_NE(frontEnd, nullptr) << error;
    frontEnd->Attach(p);
    ASSERT_FALSE(frontEnd->Audio().IsSilent());
    platform::AudioDevice& device = frontEnd->Audio().Device();
    // A steady tone long enough to outlast the test, whatever the audio thread takes meanwhile.
    platform::PcmClip tone;
    // Using the device's own rate makes the clip sixty seconds long. Every sample is 0.5, so
    // whichever part the mixer has reached, its peak shows the current volume directly.
    tone.sampleRate = device.SampleRate();
    tone.samples.assign(static_cast<size_t>(device.SampleRate()) * 60, 0.5f);
    device.AddClip("Tone", tone);
    // Takes the next sixteen samples from the mixer and returns their largest absolute value. Each
    // call moves the playing sound forward.
    auto heard = [&device] {
        float out[16];
        device.Mixer().Mix(out, 16, 1);
        float loudest = 0;
        for (float v : out) loudest = std::max(loudest, std::abs(v));
        return loudest;
    };

    struct Case {
        const char* name;
        std::function<void()> silence, restore;
        float afterwards;
    };
    // The third case overlaps both silences: the end of the video lifts only its own, so the sound
    // stays at 0 because the switch is still off.
    const Case cases[] = {
        {"SoundSwitch", [] { UserData::CloseSound(); }, [] { UserData::OpenSound(); }, 0.5f},
        {"Video", [] { UI_Config::IsPauseSound_True(); }, [] { UI_Config::IsPauseSound_False(); }, 0.5f},
        {"VideoWhileSwitchedOff",
         [] {
             UserData::CloseSound();
             UI_Config::IsPauseSound_True();
         },
         [] { UI_Config::IsPauseSound_False(); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is static state, and a case can leave it off, so each case first turns it on
        // and clears the voices of the one before.
        UserData::OpenSound();
        device.Mixer().StopAll();
        p.Audio().Play(platform::AudioClip{"Tone"});
        ASSERT_EQ(frontEnd->Audio().PlayingVoices(), 1);
        EXPECT_NEAR(heard(), 0.5f, 1e-4f) << "heard at full volume";
        c.silence();
        EXPECT_EQ(heard(), 0.0f) << "silenced";
        c.restore();
        // Nothing is played again here: the voice must have survived the silence and continue at
        // its former level.
        EXPECT_NEAR(heard(), c.afterwards, 1e-4f);
    }
    // The last case ends with the switch off, and later tests in the same process would inherit
    // that.
    UserData::OpenSound();
    frontEnd->Detach();
}

}  // namespace
