#pragma once

namespace platform {

// Names the engine's own behaviour types (colliders, bodies, renderers, interface widgets)
// for scene and template files. Safe to call more than once.
void RegisterPlatformBehaviours();

}  // namespace platform
