#pragma once

// Which collider kind a unit's own collider switches act on.
enum class ColliderType : int { Box = 0, Sphere = 1, Capsule = 2, Mesh = 3 };
