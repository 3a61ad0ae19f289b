#pragma once
#include <nlohmann/json.hpp>

// Milliseconds from nothing to the first playing frame of the headless game (engine
// context, content check, save store, start scene, first frame), in a fresh data
// directory each run: {"bench": "startup", "ms_to_first_frame": median, "runs": n}.
nlohmann::json RunStartupBench(int runs, const std::string& assetDir);
