#pragma once
#include <string>

namespace platform {

class SceneObject;

// A template (prefab): a tree of objects loaded from a JSON asset and held inactive
// outside every scene. Instantiate copies it. Owned by PlatformResources for the whole run.
class Template {
public:
    Template(std::string path, SceneObject* root) : path(std::move(path)), root(root) {}
    const std::string& Path() const { return path; }
    const std::string& Name() const;
    SceneObject* Root() const { return root; }

private:
    std::string path;
    SceneObject* root;
};

}  // namespace platform
