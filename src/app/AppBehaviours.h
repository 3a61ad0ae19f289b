#pragma once

// Names every behaviour type of the engine and the game, so scene and template files can
// use them. Safe to call more than once.
void RegisterAppBehaviours();
