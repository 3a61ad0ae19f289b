#pragma once

// Names the behaviours of the engine sandbox scene (Scenes/Sandbox) for scene and template files.
void RegisterSandboxBehaviours();
