/*
 * Keeps a tree of scene objects alive and drives their behaviours through creation, enabling,
 * start, updates and destruction. New objects go into one owning list and a handle registry, then
 * hang under a parent, in the root list, or under an inactive holder that keeps templates and
 * half-built scenes silent. Attaching or activating an object fires its hooks and queues its
 * start. Each frame then advances scene loading, starts, fixed steps, updates, routines and
 * rendering in a fixed order. Destroy requests only queue up and are carried out at the end of the
 * frame, while unloading a scene destroys its roots at once.
 */
#include "platform/core/PlatformScene.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Log.h"

namespace platform {

// The scheduler is given the clock, so the clock member must stay declared before it to be
// constructed first.
PlatformScene::PlatformScene(Platform* platform) : platform(platform), scheduler(clock) {
    templateHolder = NewObject("[templates]");
    templateHolder->activeSelf = false;  // everything below it is held inactive, outside the scenes
}

PlatformScene::~PlatformScene() {
    // Tear down every scene the way a destroy would, so OnDisable/OnDestroy run and
    // instance statics are cleared before the context goes.
    const std::vector<SceneObject*> all = roots;
    // Walks a copy, newest root first, because DestroyNow erases each object from the root list.
    for (auto it = all.rbegin(); it != all.rend(); ++it) DestroyNow(*it);
    DestroyNow(templateHolder);
    // OnDestroy hooks above may have queued more destruction; the guard bounds how many extra
    // flushes are made for it.
    for (int guard = 0; guard < 8 && (!pendingDestroy.empty() || !pendingBehaviourDestroy.empty()); ++guard)
        FlushDestroyed();
}

// ---------------------------------------------------------------- objects

SceneObject* PlatformScene::NewObject(const std::string& name) {
    auto object = std::unique_ptr<SceneObject>(new SceneObject(*this));
    SceneObject* o = object.get();
    o->name = name;
    o->handle = registry.Add(o);
    // The slot the object is about to take: with three objects owned, the new one gets 3.
    // DestroyNow relies on it to remove the object without searching.
    o->ownedIndex = owned.size();
    owned.push_back(std::move(object));
    return o;
}

SceneObject* PlatformScene::CreateObject(const std::string& name, SceneObject* parent) {
    SceneObject* o = NewObject(name);
    // Attach uses the scene id only for a root, so with a parent it has no effect there.
    Attach(o, parent, parent ? parent->SceneId() : ActiveSceneId());
    return o;
}

// Links the object by hand instead of through Attach, so no activation check runs and no hook
// fires while a tree is being assembled.
SceneObject* PlatformScene::CreateDetached(const std::string& name, SceneObject* parent) {
    SceneObject* o = NewObject(name);
    o->parent = parent ? parent : templateHolder;
    o->parent->children.push_back(o);
    return o;
}

// The links must be complete before OnActiveChanged, which reads the parent's state, or the scene
// id for a root, to decide whether hooks run now.
void PlatformScene::Attach(SceneObject* object, SceneObject* parent, int sceneId) {
    object->parent = parent;
    if (parent) parent->children.push_back(object);
    else AttachRoot(object, sceneId);
    object->MarkPlacementDirty();
    OnActiveChanged(*object);
}

// Does not check for duplicates or clear an old parent; the caller must have unlinked the object
// first.
void PlatformScene::AttachRoot(SceneObject* object, int sceneId) {
    object->sceneId = sceneId;
    roots.push_back(object);
}

// An object that is not in the list is ignored, which DestroyNow needs for the template holder, as
// that is never a root.
void PlatformScene::DetachRoot(SceneObject* object) {
    auto it = std::find(roots.begin(), roots.end(), object);
    if (it != roots.end()) roots.erase(it);
}

// Works by changing the scene id: UnloadScene picks roots by id and so passes this one over. With
// asserts compiled out, an object that has a parent is left as it was.
void PlatformScene::KeepAcrossLoads(SceneObject* object) {
    assert(!object->parent && "only root objects can be kept across scene loads");
    if (!object->parent) object->sceneId = kKeptScene;
}

// Returns a fresh list, so UnloadScene can destroy the roots while looping over it.
std::vector<SceneObject*> PlatformScene::Roots(int sceneId) const {
    std::vector<SceneObject*> found;
    for (SceneObject* r : roots)
        if (r->sceneId == sceneId) found.push_back(r);
    return found;
}

std::vector<SceneObject*> PlatformScene::AllRoots() const { return roots; }

// Two passes let a root win over a nested object: if the first root has a child named X and a
// later root is itself X, the later root is returned.
SceneObject* PlatformScene::FindObject(const std::string& name) const {
    for (SceneObject* r : roots)
        if (r->activeInHierarchy && r->name == name) return r;
    for (SceneObject* r : roots)
        if (SceneObject* found = r->FindDeep(name, false)) return found;
    return nullptr;
}

// ---------------------------------------------------------------- instantiation

SceneObject* PlatformScene::CopyTree(const SceneObject& source, FieldCopyContext& ctx) {
    // First pass of a copy: builds the objects and empty behaviours and records each source with
    // its copy in ctx. Field values wait for CopyBehaviours, because a field may refer to an
    // object further on in the tree that has no copy yet.
    SceneObject* copy = NewObject(source.name);
    copy->layer = source.layer;
    copy->activeSelf = source.activeSelf;
    copy->localPosition = source.localPosition;
    copy->localRotation = source.localRotation;
    copy->localScale = source.localScale;
    ctx.objects[&source] = copy;
    for (const auto& b : source.behaviours) {
        std::unique_ptr<Behaviour> made = b->type->create();
        Behaviour* nb = made.get();
        nb->owner = copy;
        nb->type = b->type;
        nb->enabled = b->enabled;
        // Registered directly rather than through RegisterBehaviour, which also handles
        // activation; no hook may run before the fields are filled in.
        nb->handle = registry.Add(nb);
        copy->behaviours.push_back(std::move(made));
        ctx.behaviours[b.get()] = nb;
    }
    for (SceneObject* child : source.children) {
        SceneObject* c = CopyTree(*child, ctx);
        c->parent = copy;
        copy->children.push_back(c);
    }
    return copy;
}

// Second pass, over the same unchanged source tree that CopyTree walked: at() throws for a
// behaviour that has no recorded copy.
void PlatformScene::CopyBehaviours(const SceneObject& source, FieldCopyContext& ctx) {
    for (const auto& b : source.behaviours) {
        Behaviour* target = ctx.behaviours.at(b.get());
        for (const FieldList::Field& f : b->type->fields.All()) f.copy(*b, *target, ctx);
    }
    for (SceneObject* child : source.children) CopyBehaviours(*child, ctx);
}

SceneObject* PlatformScene::Instantiate(const Template& source, SceneObject* parent, bool keepWorld) {
    return Instantiate(*source.Root(), parent, keepWorld);
}

SceneObject* PlatformScene::Instantiate(const SceneObject& source, SceneObject* parent, bool keepWorld,
                                        bool startInactive) {
    FieldCopyContext ctx;
    SceneObject* copy = CopyTree(source, ctx);
    // Must come before Attach, which would otherwise activate the copy and run its hooks.
    if (startInactive) copy->activeSelf = false;  // gets nothing until activated
    CopyBehaviours(source, ctx);
    if (keepWorld) {
        // Turns the source's world placement into values local to the new parent. If the parent is
        // turned 90 degrees about an axis and the source 120 about the same one, the local
        // rotation becomes 30. The local scale is kept as copied, so a scaled parent still changes
        // the world size.
        const glm::vec3 worldPosition = source.Position();
        const glm::quat worldRotation = source.Rotation();
        copy->localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
        copy->localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * worldRotation) : worldRotation;
    }
    // Comes last because it may run Awake and OnEnable at once, and those must see the copied
    // fields and the final placement.
    Attach(copy, parent, parent ? parent->SceneId() : ActiveSceneId());
    return copy;
}

// ---------------------------------------------------------------- activation

void PlatformScene::OnActiveChanged(SceneObject& object) {
    bool parentActive;
    if (object.parent) parentActive = object.parent->activeInHierarchy;
    else parentActive = object.sceneId != 0 && &object != templateHolder;
    RefreshActive(object, parentActive);
}

// Stops at an object whose state does not change, so its subtree is not walked. Switching on is
// handed to ActivateTrees for the whole subtree; switching off goes from parent to children.
void PlatformScene::RefreshActive(SceneObject& object, bool parentActive) {
    const bool now = object.activeSelf && parentActive;
    if (now == object.activeInHierarchy) return;
    if (now) {
        ActivateTrees({&object});
        return;
    }
    // Cleared before the hooks run, so an OnDisable already reads its object as inactive.
    object.activeInHierarchy = false;
    // Index loops: hooks may add behaviours or children, or change activation again.
    for (size_t i = 0; i < object.behaviours.size(); ++i) {
        if (object.activeInHierarchy) break;
        Deactivate(*object.behaviours[i]);
    }
    // Passes the current state rather than false: if a hook has switched the object back on, its
    // children follow that newer state.
    for (size_t i = 0; i < object.children.size(); ++i) RefreshActive(*object.children[i], object.activeInHierarchy);
}

// Lists parents before their children, the order in which both hook passes run. A child with
// activeSelf off cuts off its whole branch.
void PlatformScene::MarkActive(SceneObject& object, std::vector<Ref<SceneObject>>& woken) {
    object.activeInHierarchy = true;
    object.wasEverActive = true;
    woken.emplace_back(&object);
    for (SceneObject* child : object.children)
        if (child->activeSelf && !child->activeInHierarchy) MarkActive(*child, woken);
}

void PlatformScene::ActivateTrees(const std::vector<SceneObject*>& tops) {
    // The whole subtree reads as active first, then every creation runs, then every enable: a
    // parent reaching its children from its enable finds them created. Hooks may destroy,
    // deactivate or add things meanwhile, hence the refs, the re-checks and the index loops.
    std::vector<Ref<SceneObject>> woken;
    for (SceneObject* top : tops) {
        const bool parentActive =
            top->parent ? top->parent->activeInHierarchy : top->sceneId != 0 && top != templateHolder;
        // The last test keeps an object from being listed twice, for example when one top lies
        // below another that was already marked.
        if (top->activeSelf && parentActive && !top->activeInHierarchy) MarkActive(*top, woken);
    }
    for (const Ref<SceneObject>& ref : woken) {
        SceneObject* o = ref.Get();
        for (size_t i = 0; o && o->activeInHierarchy && i < o->behaviours.size(); ++i) {
            Behaviour& b = *o->behaviours[i];
            if (b.awoken) continue;
            // Set before the call, so that an activation triggered inside Awake cannot run Awake a
            // second time.
            b.awoken = true;
            b.Awake();
        }
    }
    for (const Ref<SceneObject>& ref : woken) {
        SceneObject* o = ref.Get();
        for (size_t i = 0; o && o->activeInHierarchy && i < o->behaviours.size(); ++i) Activate(*o->behaviours[i]);
    }
}

// Brings one behaviour up to date and may be called repeatedly: awoken limits Awake to one call,
// and enableCalled pairs each OnEnable with one OnDisable.
void PlatformScene::Activate(Behaviour& b) {
    if (!b.awoken) {
        b.awoken = true;
        b.Awake();
        // Awake may have deactivated its own object, in which case enabling waits for the next
        // activation.
        if (!b.owner->activeInHierarchy) return;
    }
    if (b.enabled && !b.enableCalled) {
        // The flag and list entries are set before OnEnable, so a behaviour that disables itself
        // there finds them in place and takes them back out.
        b.enableCalled = true;
        if (b.type->hooks.fixedUpdate) AddToList(b, kFixedList);
        if (b.type->hooks.update) AddToList(b, kUpdateList);
        if (b.type->hooks.lateUpdate) AddToList(b, kLateList);
        // Start runs once in a lifetime: a behaviour that has started, or is already queued, is
        // not queued again when re-enabled.
        if (!b.started && !b.startPending) {
            b.startPending = true;
            pendingStarts.push_back(&b);
        }
        b.OnEnable();
    }
}

void PlatformScene::Deactivate(Behaviour& b) {
    // Stands outside the check below because a disabled behaviour can still have routines running.
    scheduler.StopAllOf(&b);  // routines stop for good when their object goes inactive
    if (b.enableCalled) {
        b.enableCalled = false;
        for (int k = 0; k < 3; ++k) RemoveFromList(b, static_cast<ListKind>(k));
        b.OnDisable();
    }
}

void PlatformScene::OnEnabledChanged(Behaviour& b) {
    // Nothing is lost by returning here: the enabled flag is read again when the object is
    // activated.
    if (!b.owner->activeInHierarchy || !b.awoken) return;
    if (b.enabled) {
        Activate(b);
    } else if (b.enableCalled) {
        // Disabling alone keeps the behaviour's routines running.
        b.enableCalled = false;
        for (int k = 0; k < 3; ++k) RemoveFromList(b, static_cast<ListKind>(k));
        b.OnDisable();
    }
}

void PlatformScene::RegisterBehaviour(Behaviour& b) {
    b.handle = registry.Add(&b);
    if (b.owner->activeInHierarchy) Activate(b);
}

// An index of -1 means not listed, so a behaviour appears at most once in each list.
void PlatformScene::AddToList(Behaviour& b, ListKind kind) {
    if (b.listIndex[kind] >= 0) return;
    b.listIndex[kind] = static_cast<int>(lists[kind].size());
    lists[kind].push_back(&b);
}

// Leaves a hole instead of erasing, since erasing would shift the entries under a running pass and
// make the other stored indices wrong.
void PlatformScene::RemoveFromList(Behaviour& b, ListKind kind) {
    if (b.listIndex[kind] < 0) return;
    lists[kind][b.listIndex[kind]] = nullptr;  // compacted when no pass is walking the list
    b.listIndex[kind] = -1;
    listsDirty = true;
}

// Closes the holes and keeps the order: A, null, B becomes A at 0 and B at 1, with size 2. Must
// not run during a pass, hence the iterating check in RunList.
void PlatformScene::CompactLists() {
    for (int k = 0; k < 3; ++k) {
        auto& list = lists[k];
        size_t out = 0;
        for (Behaviour* b : list) {
            if (!b) continue;
            b->listIndex[k] = static_cast<int>(out);
            list[out++] = b;
        }
        list.resize(out);
    }
    listsDirty = false;
}

template <class Call>
void PlatformScene::RunList(ListKind kind, Call call) {
    if (listsDirty && iterating == 0) CompactLists();
    ++iterating;
    auto& list = lists[kind];
    const size_t count = list.size();  // behaviours enabled during the pass wait for the next
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        Behaviour* b = list[i];
        // Holes left by removals are skipped, and so are behaviours whose Start has not run yet.
        if (b && b->started) call(*b);
    }
    --iterating;
}

// Repeats until the queue stays empty, so behaviours enabled by a Start are themselves started
// within the same call. Swapping the batch out lets those hooks append to the queue safely.
void PlatformScene::RunPendingStarts() {
    while (!pendingStarts.empty()) {
        std::vector<Behaviour*> batch;
        batch.swap(pendingStarts);
        for (Behaviour* b : batch) {
            if (!b) continue;  // destroyed before its start
            b->startPending = false;
            if (b->started || !b->enableCalled) continue;  // re-queued when enabled again
            b->started = true;
            b->Start();
        }
    }
}

// ---------------------------------------------------------------- frame

void PlatformScene::RemoveSystem(FrameSystem* system) {
    // Systems are held as plain pointers and not owned, so one must be removed here before it is
    // freed.
    systems.erase(std::remove(systems.begin(), systems.end(), system), systems.end());
}

void PlatformScene::RunFixedSteps() {
    // Adds scaled time, and what does not fill a step is carried over: from zero, a frame worth
    // two and a half steps runs two and leaves half a step. The tolerance can leave a tiny
    // negative remainder, which the next frame evens out.
    clock.fixedAccumulator += clock.deltaTime;
    // A small tolerance keeps 1/60 s frames from drifting a step late.
    while (clock.fixedAccumulator >= Clock::kFixedStep - 1e-7) {
        clock.fixedAccumulator -= Clock::kFixedStep;
        clock.fixedTime += Clock::kFixedStep;
        clock.inFixedStep = true;
        RunPendingStarts();
        RunList(kFixedList, [](Behaviour& b) { b.FixedUpdate(); });
        for (size_t i = 0; i < systems.size(); ++i) systems[i]->FixedStep(static_cast<float>(Clock::kFixedStep));
        scheduler.ResumeFixedStep();
        clock.inFixedStep = false;
    }
}

void PlatformScene::Frame(double realDt) {
    // A negative duration counts as zero, and a long stall is capped so that it cannot trigger a
    // flood of fixed steps.
    realDt = std::clamp(realDt, 0.0, Clock::kMaxFrameTime);
    ++clock.frameCount;
    clock.unscaledDeltaTime = realDt;
    // Scaled and real time part here: 0.02 real seconds at a time scale of 0.5 advance time by
    // 0.01 and unscaledTime by 0.02.
    clock.deltaTime = realDt * clock.timeScale;
    clock.time += clock.deltaTime;
    clock.unscaledTime += realDt;

    // Runs before the starts, so a scene activated now is started and updated within this same
    // frame.
    AdvanceSceneLoad();
    RunPendingStarts();
    RunFixedSteps();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->BeforeUpdate(static_cast<float>(realDt));
    // Fixed steps and systems may have enabled more behaviours; starting them here lets them join
    // this frame's update.
    RunPendingStarts();
    RunList(kUpdateList, [](Behaviour& b) { b.Update(); });
    scheduler.ResumeFrame();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->AfterUpdate(static_cast<float>(clock.deltaTime));
    RunList(kLateList, [](Behaviour& b) { b.LateUpdate(); });
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->Render();
    scheduler.ResumeEndOfFrame();
    // Last, so objects destroyed during the frame stay valid through the late updates and
    // rendering.
    FlushDestroyed();
}

void PlatformScene::SendApplicationPause(bool paused) {
    for (SceneObject* root : AllRoots())
        for (Behaviour* b : root->GetAllInChildren<Behaviour>(false))
            if (b->enableCalled) b->OnApplicationPause(paused);
}

// ---------------------------------------------------------------- destruction

void PlatformScene::Destroy(SceneObject* object, float delay) {
    if (!object || object == templateHolder) return;
    // A delayed request does not set the destroying flag, so an immediate Destroy can still
    // overtake it. Requested at 10 seconds with a delay of 2, it falls due at 12.
    if (delay > 0) {
        delayedDestroy.push_back({Ref<SceneObject>(object), clock.time + delay});
        return;
    }
    if (object->destroying) return;
    object->destroying = true;
    pendingDestroy.emplace_back(object);
}

// Queuing the same behaviour twice does no harm: the second ref no longer resolves once the first
// has been handled.
void PlatformScene::DestroyBehaviour(Behaviour* behaviour) {
    if (behaviour) pendingBehaviourDestroy.emplace_back(behaviour);
}

void PlatformScene::DestroyChildren(SceneObject* object) {
    // Destroy only queues here, so the child list does not change under the loop.
    for (SceneObject* c : object->children) Destroy(c);
}

void PlatformScene::FlushDestroyed() {
    for (size_t i = 0; i < delayedDestroy.size();) {
        if (clock.time >= delayedDestroy[i].at) {
            // The object may already be gone; Destroy ignores the null. After the erase, the index
            // already points at the next entry.
            Destroy(delayedDestroy[i].object.Get());
            delayedDestroy.erase(delayedDestroy.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more: loop until nothing is left.
    while (!pendingDestroy.empty() || !pendingBehaviourDestroy.empty()) {
        // Swapped out so that hooks can queue more without disturbing these loops. Objects go
        // first, and a queued behaviour that went with its object is then skipped.
        std::vector<Ref<SceneObject>> objects;
        objects.swap(pendingDestroy);
        std::vector<Ref<Behaviour>> behaviours;
        behaviours.swap(pendingBehaviourDestroy);
        for (auto& ref : objects)
            if (SceneObject* o = ref.Get()) DestroyNow(o);
        for (auto& ref : behaviours)
            if (Behaviour* b = ref.Get()) DestroyBehaviourNow(b);
    }
}

void PlatformScene::DestroyBehaviourNow(Behaviour* b) {
    SceneObject* owner = b->owner;
    Deactivate(*b);
    scheduler.StopAllOf(b);
    // A behaviour that never woke gets no OnDestroy either.
    if (b->awoken) b->OnDestroy();
    // Nulled rather than erased; RunPendingStarts skips empty entries.
    std::replace(pendingStarts.begin(), pendingStarts.end(), b, static_cast<Behaviour*>(nullptr));
    for (int k = 0; k < 3; ++k) RemoveFromList(*b, static_cast<ListKind>(k));
    registry.Remove(b->handle);
    auto& list = owner->behaviours;
    // Frees the behaviour, so every other reference to it must have been dropped above.
    list.erase(std::find_if(list.begin(), list.end(), [b](const auto& p) { return p.get() == b; }));
}

void PlatformScene::DestroyNow(SceneObject* object) {
    // Disable the whole subtree first (OnDisable, routines stop), then tear it down.
    if (object->parent) {
        auto& siblings = object->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), object));
        object->parent = nullptr;
    } else {
        DetachRoot(object);
    }
    RefreshActive(*object, false);

    // Collected after the disable hooks, as those may have added children.
    std::vector<SceneObject*> subtree{object};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (SceneObject* c : subtree[i]->children) subtree.push_back(c);
    // Every OnDestroy runs before anything is freed, so a hook can still reach the other objects
    // of the subtree.
    for (SceneObject* o : subtree) {
        for (size_t i = 0; i < o->behaviours.size(); ++i) {
            Behaviour* b = o->behaviours[i].get();
            scheduler.StopAllOf(b);
            if (b->awoken) b->OnDestroy();
        }
    }
    for (SceneObject* o : subtree) {
        for (auto& b : o->behaviours) {
            std::replace(pendingStarts.begin(), pendingStarts.end(), b.get(), static_cast<Behaviour*>(nullptr));
            for (int k = 0; k < 3; ++k) RemoveFromList(*b, static_cast<ListKind>(k));
            scheduler.StopAllOf(b.get());  // an OnDestroy may have started one
            registry.Remove(b->handle);
        }
        registry.Remove(o->handle);
    }
    // Fills the gap with the last entry instead of shifting the rest: removing index 1 of 4 moves
    // the object at 3 to 1, and its ownedIndex must follow.
    for (SceneObject* o : subtree) {
        const size_t index = o->ownedIndex;
        std::swap(owned[index], owned.back());
        owned[index]->ownedIndex = index;
        owned.pop_back();  // frees the object and its behaviours
    }
}

// ---------------------------------------------------------------- scenes

bool PlatformScene::LoadStartScene(const std::string& name, std::string& error) {
    std::vector<SceneObject*> built;
    if (!sceneBuilder || !sceneBuilder(name, built, error)) {
        if (error.empty()) error = "no scene builder";
        return false;
    }
    // Roots arrive held under the template holder; activating them runs every creation
    // and enable before any start.
    for (SceneObject* r : built) {
        auto& siblings = templateHolder->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), r));
        r->parent = nullptr;
        AttachRoot(r, kStartScene);
        r->MarkPlacementDirty();
    }
    ActivateTrees(built);
    return true;
}

// Only records the request; the building happens in AdvanceSceneLoad during a frame. One load runs
// at a time, and a refused one returns an object already done with an error, never null.
std::shared_ptr<SceneLoad> PlatformScene::LoadSceneAsync(const std::string& name) {
    if (currentLoad && !currentLoad->isDone) {
        spdlog::warn("scene load of {} refused: {} is still loading", name, currentLoad->name);
        auto refused = std::make_shared<SceneLoad>();
        refused->name = name;
        refused->error = "another scene is loading";
        refused->isDone = true;
        return refused;
    }
    currentLoad = std::make_shared<SceneLoad>();
    currentLoad->name = name;
    loadedRoots.clear();
    loadFrames = 0;
    return currentLoad;
}

void PlatformScene::AdvanceSceneLoad() {
    if (!currentLoad || currentLoad->isDone) return;
    // Builds only on the first call; later calls just wait for allowActivation. If that is already
    // set, building and activation happen in the same call.
    if (loadFrames++ == 0) {
        std::string error;
        std::vector<SceneObject*> built;
        const bool ok = sceneBuilder && sceneBuilder(currentLoad->name, built, error);
        loadedRoots.assign(built.begin(), built.end());
        if (!ok) {
            spdlog::error("scene {} failed to load: {}", currentLoad->name, error);
            currentLoad->error = error.empty() ? "no scene builder" : error;
            currentLoad->isDone = true;
            // A failed builder may have produced some roots; they are queued for destruction at
            // the end of the frame.
            for (SceneObject* r : built) Destroy(r);
            loadedRoots.clear();
            return;
        }
        currentLoad->progress = 0.9f;
    }
    if (currentLoad->allowActivation) ActivateLoadedScene();
}

void PlatformScene::UnloadScene(int sceneId) {
    // Zero means no level has been loaded yet, so the first level load removes nothing and the
    // start scene stays.
    if (sceneId == 0) return;
    for (SceneObject* r : Roots(sceneId)) DestroyNow(r);
}

void PlatformScene::ActivateLoadedScene() {
    // Destroys the old level at once, so its OnDisable and OnDestroy hooks finish before the new
    // scene's Awake.
    UnloadScene(levelSceneId);
    // Set before activation, so parentless objects created by the new scene's hooks land in the
    // new scene.
    levelSceneId = nextSceneId++;
    levelSceneName = currentLoad->name;
    std::vector<SceneObject*> built;
    for (const Ref<SceneObject>& ref : loadedRoots) {
        SceneObject* r = ref.Get();
        // A root may have been destroyed while activation was held back.
        if (!r || r->IsDestroying()) continue;
        auto& siblings = templateHolder->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), r));
        r->parent = nullptr;
        AttachRoot(r, levelSceneId);
        r->MarkPlacementDirty();
        built.push_back(r);
    }
    ActivateTrees(built);
    loadedRoots.clear();
    currentLoad->progress = 1.0f;
    // Set after the hooks have run, so a LoadSceneAsync called from this scene's Awake or OnEnable
    // is refused.
    currentLoad->isDone = true;
}

}  // namespace platform
