#pragma once

// What a weapon launches; the value is the weapon table's `type`.
enum class AttackType : int { Bullet = 0, Cannon = 1, Lottomr = 2, Lottomr_2 = 3, Sword = 4, Missile = 5, PointAttack = 6 };
