/*
 * Reuses template instances instead of creating one per request. CreatePool preloads instances
 * under a shared holder object, Spawn hands out a free one or makes or recycles one within the
 * limit, and Despawn marks it free again. The free flag, not the active state, decides what may be
 * reused. Destroyed instances stay in the lists until a Prune, so the counts skip them, and
 * AfterUpdate trims surplus free ones at intervals.
 */
#include "platform/services/PlatformPool.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/PlatformScene.h"

namespace platform {

PlatformPool::PlatformPool(PlatformScene& scene) : scene(scene) {}

PlatformPool::~PlatformPool() = default;

SceneObject* PlatformPool::Holder() {
    // Created on first use, and again should the reference be empty. It is kept across scene loads
    // because the pooled instances hang under it.
    if (!holder) {
        SceneObject* h = scene.CreateObject("[pool]");
        scene.KeepAcrossLoads(h);
        holder = h;
    }
    return holder.Get();
}

bool PlatformPool::HasOptions(const PoolOptions* descriptor) const {
    for (const auto& o : options)
        if (o.get() == descriptor) return true;
    return false;
}

void PlatformPool::AddOptions(std::shared_ptr<PoolOptions> descriptor) { options.push_back(std::move(descriptor)); }

PlatformPool::Pool* PlatformPool::Find(const std::string& name) {
    for (Pool& p : pools)
        if (p.name == name) return &p;
    return nullptr;
}

const PlatformPool::Pool* PlatformPool::Find(const std::string& name) const {
    for (const Pool& p : pools)
        if (p.name == name) return &p;
    return nullptr;
}

bool PlatformPool::HasPool(const std::string& templateName) const { return Find(templateName) != nullptr; }

void PlatformPool::CreatePool(const PoolOptions& descriptor) {
    if (!descriptor.prefab) return;
    const std::string name = descriptor.prefab->Name();
    if (Find(name)) return;  // same name: one shared pool
    // The pool keeps the descriptor's address, not a copy, so the descriptor must outlive it; the
    // shared pointers in options do that for those added. push_back may also move the pools, so no
    // earlier Pool pointer holds after this.
    pools.push_back(Pool{&descriptor, name, {}, 0});
    Pool& pool = pools.back();
    for (int i = 0; i < descriptor.preloadAmount; ++i) MakeInstance(pool);
}

SceneObject* PlatformPool::MakeInstance(Pool& pool) {
    SceneObject* o = scene.Instantiate(*pool.settings->prefab->Root(), Holder(), false, true);
    // Added at the end and marked free, which suits preloading; Spawn relies on that position to
    // mark its new instance as used.
    pool.instances.push_back(Instance{Ref<SceneObject>(o), true});
    return o;
}

PlatformPool::Instance* PlatformPool::Entry(const SceneObject* instance) {
    // Without this test a null argument would match any entry whose reference is empty. The
    // pointer returned goes into a pool's vector and holds only until that list changes.
    if (!instance) return nullptr;
    for (Pool& p : pools)
        for (Instance& entry : p.instances)
            if (entry.object.Get() == instance) return &entry;
    return nullptr;
}

void PlatformPool::Prune(Pool& pool) const {
    auto& list = pool.instances;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Instance& e) { return !e.object || e.object->IsDestroying(); }),
               list.end());
}

SceneObject* PlatformPool::Spawn(const std::string& templateName) {
    Pool* pool = Find(templateName);
    if (!pool) {
        spdlog::warn("no pool for template '{}'", templateName);
        return nullptr;
    }
    // Drops destroyed entries first, so that neither the search for a free one nor the recycling
    // below can pick them.
    Prune(*pool);
    auto& list = pool->instances;
    const auto take = [&list](size_t i) {
        // Moves to the end: the list stays in spawn order for first-in-first-out.
        Instance entry = list[i];
        list.erase(list.begin() + static_cast<long>(i));
        entry.free = false;
        list.push_back(entry);
        return entry.object.Get();
    };
    SceneObject* instance = nullptr;
    for (size_t i = 0; i < list.size() && !instance; ++i)
        if (list[i].free) instance = take(i);
    if (!instance) {
        const PoolOptions& s = *pool->settings;
        // Reached only with no free entry left. With limitAmount 2 and A, B in use, the next Spawn
        // is refused, or under limitFIFO takes A and leaves the order B, A.
        if (s.limitInstances && LiveCount(templateName) >= s.limitAmount) {
            if (!s.limitFIFO || list.empty()) return nullptr;
            instance = take(0);
            instance->SetActive(false);  // ends its current use before it is handed out again
        } else {
            instance = MakeInstance(*pool);
            // MakeInstance marks its entry free; cleared here, or the next Spawn would hand out
            // the same object.
            list.back().free = false;
        }
    }
    // The last user may have moved or reparented the instance, so the template root's placement is
    // restored. The parent comes first because the values are local to it, and activation last so
    // that it happens in the final place.
    const SceneObject& root = *pool->settings->prefab->Root();
    if (instance->Parent() != Holder()) instance->SetParent(Holder(), false);
    instance->SetLocalPosition(root.LocalPosition());
    instance->SetLocalRotation(root.LocalRotation());
    instance->SetLocalScale(root.LocalScale());
    instance->SetActive(true);
    return instance;
}

void PlatformPool::Despawn(SceneObject* instance) {
    Instance* entry = Entry(instance);
    // The entry test comes first: null and objects of no pool return before instance is
    // dereferenced.
    if (!entry || instance->IsDestroying()) return;
    entry->free = true;
    instance->SetActive(false);
    if (instance->Parent() != Holder()) instance->SetParent(Holder(), false);
}

bool PlatformPool::IsPooled(const SceneObject* instance) const {
    for (const Pool& p : pools)
        for (const Instance& e : p.instances)
            if (e.object.Get() == instance) return true;
    return false;
}

void PlatformPool::DespawnAll() {
    for (Pool& p : pools) {
        Prune(p);
        // The pointers are gathered first, so the loop that calls Despawn does not walk the
        // instance list itself.
        std::vector<SceneObject*> all;
        for (const Instance& e : p.instances) all.push_back(e.object.Get());
        for (SceneObject* o : all) Despawn(o);
    }
}

void PlatformPool::DestroyInstance(SceneObject* instance) {
    if (!instance) return;
    // The list entry stays; the counts pass over it while it is being destroyed and a later Prune
    // removes it.
    scene.Destroy(instance);
}

int PlatformPool::LiveCount(const std::string& templateName) const {
    const Pool* p = Find(templateName);
    if (!p) return 0;
    int n = 0;
    for (const Instance& e : p->instances)
        if (e.object && !e.object->IsDestroying() && !e.free) ++n;
    return n;
}

int PlatformPool::FreeCount(const std::string& templateName) const {
    const Pool* p = Find(templateName);
    if (!p) return 0;
    int n = 0;
    for (const Instance& e : p->instances)
        if (e.object && !e.object->IsDestroying() && e.free) ++n;
    return n;
}

int PlatformPool::TotalCount(const std::string& templateName) const {
    return LiveCount(templateName) + FreeCount(templateName);
}

void PlatformPool::AfterUpdate(float dt) {
    for (Pool& p : pools) {
        const PoolOptions& s = *p.settings;
        if (!s.cullDespawned) continue;
        p.cullTimer += dt;
        // Time adds up per pool: with cullDelay 2 and frames of 0.5 s, every fourth frame runs a
        // pass.
        if (p.cullTimer < static_cast<float>(s.cullDelay)) continue;
        p.cullTimer = 0;
        Prune(p);
        int free = FreeCount(p.name);
        int removed = 0;
        // With 12 free, cullAbove 5 and cullMaxPerPass 5, one pass leaves 7 and the next leaves 5.
        // Entries are not erased here, so the index stays valid.
        for (size_t i = 0; i < p.instances.size() && free > s.cullAbove && removed < s.cullMaxPerPass; ++i) {
            SceneObject* o = p.instances[i].object.Get();
            if (!p.instances[i].free || !o || o->IsDestroying()) continue;
            scene.Destroy(o);
            --free;
            ++removed;
        }
    }
}

}  // namespace platform
