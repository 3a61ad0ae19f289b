#pragma once

// Names the support-strike behaviours so scene and template files can use them.
void RegisterStrikeBehaviours();
