/*
 * Takes a template's name from its root object, which must not be null.
 */
#include "platform/core/Template.h"

#include "platform/core/SceneObject.h"

namespace platform {

const std::string& Template::Name() const { return root->Name(); }

}  // namespace platform
