/*
 * Opens an SDL window with an OpenGL ES context, paces its frames and reduces SDL's event stream
 * to a small queue of window events. PumpEvents feeds Translate, which updates the pointer, focus
 * and pause state before pushing events, and PollEvent hands them out in order. Mouse and touch
 * share one pointer: whichever presses first owns it until it is released. Present uses GL fences
 * to hold the CPU back, or glFinish where they are not available.
 */
#include "render/Window.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace platform {

namespace {

// SDL reads these attributes when it creates the window, so they have to be set first. Each call
// sets all of them again, which lets a second attempt with 0 samples undo the multisampling
// request of the first.
SDL_Window* CreateGlWindow(const WindowOptions& options, int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                            options.height, flags);
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
    // Touch drives the pointer itself; mouse events SDL would synthesise from it would double it.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // Created only after the subsystems have started, because the destructor always releases them.
    // From here on an early return cleans up whatever exists so far.
    std::unique_ptr<Window> self(new Window());
    self->window = CreateGlWindow(options, options.msaaSamples);
    // Multisampling is optional: if the driver refuses it, a plain window is tried before giving
    // up.
    if (!self->window && options.msaaSamples > 0) self->window = CreateGlWindow(options, 0);
    if (!self->window) {
        error = std::string("cannot open a window with OpenGL ES 3.0: ") + SDL_GetError();
        return nullptr;  // the destructor gives the video system back
    }
    self->context = SDL_GL_CreateContext(self->window);
    if (!self->context) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    self->windowId = SDL_GetWindowID(self->window);
    // These are looked up with the context current, which SDL_GL_CreateContext has just made it.
    self->fenceSync = reinterpret_cast<decltype(self->fenceSync)>(SDL_GL_GetProcAddress("glFenceSync"));
    self->clientWaitSync = reinterpret_cast<decltype(self->clientWaitSync)>(SDL_GL_GetProcAddress("glClientWaitSync"));
    self->deleteSync = reinterpret_cast<decltype(self->deleteSync)>(SDL_GL_GetProcAddress("glDeleteSync"));
    self->finish = reinterpret_cast<decltype(self->finish)>(SDL_GL_GetProcAddress("glFinish"));
    // The three fence calls are useful only together. Clearing fenceSync marks them all as
    // unavailable, and that is the one pointer Present tests.
    if (!self->fenceSync || !self->clientWaitSync || !self->deleteSync) {
        self->fenceSync = nullptr;
        spdlog::debug("no GL fences: every present waits for its frame");
    }
    // The result is ignored: a driver that refuses the vsync setting still gives a usable window,
    // and SetVsync logs the refusal.
    self->SetVsync(options.vsync);
    // A phone game is watched without touching the screen for long stretches.
    SDL_DisableScreenSaver();
    spdlog::debug("window {}x{} on video driver {}", options.width, options.height, SDL_GetCurrentVideoDriver());
    return self;
}

// Order matters: the fence belongs to the context and the context to the window, so they go in
// reverse order of creation. The null checks cover a Create that stopped halfway.
Window::~Window() {
    if (pendingFence && deleteSync) deleteSync(pendingFence);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
}

// On an empty queue the caller's event is left untouched.
bool Window::PollEvent(WindowEvent& event) {
    if (queue.empty()) return false;
    event = queue.front();
    queue.pop_front();
    return true;
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {w, h};
}

// The first call finds no earlier fence and does not wait. From then on, presenting frame 3 adds
// its fence and waits for that of frame 2, leaving only frame 3 pending.
void Window::Present() {
    SDL_GL_SwapWindow(window);
    if (!fenceSync) {
        if (finish) finish();
        return;
    }
    // This frame's fence goes in before waiting on the previous one, so the CPU may build the
    // next frame while this one rasterises, but never runs two frames ahead.
    void* fence = fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (pendingFence) {
        // Flush with the wait, or a driver that batches commands may never start on the fence.
        const unsigned status = clientWaitSync(pendingFence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        if (status == GL_WAIT_FAILED) spdlog::warn("waiting on the previous frame failed");
        deleteSync(pendingFence);
    }
    pendingFence = fence;
}

bool Window::SetVsync(bool on) {
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) == 0) return true;
    spdlog::warn("cannot switch vsync {}: {}", on ? "on" : "off", SDL_GetError());
    return false;
}

GlProcLoader Window::ProcLoader() const { return &SDL_GL_GetProcAddress; }

// Counts a held left mouse button as one touch, even while a finger owns the pointer.
int Window::TouchCount() const {
    return static_cast<int>(fingers.size()) + (mouseHeld ? 1 : 0);
}

// The touch count is taken at the moment of the push, so callers must update fingers and mouseHeld
// first. A release of the only finger therefore reports 0.
void Window::Push(WindowEvent::Type type, glm::vec2 position) {
    WindowEvent event;
    event.type = type;
    event.position = position;
    event.touchCount = TouchCount();
    queue.push_back(event);
}

// A pointer the window can no longer follow is lifted, so the game never sees a finger stuck down.
void Window::ReleasePointer() {
    // Held touches are forgotten even when none of them owns the pointer, since their release
    // events may never arrive.
    fingers.clear();
    mouseHeld = false;
    if (pointer == PointerSource::None) return;
    pointer = PointerSource::None;
    Push(WindowEvent::Type::PointerUp, lastPointer);
}

// Combines three independent reasons to pause and reports only changes. A window that loses focus
// and is then minimised sends one Pause, and Resume comes only when all three reasons are gone.
void Window::UpdatePause() {
    bool shouldPause = !focused || minimized || backgrounded;
    if (shouldPause == paused) return;
    // The pointer is released before the pause is queued, so the game receives PointerUp ahead of
    // Pause.
    if (shouldPause) ReleasePointer();
    paused = shouldPause;
    Push(paused ? WindowEvent::Type::Pause : WindowEvent::Type::Resume, lastPointer);
}

void Window::Translate(const SDL_Event& event) {
    // SDL gives finger positions as fractions of the window, so they are scaled by its size to
    // match mouse coordinates. In a 540 x 960 window, (0.5, 0.25) becomes (270, 240).
    glm::vec2 size = Size();
    switch (event.type) {
        case SDL_QUIT:
            Push(WindowEvent::Type::Quit, lastPointer);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            backgrounded = true;
            UpdatePause();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            backgrounded = false;
            UpdatePause();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL derives from touch are dropped here as well, since the finger
            // cases already handle them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            // Set before the ownership test, so the button counts as a touch even if a finger
            // already has the pointer.
            mouseHeld = true;
            if (pointer != PointerSource::None) break;
            pointer = PointerSource::Mouse;
            lastPointer = glm::vec2(event.button.x, event.button.y);
            Push(WindowEvent::Type::PointerDown, lastPointer);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || pointer != PointerSource::Mouse) break;
            lastPointer = glm::vec2(event.motion.x, event.motion.y);
            Push(WindowEvent::Type::PointerMove, lastPointer);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouseHeld = false;
            if (pointer != PointerSource::Mouse) break;
            pointer = PointerSource::None;
            lastPointer = glm::vec2(event.button.x, event.button.y);
            Push(WindowEvent::Type::PointerUp, lastPointer);
            break;
        case SDL_FINGERDOWN: {
            // Finger ids are paired with their touch device, so equal ids on two devices stay
            // apart.
            std::pair<long long, long long> id{event.tfinger.touchId, event.tfinger.fingerId};
            fingers.insert(id);
            // Later fingers only raise the count: the game is played with one finger.
            if (pointer != PointerSource::None) break;
            pointer = PointerSource::Finger;
            primaryFinger = id;
            lastPointer = glm::vec2(event.tfinger.x, event.tfinger.y) * size;
            Push(WindowEvent::Type::PointerDown, lastPointer);
            break;
        }
        case SDL_FINGERMOTION: {
            std::pair<long long, long long> id{event.tfinger.touchId, event.tfinger.fingerId};
            if (pointer != PointerSource::Finger || id != primaryFinger) break;
            lastPointer = glm::vec2(event.tfinger.x, event.tfinger.y) * size;
            Push(WindowEvent::Type::PointerMove, lastPointer);
            break;
        }
        case SDL_FINGERUP: {
            std::pair<long long, long long> id{event.tfinger.touchId, event.tfinger.fingerId};
            fingers.erase(id);
            // Lifting the owning finger ends the press even if others remain down. Those do not
            // take over; the next press starts with a new finger or mouse button.
            if (pointer != PointerSource::Finger || id != primaryFinger) break;
            pointer = PointerSource::None;
            lastPointer = glm::vec2(event.tfinger.x, event.tfinger.y) * size;
            Push(WindowEvent::Type::PointerUp, lastPointer);
            break;
        }
        default:
            break;
    }
}

void Window::HandleWindowEvent(const SDL_Event& event) {
    // Events for other SDL windows in the process must not pause or close this one.
    if (event.window.windowID != windowId) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Push(WindowEvent::Type::Quit, lastPointer);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused = false;
            UpdatePause();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused = true;
            UpdatePause();
            break;
        // A hidden window counts as minimised, and being shown, restored or maximised clears that.
        // Lost focus can still keep the app paused.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimized = true;
            UpdatePause();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized = false;
            UpdatePause();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // For Resized, the position field carries the new width and height instead of a
            // pointer position.
            Push(WindowEvent::Type::Resized, glm::vec2(event.window.data1, event.window.data2));
            break;
        default:
            break;
    }
}

}  // namespace platform
