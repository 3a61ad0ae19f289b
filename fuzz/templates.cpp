// Templates and scenes: the object files the game builds its world from. An object (or an
// object holding "objects") is read as a template, a list as a scene, the way the engine reads
// Prefabs/ and Scenes/. The engine stands over the shipped assets, so a fuzzed file may
// instance any shipped template. Any text must build or be refused with a line naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/ObjectLoader.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/PlatformScene.h"

namespace {
const std::string kFile = "Prefabs/Fuzz.json";
}  // namespace

GARRISON_FUZZ_START(fuzzsupport::Engine())

namespace {

// Builds the file as the engine would, destroys what was built and runs the deferred
// destruction; returns whether it built, with the refusal in `error`.
bool BuildAndDestroy(const nlohmann::json& document, std::string& error) {
    platform::Platform& engine = fuzzsupport::Engine();
    platform::PlatformScene& scene = engine.Scene();
    platform::ObjectLoader loader(scene, engine.Resources(), kFile);
    std::vector<platform::SceneObject*> built;
    bool ok = false;
    if (document.is_array() || (document.is_object() && document.contains("objects"))) {
        ok = loader.BuildScene(document, built, error);
    } else if (platform::SceneObject* root = loader.BuildTemplate(document, error)) {
        built.push_back(root);
        // Spawned as the game spawns a template, held inactive so that no behaviour wakes:
        // the copy remaps every reference the file made inside itself.
        built.push_back(scene.Instantiate(*root, scene.TemplateHolder(), false, true));
        ok = true;
    }
    if (!ok && error.rfind(kFile, 0) != 0) fuzzsupport::Finding("a refused file's error does not name it", error);
    for (platform::SceneObject* root : built) scene.Destroy(root);
    // Nothing built here is active, so the frame only runs the destruction.
    engine.Frame(1.0 / 60.0);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto document = platform::PlatformResources::ParseJson(text, kFile, error);
    if (!document) {
        if (error.rfind(kFile, 0) != 0) fuzzsupport::Finding("a refused file's error does not name it", error);
        return 0;
    }
    // The first build may load and keep shipped templates the file names; the second must
    // leave exactly what it found, built or refused.
    const bool ok = BuildAndDestroy(*document, error);
    platform::PlatformScene& scene = fuzzsupport::Engine().Scene();
    const size_t before = scene.ObjectCount();
    std::string again;
    if (BuildAndDestroy(*document, again) != ok || again != error)
        fuzzsupport::Finding("the same file built differently the second time", error + "\n" + again);
    if (scene.ObjectCount() != before)
        fuzzsupport::Finding(ok ? "a destroyed file left objects behind" : "a refused file left objects behind", error);
    return 0;
}
