#pragma once

// Names the panels behaviours so scene and template files can use them.
void RegisterUiBehaviours();
