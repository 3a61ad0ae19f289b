/*
 * Gives a template the name of its root object.
 */
#include "platform/Template.h"

#include "platform/SceneObject.h"

namespace platform {

const std::string& Template::Name() const { return root->Name(); }

}  // namespace platform
