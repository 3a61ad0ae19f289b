#pragma once
#include <glm/glm.hpp>

#include "render/RenderFrame.h"
#include "render/SceneRenderer.h"

namespace platform {
class Renderer;
}

// The scene renderer with its two halves timed apart: building the draw list (scene walk, CPU
// only) and handing it to GL. The browser front-end reads the times after each frame.
class TimedSceneRenderer final : public platform::SceneRenderer {
public:
    TimedSceneRenderer(platform::PlatformScene& scene, platform::PlatformUi* ui, platform::Renderer* renderer);

    void SetDrawable(glm::ivec2 size) { drawable = size; }
    void Render() override;

    // Milliseconds spent in the last Render(), or 0 when none ran since TakeTimes.
    void TakeTimes(double& fillMs, double& drawMs);

private:
    platform::Renderer* gl;
    platform::RenderFrame frame;
    glm::ivec2 drawable{1, 1};
    double fillMs = 0, drawMs = 0;
};
