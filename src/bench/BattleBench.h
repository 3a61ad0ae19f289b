#pragma once
#include <string>

#include <nlohmann/json.hpp>

// Cost of the game's whole frame (behaviours, physics, messages, routines, tweens) in the
// heaviest battle the game allows, headless on one core: 150 soldiers attacking 300 enemies
// in 10 groups, 100 projectiles in flight and 400 gold pieces on the ground; then the same
// with every count doubled. Units are made invincible so the battle keeps its size while it
// is timed. A third run repeats the first with the gunship hovering over a group and its
// barrages falling for every timed frame. Returns {"bench": "battle", "frame_ms",
// "frame_ms_doubled", "growth", "frame_ms_strikes", "strikes_cost", "runs"} (medians over runs
// of the mean frame), or {"bench", "error"} when the content lacks a piece.
nlohmann::json RunBattleBench(int runs, const std::string& assetDir);

// The same frame cost in a real battle: campaign level `level`'s heaviest enemy base, all its
// enemies as the level places them, against the full army the base offers at that level (every
// standing position filled with the highest tier the barracks and the soldier-upgrade station
// give there) and the gold that base drops lying on the ground. Both sides are invincible so the
// battle keeps its size while timed. `level` 0 picks the heaviest level of the campaign by enemy
// strength (root of health times damage per second, summed over its soldiers, from the tables).
// Returns {"bench": "battle", "level", "base", "soldiers", "enemies", "frame_ms" (median frame),
// "frame_p95_ms", "runs"} (medians over runs), or {"bench", "error"}.
nlohmann::json RunLevelBattleBench(int runs, int level, const std::string& assetDir);
