#pragma once

// What the running game is doing; other behaviours read it to hold their work.
enum class GameState : int { Init = 0, Playing = 1, Pause = 2, Result = 3 };
