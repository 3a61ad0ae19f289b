/*
 * Feeds hand-built SDL events to a real Window on the offscreen driver and compares the
 * WindowEvents it hands back. SetUp opens a 200x400 window and empties its queue; Run then pushes
 * a batch, pumps once and polls until nothing is left. The tables of cases run one after another
 * on the same window, so each case has to end with the pointer up and the pause lifted, or it
 * would spoil the next. The last test works without the fixture, because it needs window creation
 * to fail.
 */
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"

namespace rendertest {
namespace {

using Type = WindowEvent::Type;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenVideo();
        WindowOptions options;
        options.width = 200;
        options.height = 400;
        std::string error;
        window = Window::Create(options, error);
        ASSERT_NE(window, nullptr) << error;
        // Opening a window can queue events of its own. They are thrown away here, since
        // ExpectEvents compares counts and one leftover would fail the first batch.
        Drain();
    }
    void Drain() {
        window->PumpEvents();
        WindowEvent e;
        while (window->PollEvent(e)) {
        }
    }
    std::vector<WindowEvent> Run(const std::vector<SDL_Event>& events) {
        // Copies each event because SDL_PushEvent takes a non-const pointer; SDL stores its own
        // copy, so the loop variable may go away.
        for (SDL_Event e : events) SDL_PushEvent(&e);
        window->PumpEvents();
        std::vector<WindowEvent> out;
        WindowEvent e;
        while (window->PollEvent(e)) out.push_back(e);
        return out;
    }

    // SDL_Event is a union, so only the member that matches the type may be filled: motion for
    // SDL_MOUSEMOTION, button for presses and releases. Passing SDL_TOUCH_MOUSEID as which marks a
    // mouse event that SDL derived from a touch.
    SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.which = which;
            e.motion.windowID = Id();
        } else {
            e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
            e.button.windowID = Id();
        }
        return e;
    }
    // Finger coordinates are fractions of the window, not pixels: on 200x400, (0.5, 0.25) has to
    // come out as (100, 100).
    SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    SDL_Event Win(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = Id();
        return e;
    }
    Uint32 Id() const { return SDL_GetWindowID(window->Handle()); }

    std::unique_ptr<Window> window;
};

// touchCount is the count once the event has been applied: 0 for the release of the only touch,
// but 1 when the first finger lifts while a second still rests.
struct Expected {
    Type type;
    glm::vec2 position;
    int touchCount;
};

void ExpectEvents(const std::vector<WindowEvent>& got, const std::vector<Expected>& want, bool checkPosition = true) {
    // Stops before the loop if the lengths differ, as got[i] could otherwise run past the end. An
    // ASSERT only leaves this helper, so the calling test carries on with its own checks.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(got[i].type, want[i].type);
        if (checkPosition) {
            EXPECT_FLOAT_EQ(got[i].position.x, want[i].position.x);
            EXPECT_FLOAT_EQ(got[i].position.y, want[i].position.y);
        }
        EXPECT_EQ(got[i].touchCount, want[i].touchCount);
    }
}

TEST_F(WindowTest, OpensAPortraitGlesWindowOffscreen) {
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    EXPECT_EQ(window->Size(), glm::ivec2(200, 400));
    EXPECT_EQ(window->DrawableSize(), glm::ivec2(200, 400));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // Fetches the function through the window's own loader, which also proves that the loader
    // works. glGetString needs a current context, so this relies on Create having left one
    // current.
    auto getString = reinterpret_cast<const unsigned char* (*)(unsigned)>(window->ProcLoader()("glGetString"));
    ASSERT_NE(getString, nullptr);
    std::string version = reinterpret_cast<const char*>(getString(0x1F02));  // GL_VERSION
    EXPECT_NE(version.find("OpenGL ES 3"), std::string::npos) << version;
}

// The left mouse button and the first finger are the one pointer; other buttons, hovering and
// the mouse events SDL makes from touches are not; further fingers only count.
TEST_F(WindowTest, TheMouseAndTheFirstFingerAreThePointer) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<Expected> expected;
    };
    // In FirstFinger, finger 8 produces no event but raises the count, so finger 7 moves with a
    // count of 2 and lifts with 1. Its move to (0.75, 0.5) becomes (150, 200).
    const std::vector<Case> cases = {
        {"MouseLeftButton",
         {Mouse(SDL_MOUSEMOTION, 5, 5),  // hovering is not a touch
          Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEMOTION, 30, 40),
          Mouse(SDL_MOUSEBUTTONDOWN, 30, 40, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 31, 41)},
         {{Type::PointerDown, {10, 20}, 1}, {Type::PointerMove, {30, 40}, 1}, {Type::PointerUp, {31, 41}, 0}}},
        {"MouseMadeFromTouch",
         {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          Mouse(SDL_MOUSEBUTTONUP, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
         {}},
        {"FirstFinger",
         {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
          Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), Finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f),
          Finger(SDL_FINGERUP, 7, 0.75f, 0.5f), Finger(SDL_FINGERUP, 8, 0.2f, 0.2f)},
         {{Type::PointerDown, {100, 100}, 1}, {Type::PointerMove, {150, 200}, 2}, {Type::PointerUp, {150, 200}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEvents(Run(c.events), c.expected);
        EXPECT_FALSE(window->IsPointerDown());
        EXPECT_EQ(window->TouchCount(), 0);
    }
}

TEST_F(WindowTest, FocusAndMinimiseToggleOnePauseAndLiftTheFinger) {
    struct Case {
        const char* name;
        // A function rather than a ready list, so the events are built only when their case runs.
        std::function<std::vector<SDL_Event>()> events;
        std::vector<Type> types;
    };
    const Case cases[] = {
        {"focus lost while held",
         [&] { return std::vector<SDL_Event>{Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Win(SDL_WINDOWEVENT_FOCUS_LOST),
                                             Win(SDL_WINDOWEVENT_FOCUS_GAINED)}; },
         {Type::PointerDown, Type::PointerUp, Type::Pause, Type::Resume}},
        {"minimised and restored",
         [&] { return std::vector<SDL_Event>{Win(SDL_WINDOWEVENT_MINIMIZED), Win(SDL_WINDOWEVENT_RESTORED)}; },
         {Type::Pause, Type::Resume}},
        {"focus lost then minimised: resumes only when both are back",
         [&] {
             // Four inputs give two events: losing focus pauses, minimising adds nothing,
             // restoring is not enough while focus is still away, and regaining it resumes.
             return std::vector<SDL_Event>{Win(SDL_WINDOWEVENT_FOCUS_LOST), Win(SDL_WINDOWEVENT_MINIMIZED),
                                           Win(SDL_WINDOWEVENT_RESTORED), Win(SDL_WINDOWEVENT_FOCUS_GAINED)};
         },
         {Type::Pause, Type::Resume}},
        {"app sent to the background",
         [&] {
             SDL_Event bg{}, fg{};
             bg.type = SDL_APP_WILLENTERBACKGROUND;
             fg.type = SDL_APP_DIDENTERFOREGROUND;
             return std::vector<SDL_Event>{bg, fg};
         },
         {Type::Pause, Type::Resume}},
        {"closing", [&] { return std::vector<SDL_Event>{Win(SDL_WINDOWEVENT_CLOSE)}; }, {Type::Quit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WindowEvent> got = Run(c.events());
        std::vector<Type> types;
        for (const WindowEvent& e : got) types.push_back(e.type);
        EXPECT_EQ(types, c.types);
        EXPECT_FALSE(window->IsPaused());
        EXPECT_FALSE(window->IsPointerDown());
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Quitting the application must give the same single Quit as closing the window does in the
    // table above.
    std::vector<WindowEvent> got = Run({quit});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, Type::Quit);
}

// Without any GL-capable video driver the factory says why instead of crashing.
TEST(WindowCreateTest, NoGlContextGivesAnError) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    // SDL's dummy driver offers no OpenGL, so creating the context has to fail.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto window = Window::Create(WindowOptions(), error);
    // Puts the variable back as it was, unset included, because later tests in this process read
    // the same environment.
    if (previous) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(error.find("OpenGL"), std::string::npos) << error;
}

}  // namespace
}  // namespace rendertest
