#pragma once

// Names the game flow (game manager, anchors, level, camera) behaviours so scene and template files can use them.
void RegisterGameBehaviours();
