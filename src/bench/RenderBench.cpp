/*
 * Measures the frame rate of a synthetic scene drawn straight through the renderer, without the
 * game. BenchScene builds its fixed parts once, and its Step fills one reused frame with whatever
 * moves, from the frame number alone. RunRenderBench opens a window, creates a renderer on it, and
 * for each run draws some untimed frames before the timed ones. The frame number runs on across
 * runs, so later runs continue the animation.
 */
#include "bench/RenderBench.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "render/Renderer.h"
#include "render/Window.h"

namespace platform {

namespace {

constexpr int kFramesPerRun = 300;
constexpr int kWarmUpFrames = 20;

// The highest resident memory of the whole process so far, start-up included, and not of the timed
// frames alone. Gives 0 where /proc has no such line.
double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The text after the label starts with blanks and ends in a unit; stod skips the first and
        // stops at the second, so "VmHWM:  204800 kB" gives 200.
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    }
    return 0.0;
}

std::string DefaultAssetDirectory() {
    std::string beside;
    // SDL ends this path with a separator, so the folder name can be added directly. The string
    // belongs to the caller and has to go back through SDL_free.
    if (char* base = SDL_GetBasePath()) {
        beside = std::string(base) + "assets";
        SDL_free(base);
    }
    std::error_code ec;
    if (!beside.empty() && std::filesystem::is_directory(beside, ec)) return beside;
    return "assets";
}

// A moving object's template: kind, colour and shadow are set once, while Step works out the world
// matrix on a copy each frame.
struct Mover {
    MeshInstance mesh;
    glm::vec3 base;
    float phase;
    float scale;
};

// A frame shaped like a level: ground, a walled base with buildings, the extra objects as
// soldiers and props, bars above a share of them, effects, trails and the HUD.
class BenchScene {
public:
    explicit BenchScene(int extraObjects) {
        frame.camera.position = glm::vec3(0.0f, 22.0f, -20.0f);
        frame.camera.rotation = glm::quat(glm::radians(glm::vec3(48.0f, 0.0f, 0.0f)));
        frame.camera.fieldOfViewDeg = 50.0f;
        MeshInstance ground;
        ground.kind = PrimitiveKind::Plane;
        ground.world = glm::scale(glm::mat4(1.0f), glm::vec3(80.0f, 1.0f, 120.0f));
        ground.color = glm::vec4(0.45f, 0.68f, 0.35f, 1.0f);
        statics.push_back(ground);
        for (int i = 0; i < 40; ++i) {  // walls and buildings
            MeshInstance wall;
            wall.kind = PrimitiveKind::Box;
            // Four rows of ten, 4 apart in x and 10 in z: i = 23 is column 3 of row 2, at x = -6
            // and z = 14.
            float x = -18.0f + (i % 10) * 4.0f, z = -6.0f + (i / 10) * 10.0f;
            wall.world = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 1.0f, z)), glm::vec3(3.0f, 2.0f, 1.0f));
            wall.color = glm::vec4(0.75f, 0.7f, 0.6f, 1.0f);
            statics.push_back(wall);
        }
        const PrimitiveKind kinds[] = {PrimitiveKind::Capsule, PrimitiveKind::Sphere, PrimitiveKind::Box,
                                       PrimitiveKind::Cylinder, PrimitiveKind::Cone};
        const glm::vec4 colors[] = {{0.2f, 0.45f, 0.95f, 1.0f}, {0.95f, 0.3f, 0.25f, 1.0f}, {0.95f, 0.8f, 0.2f, 1.0f},
                                    {0.6f, 0.35f, 0.85f, 1.0f}, {0.3f, 0.85f, 0.8f, 1.0f}};
        // The smallest square grid that holds all objects: 2000 need a side of 45, as 44 * 44 is
        // only 1936. The lower bound of 1 keeps the side from being zero.
        int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(std::max(extraObjects, 1)))));
        for (int i = 0; i < extraObjects; ++i) {
            Mover m;
            m.mesh.kind = kinds[i % 5];
            // The colour moves on only after all five kinds have had it, which gives 25 pairs
            // before one repeats. Object 7 is a box in the second colour.
            m.mesh.color = colors[(i / 5) % 5];
            m.mesh.castsBlobShadow = true;
            m.mesh.shadowRadius = 0.45f;
            // The grid covers the same 48 by 60 area for any count, so more objects means denser
            // rows and not a larger scene. With a side of 45, object 100 is in column 10 of row 2,
            // near x = -13.3 and z = -5.3.
            m.base = glm::vec3(-24.0f + 48.0f * (i % side) / side, 0.0f, -8.0f + 60.0f * (i / side) / side);
            m.phase = static_cast<float>(i) * 0.37f;
            m.scale = 0.5f;
            movers.push_back(m);
        }
        // Only width and colour are set here; the points are added to copies in Step.
        for (int i = 0; i < 12; ++i) {
            TrailStrip t;
            t.width = 0.15f;
            t.color = glm::vec4(1.0f, 0.9f, 0.4f, 1.0f);
            trails.push_back(t);
        }
    }

    // Returns a reference to the scene's own frame, which the next call overwrites. Clearing and
    // refilling its vectors keeps their storage, so steady frames need few new allocations.
    const RenderFrame& Step(int frameIndex) {
        float time = static_cast<float>(frameIndex) / 60.0f;
        // The fixed meshes go in first and the movers follow in order, so mover n is at
        // statics.size() + n. The world bars below rely on this.
        frame.meshes.assign(statics.begin(), statics.end());
        for (const Mover& m : movers) {
            MeshInstance mesh = m.mesh;
            glm::vec3 p = m.base + glm::vec3(std::sin(time + m.phase) * 0.3f, 0.0f, std::cos(time * 0.7f + m.phase) * 0.3f);
            // Height of the centre before scaling. At scale 0.5 the tall kinds sit at 0.5 and the
            // others at 0.25.
            float lift = m.mesh.kind == PrimitiveKind::Capsule || m.mesh.kind == PrimitiveKind::Cylinder ? 1.0f : 0.5f;
            p.y = lift * m.scale;
            // Applied from right to left: scale, then turn, then move. Moving before turning would
            // swing the objects around the world origin.
            mesh.world = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p), time + m.phase, glm::vec3(0, 1, 0)),
                                    glm::vec3(m.scale));
            frame.meshes.push_back(mesh);
        }
        frame.effects.clear();
        for (int i = 0; i < 24; ++i) {
            BillboardEffect e;
            e.kind = static_cast<EffectKind>(i % 4);
            e.position = glm::vec3(-12.0f + i, 1.5f, 10.0f + (i % 3) * 4.0f);
            e.size = 1.5f;
            // Age loops through 0 to 1, and the offset per effect keeps them out of step: at time
            // 0.5, effect 5 has 0.5 + 0.65 = 1.15, which wraps to 0.15.
            e.age = std::fmod(time + i * 0.13f, 1.0f);
            e.seed = static_cast<float>(i) * 0.61f;
            e.color = e.kind == EffectKind::Smoke ? glm::vec4(0.6f, 0.6f, 0.6f, 1.0f) : glm::vec4(1.0f, 0.6f, 0.15f, 1.0f);
            frame.effects.push_back(e);
        }
        frame.trails.clear();
        for (size_t t = 0; t < trails.size(); ++t) {
            // A copy, so each frame starts without points. The eight points lie 0.4 apart and move
            // at 6 units per second, jumping back after 10 units.
            TrailStrip trail = trails[t];
            for (int k = 0; k < 8; ++k)
                trail.points.push_back(glm::vec3(-10.0f + t * 2.0f, 1.2f, 4.0f + std::fmod(time * 6.0f, 10.0f) + k * 0.4f));
            frame.trails.push_back(trail);
        }
        frame.worldCanvases.clear();
        // At most 60 bars, however many objects there are.
        for (size_t i = 0; i < movers.size() && i < 60; ++i) {
            WorldCanvas bar;
            // Spreads the bars over the movers. The % applies to the product before statics.size()
            // is added, so the index stays in the mover part: with 2000 movers the stride is 34,
            // and bar 59 wraps from 2006 to mover 6. Column 3 of the matrix is the mover's
            // position.
            bar.position = frame.meshes[statics.size() + i * (movers.size() / 60 + 1) % movers.size()].world[3];
            bar.position.y += 1.2f;
            bar.commands.push_back(UiCommand::Rect(-50, -8, 100, 16, glm::vec4(0, 0, 0, 0.6f), "Bar"));
            // Inset by 2 on each side of the backing, with a fill that swings between 0.3 and 1.
            bar.commands.push_back(UiCommand::Filled(-48, -6, 96, 12, glm::vec4(0.9f, 0.2f, 0.2f, 1), FillMethod::Horizontal,
                                                     0.3f + 0.7f * std::fabs(std::sin(time + i)), "Bar"));
            frame.worldCanvases.push_back(bar);
        }
        BuildHud(frameIndex);
        return frame;
    }

private:
    // Laid out on a canvas of 1080 by 1920, twice the window in each direction; the bottom strip
    // ends at 1820 + 100.
    void BuildHud(int frameIndex) {
        std::vector<UiCommand>& ui = frame.screenUi;
        ui.clear();
        ui.push_back(UiCommand::Rect(30, 30, 1020, 150, glm::vec4(0.1f, 0.1f, 0.15f, 0.7f), "Panel"));
        ui.push_back(UiCommand::Rect(60, 55, 100, 100, glm::vec4(1.0f), "Gold_1"));
        // The number grows with the frame, so this text is new in every frame, unlike the other
        // labels.
        ui.push_back(UiCommand::Text(std::to_string(1200 + frameIndex), 170, 55, 300, 100, 64, glm::vec4(1.0f),
                                     TextAlignH::Left));
        ui.push_back(UiCommand::Rect(540, 55, 100, 100, glm::vec4(1.0f), "Gold_2"));
        ui.push_back(UiCommand::Text("350", 650, 55, 300, 100, 64, glm::vec4(1.0f), TextAlignH::Left));
        ui.push_back(UiCommand::Rect(140, 210, 800, 40, glm::vec4(0, 0, 0, 0.5f), "Bar"));
        ui.push_back(UiCommand::Filled(146, 216, 788, 28, glm::vec4(1.0f, 0.8f, 0.2f, 1.0f), FillMethod::Horizontal, 0.4f, "Bar"));
        ui.push_back(UiCommand::Text("关卡 3 · Level 3", 140, 255, 800, 60, 40, glm::vec4(1.0f)));
        const char* icons[] = {"Icon_Settings", "Icon_Attack", "Icon_Nuclear", "Icon_Gunship", "ADsGold"};
        for (int i = 0; i < 5; ++i) {
            float y = 400.0f + i * 190.0f;
            ui.push_back(UiCommand::Rect(890, y, 160, 160, glm::vec4(0.25f, 0.45f, 0.85f, 1.0f), "Button"));
            ui.push_back(UiCommand::Rect(910, y + 20, 120, 120, glm::vec4(1.0f), icons[i]));
            ui.push_back(UiCommand::Filled(890, y, 160, 160, glm::vec4(0, 0, 0, 0.5f), FillMethod::Radial, 0.3f, "Circle"));
        }
        ui.push_back(UiCommand::Rect(340, 1400, 400, 400, glm::vec4(1.0f), "Joystick_Base"));
        ui.push_back(UiCommand::Rect(470, 1530, 140, 140, glm::vec4(1.0f), "Joystick_Knob"));
        ui.push_back(UiCommand::Rect(0, 1820, 1080, 100, glm::vec4(0.15f, 0.15f, 0.15f, 1.0f)));
        ui.push_back(UiCommand::Text("Banner · 广告", 0, 1820, 1080, 100, 40, glm::vec4(0.9f)));
    }

    RenderFrame frame;
    std::vector<MeshInstance> statics;
    std::vector<Mover> movers;
    std::vector<TrailStrip> trails;
};

}  // namespace

nlohmann::json RunRenderBench(int runs, int extraObjects, const std::string& assetDirectory) {
    nlohmann::json result = {{"bench", "render"}};
    runs = std::max(runs, 1);
    WindowOptions windowOptions;
    windowOptions.width = 540;
    windowOptions.height = 960;
    // With vsync on, the display's refresh rate would cap the figure.
    windowOptions.vsync = false;
    windowOptions.resizable = false;
    std::string error;
    auto window = Window::Create(windowOptions, error);
    if (!window) {
        result["error"] = error;
        return result;
    }
    RendererOptions rendererOptions;
    rendererOptions.assetDirectory = assetDirectory.empty() ? DefaultAssetDirectory() : assetDirectory;
    // The renderer gets its GL functions through the window, so the window has to exist first.
    // Being declared later, the renderer is also destroyed before it.
    auto renderer = Renderer::Create(rendererOptions, window->ProcLoader(), error);
    if (!renderer) {
        result["error"] = error;
        return result;
    }
    BenchScene scene(std::max(extraObjects, 0));
    std::vector<double> fps;
    // Never reset: run 0 times frames 20 to 319 and run 1 times frames 340 to 639.
    int frameIndex = 0;
    for (int run = 0; run < runs; ++run) {
        auto renderOne = [&]() {
            window->PumpEvents();
            WindowEvent event;
            // The body is empty on purpose: events are taken off the queue and dropped, so input
            // or a close request does not end the benchmark.
            while (window->PollEvent(event)) {
            }
            renderer->Render(scene.Step(frameIndex++), window->DrawableSize());
            // Waits for the GPU before presenting, so each frame's time covers its drawing and not
            // just the handing over of commands.
            renderer->Finish();
            window->Present();
        };
        for (int i = 0; i < kWarmUpFrames; ++i) renderOne();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerRun; ++i) renderOne();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fps.push_back(kFramesPerRun / std::max(seconds, 1e-9));
    }
    std::sort(fps.begin(), fps.end());
    double median = fps.size() % 2 ? fps[fps.size() / 2] : 0.5 * (fps[fps.size() / 2 - 1] + fps[fps.size() / 2]);
    result["fps"] = std::round(median * 10.0) / 10.0;
    result["peak_rss_mb"] = std::round(PeakRssMb() * 10.0) / 10.0;
    result["runs"] = runs;
    // These counts describe the last frame drawn, not an average. The scene holds the same number
    // of meshes in every frame.
    result["objects"] = renderer->LastStats().meshInstances;
    result["draw_calls"] = renderer->LastStats().drawCalls;
    result["triangles"] = renderer->LastStats().meshTriangles;
    return result;
}

}  // namespace platform
