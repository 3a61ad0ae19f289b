#pragma once
#include <cstdint>
#include <optional>
#include <string>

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
};
