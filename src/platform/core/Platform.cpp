/*
 * Builds, holds and tears down the single engine context, and loads its settings. The constructor
 * makes the scene before the services that need it, then registers the frame systems and hands out
 * callbacks that tie the services together. The destructor takes the scene down first and gives up
 * the context slot last. Settings are applied file by file, and a changed layer table is accepted
 * only while the physics world is still empty.
 */
#include "platform/core/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"

#include "platform/services/MemoryPrefs.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/services/PlatformPool.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/ScriptedAds.h"

namespace platform {

namespace {
Platform* current = nullptr;
}

// Asks the platform for the ad service on each call instead of keeping a pointer, so a service
// installed through SetAds is the one updated from the next call on.
struct Platform::ServicePump : FrameSystem {
    explicit ServicePump(Platform& p) : platform(p) {}
    void BeforeUpdate(float realDt) override { platform.Ads().Update(realDt); }
    Platform& platform;
};

// A second context would silently rebind every instance static and table of the game to
// itself, so this is checked in every build, not only where asserts are compiled in.
[[noreturn]] static void Fatal(const char* message) {
    std::fprintf(stderr, "fatal: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

Platform::Platform(const Options& options) : random(options.seed) {
    if (current) Fatal("only one Platform context may exist at a time: destroy the first before making another");
    // Set before any service exists, so a constructor below that calls Current() gets this
    // context, with the services after it still null.
    current = this;
    prefs = std::make_unique<MemoryPrefs>();
    analytics = std::make_unique<RecordingAnalytics>();
    ads = std::make_unique<ScriptedAds>();
    scene = std::make_unique<PlatformScene>(this);
    resources = std::make_unique<PlatformResources>(*scene, options.assetRoot);
    pool = std::make_unique<PlatformPool>(*scene);
    physics = std::make_unique<PlatformPhysics>(*scene, layers);
    scene->AddSystem(physics.get());
    ui = std::make_unique<PlatformUi>(*scene);
    // The input is given the ui's pointer, so the ui is made first and, in the destructor, goes
    // after the input.
    input = std::make_unique<PlatformInput>(*scene, ui.get());
    scene->AddSystem(input.get());
    tween = std::make_unique<PlatformTween>(*scene);
    scene->AddSystem(tween.get());
    scene->AddSystem(pool.get());
    // The app's pause and resume reach every active behaviour.
    app.AddPauseListener([this](bool paused) { scene->SendApplicationPause(paused); });
    pump = std::make_unique<ServicePump>(*this);
    scene->AddSystem(pump.get());
    scene->AddSystem(ui.get());  // lays out in Render, before the renderer (added later) reads it
    resources->SetLayerLookup([this](const std::string& name) { return layers.LayerOf(name); });
    // The scene exists before the resources, so it reaches the scene files through this callback,
    // which looks up `resources` only when called.
    scene->SetSceneBuilder([this](const std::string& name, std::vector<SceneObject*>& roots, std::string& error) {
        return resources->BuildScene(name, roots, error);
    });
}

Platform::~Platform() {
    // The scene goes first, while every service is still there for OnDestroy hooks.
    scene.reset();
    tween.reset();
    input.reset();
    ui.reset();
    pump.reset();
    physics.reset();
    pool.reset();
    resources.reset();
    // Cleared after the resets, so code they run can still call Current(). The members not reset
    // here, such as prefs, analytics and ads, are destroyed after this point, when Current()
    // aborts.
    current = nullptr;
}

// Stops at the first failure and keeps what was already applied: a bad Settings/Ads leaves the new
// layers and services in place, with adsSettings unchanged.
bool Platform::LoadProjectSettings(std::string& error) {
    const std::string path = "Settings/Project";
    const auto text = resources->ReadText(path, error);
    if (!text) return false;
    const auto file = resources->Resolve(path);
    const std::string projectFile = file ? file->string() : path;
    auto parsed = PhysicsLayers::Parse(*text, projectFile, error);
    if (!parsed) return false;
    if (!SetLayers(*parsed, error)) {
        // SetLayers knows no file, so its reason gets the file name here.
        error = projectFile + ": " + error;
        return false;
    }

    const auto read = [this, &error](const std::string& settingsPath, std::string& fileName) -> std::optional<std::string> {
        auto content = resources->ReadText(settingsPath, error);
        const auto found = resources->Resolve(settingsPath);
        fileName = found ? found->string() : settingsPath;
        return content;
    };
    std::string fileName;
    const auto servicesText = read("Settings/Services", fileName);
    if (!servicesText) return false;
    auto parsedServices = ServiceSettings::Parse(*servicesText, fileName, error);
    if (!parsedServices) return false;
    services = *parsedServices;
    const auto adsText = read("Settings/Ads", fileName);
    if (!adsText) return false;
    auto parsedAds = LocalAdNetwork::ParseAdsSettings(*adsText, fileName, error);
    if (!parsedAds) return false;
    adsSettings = *parsedAds;
    return true;
}

bool Platform::SetLayers(const PhysicsLayers& table, std::string& error) {
    // An equal table succeeds even with colliders in the world, so the same settings can be loaded
    // again later.
    if (table == layers) return true;
    if (const int built = physics->BuiltCount(); built > 0) {
        error = "the physics layers cannot change once colliders are built (" + std::to_string(built) +
                " colliders and bodies in the world); load the project settings before creating any collider";
        spdlog::error("{}", error);
        return false;
    }
    layers = table;
    physics->OnLayersChanged();
    return true;
}

Platform& Platform::Current() {
    if (!current) Fatal("no Platform context: create one first (each test builds its own)");
    return *current;
}

bool Platform::HasCurrent() { return current != nullptr; }

}  // namespace platform
