#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class PlatformPool;
struct PoolOptions;
class SceneObject;
class Template;
}  // namespace platform

// The one place the game gets instances of often-spawned templates (gold pieces, bullets,
// effects). Keeps the registered templates and one pool descriptor each; the pools
// themselves belong to PlatformPool and are found by template name, so registered
// templates need unique names. Spawned instances come back active.
class ObjPool : public platform::Behaviour {
public:
    static inline ObjPool* instance = nullptr;

    platform::PlatformPool* platformPool = nullptr;      // the context's pool unless set before creation
    std::vector<const platform::Template*> objTra_List;  // editor entries, then run-time registrations

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance; the object survives level-scene loads
    void Start() override;  // OnPoolInit
    void OnDestroy() override;

    // Registers every editor entry that holds a template and has no descriptor yet.
    void OnPoolInit();
    // Registers a template at run time; a template already in the list is left alone.
    void OnAddPool(const platform::Template* obj);
    void RegisterPool(const std::shared_ptr<platform::PoolOptions>& descriptor, int preloadAmount,
                      bool limitInstances, bool limitFIFO, int limitAmount, bool cullDespawned, int cullAbove,
                      int cullDelay, int cullMaxPerPass);

    // Each returns the spawned, active instance, or nullptr when there is no such pool.
    platform::SceneObject* GetPoolObj(int id);
    platform::SceneObject* GetPoolObj(int _id, platform::SceneObject* _parent, bool _worldPosStart);
    platform::SceneObject* GetPoolObj(const std::string& name);
    platform::SceneObject* GetPoolObj(const std::string& _name, platform::SceneObject* _parent,
                                      bool _worldPosStart);
    platform::SceneObject* GetPoolObj(const platform::Template* _obj);
    platform::SceneObject* GetPoolObj(const platform::Template* _obj, platform::SceneObject* _parent,
                                      bool _worldPosStart);

    void OnDespawn(platform::SceneObject* _obj);
    void OnDespawn(const platform::Ref<platform::SceneObject>& _tra);  // by a kept reference
    void OnDespawnAll();
    void OnDestroyObj(platform::SceneObject* obj);

    const std::vector<std::shared_ptr<platform::PoolOptions>>& Descriptors() const { return descriptorList; }

private:
    void Register(const platform::Template* prefab);
    const platform::Template* Entry(int id) const;
    platform::SceneObject* Place(platform::SceneObject* spawned, platform::SceneObject* parent,
                                 bool keepWorld);

    std::vector<std::shared_ptr<platform::PoolOptions>> descriptorList;
};
