#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/WindowEvent.h"

class DesktopAudio;

namespace platform {
class Platform;
class Renderer;
class SceneRenderer;
class Window;
}  // namespace platform

struct FrontEndOptions {
    int width = 540;  // window pixels
    int height = 960;
    bool vsync = true;
    std::string assetDirectory;  // fonts and sprites for the renderer
};

// The desktop window around one engine context: window events become the engine's pointer,
// touch count, screen size and pause; every iteration runs one engine frame, which draws the
// scene through the SceneRenderer, and presents it. Sound goes out through the audio device.
//
// Create it before booting the game (a machine without GL gets told before anything is
// written), Attach it to the booted context, and Detach (or destroy it) before the context goes.
class DesktopFrontEnd {
public:
    // Null and the one line to show the player when no window, GL ES 3.0 context or renderer can be had.
    static std::unique_ptr<DesktopFrontEnd> Create(const FrontEndOptions& options, std::string& error);
    ~DesktopFrontEnd();
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

    // Plugs the sound into the context's audio, gives the interface the window's size, adds the
    // scene renderer to the frame, and keeps the screen awake.
    void Attach(platform::Platform& platform);
    void Detach();

    struct RunOptions {
        std::optional<int> frames;            // stop after this many frames
        std::string screenshot;               // write the last frame here as PNG
        bool fixedStep = false;               // 1/60 s frames as fast as possible, for repeatable pictures
        std::function<bool()> stopRequested;  // a signal asked the game to end
        std::function<void(double seconds)> afterFrame;  // after each engine frame, with its step (--record)
    };
    struct RunResult {
        int exitCode = 0;
        long frames = 0;
        std::string error;  // the line to show when exitCode is not 0
    };
    // The frame loop until the window closes, a stop is requested or the frames are done.
    RunResult Run(const RunOptions& options);

    // One iteration with a given frame time: events, one engine frame, present. False once the
    // window asked to close (nothing is run then). waitForGpu: count the GPU's work in the frame
    // (benchmarks; a pbuffer swap does not wait).
    bool Step(double seconds, bool waitForGpu = false);

    // Moves the window's events into the engine, in order: pointer (window pixels) and touch
    // count, resize -> interface screen size, pause and resume -> the app. A pointer the window
    // lost on focus loss or minimise is cancelled, so it clicks nothing. False when one event
    // asks to quit. Needs no window, so tests feed it events directly.
    static bool Deliver(const std::vector<platform::WindowEvent>& events, platform::Platform& platform);

    platform::Window& GetWindow() { return *window; }
    platform::Renderer& GetRenderer() { return *renderer; }
    DesktopAudio& Audio() { return *audio; }
    platform::SceneRenderer* Scene() { return sceneRenderer.get(); }

private:
    DesktopFrontEnd() = default;
    // Pumps and delivers events; false when the window asked to close.
    bool PumpEvents();
    void RenderFrame(double seconds, bool waitForGpu);
    void KeepScreenAwake();

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Renderer> renderer;  // after the window: goes first, while GL lives
    std::unique_ptr<DesktopAudio> audio;
    std::unique_ptr<platform::SceneRenderer> sceneRenderer;
    platform::Platform* platform = nullptr;
    std::vector<platform::WindowEvent> events;
    int reportedTouches = 0;
    bool vsyncWanted = true;
    bool vsyncActive = false;
    bool screenSaverOff = false;
};
