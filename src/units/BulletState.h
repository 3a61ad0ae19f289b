#pragma once

// A projectile's life: being set up, in flight, hit (removed or exploding). Die is never entered.
enum class BulletState : int { Start = 0, Move = 1, Collider = 2, Die = 3 };
