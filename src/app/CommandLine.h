#pragma once
#include <string>
#include <vector>

#include "app/AppOptions.h"

// Parses the game's own flags. Returns false when the run should end at once with
// `exitCode` (help shown: 0; bad flags: 2, with the message already printed).
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& options, int& exitCode);

// The data directory used when --data-dir is not given: $XDG_DATA_HOME/garrison or
// ~/.local/share/garrison.
std::string DefaultDataDir();
// The assets beside the running binary.
std::string DefaultAssetDir();
