#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"

namespace platform {

class PlatformScene;
class SceneObject;
class Template;

// The settings of one template's pool.
struct PoolOptions {
    const Template* prefab = nullptr;
    int preloadAmount = 1;
    bool limitInstances = false;
    bool limitFIFO = false;  // with a limit: reuse the oldest spawned instance instead of refusing
    int limitAmount = 50;
    bool cullDespawned = true;
    int cullAbove = 5;
    int cullDelay = 2;        // seconds between culling passes
    int cullMaxPerPass = 5;
};

// Per-template instance pools, found by template name. Spawned instances are active. An
// instance is free for reuse only once it is returned (Despawn, DespawnAll): one the game merely
// deactivated is still in use (a gold piece carried in the commander's stack is inactive), and
// one the game destroyed is forgotten.
class PlatformPool : public FrameSystem {
public:
    explicit PlatformPool(PlatformScene& scene);
    ~PlatformPool() override;

    const std::vector<std::shared_ptr<PoolOptions>>& OptionsList() const { return options; }
    bool HasOptions(const PoolOptions* descriptor) const;
    void AddOptions(std::shared_ptr<PoolOptions> descriptor);
    // Creates the pool of a descriptor already in the list and preloads its instances.
    void CreatePool(const PoolOptions& descriptor);
    bool HasPool(const std::string& templateName) const;

    // An active instance placed as the template's root, under the pool's holder; nullptr
    // when no pool has that name or its limit refuses.
    SceneObject* Spawn(const std::string& templateName);
    void Despawn(SceneObject* instance);  // only instances of a pool; others are left alone
    bool IsPooled(const SceneObject* instance) const;
    void DespawnAll();
    void DestroyInstance(SceneObject* instance);

    int LiveCount(const std::string& templateName) const;  // spawned and not returned, active or not
    int FreeCount(const std::string& templateName) const;  // returned (or preloaded), kept for reuse
    int TotalCount(const std::string& templateName) const;

    void AfterUpdate(float dt) override;  // culling passes

private:
    struct Instance {
        Ref<SceneObject> object;
        bool free = true;  // preloaded or returned; false from Spawn until Despawn
    };
    struct Pool {
        const PoolOptions* settings = nullptr;
        std::string name;
        std::vector<Instance> instances;  // in spawn order, oldest first
        float cullTimer = 0;
    };
    Pool* Find(const std::string& name);
    const Pool* Find(const std::string& name) const;
    void Prune(Pool& pool) const;
    SceneObject* MakeInstance(Pool& pool);
    Instance* Entry(const SceneObject* instance);
    SceneObject* Holder();

    PlatformScene& scene;
    std::vector<std::shared_ptr<PoolOptions>> options;
    std::vector<Pool> pools;
    Ref<SceneObject> holder;
};

}  // namespace platform
