#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/FieldList.h"

namespace platform {

class PlatformScene;
class PlatformResources;
class SceneObject;

// Builds object trees from the JSON of templates and scenes:
//   {"name", "layer", "active", "position", "rotation" (Euler degrees), "scale",
//    "components": [{"type": "ClassName", field: value, ...}], "children": [...]}
// or an instance of a template: {"template": "Prefabs/X", "name", placement..., "active",
//    "components": [{"type": ..., overrides of the root's behaviour of that type}],
//    "overrides": {"Child/Path#Type": {field: value}}}.
// Errors read "file: /json/pointer: reason", for every error of the JSON library too. Objects
// may nest PlatformResources::kMaxObjectDepth deep, template instances counted with their depth.
class ObjectLoader {
public:
    ObjectLoader(PlatformScene& scene, PlatformResources& resources, std::string file);

    SceneObject* BuildTemplate(const nlohmann::json& j, std::string& error);
    bool BuildScene(const nlohmann::json& j, std::vector<SceneObject*>& roots, std::string& error);

private:
    // `depth` is that of the object built: 1 for a root.
    SceneObject* Build(const nlohmann::json& j, SceneObject* parent, const std::string& pointer, int depth,
                       std::string& error);
    // The work of Build; `created` is set as soon as the object exists, so Build can remove it.
    SceneObject* BuildObject(const nlohmann::json& j, SceneObject* parent, const std::string& pointer, int depth,
                             SceneObject*& created, std::string& error);
    bool ApplyPlacement(const nlohmann::json& j, SceneObject& o, const std::string& pointer, std::string& error);
    // classKey: the key that names the component's class (skipped), or nullptr for overrides.
    bool ApplyFields(const nlohmann::json& j, Behaviour& b, const std::string& pointer, std::string& error,
                     const char* classKey);
    bool ResolveFixups(std::string& error);
    std::string Fail(const std::string& pointer, const std::string& reason) const;

    PlatformScene& scene;
    PlatformResources& resources;
    std::string file;
    FieldLoadContext ctx;
    std::vector<SceneObject*> fileRoots;  // the roots references are resolved against
    bool multiRoot = false;
};

}  // namespace platform
