#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// What the command line asks of one run of the game.
struct AppOptions {
    bool headless = false;
    std::optional<int> frames;  // stop after this many frames
    std::string dataDir;        // empty: the user's data directory
    std::string assetDir;       // empty: the assets beside the binary
    std::string lang;           // device language override (name or locale code)
    std::string today;          // device date override, yyyy-MM-dd
    std::string scene;          // start this scene instead of the start scene
    bool printState = false;
    std::optional<uint64_t> seed;
    std::string screenshot;     // write the last frame here as PNG
    int width = 540;
    int height = 960;
    bool vsync = true;
    bool autoplay = false;          // the built-in player drives the pointer
    std::optional<int> untilLevel;  // stop (status 0) once the saved campaign level reaches this
    double autoplayMinutes = 30;    // game-time limit of an --until-level run (status 3 when it runs out)
    bool autoplayMinutesGiven = false;
    // Headless: the saved keys as one JSON line after every frame that changed them, between
    // frame markers (see GameApp::RunFrames), for tools that watch or stop a running game.
    std::string stateLog;
    std::string stageLog;  // headless: one JSON line per finished stage (StageRecorder)
    std::string record;    // write the run (seed, save, input by frame, final state) to this replay file
    std::string replay;    // play this replay file headless and compare the final state

    // A headless run on the assets in `assets` and the save store in `data`, for the tools
    // that drive the game themselves (benchmarks, the save check).
    static AppOptions Headless(std::string assets, std::string data, uint64_t runSeed) {
        AppOptions o;
        o.headless = true;
        o.assetDir = std::move(assets);
        o.dataDir = std::move(data);
        o.seed = runSeed;
        return o;
    }
};
