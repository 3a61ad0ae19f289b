#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/FieldList.h"

namespace platform {

class Behaviour;

// Which per-frame hooks a type defines: only those types are visited each frame.
struct BehaviourHooks {
    bool update = false;
    bool fixedUpdate = false;
    bool lateUpdate = false;
};

// Everything the engine knows about one behaviour type: how to make one, its fields,
// its hooks and, once registered, the name templates and scenes use for it.
struct BehaviourType {
    std::string name;
    std::function<std::unique_ptr<Behaviour>()> create;
    FieldList fields;
    BehaviourHooks hooks;

    template <class T>
    static const BehaviourType& Of();
};

}  // namespace platform
