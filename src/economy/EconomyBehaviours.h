#pragma once

// Names the base economy behaviours so scene and template files can use them.
void RegisterEconomyBehaviours();
