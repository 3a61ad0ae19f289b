#pragma once
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/PlatformPrefs.h"

namespace platform {

// The save editor for player support:
//   garrison prefs dump | get KEY | set KEY int|float|string VALUE | delete KEY | clear  --data-dir DIR
// `args` are the words after "prefs". It opens the same SqlitePrefs store as the game.
// Exit codes: 0 done; 1 the key does not exist (get, delete); 2 bad usage, a malformed value,
// a store that cannot be opened or a write that did not commit.
int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One saved value as the dump writes it: a float through its shortest text, so every reader of
// saved state (the dump, the state log) writes the same number.
nlohmann::json PrefsValueJson(const PrefsEntry& entry);

}  // namespace platform
