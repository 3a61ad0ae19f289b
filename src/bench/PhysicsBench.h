#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

// Cost of one physics step of a crowded battle, on one core: 500 dynamic crates on a walled
// ground, 300 kinematic unit capsules moved by code every step and 100 trigger spheres. Each run
// builds a fresh world, warms it up, then times 300 steps (pose writes, the Bullet step and the
// message pass). The solver runs with the project's tuning from `assetDir`/Settings/Project.json, as
// in the game. Returns {"bench": "physics", "step_ms": median over runs of the mean step, ...}.
nlohmann::json RunPhysicsBench(int runs, const std::string& assetDir);

}  // namespace platform
