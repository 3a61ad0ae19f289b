#pragma once

// The combat sub-state while a unit is in SoldierState::Attack.
enum class AttackState : int { Idle = 0, Move = 1, Search = 2, Attack = 3 };
