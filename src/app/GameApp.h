#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppOptions.h"

class AutoPlayer;
class StageRecorder;
class InputRecorder;
class InputReplay;
class DesktopFrontEnd;

namespace platform {
class Platform;
}

// One run of the game: builds the engine context, checks the content, opens the save
// store, loads the start scene and drives the frames (headless, or in the window).
class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();

    // The whole run; returns the process exit status (2 for broken content or save store,
    // for a window that cannot be had, or a screenshot that cannot be written).
    int Run();

    // The steps of Run, for tests and benchmarks. Boot returns false with `error` set to
    // the one line to print.
    bool Boot(std::string& error);
    void RunFrames(int count);
    nlohmann::json State() const;
    platform::Platform& Ctx() { return *platform; }
    // The built-in player, when --autoplay asked for it (plugged in by Boot).
    AutoPlayer* Player() { return autoPlayer.get(); }

    // Where an --until-level run stands: still going, the level reached, or the game-time
    // limit passed first.
    enum class Goal { None, Running, Reached, OutOfTime };
    Goal CheckGoal() const;

private:
    bool CheckContent(std::string& error);
    bool CheckPanels(std::string& error);
    bool CheckJsonSyntax(std::string& error);
    bool OpenSaveStore(std::string& error);
    void ConnectServices();
    int RunHeadless();
    int RunWindowed();
    // The exit status for how the run ended, with the one line for a goal that was missed.
    int GoalExitCode(int runCode);
    bool OpenStateLog(std::string& error);
    void WriteStateLog(const char* text, size_t size);

    AppOptions options;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<DesktopFrontEnd> frontEnd;  // declared after the context: goes before it
    std::unique_ptr<AutoPlayer> autoPlayer;     // the input's source: goes before the context too
    std::unique_ptr<StageRecorder> stageRecorder;  // --stage-log
    std::unique_ptr<InputRecorder> recorder;       // --record
    std::unique_ptr<InputReplay> replay;           // --replay
    long framesRun = 0;
    int stateLogFd = -1;
    std::string lastLoggedPrefs;
};
