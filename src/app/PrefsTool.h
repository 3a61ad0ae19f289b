#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace platform {

// The save editor for player support:
//   garrison prefs dump | get KEY | set KEY int|float|string VALUE | delete KEY | clear  --data-dir DIR
// `args` are the words after "prefs". It opens the same SqlitePrefs store as the game.
// Exit codes: 0 done; 1 the key does not exist (get, delete); 2 bad usage, a malformed value,
// a store that cannot be opened or a write that did not commit.
int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace platform
