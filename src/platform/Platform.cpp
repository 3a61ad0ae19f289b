/*
 * Builds the engine services, connects them and publishes the one current context. The scene comes
 * first because resources, pool and physics are constructed with a reference to it. Physics and
 * pool also join it as systems, while this object keeps ownership.
 */
#include "platform/Platform.h"

#include <cassert>

#include "platform/MemoryPrefs.h"
#include "platform/PlatformPhysics.h"
#include "platform/PlatformPool.h"

namespace platform {

namespace {
Platform* current = nullptr;
}

Platform::Platform(const Options& options) : random(options.seed) {
    assert(!current && "only one Platform context may exist at a time");
    current = this;
    prefs = std::make_unique<MemoryPrefs>();
    scene = std::make_unique<PlatformScene>(this);
    resources = std::make_unique<PlatformResources>(*scene, options.assetRoot);
    pool = std::make_unique<PlatformPool>(*scene);
    physics = std::make_unique<PlatformPhysics>(*scene, layers);
    scene->AddSystem(physics.get());
    scene->AddSystem(pool.get());
    // The lookup reads layers through this at call time, so it also sees the table that
    // LoadProjectSettings puts in later.
    resources->SetLayerLookup([this](const std::string& name) { return layers.LayerOf(name); });
    scene->SetSceneBuilder([this](const std::string& name, std::vector<SceneObject*>& roots, std::string& error) {
        return resources->BuildScene(name, roots, error);
    });
}

Platform::~Platform() {
    // The scene goes first, while every service is still there for OnDestroy hooks.
    scene.reset();
    physics.reset();
    pool.reset();
    resources.reset();
    // Cleared last, so Current() still works in hooks that run during teardown.
    current = nullptr;
}

bool Platform::LoadProjectSettings(std::string& error) {
    const std::string path = "Settings/Project";
    const auto text = resources->ReadText(path, error);
    if (!text) return false;
    const auto file = resources->Resolve(path);
    auto parsed = PhysicsLayers::Parse(*text, file ? file->string() : path, error);
    // A failed read or parse returns before the assignment, leaving the previous layers in place.
    if (!parsed) return false;
    layers = *parsed;
    return true;
}

Platform& Platform::Current() {
    assert(current && "no Platform context: create one first (each test builds its own)");
    return *current;
}

bool Platform::HasCurrent() { return current != nullptr; }

}  // namespace platform
