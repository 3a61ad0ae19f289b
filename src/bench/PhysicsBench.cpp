/*
 * Times the physics step of a fixed, crowded scene and reports the median, lowest and highest of
 * the per-run means. RunPhysicsBench combines the layer list written here with the solver tuning
 * of the project file, then has RunOnce build a new world for each run. RunOnce fills that world
 * from a seeded generator, steps it untimed to get past the start, and then times the remaining
 * steps, counting the messages of each.
 */
#include "bench/PhysicsBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

constexpr int kCrates = 500;
constexpr int kUnits = 300;
constexpr int kTriggers = 100;
constexpr int kWarmUpSteps = 100;
constexpr int kTimedSteps = 300;
// Simulated seconds per step: the warm-up covers 100 * 0.02 = 2 s and the timed part 300 * 0.02 =
// 6 s.
constexpr float kStep = 0.02f;
constexpr float kHalfField = 40.0f;

// Triggers meet every layer here, the costly case: each one also sees the crates it covers.
const char* kLayers = R"({"layers": ["Default", "Plane", "Wall", "PlayerSoldier"]})";

// A unit's circular path. The position is worked out from the time alone and not added up step by
// step, so rounding errors do not build up and the same step gives the same place in every run.
struct Walker {
    BodyId body;
    glm::vec2 centre{0.0f};
    float radius = 1.0f;
    float angularSpeed = 1.0f;
    float phase = 0.0f;

    // The height of 0.9 is half the 1.8 given to the capsule in RunOnce; change the two together.
    glm::vec3 At(float time) const {
        float a = phase + angularSpeed * time;
        return {centre.x + radius * std::cos(a), 0.9f, centre.y + radius * std::sin(a)};
    }
};

struct BenchRun {
    double stepMs = 0.0;
    double messagesPerStep = 0.0;
};

BenchRun RunOnce(const PhysicsLayers& layers, uint32_t seed) {
    PhysicsWorld world(layers);
    std::mt19937 rng(seed);
    // All random values come from one generator in call order, so adding, removing or moving a
    // call changes everything placed after it and makes figures hard to compare with earlier ones.
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

    // The sizes are half extents: a half height of 0.5 centred at -0.5 puts the top of the ground
    // at y = 0.
    ColliderDef ground = ColliderDef::Box({kHalfField, 0.5f, kHalfField});
    ground.pose.position = {0.0f, -0.5f, 0.0f};
    ground.layer = layers.LayerOf("Plane");
    world.CreateCollider(ground);
    // Sides 0 and 1 run along x at z = 40.5 and -40.5, sides 2 and 3 along z at the same distances
    // in x. With a half thickness of 0.5 the inner faces stand at 40, the edge of the ground.
    for (int side = 0; side < 4; ++side) {
        bool alongX = side < 2;
        float sign = side % 2 == 0 ? 1.0f : -1.0f;
        ColliderDef wall =
            ColliderDef::Box(alongX ? glm::vec3(kHalfField, 2.0f, 0.5f) : glm::vec3(0.5f, 2.0f, kHalfField));
        wall.pose.position = alongX ? glm::vec3(0.0f, 2.0f, sign * (kHalfField + 0.5f))
                                    : glm::vec3(sign * (kHalfField + 0.5f), 2.0f, 0.0f);
        wall.layer = layers.LayerOf("Wall");
        world.CreateCollider(wall);
    }

    for (int i = 0; i < kCrates; ++i) {
        BodyDef def;
        // A grid of 25 columns by 20 rows, 3 apart, with start heights of 1, 2 or 3. Crate 499 is
        // in column 24 and row 19, so it starts at (36, 2, 27).
        def.pose.position = {-36.0f + 3.0f * (i % 25), 1.0f + float(i % 3), -30.0f + 3.0f * (i / 25)};
        def.pose.rotation = glm::quat(glm::vec3(uniform(0, 3), uniform(0, 3), uniform(0, 3)));
        ColliderDef c = ColliderDef::Box(glm::vec3(0.4f));
        c.body = world.CreateBody(def);
        // Owners run from 1 to 500 for crates, 1000 to 1299 for units and 2000 to 2099 for
        // triggers. Raising a count far enough would make these ranges overlap.
        c.owner = 1 + i;
        world.CreateCollider(c);
    }

    std::vector<Walker> walkers(kUnits);
    for (int i = 0; i < kUnits; ++i) {
        Walker& w = walkers[i];
        // A centre at most 32 out and a radius of at most 6 keep the path within 38, short of the
        // walls at 40.
        w.centre = {uniform(-32, 32), uniform(-32, 32)};
        w.radius = uniform(2, 6);
        // Dividing by the radius gives each unit a ground speed of 2 to 4 per second whatever its
        // circle: speed 2 on radius 4 is 0.5 radians per second.
        w.angularSpeed = uniform(2, 4) / w.radius;
        w.phase = uniform(0, 6.28f);
        BodyDef def;
        def.kind = BodyKind::Kinematic;
        def.pose.position = w.At(0.0f);
        ColliderDef c = ColliderDef::Capsule(0.35f, 1.8f);
        c.body = world.CreateBody(def);
        c.layer = layers.LayerOf("PlayerSoldier");
        c.owner = 1000 + i;
        world.CreateCollider(c);
        w.body = c.body;
    }

    for (int i = 0; i < kTriggers; ++i) {
        ColliderDef c = ColliderDef::Sphere(1.5f);
        c.trigger = true;
        c.pose.position = {uniform(-35, 35), 1.0f, uniform(-35, 35)};
        c.owner = 2000 + i;
        world.CreateCollider(c);
    }

    int step = 0;
    // Shared by warm-up and timing, with `step` running on between them, so the units do not jump
    // back when timing starts. It is raised first because the bodies were created at time 0.
    auto advance = [&] {
        ++step;
        float time = step * kStep;
        for (const Walker& w : walkers) world.SetBodyPose(w.body, Pose{w.At(time), {}});
        world.Step(kStep);
    };
    for (int i = 0; i < kWarmUpSteps; ++i) advance();

    std::size_t messages = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedSteps; ++i) {
        advance();
        messages += world.Messages().size();
    }
    auto end = std::chrono::steady_clock::now();
    BenchRun run;
    run.stepMs = std::chrono::duration<double, std::milli>(end - start).count() / kTimedSteps;
    run.messagesPerStep = double(messages) / kTimedSteps;
    return run;
}

// An even count gives the mean of the middle two, so {1, 2, 3, 10} yields 2.5, a figure that no
// run need have measured.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

nlohmann::json RunPhysicsBench(int runs, const std::string& assetDir) {
    // At least one run is needed: the median, lowest and highest values below all read an element.
    runs = std::max(runs, 1);
    std::string error;
    PhysicsLayers layers = PhysicsLayers::Parse(kLayers, "bench", error).value_or(PhysicsLayers());
    const std::string projectFile = assetDir + "/Settings/Project.json";
    std::ifstream in(projectFile, std::ios::binary);
    if (!in) return {{"bench", "physics"}, {"error", "cannot read " + projectFile}};
    const std::string projectText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto project = PhysicsLayers::Parse(projectText, projectFile, error);
    if (!project) return {{"bench", "physics"}, {"error", error}};
    // Only the tuning is taken from the project file; the layers stay those of kLayers.
    layers.SetTuning(project->Tuning());
    std::vector<double> stepMs;
    std::vector<double> messages;
    for (int r = 0; r < runs; ++r) {
        // The same scene every run, so runs differ only by the machine's noise.
        BenchRun run = RunOnce(layers, 12345u);
        stepMs.push_back(run.stepMs);
        messages.push_back(run.messagesPerStep);
    }
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    return nlohmann::json{
        {"bench", "physics"},
        {"step_ms", round3(Median(stepMs))},
        {"step_ms_min", round3(*std::min_element(stepMs.begin(), stepMs.end()))},
        {"step_ms_max", round3(*std::max_element(stepMs.begin(), stepMs.end()))},
        {"runs", runs},
        {"steps_per_run", kTimedSteps},
        {"bodies", kCrates + kUnits},
        {"dynamic", kCrates},
        {"kinematic", kUnits},
        {"triggers", kTriggers},
        {"messages_per_step", std::round(Median(messages))},
        {"solver_iterations", layers.Tuning().solverIterations},
        {"deactivation_time", layers.Tuning().deactivationTime},
    };
}

}  // namespace platform
