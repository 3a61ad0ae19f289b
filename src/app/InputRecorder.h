#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PointerTrace.h"
#include "app/ReplayFormat.h"
#include "platform/services/PlatformPrefs.h"

namespace platform {
class Platform;
}

// `--record FILE`: writes the run as a replay file (see ReplayFormat), one line per frame,
// each written whole as soon as the frame is over, so a killed run leaves every frame it ran.
class InputRecorder {
public:
    // Creates (or empties) the file before anything else of the run happens; null with the
    // one line to print when it cannot be written.
    static std::unique_ptr<InputRecorder> Open(const std::string& path, std::string& error);
    ~InputRecorder();

    // The header: called once the save store is open and before the game has run, so the
    // save is the one the run started from. Pins the device date for the rest of the run.
    void Begin(platform::Platform& context, uint64_t seed, const std::string& scene, const std::string& assetDir);
    // After each engine frame, with the real step it was given.
    void AfterFrame(double seconds);
    // The last line: the frame count and the final state. Written once; later calls do nothing.
    void Finish();
    bool Failed() const { return fd < 0; }

private:
    explicit InputRecorder(int descriptor, std::string filePath);
    void WriteLine(const nlohmann::json& line);

    int fd;
    std::string path;
    platform::Platform* platform = nullptr;
    PointerTrace trace;
    std::vector<platform::PrefsEntry> lastSave;
    int screenWidth = 0, screenHeight = 0;
    // Pause and resume arrive between frames; they go with the next frame's line.
    std::shared_ptr<std::vector<bool>> pendingPauses = std::make_shared<std::vector<bool>>();
    long frames = 0;
    double lastStep = ReplayFormat::kDefaultStep;
    bool finished = false;
};
