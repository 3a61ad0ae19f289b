#pragma once

// Names the data layer's behaviours so scene and template files can use them.
void RegisterDataBehaviours();
