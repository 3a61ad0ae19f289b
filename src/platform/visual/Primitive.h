#pragma once

namespace platform {

// The built-in low-poly shapes every model is composed of.
enum class Primitive { Box, Sphere, Capsule, Cylinder, Cone, Plane };

}  // namespace platform
