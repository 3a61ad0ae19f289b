#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

// Frames per second of a scene-like frame (base, extra moving objects of every primitive,
// shadows, effects, world bars and the HUD with text) in a 540x960 window with vsync off.
// Returns {"bench":"render","fps":median,"peak_rss_mb":n,"runs":runs}, or {"bench":"render",
// "error":...} when no window or renderer can be had. Without an asset directory the assets
// beside the executable are used, else those in the working directory.
nlohmann::json RunRenderBench(int runs, int extraObjects, const std::string& assetDirectory = "");

}  // namespace platform
