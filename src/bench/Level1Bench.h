#pragma once
#include <string>

#include <nlohmann/json.hpp>

// The first level as a new player meets it: a fresh save, the autoplay player, headless,
// until the saved campaign level reaches 2. Each run uses its own seed (1, 2, ...), so the
// medians cover the spread of battles. Returns {"bench": "level1", "game_minutes",
// "wall_seconds", "frames", "runs"} (medians; wall time of the play, start-up excluded), or
// {"bench", "error"} naming the run that did not win within `limitMinutes` game minutes.
nlohmann::json RunLevel1Bench(int runs, const std::string& assetDir, double limitMinutes = 30);
