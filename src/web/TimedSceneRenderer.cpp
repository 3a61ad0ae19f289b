#include "web/TimedSceneRenderer.h"

#include <emscripten.h>

#include "render/Renderer.h"

// The base is given no renderer: its own Render would only fill; this one draws.
TimedSceneRenderer::TimedSceneRenderer(platform::PlatformScene& scene, platform::PlatformUi* ui,
                                       platform::Renderer* renderer)
    : platform::SceneRenderer(scene, ui, nullptr), gl(renderer) {}

void TimedSceneRenderer::Render() {
    const double start = emscripten_get_now();
    Fill(frame);
    const double filled = emscripten_get_now();
    if (gl) gl->Render(frame, drawable);
    const double drawn = emscripten_get_now();
    fillMs += filled - start;
    drawMs += drawn - filled;
}

void TimedSceneRenderer::TakeTimes(double& fill, double& draw) {
    fill = fillMs;
    draw = drawMs;
    fillMs = drawMs = 0;
}
