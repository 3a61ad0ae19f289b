#include "bench/RenderSceneBench.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/DesktopFrontEnd.h"
#include "app/GameApp.h"
#include "platform/animation/AnimationController.h"
#include "platform/visual/Camera.h"
#include "platform/visual/MeshRenderer.h"
#include "platform/core/Platform.h"
#include "render/Renderer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kFramesPerRun = 300;
constexpr int kSyncedFramesPerRun = 120;
constexpr double kFrame = 1.0 / 60.0;

double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    return 0.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return std::round(median * 10.0) / 10.0;
}

// Circles about where it was put, turning as it goes: objects that move every frame.
class BenchDrifter : public platform::Behaviour {
public:
    glm::vec3 centre{0.0f};
    float radius = 0.5f;
    float speed = 1.0f;
    float phase = 0.0f;

    void Update() override {
        phase += Scene().GetClock().DeltaTime() * speed;
        Object().SetPosition(centre + glm::vec3(std::cos(phase), 0.0f, std::sin(phase)) * radius);
        Object().SetEulerAngles({0.0f, -glm::degrees(phase), 0.0f});
    }
};

// Ground points spread evenly over the picture, the way an army fills the view: a grid in
// screen space, each cell's ray met with the ground. Without a camera, a square around the origin.
std::vector<glm::vec3> GroundInView(platform::Platform& ctx, int count, float aspect) {
    std::vector<glm::vec3> points;
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * aspect))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    platform::Camera* camera = ctx.Scene().FindBehaviour<platform::Camera>();
    for (int i = 0; i < count; ++i) {
        const float u = (static_cast<float>(i % columns) + 0.5f) / columns;  // 0..1 across
        const float v = (static_cast<float>(i / columns) + 0.5f) / rows;     // 0..1 down
        if (!camera) {
            points.push_back(glm::vec3((u - 0.5f) * 30.0f, 0.0f, (0.5f - v) * 30.0f));
            continue;
        }
        const platform::SceneObject& eye = camera->Object();
        const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
        // The upper rows of a tilted view may look over the ground: keep to its lower 80%.
        const float y = (0.6f - 1.6f * v) * tanHalf, x = (2.0f * u - 1.0f) * tanHalf * aspect * 0.9f;
        const glm::vec3 ray = eye.Forward() + eye.Right() * x + eye.Up() * y;
        const glm::vec3 from = eye.Position();
        if (ray.y > -1e-3f)
            points.push_back(glm::vec3(from.x + x * 20.0f, 0.0f, from.z + 20.0f));
        else
            points.push_back(from + ray * (-from.y / ray.y));
    }
    return points;
}

// Mixed primitives over the view: a quarter drift about, a tenth walk (posed by their
// controller), half cast blob shadows.
void AddExtraObjects(platform::Platform& ctx, int count) {
    using platform::Primitive;
    const Primitive kinds[] = {Primitive::Capsule, Primitive::Sphere, Primitive::Box, Primitive::Cylinder,
                               Primitive::Cone};
    const glm::vec4 colors[] = {{0.2f, 0.45f, 0.95f, 1.0f},
                                {0.95f, 0.3f, 0.25f, 1.0f},
                                {0.95f, 0.8f, 0.2f, 1.0f},
                                {0.6f, 0.35f, 0.85f, 1.0f},
                                {0.3f, 0.85f, 0.8f, 1.0f}};
    const std::vector<glm::vec3> ground = GroundInView(ctx, count, 540.0f / 960.0f);
    platform::PlatformScene& scene = ctx.Scene();
    for (int i = 0; i < count; ++i) {
        platform::SceneObject* o = scene.CreateObject("BenchObject");
        o->SetActive(false);  // controller states go in before it wakes
        const Primitive kind = kinds[i % 5];
        const float lift = kind == Primitive::Capsule || kind == Primitive::Cylinder ? 0.5f : 0.25f;
        const glm::vec3 at = ground[static_cast<size_t>(i)] + glm::vec3(0.0f, lift, 0.0f);
        o->SetPosition(at);
        o->SetLocalScale(glm::vec3(0.5f));
        auto* mesh = o->Add<platform::MeshRenderer>();
        mesh->primitive = kind;
        mesh->color = colors[(i / 5) % 5];
        mesh->castShadow = i % 2 == 0;
        mesh->shadowRadius = 0.3f;
        if (i % 4 == 1) {
            auto* drifter = o->Add<BenchDrifter>();
            drifter->centre = at;
            drifter->radius = 0.2f + 0.1f * static_cast<float>(i % 3);
            drifter->speed = 0.8f + 0.2f * static_cast<float>(i % 5);
            drifter->phase = static_cast<float>(i) * 0.37f;
        }
        if (i % 10 == 3) {
            auto* anim = o->Add<platform::AnimationController>();
            anim->AddState({"Walk", 0.8f, true, "AnimState", 1});
            anim->SetInteger("AnimState", 1);
        }
        o->SetActive(true);
    }
}

}  // namespace

nlohmann::json RunRenderSceneBench(int runs, int extraObjects, const std::string& assetDir) {
    nlohmann::json result = {{"bench", "render"}};
    runs = std::max(runs, 1);
    std::error_code ec;
    const std::string sceneName =
        fs::exists(fs::path(assetDir) / "Scenes" / "Sandbox.json", ec) ? "Sandbox" : "Start";
    const fs::path dataDir =
        fs::temp_directory_path() / ("garrison-render-bench-" + std::to_string(::getpid()));
    fs::remove_all(dataDir, ec);

    FrontEndOptions frontEndOptions;
    frontEndOptions.width = 540;
    frontEndOptions.height = 960;
    frontEndOptions.vsync = false;
    frontEndOptions.assetDirectory = assetDir;
    std::string error;
    auto frontEnd = DesktopFrontEnd::Create(frontEndOptions, error);
    if (!frontEnd) {
        result["error"] = error;
        return result;
    }
    std::vector<double> fps, synced;
    {
        AppOptions options;
        options.assetDir = assetDir;
        options.dataDir = dataDir.string();
        options.scene = sceneName;
        options.seed = 1;
        GameApp app(options);
        if (!app.Boot(error)) {
            result["error"] = error;
            fs::remove_all(dataDir, ec);
            return result;
        }
        frontEnd->Attach(app.Ctx());
        AddExtraObjects(app.Ctx(), std::max(extraObjects, 0));
        // Frames per second as the player gets them: the GPU works on one frame while the
        // next is prepared, and the timing stops only once it has finished the last one.
        // Waiting for it inside every frame as well gives the cost of a frame on its own.
        auto timeFrames = [&](int frames, bool waitEachFrame) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) frontEnd->Step(kFrame, waitEachFrame);
            frontEnd->GetRenderer().Finish();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return frames / std::max(seconds, 1e-9);
        };
        for (int run = 0; run < runs; ++run) {
            for (int i = 0; i < kWarmUpFrames; ++i) frontEnd->Step(kFrame, true);
            fps.push_back(timeFrames(kFramesPerRun, false));
            synced.push_back(timeFrames(kSyncedFramesPerRun, true));
        }
        const platform::RenderStats& stats = frontEnd->GetRenderer().LastStats();
        result["objects"] = stats.meshInstances;
        result["draw_calls"] = stats.drawCalls;
        result["triangles"] = stats.meshTriangles;
        frontEnd->Detach();  // while the game's context is still there
    }
    fs::remove_all(dataDir, ec);
    result["fps"] = Median(fps);
    result["fps_gpu_waited_each_frame"] = Median(synced);
    result["peak_rss_mb"] = std::round(PeakRssMb() * 10.0) / 10.0;
    result["extra_objects"] = std::max(extraObjects, 0);
    result["scene"] = sceneName;
    result["runs"] = runs;
    return result;
}
