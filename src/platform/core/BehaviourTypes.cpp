/*
 * Keeps the name table in a function-local static, so it exists whenever the first Register or
 * Find runs.
 */
#include "platform/core/BehaviourTypes.h"

namespace platform {

std::map<std::string, const BehaviourType*>& BehaviourTypes::Table() {
    static std::map<std::string, const BehaviourType*> table;
    return table;
}

const BehaviourType* BehaviourTypes::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second;
}

}  // namespace platform
