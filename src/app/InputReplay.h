#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppOptions.h"
#include "platform/services/PlatformPrefs.h"

namespace platform {
class Platform;
}

// `--replay FILE`: boots the game as the recording says (seed, language, date, scene, the
// recorded save in a fresh data folder), feeds the recorded frames with their steps and input,
// and checks the saved keys after every frame, the game's state at each checkpoint and the
// final state. The whole file is read and checked before anything is written anywhere.
class InputReplay {
public:
    // The command line's check: a replay takes its seed, language, date, scene and input from
    // the file, so options that would change them are refused rather than silently ignored.
    static bool CheckOptions(const AppOptions& options, std::string& error);

    explicit InputReplay(const AppOptions& options);
    ~InputReplay();  // removes the data folder it made
    InputReplay(const InputReplay&) = delete;
    InputReplay& operator=(const InputReplay&) = delete;

    // Reads and checks the file and the asset folder's digest, then sets the options the run
    // boots with. False with the one line to print (exit 2) for a broken, truncated or foreign
    // file, for other content, or for a --data-dir that already holds something.
    bool Prepare(AppOptions& options, std::string& error);
    // Once the save store is open, before the game runs: writes the recorded save into it.
    bool SeedSave(platform::Platform& context, std::string& error);
    // Runs the frames and prints the verdict to `out`: 0 the state matches (or the file has no
    // end to compare with), 4 it differs, 2 stopped by a signal before the end.
    int Play(platform::Platform& context, long& framesRun, std::ostream& out, const std::function<bool()>& stop);

private:
    bool Fail(std::string& error, const std::string& why) const;
    bool ReadFile(std::string& error);
    bool CheckHeader(const nlohmann::json& header, std::string& error);
    bool CheckFrame(const nlohmann::json& line, size_t lineNo, std::string& error);
    bool CheckEnd(const nlohmann::json& line, size_t lineNo, std::string& error);
    bool CheckSave(const nlohmann::json& save, size_t lineNo, std::string& error) const;
    std::string PrefsDifference(platform::Platform& context) const;

    std::string path;
    bool dataDirGiven;
    std::string tempDataDir;
    nlohmann::json header;
    std::vector<nlohmann::json> frames;
    nlohmann::json end;  // null when the recorded run stopped before writing it
    std::map<std::string, platform::PrefsEntry> expected;  // the save as the recording says it is now
};
