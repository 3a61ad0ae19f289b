#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// A long headless autoplay from a fresh save, one process, fixed 1/60 s frames as fast as
// they run. Every simulated minute it samples the resident memory (current and peak, from
// /proc/self/status) and the wall time of that minute's frames (median and p95).
// Returns {"bench": "soak", "samples": [...], the least-squares slopes of RSS (MB per
// simulated hour) and of the median frame time (ms per hour) over the whole run and over its
// second half, "levels_reached", ...}, or {"bench", "error"}.
nlohmann::json RunSoakBench(double minutes, uint64_t seed, const std::string& assetDir);
