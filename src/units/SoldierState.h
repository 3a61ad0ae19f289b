#pragma once

// A unit's top-level state.
enum class SoldierState : int { Idle = 0, Attack = 1, Move = 2, Death = 3 };
