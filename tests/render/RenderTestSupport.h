#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

#include "render/Image.h"
#include "render/RenderFrame.h"
#include "render/Renderer.h"
#include "platform/ui/UiScreenFit.h"
#include "render/Window.h"

namespace rendertest {

using namespace platform;

// The offscreen driver renders through EGL without a display server, the same pixels on every
// machine of this kind.
inline void UseOffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

inline bool Near(glm::u8vec4 pixel, glm::vec4 color, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>(pixel[c]) - static_cast<int>(color[c] * 255.0f + 0.5f)) > tolerance) return false;
    return true;
}

struct PixelRect {
    int x0, y0, x1, y1;  // half-open, image pixels
};

// Share of the pixels in the rect that are near the colour.
inline double Coverage(const Image& image, PixelRect r, glm::vec4 color, int tolerance = 12) {
    int hits = 0, total = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, image.height); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, image.width); ++x) {
            ++total;
            hits += Near(image.At(x, y), color, tolerance) ? 1 : 0;
        }
    return total ? static_cast<double>(hits) / total : 0.0;
}

inline int CountNear(const Image& image, PixelRect r, glm::vec4 color, int tolerance = 12) {
    int hits = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, image.height); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, image.width); ++x)
            hits += Near(image.At(x, y), color, tolerance) ? 1 : 0;
    return hits;
}

// A reference-canvas rect mapped to image pixels, shrunk by a margin to stay off the edges.
inline PixelRect FromReference(const Image& image, float x, float y, float w, float h, int margin = 0) {
    const UiScreenFit fit = UiScreenFit::For(image.width, image.height);
    glm::vec2 a = fit.TopDownToWindow({x, y}), b = fit.TopDownToWindow({x + w, y + h});
    return {static_cast<int>(std::ceil(a.x)) + margin, static_cast<int>(std::ceil(a.y)) + margin,
            static_cast<int>(std::floor(b.x)) - margin, static_cast<int>(std::floor(b.y)) - margin};
}

// Where a world point lands in the image, by the documented convention: left-handed, the camera
// looking along its local +Z, vertical field of view.
inline glm::vec2 Project(const RenderCamera& camera, glm::vec3 point, glm::ivec2 size) {
    glm::vec3 forward = camera.rotation * glm::vec3(0, 0, 1);
    glm::vec3 up = camera.rotation * glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAtLH(camera.position, camera.position + forward, up);
    glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(camera.fieldOfViewDeg),
                                           static_cast<float>(size.x) / size.y, camera.nearPlane, camera.farPlane);
    glm::vec4 clip = proj * view * glm::vec4(point, 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

// One small offscreen window and renderer for a whole test suite.
class RendererFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 640;

    static void SetUpTestSuite() {
        UseOffscreenVideo();
        WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.resizable = false;
        std::string error;
        window = Window::Create(options, error).release();
        ASSERT_NE(window, nullptr) << error;
        RendererOptions rendererOptions;
        rendererOptions.assetDirectory = GARRISON_ASSET_DIR;
        renderer = Renderer::Create(rendererOptions, window->ProcLoader(), error).release();
        ASSERT_NE(renderer, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete renderer;
        delete window;
        renderer = nullptr;
        window = nullptr;
    }
    // A machine of this kind always has the offscreen renderer: its absence is a failure, not a skip.
    void SetUp() override { ASSERT_NE(renderer, nullptr) << "no renderer"; }

    Image Draw(const RenderFrame& frame, glm::ivec2 size = {kWidth, kHeight}) {
        renderer->Render(frame, size);
        return renderer->ReadPixels();
    }

    // A frame with nothing in it but the clear colour: UI tests read exact colours against it.
    static RenderFrame EmptyFrame(glm::vec4 clear = {0.0f, 0.0f, 0.0f, 1.0f}) {
        RenderFrame frame;
        frame.clearColor = clear;
        return frame;
    }

    static inline Window* window = nullptr;
    static inline Renderer* renderer = nullptr;
};

}  // namespace rendertest
