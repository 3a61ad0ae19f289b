#pragma once

// Names the ads and analytics behaviours so scene and template files can use them.
void RegisterServiceBehaviours();
