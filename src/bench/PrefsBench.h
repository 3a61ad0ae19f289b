#pragma once
#include <nlohmann/json.hpp>

namespace platform {

// Committed single-key writes per second of the real save store, in a fresh temporary
// directory: {"bench": "prefs", "writes_per_s": median over runs, "runs": runs}.
// On failure the object carries "error" instead of a figure.
nlohmann::json RunPrefsBench(int runs);

}  // namespace platform
