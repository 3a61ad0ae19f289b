#include "app/GameApp.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/CommandLine.h"
#include "app/DesktopFrontEnd.h"
#include "data/StaticData.h"
#include "data/StatisticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/GameStateDump.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/SqlitePrefs.h"
#include "render/SpriteLibrary.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stopRequested = 0;
constexpr int kScreenshotFrames = 30;
void OnStopSignal(int) { stopRequested = 1; }

uint64_t ClockSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

nlohmann::json PrefsAsJson(const platform::PlatformPrefs& prefs) {
    nlohmann::json out = nlohmann::json::object();
    for (const platform::PrefsEntry& e : prefs.Entries()) {
        switch (e.type) {
            case platform::PrefsType::Int: out[e.key] = e.intValue; break;
            case platform::PrefsType::Float: out[e.key] = e.floatValue; break;
            case platform::PrefsType::String: out[e.key] = e.stringValue; break;
        }
    }
    return out;
}

}  // namespace

GameApp::GameApp(AppOptions o) : options(std::move(o)) {
    if (options.assetDir.empty()) options.assetDir = DefaultAssetDir();
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
}

GameApp::~GameApp() {
    frontEnd.reset();  // unplugs the sound and the scene renderer while the context still exists
    platform.reset();
}

bool GameApp::Boot(std::string& error) {
    platform::Platform::Options po;
    po.assetRoot = options.assetDir;
    po.seed = options.seed ? *options.seed : ClockSeed();
    platform = std::make_unique<platform::Platform>(po);
    platform::PlatformApp& app = platform->App();
    app.SetDeviceLanguageFrom(options.lang.empty() ? platform::PlatformApp::LanguageFromEnvironment() : options.lang);
    if (!options.today.empty()) app.SetToday(options.today);
    RegisterAppBehaviours();

    if (!fs::is_directory(options.assetDir)) {
        error = options.assetDir + ": the asset folder is missing";
        return false;
    }
    if (!CheckContent(error)) return false;
    if (!OpenSaveStore(error)) return false;
    ConnectServices();

    const std::string startScene = options.scene.empty() ? "Start" : options.scene;
    if (!platform->Scene().LoadStartScene(startScene, error)) return false;
    if (!UI_Config::loadError.empty()) {
        error = UI_Config::loadError;
        return false;
    }
    return true;
}

// Everything the game reads at start-up is checked before the save store is opened, so
// broken content never leaves a trace in a player's save.
bool GameApp::CheckContent(std::string& error) {
    // Every reader turns the JSON library's errors into its one line; this is the backstop
    // for one that missed a case, so broken content still exits with its reason, not an abort.
    try {
        if (!CheckJsonSyntax(error)) return false;
        if (!platform->LoadProjectSettings(error)) return false;
        // The sprite library first: the tables and templates name its sprites.
        auto sprites = std::make_shared<platform::SpriteLibrary>();
        if (!sprites->LoadDirectory((fs::path(options.assetDir) / "Sprites").string(), error)) return false;
        platform->Resources().SetSpriteCheck([sprites](const std::string& name) { return sprites->HasSprite(name); });
        if (!UI_Config::CheckContent(error)) return false;
        return platform->Resources().ValidateAll(error);
    } catch (const nlohmann::json::exception& e) {
        error = options.assetDir + ": broken content: " + platform::PlatformResources::JsonReason(e);
        return false;
    }
}

// The layer and sprite readers name a file they cannot parse but not the place; the shared
// parse gives line:column for bad syntax and for numbers out of range alike.
bool GameApp::CheckJsonSyntax(std::string& error) {
    std::vector<std::string> paths{"Settings/Project"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(options.assetDir) / "Sprites", ec))
        if (entry.path().extension() == ".json") paths.push_back("Sprites/" + entry.path().filename().string());
    std::sort(paths.begin() + 1, paths.end());
    for (const std::string& path : paths) {
        if (!platform->Resources().Resolve(path)) continue;  // the reader itself reports a missing file
        if (!platform->Resources().ReadJson(path, error)) return false;
    }
    return true;
}

// The real analytics sinks and the local ad network, with ids and keys from the settings.
void GameApp::ConnectServices() {
    const platform::ServiceSettings& services = platform->Services();
    StatisticData::appKey = services.attributionDevKey;
    StatisticData::appID_Android = services.androidPackageId;
    StatisticData::appID_IOS = services.iosAppId;
    StaticData::rateUrl = services.rateUrl;
    platform->SetAnalytics(std::make_unique<platform::JsonLinesAnalytics>(options.dataDir));
    platform->SetAds(std::make_unique<platform::LocalAdNetwork>(platform->AdSettings(), platform->Rng()));
}

bool GameApp::OpenSaveStore(std::string& error) {
    auto store = platform::SqlitePrefs::Open(options.dataDir, error);
    if (!store) return false;
    platform->SetPrefs(std::move(store));
    return true;
}

void GameApp::RunFrames(int count) {
    for (int i = 0; i < count && !stopRequested; ++i) {
        platform->Frame(1.0 / 60.0);
        ++framesRun;
    }
}

nlohmann::json GameApp::State() const {
    nlohmann::json state;
    state["isloadeddone"] = UI_Config::IsLoadedDone();
    state["tables"] = {{"levels", UI_Config::levelConfig.levels.size()},
                       {"enemies", UI_Config::enemyConfig.enemies.size()},
                       {"weapons", UI_Config::weaponConfig.weapons.size()},
                       {"bullets", UI_Config::bulletConfig.bullets.size()},
                       {"soldiers", UI_Config::soldierConfig.soldiers.size()},
                       {"levelDatas", UI_Config::playerLevelConfig.levelDatas.size()}};
    state["lang"] = UserData::GetLang();
    state["prefs"] = PrefsAsJson(platform->Prefs());
    state["frames"] = framesRun;
    state["game"] = GameStateDump::Build();
    return state;
}

int GameApp::RunHeadless() {
    if (options.frames) {
        RunFrames(*options.frames);
    } else {
        while (!stopRequested) RunFrames(60);
    }
    return 0;
}

int GameApp::RunWindowed() {
    frontEnd->Attach(*platform);
    DesktopFrontEnd::RunOptions run;
    run.frames = options.frames;
    run.screenshot = options.screenshot;
    run.fixedStep = !options.screenshot.empty();  // the same picture on every run
    run.stopRequested = [] { return stopRequested != 0; };
    const DesktopFrontEnd::RunResult result = frontEnd->Run(run);
    framesRun += result.frames;
    frontEnd->Detach();
    if (result.exitCode != 0) std::cerr << "garrison: " << result.error << "\n";
    return result.exitCode;
}

int GameApp::Run() {
    platform::SetLogLevel(spdlog::level::warn);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // A screenshot needs a picture: it opens a window even with --headless, runs a short
    // fixed number of frames unless told otherwise, and draws the same random choices each time.
    const bool windowed = !options.headless || !options.screenshot.empty();
    if (!options.screenshot.empty()) {
        if (!options.frames) options.frames = kScreenshotFrames;
        if (!options.seed) options.seed = 1;
    }
    std::string error;
    if (windowed) {
        // Before booting: a machine without GL is told so before anything is written.
        FrontEndOptions frontEndOptions;
        frontEndOptions.width = options.width;
        frontEndOptions.height = options.height;
        frontEndOptions.vsync = options.vsync;
        frontEndOptions.assetDirectory = options.assetDir;
        frontEnd = DesktopFrontEnd::Create(frontEndOptions, error);
        if (!frontEnd) {
            std::cerr << "garrison: " << error << " (--headless runs the game without a window)\n";
            return 2;
        }
    }
    if (!Boot(error)) {
        std::cerr << error << "\n";
        return 2;
    }
    const int code = windowed ? RunWindowed() : RunHeadless();
    if (options.printState) std::cout << State().dump() << std::endl;
    return code;
}
