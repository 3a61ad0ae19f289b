#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"

namespace platform {

class SceneObject;
class Behaviour;

// Slots for every live scene object and behaviour. A slot's generation grows when its
// occupant is really destroyed, so old handles read as empty instead of dangling.
class ObjectRegistry {
public:
    struct Slot {
        uint32_t generation = 1;
        SceneObject* object = nullptr;
        Behaviour* behaviour = nullptr;
    };

    ObjectRegistry();

    Handle Add(SceneObject* object);
    Handle Add(Behaviour* behaviour);
    void Remove(Handle handle);

    SceneObject* Object(Handle handle) const {
        const Slot* slot = Find(handle);
        return slot ? slot->object : nullptr;
    }
    Behaviour* BehaviourAt(Handle handle) const {
        const Slot* slot = Find(handle);
        return slot ? slot->behaviour : nullptr;
    }
    size_t LiveCount() const { return slots.size() - 1 - freeList.size(); }

private:
    const Slot* Find(Handle handle) const {
        if (handle.index == 0 || handle.index >= slots.size()) return nullptr;
        const Slot& slot = slots[handle.index];
        return slot.generation == handle.generation ? &slot : nullptr;
    }
    Handle Take();

    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
};

}  // namespace platform
