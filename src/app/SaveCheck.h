#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services/PlatformPrefs.h"

// `garrison check-save --data-dir D [--assets DIR]`: audits a player's save without touching
// it. The store is copied first; the copy gets SQLite's integrity check, its keys are checked
// on their own, then the game boots headless on the copy, plays a few hundred frames with no
// input and the running game is checked against the save. Prints one line per broken
// invariant and last "save ok" or "save broken: N problems"; exit 0, 1, or 2 when the store is
// missing or cannot be read at all.
class SaveCheck {
public:
    static int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // The checks on the saved keys alone. The range checks read the balance tables, so load
    // them first (a booted game has).
    static std::vector<std::string> CheckEntries(const std::vector<platform::PrefsEntry>& entries);
    // The checks on the running game against the current store: the loaded level scene, the
    // prices paid, the gold lying about, the soldiers at home and the dead enemies. The prices
    // are known only to the game, so they are checked on `saved` (the keys before loading) too.
    static std::vector<std::string> CheckGame(const std::vector<platform::PrefsEntry>& saved = {});

    // Frames the checker plays before looking at the game: enough to load the level scene.
    static constexpr int kFrames = 360;
};
