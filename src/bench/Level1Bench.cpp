/*
 * Plays the first level from an empty save with the autoplayer, once per run, and reports medians
 * of game time, wall time and frame count. Each run has its own data folder, below one folder
 * named after the process id, and a seed one above its index. The first run that misses the goal
 * ends the loop, and its message takes the place of the figures.
 */
#include "bench/Level1Bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "bench/BenchSupport.h"
#include "data/UserData.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"

namespace fs = std::filesystem;

using bench::Median;

namespace {

struct Run {
    double gameMinutes = 0, wallSeconds = 0, frames = 0;
};

bool PlayOnce(const std::string& assetDir, const fs::path& dataDir, uint64_t seed, double limitMinutes, Run& run,
              std::string& error) {
    // A save left in this folder could already hold progress, which would shorten the play, so the
    // folder goes before the app is built on it.
    fs::remove_all(dataDir);
    AppOptions options = AppOptions::Headless(assetDir, dataDir.string(), seed);
    options.autoplay = true;
    options.untilLevel = 2;
    options.autoplayMinutes = limitMinutes;
    GameApp app(options);
    if (!app.Boot(error)) return false;
    // Read after Boot, and subtracted at the end, so clock time that passed before the play does
    // not count.
    const double startTime = app.Ctx().Scene().GetClock().Time();
    long frames = 0;
    const auto begin = std::chrono::steady_clock::now();
    // The goal is checked before the first frame and again after each one, so the play stops on
    // the very frame that ends it and `frames` counts exactly the frames run.
    GameApp::Goal goal = app.CheckGoal();
    for (; goal == GameApp::Goal::Running; goal = app.CheckGoal()) {
        app.RunFrames(1);
        ++frames;
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.gameMinutes = (app.Ctx().Scene().GetClock().Time() - startTime) / 60.0;
    run.frames = static_cast<double>(frames);
    if (goal != GameApp::Goal::Reached) {
        error = "seed " + std::to_string(seed) + ": level 2 not reached within " + nlohmann::json(limitMinutes).dump() +
                " game minutes (saved level " + std::to_string(UserData::GetRecentLevel()) + ", the player was at '" +
                (app.Player() ? app.Player()->Activity() : std::string("?")) + "')";
        return false;
    }
    return true;
}

}  // namespace

nlohmann::json RunLevel1Bench(int runs, const std::string& assetDir, double limitMinutes) {
    const fs::path base = fs::temp_directory_path() / ("garrison-level1-" + std::to_string(::getpid()));
    std::vector<double> minutes, seconds, frames;
    std::string error;
    for (int i = 0; i < runs && error.empty(); ++i) {
        Run run;
        if (!PlayOnce(assetDir, base / std::to_string(i), static_cast<uint64_t>(i + 1), limitMinutes, run, error)) break;
        minutes.push_back(run.gameMinutes);
        seconds.push_back(run.wallSeconds);
        frames.push_back(run.frames);
    }
    std::error_code ec;
    // Reached after success and failure alike. The error_code form does not throw, so a folder
    // that cannot be removed does not cost the measured result.
    fs::remove_all(base, ec);
    if (!error.empty()) return {{"bench", "level1"}, {"error", error}};
    return {{"bench", "level1"},
            {"game_minutes", Median(minutes)},
            {"wall_seconds", Median(seconds)},
            {"frames", Median(frames)},
            {"runs", runs}};
}
