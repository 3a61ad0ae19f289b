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

// Per-template instance pools, found by template name. Spawned instances are active;
// an instance the game deactivated without returning it counts as free and is reused,
// and one the game destroyed is forgotten.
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

    int LiveCount(const std::string& templateName) const;  // spawned and still active
    int FreeCount(const std::string& templateName) const;  // kept for reuse
    int TotalCount(const std::string& templateName) const;

    void AfterUpdate(float dt) override;  // culling passes

private:
    struct Pool {
        const PoolOptions* settings = nullptr;
        std::string name;
        std::vector<Ref<SceneObject>> instances;  // in spawn order, oldest first
        float cullTimer = 0;
    };
    Pool* Find(const std::string& name);
    const Pool* Find(const std::string& name) const;
    void Prune(Pool& pool) const;
    SceneObject* MakeInstance(Pool& pool);
    SceneObject* Holder();

    PlatformScene& scene;
    std::vector<std::shared_ptr<PoolOptions>> options;
    std::vector<Pool> pools;
    Ref<SceneObject> holder;
};

}  // namespace platform
