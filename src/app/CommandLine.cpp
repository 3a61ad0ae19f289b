/*
 * Turns the arguments into AppOptions and supplies the default save and asset folders. CLI11
 * writes some flags straight into options and others into locals, which are copied over once
 * parsing has succeeded. Then the date, the language, the window size and the combination of flags
 * are checked in that order, and the first failure prints its line, sets exitCode to 2 and returns
 * false. options may be partly filled by then, and on success exitCode is left untouched.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/InputReplay.h"
#include "platform/services/PlatformApp.h"

namespace fs = std::filesystem;

bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& options, int& exitCode) {
    CLI::App cli{"Garrison: build a base, raise an army, take the enemy's base.", "garrison"};
    cli.footer("Tools: garrison prefs ... (the save editor), garrison bench NAME, "
               "garrison validate [--assets DIR] (checks all content; status 2 on any problem), "
               "garrison simulate --levels A-B --runs N --report DIR (balance runs; simulate --help)");
    cli.add_flag("--headless", options.headless, "run without a window (fixed 1/60 s frames, as fast as possible)");
    // Stays -1 when the flag is absent. PositiveNumber refuses 0 and below, so a value above 0
    // proves that the flag was given.
    int frames = -1;
    cli.add_option("--frames", frames, "stop after N frames")->check(CLI::PositiveNumber);
    cli.add_option("--data-dir", options.dataDir, "where the save store lives (default: the user's data directory)");
    cli.add_option("--assets", options.assetDir, "the asset folder (default: the assets beside the binary)");
    cli.add_option("--lang", options.lang, "device language: a name (English, Chinese, ChineseTraditional, ...) or a locale code (en_US, zh_CN, zh_TW)");
    cli.add_option("--today", options.today, "device date, YYYY-MM-DD");
    cli.add_option("--scene", options.scene, "start this scene instead of the start scene");
    cli.add_flag("--state", options.printState, "print the game's state as one JSON line at exit");
    // Any number is a valid seed, 0 included, so the option object is asked below whether the flag
    // was given, not the value.
    uint64_t seed = 0;
    auto* seedOption = cli.add_option("--seed", seed, "seed of the random source (default: from the clock)");
    cli.add_option("--screenshot", options.screenshot, "write the last frame as a PNG file");
    std::string size;
    cli.add_option("--size", size, "window size WxH (default 540x960)");
    bool noVsync = false;
    cli.add_flag("--no-vsync", noVsync, "render as fast as possible");
    cli.add_flag("--autoplay", options.autoplay, "the built-in player plays the game with the one pointer");
    cli.add_option("--state-log", options.stateLog,
                   "headless: append the saved keys as a JSON line after every frame that changed them "
                   "(with a line B before and E after each frame)");
    cli.add_option("--stage-log", options.stageLog,
                   "headless: write one JSON line per finished stage (level, base, time, gold, purchases, deaths, "
                   "strikes, result) and a last line on how the run ended");
    cli.add_option("--record", options.record, "write the run to a replay file: seed, save, input by frame, final state");
    cli.add_option("--replay", options.replay, "replay a recorded run headless and check its final state (status 4 when it differs)");
    int untilLevel = 0;
    cli.add_option("--until-level", untilLevel, "stop with status 0 once the saved campaign level reaches N")
        ->check(CLI::PositiveNumber);
    auto* minutesOption = cli.add_option("--autoplay-minutes", options.autoplayMinutes,
                                         "game minutes an --until-level run may take (default 30); status 3 when they run out")
                              ->check(CLI::PositiveNumber);

    // CLI11 takes a vector's arguments from the back, so "--frames 5" must go in as "5",
    // "--frames". The program name must not be in args, or it would be read as a stray argument.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help arrives as an exception too, with exit code 0. CLI11 has a different
        // nonzero code for each kind of error, and all of them become 2 here.
        exitCode = cli.exit(e, std::cout, std::cerr) == 0 ? 0 : 2;
        return false;
    }
    if (frames > 0) options.frames = frames;
    if (*seedOption) options.seed = seed;
    options.vsync = !noVsync;
    if (untilLevel > 0) options.untilLevel = untilLevel;
    // Typing the default value leaves autoplayMinutes as it was, so whether the flag was given is
    // kept separately.
    options.autoplayMinutesGiven = static_cast<bool>(*minutesOption);
    if (!options.today.empty() && !platform::PlatformApp::IsValidDate(options.today)) {
        std::cerr << "garrison: --today must be a date YYYY-MM-DD, got '" << options.today << "'\n";
        exitCode = 2;
        return false;
    }
    if (!options.lang.empty()) {
        // A throwaway object that only tests the name; options keeps the text as typed.
        platform::PlatformApp probe;
        if (!probe.SetDeviceLanguageFrom(options.lang)) {
            std::cerr << "garrison: --lang: unknown language '" << options.lang << "'\n";
            exitCode = 2;
            return false;
        }
    }
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0;
        // "800x600" yields three fields, 800, x and 600. "800" alone yields one and is refused,
        // and "800*600" yields three but fails on the separator. Both sides may be 16 to 8192,
        // ends included.
        if (std::sscanf(size.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
            w > 8192 || h > 8192) {
            std::cerr << "garrison: --size must be WxH, for example 540x960\n";
            exitCode = 2;
            return false;
        }
        options.width = w;
        options.height = h;
    }
    // Runs last because it judges the flags together, so the values copied from locals must
    // already be in options.
    if (std::string error; !InputReplay::CheckOptions(options, error)) {
        std::cerr << "garrison: " << error << "\n";
        exitCode = 2;
        return false;
    }
    return true;
}

std::string DefaultDataDir() {
    // An empty variable counts as unset, otherwise the path would become relative. With neither
    // variable usable, the folder lands in the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "garrison").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "garrison").string();
    return "garrison-data";
}

std::string DefaultAssetDir() {
    std::error_code ec;
    // On Linux this link names the running binary, so /opt/game/garrison gives /opt/game/assets
    // from any working directory. The error code keeps a failed read from throwing, and the
    // relative "assets" is used then.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return (exe.parent_path() / "assets").string();
    return "assets";
}
