#include "app/GameApp.h"
#include "app/PrefsTool.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/InputRecorder.h"
#include "app/InputReplay.h"
#include "app/CommandLine.h"
#include "app/DesktopFrontEnd.h"
#include "app/GameBoot.h"
#include "app/StageRecorder.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/GameStateDump.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/WriteAll.h"
#include "platform/services/SqlitePrefs.h"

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
    for (const platform::PrefsEntry& e : prefs.Entries()) out[e.key] = platform::PrefsValueJson(e);
    return out;
}

}  // namespace

GameApp::GameApp(AppOptions o) : options(std::move(o)) {
    if (options.assetDir.empty()) options.assetDir = DefaultAssetDir();
    if (!options.replay.empty()) replay = std::make_unique<InputReplay>(options);  // before the default data dir
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
}

GameApp::~GameApp() {
    if (stateLogFd >= 0) ::close(stateLogFd);
    if (platform) platform->Input().SetSource(nullptr);
    autoPlayer.reset();
    frontEnd.reset();  // unplugs the sound and the scene renderer while the context still exists
    platform.reset();
}

bool GameApp::Boot(std::string& error) {
    if (!options.record.empty() && !(recorder = InputRecorder::Open(options.record, error))) return false;
    GameBoot::ContextOptions po;
    po.assetDir = options.assetDir;
    po.seed = options.seed ? *options.seed : ClockSeed();
    po.deviceLanguage = options.lang.empty() ? platform::PlatformApp::LanguageFromEnvironment() : options.lang;
    po.today = options.today;
    platform = GameBoot::CreateContext(po);

    if (!fs::is_directory(options.assetDir)) {
        error = options.assetDir + ": the asset folder is missing";
        return false;
    }
    if (!CheckContent(error)) return false;
    if (!OpenSaveStore(error)) return false;
    if (recorder) recorder->Begin(*platform, po.seed, options.scene, options.assetDir);
    if (replay && !replay->SeedSave(*platform, error)) return false;
    ConnectServices();

    const std::string startScene = options.scene.empty() ? "Start" : options.scene;
    if (!GameBoot(*platform, options.assetDir).LoadStartScene(startScene, error)) return false;
    if (options.autoplay) {
        autoPlayer = std::make_unique<AutoPlayer>(*platform);
        platform->Input().SetSource(autoPlayer.get());
    }
    return true;
}

// Everything the game reads at start-up is checked before the save store is opened, so
// broken content never leaves a trace in a player's save (the browser boots the same way).
bool GameApp::CheckContent(std::string& error) {
    return GameBoot(*platform, options.assetDir).CheckContent(options.scene.empty(), error);
}

// The panel manager finds a missing panel only once the start scene runs, after the save
// store has been written to: look for every panel the game opens before that.
bool GameApp::CheckPanels(std::string& error) { return GameBoot(*platform, options.assetDir).CheckPanels(error); }

// The layer and sprite readers name a file they cannot parse but not the place; the shared
// parse gives line:column for bad syntax and for numbers out of range alike.
bool GameApp::CheckJsonSyntax(std::string& error) {
    return GameBoot(*platform, options.assetDir).CheckJsonSyntax(error);
}

// The real analytics sinks and the local ad network, with ids and keys from the settings.
void GameApp::ConnectServices() { GameBoot(*platform, options.assetDir).ConnectServices(options.dataDir); }

bool GameApp::OpenSaveStore(std::string& error) {
    auto store = platform::SqlitePrefs::Open(options.dataDir, error);
    if (!store) return false;
    platform->SetPrefs(std::move(store));
    return true;
}

// With a state log, every frame is framed by a line "B" before and "E" after it, and the
// saved keys follow the frame as one JSON line whenever they changed. A reader that stops the
// process and finds the last line is not "B" knows it stopped between frames, with every key
// the game had written by then in the last JSON line.
void GameApp::RunFrames(int count) {
    for (int i = 0; i < count && !stopRequested; ++i) {
        if (stateLogFd >= 0) WriteStateLog("B\n", 2);
        platform->Frame(1.0 / 60.0);
        ++framesRun;
        if (recorder) recorder->AfterFrame(1.0 / 60.0);
        if (stageRecorder) stageRecorder->Sample(platform->Scene().GetClock().Time());
        if (stateLogFd < 0) continue;
        std::string prefs = PrefsAsJson(platform->Prefs()).dump();
        if (prefs == lastLoggedPrefs) {
            WriteStateLog("E\n", 2);
            continue;
        }
        lastLoggedPrefs = prefs;
        const std::string line = "{\"frame\":" + std::to_string(framesRun) + ",\"prefs\":" + prefs + "}\nE\n";
        WriteStateLog(line.data(), line.size());
    }
}

bool GameApp::OpenStateLog(std::string& error) {
    if (options.stateLog.empty()) return true;
    stateLogFd = ::open(options.stateLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (stateLogFd < 0) {
        error = options.stateLog + ": cannot write the state log: " + std::strerror(errno);
        return false;
    }
    return true;
}

// One write per call, so a line is never split by a buffer.
void GameApp::WriteStateLog(const char* text, size_t size) {
    if (platform::WriteAll(stateLogFd, text, size)) return;
    ::close(stateLogFd);  // a full disk: the log stops, the game goes on
    stateLogFd = -1;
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
    if (autoPlayer)
        state["autoplay"] = autoPlayer->Summary();
    return state;
}

GameApp::Goal GameApp::CheckGoal() const {
    if (!options.untilLevel && !options.autoplayMinutesGiven) return Goal::None;
    if (options.untilLevel && UserData::GetRecentLevel() >= *options.untilLevel) return Goal::Reached;
    if (platform->Scene().GetClock().Time() >= options.autoplayMinutes * 60.0) return Goal::OutOfTime;
    return Goal::Running;
}

int GameApp::GoalExitCode(int runCode) {
    if (runCode != 0 || !options.untilLevel) return runCode;
    const Goal goal = CheckGoal();
    if (goal == Goal::Reached) return 0;
    std::ostringstream line;
    line.precision(3);
    line << "garrison: level " << *options.untilLevel << " not reached: ";
    if (goal == Goal::OutOfTime) line << "the limit of " << options.autoplayMinutes << " game minutes ran out";
    else line << "the run stopped after " << framesRun << " frames";
    line << " (saved level " << UserData::GetRecentLevel() << ", " << platform->Scene().GetClock().Time() / 60.0
         << " game minutes played)";
    std::cerr << line.str() << "\n";
    return 3;
}

int GameApp::RunHeadless() {
    const bool hasGoal = CheckGoal() != Goal::None;
    if (!hasGoal) {
        if (options.frames) RunFrames(*options.frames);
        else
            while (!stopRequested) RunFrames(60);
        return 0;
    }
    // A goal is looked at after every frame, so the run stops on the frame that reached it.
    for (long i = 0; (!options.frames || i < *options.frames) && !stopRequested && CheckGoal() == Goal::Running; ++i)
        RunFrames(1);
    return 0;
}

int GameApp::RunWindowed() {
    frontEnd->Attach(*platform);
    DesktopFrontEnd::RunOptions run;
    run.frames = options.frames;
    run.screenshot = options.screenshot;
    run.fixedStep = !options.screenshot.empty();  // the same picture on every run
    run.afterFrame = [this](double seconds) { if (recorder) recorder->AfterFrame(seconds); };
    const bool hasGoal = CheckGoal() != Goal::None;
    run.stopRequested = [this, hasGoal] { return stopRequested != 0 || (hasGoal && CheckGoal() != Goal::Running); };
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
    if (std::string replayError; replay && !replay->Prepare(options, replayError)) {
        std::cerr << replayError << "\n";
        return 2;
    }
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
    if (!Boot(error) || !OpenStateLog(error) ||
        !StageRecorder::StartFor(options.stageLog, options.seed, stageRecorder, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    const int code = replay ? replay->Play(*platform, framesRun, std::cout, [] { return stopRequested != 0; })
                            : GoalExitCode(windowed ? RunWindowed() : RunHeadless());
    if (recorder) recorder->Finish();
    if (stageRecorder) stageRecorder->Close(code, platform->Scene().GetClock().Time());
    if (options.printState) std::cout << State().dump() << std::endl;
    return code;
}
