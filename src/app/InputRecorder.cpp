/*
 * Turns a running game into a text recording: a header line with the starting conditions, one JSON
 * line per frame with what changed, and a closing line with the final state. Open comes first,
 * then Begin binds the context and writes the header; before that, AfterFrame and Finish return
 * without writing. Frame lines are deltas against the step, screen size and save kept from the
 * previous line, so AfterFrame must follow each engine frame exactly once.
 */
#include "app/InputRecorder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/ReplayFormat.h"
#include "game/GameStateDump.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/WriteAll.h"

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::string& path, std::string& error) {
    // O_TRUNC wipes an earlier recording at once; O_CLOEXEC keeps the descriptor out of programs
    // the process may start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": cannot write the recording: " + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<InputRecorder>(new InputRecorder(fd, path));
}

InputRecorder::InputRecorder(int descriptor, std::string filePath) : fd(descriptor), path(std::move(filePath)) {}

InputRecorder::~InputRecorder() {
    if (fd >= 0) ::close(fd);
}

void InputRecorder::Begin(platform::Platform& context, uint64_t seed, const std::string& scene,
                          const std::string& assetDir) {
    platform = &context;
    platform::PlatformApp& app = context.App();
    // A run that passes midnight would see another day than its replay.
    const std::string today = app.Today();
    app.SetToday(today);
    std::string error;
    const std::string digest = ReplayFormat::ContentDigest(assetDir, error);
    // Recording goes on without a digest, but InputReplay::Prepare refuses a file whose content
    // differs from its own non-empty digest.
    if (digest.empty()) spdlog::warn("recording: {}", error);
    lastSave = context.Prefs().Entries();
    const platform::UiScreenFit& fit = context.Ui().Fit();
    screenWidth = fit.windowWidth;
    screenHeight = fit.windowHeight;
    // The listener shares ownership of the vector, so a pause reported after this recorder is gone
    // still has somewhere to go.
    auto pauses = pendingPauses;
    app.AddPauseListener([pauses](bool paused) { pauses->push_back(paused); });
    WriteLine({{"replay", ReplayFormat::kMagic},
               {"version", ReplayFormat::kVersion},
               {"seed", seed},
               {"lang", app.DeviceLanguage()},
               {"today", today},
               {"scene", scene},
               {"content", digest},
               {"screen", {screenWidth, screenHeight}},
               {"save", ReplayFormat::EncodeSave(lastSave)}});
}

void InputRecorder::AfterFrame(double seconds) {
    if (!platform || finished) return;
    ++frames;
    nlohmann::json line = {{"f", frames}};
    // Steps of 1/60, 1/60, 0.02, 0.02 put "dt" on a line only where the value changes; the replay
    // carries the last one forward.
    if (seconds != lastStep) line["dt"] = seconds;
    lastStep = seconds;
    nlohmann::json events = nlohmann::json::array();
    const platform::UiScreenFit& fit = platform->Ui().Fit();
    if (fit.windowWidth != screenWidth || fit.windowHeight != screenHeight) {
        screenWidth = fit.windowWidth;
        screenHeight = fit.windowHeight;
        events.push_back({"size", screenWidth, screenHeight});
    }
    for (bool paused : *pendingPauses) events.push_back(nlohmann::json::array({paused ? "pause" : "resume"}));
    pendingPauses->clear();
    for (auto& e : trace.Events(platform->Input())) events.push_back(std::move(e));
    if (!events.empty()) line["ev"] = std::move(events);
    std::vector<platform::PrefsEntry> save = platform->Prefs().Entries();
    nlohmann::json delta = ReplayFormat::Delta(lastSave, save);
    if (!delta.empty()) line["prefs"] = std::move(delta);
    lastSave = std::move(save);
    if (frames % ReplayFormat::kCheckpointFrames == 0) line["game"] = GameStateDump::Build();
    WriteLine(line);
}

void InputRecorder::Finish() {
    if (!platform || finished) return;
    finished = true;
    WriteLine({{"end", true},
               {"frames", frames},
               {"prefs", ReplayFormat::EncodeSave(platform->Prefs().Entries())},
               {"game", GameStateDump::Build()}});
}

// One write per line, so a killed run never leaves half a line behind a whole one.
void InputRecorder::WriteLine(const nlohmann::json& line) {
    if (fd < 0) return;
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default one
    // would throw and end the run.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (platform::WriteAll(fd, text.data(), text.size())) return;
    // a full disk: the recording stops, the game goes on
    spdlog::warn("{}: the recording stopped: {}", path, std::strerror(errno));
    ::close(fd);
    // Makes Failed() true, turns later writes into no-ops and stops the destructor closing the
    // descriptor twice.
    fd = -1;
}
