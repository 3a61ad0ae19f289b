#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Platform;
}

// The start of a run that every front-end shares (the desktop's window or headless run, the
// browser page): the engine context, the content checks made before the save is opened, the
// services and the start scene. Knows nothing of windows, sound devices or where saves live.
class GameBoot {
public:
    struct ContextOptions {
        std::string assetDir;
        uint64_t seed = 0;
        std::string deviceLanguage;  // "en_US" and the like; the game maps it to its languages
        std::string today;           // "YYYY-MM-DD" to fix the day, or empty for the clock's
    };
    // The engine context over assetDir, with the app's behaviours registered.
    static std::unique_ptr<platform::Platform> CreateContext(const ContextOptions& options);

    GameBoot(platform::Platform& platform, std::string assetDir);

    // Everything the game reads at start-up, checked before the save store is opened so broken
    // content never leaves a trace in a player's save; false with the one line to print.
    // checkPanels: the start scene opens the game's panels (a test scene may not).
    bool CheckContent(bool checkPanels, std::string& error);
    bool CheckPanels(std::string& error);
    bool CheckJsonSyntax(std::string& error);
    // The real analytics sink (its lines in analyticsDir) and the local ad network, with the
    // ids and keys from the settings.
    void ConnectServices(const std::string& analyticsDir);
    // Loads the start scene; a table the configuration could not load fails the boot too.
    bool LoadStartScene(const std::string& scene, std::string& error);

private:
    platform::Platform& platform;
    std::string assetDir;
};
