#include "app/DesktopFrontEnd.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "app/DesktopAudio.h"
#include "platform/core/Platform.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/Window.h"

using platform::WindowEvent;

namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
// When the driver will not wait for the display, frames are paced to about this rate
// instead of spinning a core at hundreds of frames a second.
constexpr double kPacedFrame = 1.0 / 60.0;
// Some drivers accept vsync and still do not wait (offscreen ones): faster than this over
// the first frames means nobody waits.
constexpr int kVsyncProbeFrames = 30;
constexpr double kFastestVsyncFrame = 1.0 / 250.0;

}  // namespace

std::unique_ptr<DesktopFrontEnd> DesktopFrontEnd::Create(const FrontEndOptions& options, std::string& error) {
    std::unique_ptr<DesktopFrontEnd> self(new DesktopFrontEnd());
    platform::WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.vsync = options.vsync;
    self->window = platform::Window::Create(windowOptions, error);
    if (!self->window) return nullptr;
    self->vsyncWanted = options.vsync;
    self->vsyncActive = options.vsync && SDL_GL_GetSwapInterval() != 0;
    platform::RendererOptions rendererOptions;
    rendererOptions.assetDirectory = options.assetDirectory;
    self->renderer = platform::Renderer::Create(rendererOptions, self->window->ProcLoader(), error);
    if (!self->renderer) return nullptr;
    self->audio = DesktopAudio::Open();
    return self;
}

DesktopFrontEnd::~DesktopFrontEnd() { Detach(); }

void DesktopFrontEnd::Attach(platform::Platform& target) {
    Detach();
    platform = &target;
    platform::PlatformAudio::Sink sink;
    sink.play = audio->PlayFunction();
    sink.setGlobalVolume = audio->VolumeFunction();
    target.Audio().SetSink(std::move(sink));
    const glm::ivec2 size = window->Size();
    target.Ui().SetScreenSize(size.x, size.y);
    // Added after the context's own systems, so the interface has laid out when it draws.
    sceneRenderer = std::make_unique<platform::SceneRenderer>(target.Scene(), &target.Ui(), renderer.get());
    sceneRenderer->SetDrawableSize(window->DrawableSize());
    // A phone game is watched for long stretches without a touch.
    target.App().SetSleepTimeout(platform::PlatformApp::SleepTimeout::NeverSleep);
    KeepScreenAwake();
    reportedTouches = 0;
}

void DesktopFrontEnd::Detach() {
    if (!platform) return;
    sceneRenderer.reset();
    platform->Audio().SetSink({});  // the device may go before the context's last sounds
    platform = nullptr;
    if (screenSaverOff) SDL_EnableScreenSaver();
    screenSaverOff = false;
}

void DesktopFrontEnd::KeepScreenAwake() {
    const bool wantOff = platform->App().GetSleepTimeout() == platform::PlatformApp::SleepTimeout::NeverSleep;
    if (wantOff == screenSaverOff) return;
    if (wantOff)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    screenSaverOff = wantOff;
}

bool DesktopFrontEnd::Deliver(const std::vector<WindowEvent>& list, platform::Platform& target) {
    platform::PlatformInput& input = target.Input();
    bool keepRunning = true;
    for (size_t i = 0; i < list.size(); ++i) {
        const WindowEvent& e = list[i];
        switch (e.type) {
            case WindowEvent::Type::PointerDown:
                input.PointerDown(e.position.x, e.position.y);
                input.SetTouchCount(e.touchCount);
                break;
            case WindowEvent::Type::PointerMove:
                input.PointerMove(e.position.x, e.position.y);
                input.SetTouchCount(e.touchCount);
                break;
            case WindowEvent::Type::PointerUp: {
                // The window lifts a pointer it loses right before it reports the pause.
                const bool lost = i + 1 < list.size() && list[i + 1].type == WindowEvent::Type::Pause;
                if (lost)
                    input.PointerCancel();
                else
                    input.PointerUp(e.position.x, e.position.y);
                input.SetTouchCount(e.touchCount);
                break;
            }
            case WindowEvent::Type::Pause:
                target.App().SendPause(true);
                break;
            case WindowEvent::Type::Resume:
                target.App().SendPause(false);
                break;
            case WindowEvent::Type::Resized:
                target.Ui().SetScreenSize(static_cast<int>(e.position.x), static_cast<int>(e.position.y));
                break;
            case WindowEvent::Type::Quit:
                keepRunning = false;
                break;
        }
    }
    return keepRunning;
}

bool DesktopFrontEnd::PumpEvents() {
    window->PumpEvents();
    events.clear();
    WindowEvent e;
    while (window->PollEvent(e)) events.push_back(e);
    const bool keepRunning = Deliver(events, *platform);
    // Extra fingers raise the count without pointer events of their own.
    const int touches = window->TouchCount();
    if (touches != reportedTouches) platform->Input().SetTouchCount(touches);
    reportedTouches = touches;
    audio->SetMuted(platform->App().IsPaused());
    KeepScreenAwake();
    return keepRunning;
}

void DesktopFrontEnd::RenderFrame(double seconds, bool waitForGpu) {
    sceneRenderer->SetDrawableSize(window->DrawableSize());
    platform->Frame(seconds);  // the scene renderer draws in the frame's render step
    if (waitForGpu) renderer->Finish();
}

bool DesktopFrontEnd::Step(double seconds, bool waitForGpu) {
    if (!PumpEvents()) return false;
    RenderFrame(seconds, waitForGpu);
    window->Present();
    return true;
}

DesktopFrontEnd::RunResult DesktopFrontEnd::Run(const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    RunResult result;
    bool paced = !options.fixedStep && vsyncWanted && !vsyncActive;
    Clock::time_point last = Clock::now();
    const Clock::time_point began = last;
    double elapsed = kFixedFrame;  // the first frame has no predecessor to measure from
    while (!options.frames || result.frames < *options.frames) {
        if (options.stopRequested && options.stopRequested()) break;
        if (!PumpEvents()) break;
        if (window->IsPaused() && !options.fixedStep) {
            // Minimised or in the background: the game stands still and the loop sleeps
            // until the window has news; the paused time is not fed to the game afterwards.
            SDL_WaitEventTimeout(nullptr, 100);
            last = Clock::now();
            elapsed = kFixedFrame;
            continue;
        }
        const double step = options.fixedStep ? kFixedFrame : elapsed;
        RenderFrame(step, false);
        if (options.afterFrame) options.afterFrame(step);
        ++result.frames;
        const bool lastFrame = options.frames && result.frames == *options.frames;
        if (lastFrame && !options.screenshot.empty()) {
            std::string error;
            if (!renderer->SaveScreenshot(options.screenshot, error)) {
                result.exitCode = 2;
                result.error = "cannot write the screenshot " + options.screenshot + ": " + error;
                return result;
            }
        }
        window->Present();
        if (!paced && !options.fixedStep && vsyncWanted && result.frames == kVsyncProbeFrames) {
            const double average =
                std::chrono::duration<double>(Clock::now() - began).count() / kVsyncProbeFrames;
            paced = average < kFastestVsyncFrame;
        }
        if (paced) {
            const double spent = std::chrono::duration<double>(Clock::now() - last).count();
            if (spent < kPacedFrame)
                std::this_thread::sleep_for(std::chrono::duration<double>(kPacedFrame - spent));
        }
        const Clock::time_point now = Clock::now();
        elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
    }
    if (!options.screenshot.empty() && (!options.frames || result.frames < *options.frames)) {
        result.exitCode = 2;
        result.error = "the window closed before the screenshot frame; nothing was written";
    }
    return result;
}
