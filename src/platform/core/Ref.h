#pragma once
#include <cassert>
#include <type_traits>

#include "platform/core/Handle.h"
#include "platform/core/ObjectRegistry.h"

namespace platform {

// A safe reference to a scene object or a behaviour. It reads as empty once the target
// has really been destroyed (at the end of the frame of its Destroy), never dangles.
// Keep these in fields; keep raw pointers only within one frame.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            registry = target->Registry();
            handle = target->GetHandle();
        }
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (!registry) return nullptr;
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            return static_cast<T*>(registry->Object(handle));
        } else {
            return static_cast<T*>(registry->BehaviourAt(handle));
        }
    }
    T* operator->() const {
        T* target = Get();
        assert(target && "dereferencing an empty Ref: check it first, the target may be destroyed");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    Handle GetHandle() const { return handle; }
    void Reset() { *this = Ref(); }

private:
    const ObjectRegistry* registry = nullptr;
    Handle handle;
};

}  // namespace platform
