/*
 * Registers templates with the platform's pool service, then hands out and takes back instances
 * through it. Awake settles which service is used and Start registers the editor entries, so an
 * instance can be asked for only after that. Registration runs from OnPoolInit or OnAddPool
 * through Register to RegisterPool, which fills a descriptor and creates the pool. The spawn
 * overloads funnel down: an index becomes a template, a template becomes its name, and the name
 * goes to Spawn; the variants with a parent attach the result afterwards.
 */
#include "data/ObjPool.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/services/PlatformPool.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"

namespace {
// Every pool of the game gets the same settings.
constexpr int kPreload = 1;
constexpr bool kLimit = false;
constexpr bool kFifo = false;
constexpr int kLimitAmount = 50;
constexpr bool kCull = true;
constexpr int kCullAbove = 5;
constexpr int kCullDelay = 2;
constexpr int kCullPerPass = 5;
}  // namespace

void ObjPool::DescribeFields(platform::FieldList& f) { f.Add("objTra_List", &ObjPool::objTra_List); }

void ObjPool::Awake() {
    instance = this;
    // Must be set before the first registration or spawn, since those calls use the pointer
    // without a check.
    if (!platformPool) platformPool = &Ctx().Pool();
    // Only a root can be kept; a pool under another object lives as long as that root.
    if (!Object().Parent())
        Scene().KeepAcrossLoads(&Object());
    else
        spdlog::warn("ObjPool on '{}' is not a root object: it is not kept across scene loads",
                     Object().Name());
}

void ObjPool::Start() { OnPoolInit(); }

void ObjPool::OnDestroy() {
    // A later ObjPool may have taken over the instance in its own Awake; destroying the older one
    // must not clear that.
    if (instance == this) instance = nullptr;
}

void ObjPool::Register(const platform::Template* prefab) {
    auto descriptor = std::make_shared<platform::PoolOptions>();
    descriptor->prefab = prefab;
    // Kept even before the pool exists, because OnPoolInit searches this list to see which
    // templates are done.
    descriptorList.push_back(descriptor);
    RegisterPool(descriptor, kPreload, kLimit, kFifo, kLimitAmount, kCull, kCullAbove, kCullDelay,
                 kCullPerPass);
}

// A template registered at run time before this start already has its descriptor: it
// must not get a second one.
void ObjPool::OnPoolInit() {
    for (const platform::Template* prefab : objTra_List) {
        if (!prefab) continue;
        // Also covers a template entered twice in the editor list: the second entry finds the
        // descriptor made for the first.
        const bool registered = std::any_of(descriptorList.begin(), descriptorList.end(),
                                            [prefab](const auto& d) { return d->prefab == prefab; });
        if (!registered) Register(prefab);
    }
}

void ObjPool::OnAddPool(const platform::Template* obj) {
    if (!obj) return;
    // An editor entry passed in before Start is already listed, so it returns here and gets its
    // pool from OnPoolInit.
    if (std::find(objTra_List.begin(), objTra_List.end(), obj) != objTra_List.end()) return;
    // The new template's index is the list's old size, which makes it reachable through
    // GetPoolObj(id).
    objTra_List.push_back(obj);
    Register(obj);
}

void ObjPool::RegisterPool(const std::shared_ptr<platform::PoolOptions>& descriptor, int preloadAmount,
                           bool limitInstances, bool limitFIFO, int limitAmount, bool cullDespawned,
                           int cullAbove, int cullDelay, int cullMaxPerPass) {
    // A descriptor the pool service already holds keeps its settings.
    if (!descriptor || platformPool->HasOptions(descriptor.get())) return;
    descriptor->preloadAmount = preloadAmount;
    descriptor->limitInstances = limitInstances;
    descriptor->limitFIFO = limitFIFO;
    descriptor->limitAmount = limitAmount;
    descriptor->cullDespawned = cullDespawned;
    descriptor->cullAbove = cullAbove;
    descriptor->cullDelay = cullDelay;
    descriptor->cullMaxPerPass = cullMaxPerPass;
    platformPool->AddOptions(descriptor);
    platformPool->CreatePool(*descriptor);
}

// With three entries, ids 0 to 2 pass; -1, 3 or an empty slot logs a warning and gives nullptr,
// which the template overloads pass on.
const platform::Template* ObjPool::Entry(int id) const {
    if (id < 0 || id >= static_cast<int>(objTra_List.size()) || !objTra_List[id]) {
        spdlog::warn("ObjPool: no template at index {}", id);
        return nullptr;
    }
    return objTra_List[id];
}

// A failed spawn passes through as nullptr, so callers get the same result with or without a
// parent.
platform::SceneObject* ObjPool::Place(platform::SceneObject* spawned, platform::SceneObject* parent,
                                      bool keepWorld) {
    if (spawned) spawned->SetParent(parent, keepWorld);
    return spawned;
}

platform::SceneObject* ObjPool::GetPoolObj(int id) { return GetPoolObj(Entry(id)); }

platform::SceneObject* ObjPool::GetPoolObj(int _id, platform::SceneObject* _parent, bool _worldPosStart) {
    return GetPoolObj(Entry(_id), _parent, _worldPosStart);
}

platform::SceneObject* ObjPool::GetPoolObj(const std::string& name) { return platformPool->Spawn(name); }

platform::SceneObject* ObjPool::GetPoolObj(const std::string& _name, platform::SceneObject* _parent,
                                           bool _worldPosStart) {
    return Place(GetPoolObj(_name), _parent, _worldPosStart);
}

platform::SceneObject* ObjPool::GetPoolObj(const platform::Template* _obj) {
    return _obj ? GetPoolObj(_obj->Name()) : nullptr;
}

platform::SceneObject* ObjPool::GetPoolObj(const platform::Template* _obj, platform::SceneObject* _parent,
                                           bool _worldPosStart) {
    return Place(GetPoolObj(_obj), _parent, _worldPosStart);
}

void ObjPool::OnDespawn(platform::SceneObject* _obj) { platformPool->Despawn(_obj); }

void ObjPool::OnDespawn(const platform::Ref<platform::SceneObject>& _tra) {
    platformPool->Despawn(_tra.Get());
}

void ObjPool::OnDespawnAll() { platformPool->DespawnAll(); }

void ObjPool::OnDestroyObj(platform::SceneObject* obj) { platformPool->DestroyInstance(obj); }
