#pragma once
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "render/GlFunctions.h"
#include "render/WindowEvent.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

struct WindowOptions {
    std::string title = "Garrison";
    int width = 540;  // window pixels; portrait like the phone
    int height = 960;
    bool resizable = true;
    bool vsync = true;  // benchmarks switch it off
    bool hidden = false;
    int msaaSamples = 0;  // 0 = off; falls back to 0 when the driver refuses
};

// The desktop window with its GL ES 3.0 context, and the events the app cares about.
// Also works with SDL's offscreen driver (EGL, no display server) for tests and screenshots.
class Window {
public:
    // Null and a message for the player when no window or no GL ES 3.0 context can be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves SDL's pending events into this window's queue; call once per frame.
    void PumpEvents();
    bool PollEvent(WindowEvent& event);

    // Window pixels: pointer positions are in these, so input maps them to the reference
    // canvas with UiScreenFit::For(Size()); the renderer uses DrawableSize() for the same fit.
    glm::ivec2 Size() const;
    glm::ivec2 DrawableSize() const;  // GL pixels: larger than Size() on high-DPI screens
    // Swaps, then waits until the previous frame is drawn: some swaps (offscreen, pbuffers) never
    // wait, and the frames they queue pile up in the driver's memory. So at most one is in flight.
    void Present();
    // How many presented frames may still be queued (0 or 1), for tests and benchmarks.
    int FramesInFlight() const { return pendingFence ? 1 : 0; }
    bool SetVsync(bool on);

    GlProcLoader ProcLoader() const;
    bool IsPaused() const { return paused; }
    bool IsPointerDown() const { return pointer != PointerSource::None; }
    int TouchCount() const;
    SDL_Window* Handle() const { return window; }

private:
    enum class PointerSource { None, Mouse, Finger };

    Window() = default;
    void Translate(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event);
    void Push(WindowEvent::Type type, glm::vec2 position);
    void ReleasePointer();
    void UpdatePause();

    SDL_Window* window = nullptr;
    void* context = nullptr;
    // Fence entry points, fetched once; without them (an old driver) Present falls back to glFinish.
    void* (*fenceSync)(unsigned condition, unsigned flags) = nullptr;
    unsigned (*clientWaitSync)(void* sync, unsigned flags, unsigned long long timeout) = nullptr;
    void (*deleteSync)(void* sync) = nullptr;
    void (*finish)() = nullptr;
    void* pendingFence = nullptr;  // the last presented frame's fence
    unsigned windowId = 0;
    std::deque<WindowEvent> queue;

    PointerSource pointer = PointerSource::None;
    std::pair<long long, long long> primaryFinger{0, 0};  // touch device, finger
    std::set<std::pair<long long, long long>> fingers;
    bool mouseHeld = false;
    glm::vec2 lastPointer{0.0f};

    bool focused = true;  // the offscreen driver never reports focus, so start as focused
    bool minimized = false;
    bool backgrounded = false;
    bool paused = false;
};

}  // namespace platform
