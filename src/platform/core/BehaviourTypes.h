#pragma once
#include <map>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/BehaviourType.h"

namespace platform {

// Name -> type, for loading templates and scenes. Types register once at start-up.
class BehaviourTypes {
public:
    template <class T>
    static void Register(const std::string& name) {
        // The type record is created once; naming it here lets templates refer to it.
        auto& type = const_cast<BehaviourType&>(BehaviourType::Of<T>());
        type.name = name;
        Table()[name] = &type;
    }
    static const BehaviourType* Find(const std::string& name);

private:
    static std::map<std::string, const BehaviourType*>& Table();
};

}  // namespace platform
