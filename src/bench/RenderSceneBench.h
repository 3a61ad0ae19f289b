#pragma once
#include <nlohmann/json.hpp>
#include <string>

// `garrison bench render`: frames per second of the real game drawing its sandbox scene
// (the start scene while there is none) with `extraObjects` more objects of every primitive,
// a share of them moving or walking, spread over the whole view, in a 540x960 window with
// vsync off. Each run renders warm-up frames, then times a few hundred as they are played
// (the GPU overlaps one frame with the preparation of the next; the clock stops once it has
// finished the last), then a shorter stretch waiting for the GPU inside every frame.
// Returns {"bench":"render","fps":median,"fps_gpu_waited_each_frame":median,"peak_rss_mb":
// VmHWM,"objects":meshes drawn,"runs":runs,...}, or {"bench":"render","error":...} when no
// window or game can be had.
// The game's save store lives in a temporary folder that is removed afterwards.
nlohmann::json RunRenderSceneBench(int runs, int extraObjects, const std::string& assetDir);
