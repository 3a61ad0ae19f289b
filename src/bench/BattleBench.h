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
