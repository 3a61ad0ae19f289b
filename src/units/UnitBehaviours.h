#pragma once

// Names the units, weapons and projectiles behaviours so scene and template files can use them.
void RegisterUnitBehaviours();
