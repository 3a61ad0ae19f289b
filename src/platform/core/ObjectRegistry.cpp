/*
 * Hands out handles to slots that hold one object or behaviour, and reuses freed slots last in,
 * first out, so a handle works only until Remove raises its slot's generation.
 */
#include "platform/core/ObjectRegistry.h"

#include <cassert>

namespace platform {

ObjectRegistry::ObjectRegistry() { slots.emplace_back(); }  // index 0 means "none"

Handle ObjectRegistry::Take() {
    uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    return Handle{index, slots[index].generation};
}

Handle ObjectRegistry::Add(SceneObject* object) {
    Handle h = Take();
    slots[h.index].object = object;
    return h;
}

Handle ObjectRegistry::Add(Behaviour* behaviour) {
    Handle h = Take();
    slots[h.index].behaviour = behaviour;
    return h;
}

void ObjectRegistry::Remove(Handle handle) {
    assert(Find(handle) && "removing a handle that is not live");
    Slot& slot = slots[handle.index];
    slot.object = nullptr;
    slot.behaviour = nullptr;
    // If slot 5 was at generation 1, its old handle {5, 1} now fails Find, and reuse gives {5, 2}.
    ++slot.generation;
    freeList.push_back(handle.index);
}

}  // namespace platform
