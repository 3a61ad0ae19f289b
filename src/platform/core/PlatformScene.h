#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"

namespace platform {

class Platform;

// Progress of an asynchronous level-scene load. Progress stops at 0.9 while activation
// is held back; setting allowActivation lets the next frame activate the scene.
struct SceneLoad {
    std::string name;
    float progress = 0;
    bool allowActivation = true;
    bool isDone = false;
    std::string error;  // a broken scene file: the load stops here
};

// The world: every scene object, the frame loop, time, routines, destruction and scenes.
class PlatformScene {
public:
    // Builds the root objects of a named scene, inactive; the platform's loader reads the asset.
    using SceneBuilder = std::function<bool(const std::string& name, std::vector<SceneObject*>& roots, std::string& error)>;

    static constexpr int kKeptScene = 1;   // objects kept across level loads
    static constexpr int kStartScene = 2;  // the start scene
    // Level scenes get ids from 3 upwards.

    explicit PlatformScene(Platform* platform = nullptr);
    ~PlatformScene();
    PlatformScene(const PlatformScene&) = delete;
    PlatformScene& operator=(const PlatformScene&) = delete;

    Platform& Ctx() const { return *platform; }
    Clock& GetClock() { return clock; }
    const Clock& GetClock() const { return clock; }
    RoutineScheduler& Routines() { return scheduler; }
    const ObjectRegistry& Registry() const { return registry; }

    // ---- objects ----
    // A new active object: under parent, or a root of the active scene.
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    // A new object held inactive outside the scenes, for building templates and scenes.
    SceneObject* CreateDetached(const std::string& name, SceneObject* parent = nullptr);
    // Copies a template (or any object tree) under parent; references inside the tree are
    // remapped to the copies. keepWorld: keep the original's world placement (else its local values).
    SceneObject* Instantiate(const Template& source, SceneObject* parent = nullptr, bool keepWorld = false);
    SceneObject* Instantiate(const SceneObject& source, SceneObject* parent = nullptr, bool keepWorld = false,
                             bool startInactive = false);
    // Deferred to the end of the frame (or after `delay` seconds of scaled time).
    void Destroy(SceneObject* object, float delay = 0);
    void DestroyBehaviour(Behaviour* behaviour);
    void DestroyChildren(SceneObject* object);
    // The object (a root) survives level-scene loads.
    void KeepAcrossLoads(SceneObject* object);

    std::vector<SceneObject*> Roots(int sceneId) const;
    std::vector<SceneObject*> AllRoots() const;
    // First object with this name in any scene, active ones only (roots first, then depth-first).
    SceneObject* FindObject(const std::string& name) const;
    template <class T>
    T* FindBehaviour(bool includeInactive = false) const {
        for (SceneObject* root : AllRoots())
            if (T* t = root->GetInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    size_t ObjectCount() const { return registry.LiveCount(); }

    // ---- scenes ----
    void SetSceneBuilder(SceneBuilder builder) { sceneBuilder = std::move(builder); }
    // Loads the start scene now (all creations and enables finish before any start).
    bool LoadStartScene(const std::string& name, std::string& error);
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    int ActiveSceneId() const { return levelSceneId ? levelSceneId : kStartScene; }
    const std::string& ActiveLevelSceneName() const { return levelSceneName; }

    // ---- frame ----
    void AddSystem(FrameSystem* system) { systems.push_back(system); }
    void RemoveSystem(FrameSystem* system);
    // One whole frame of `realDt` real seconds (capped), in the documented order.
    void Frame(double realDt);
    void SendApplicationPause(bool paused);

    // ---- engine internals used by SceneObject and Behaviour ----
    void OnActiveChanged(SceneObject& object);
    void OnEnabledChanged(Behaviour& behaviour);
    void RegisterBehaviour(Behaviour& behaviour);
    uint64_t NextPlacementVersion() { return ++placementCounter; }
    // Bumped by every layer change, so physics queries know when a re-sync is due.
    void NoteLayerChange() { ++layerVersion; }
    uint64_t LayerVersion() const { return layerVersion; }
    SceneObject* TemplateHolder() const { return templateHolder; }
    void DetachRoot(SceneObject* object);
    void AttachRoot(SceneObject* object, int sceneId);

private:
    enum ListKind { kFixedList = 0, kUpdateList = 1, kLateList = 2 };

    SceneObject* NewObject(const std::string& name);
    void Attach(SceneObject* object, SceneObject* parent, int sceneId);
    void RefreshActive(SceneObject& object, bool parentActive);
    // One activation: every newly active object of the trees is created before any is enabled.
    void ActivateTrees(const std::vector<SceneObject*>& tops);
    void MarkActive(SceneObject& object, std::vector<Ref<SceneObject>>& woken);
    void Activate(Behaviour& behaviour);
    void Deactivate(Behaviour& behaviour);
    void AddToList(Behaviour& b, ListKind kind);
    void RemoveFromList(Behaviour& b, ListKind kind);
    template <class Call>
    void RunList(ListKind kind, Call call);
    void CompactLists();
    void RunPendingStarts();
    void RunFixedSteps();
    void FlushDestroyed();
    void DestroyNow(SceneObject* object);
    void DestroyBehaviourNow(Behaviour* behaviour);
    void AdvanceSceneLoad();
    void ActivateLoadedScene();
    void UnloadScene(int sceneId);
    SceneObject* CopyTree(const SceneObject& source, FieldCopyContext& ctx);
    void CopyBehaviours(const SceneObject& source, FieldCopyContext& ctx);

    Platform* platform;
    ObjectRegistry registry;
    Clock clock;
    RoutineScheduler scheduler;
    std::vector<std::unique_ptr<SceneObject>> owned;  // roots and children alike; index-free
    std::vector<SceneObject*> roots;                  // every root in every scene, in creation order
    SceneObject* templateHolder = nullptr;            // inactive: templates and scenes being built
    std::vector<Behaviour*> lists[3];
    int iterating = 0;
    bool listsDirty = false;
    std::vector<Behaviour*> pendingStarts;
    std::vector<Ref<SceneObject>> pendingDestroy;  // refs: a scene unload may free them first
    std::vector<Ref<Behaviour>> pendingBehaviourDestroy;
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroy;
    std::vector<FrameSystem*> systems;
    uint64_t placementCounter = 0;
    uint64_t layerVersion = 0;

    SceneBuilder sceneBuilder;
    int nextSceneId = 3;
    int levelSceneId = 0;
    std::string levelSceneName;
    std::shared_ptr<SceneLoad> currentLoad;
    std::vector<Ref<SceneObject>> loadedRoots;  // held across frames until activation
    int loadFrames = 0;
};

}  // namespace platform
