#pragma once
#include <nlohmann/json.hpp>

// Milliseconds from nothing to the first playing frame, in a fresh data directory each run:
//   ms_to_first_frame: the headless game in this process (engine context, content check, save
//     store, start scene, first frame);
//   windowed_ms_to_first_frame: a whole new process of this binary opening its window on SDL's
//     offscreen driver and drawing one frame, from spawn to exit (so its short teardown counts too).
// {"bench": "startup", "ms_to_first_frame": median, "windowed_ms_to_first_frame": median, "runs": n}
nlohmann::json RunStartupBench(int runs, const std::string& assetDir);
