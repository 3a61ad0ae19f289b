// The six balance tables: the first byte picks the table, the rest is its file. Read as
// start-up reads it, then checked against the shipped other five as start-up and the content
// validator do. Any text must either load or stop start-up with a line naming the file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "data/GameTools.h"
#include "data/StaticData.h"
#include "data/TableCheck.h"
#include "data/Tables.h"

namespace {

struct Shipped : Tables {
    TableCheck::Files files;
};

const Shipped& ShippedTables() {
    static const Shipped shipped = [] {
        fuzzsupport::Engine();
        Shipped s;
        std::string error;
        if (!s.ForEach([&](const std::string& path, auto& table) { return GameTools::readJson(path, table, error); }))
            fuzzsupport::Finding("a shipped table does not load", error);
        s.files = Tables::FilesOf([](const std::string& path) { return path + ".json"; });
        if (!TableCheck::CheckPaths(s.enemies, s.weapons, s.bullets, s.soldiers, s.playerLevels, s.files,
                                    fuzzsupport::Engine().Resources(), error))
            fuzzsupport::Finding("the shipped tables name templates that do not load", error);
        return s;
    }();
    return shipped;
}

// Reads the text as the table `T` kept in `slot` of a copy of the shipped set, then runs the
// cross-table checks on that set.
template <class T>
void Run(const std::string& text, const std::string& file, T Tables::*slot) {
    Shipped set = ShippedTables();
    std::string error;
    if (!GameTools::parseJson(text, file, set.*slot, error)) {
        if (error.rfind(file, 0) != 0) fuzzsupport::Finding("a refused table's error does not name its file", error);
        return;
    }
    std::string refError;
    const bool refsOk = TableCheck::CheckReferences(set.levels, set.enemies, set.weapons, set.bullets, set.soldiers,
                                                    set.playerLevels, set.files, refError);
    const auto problems = TableCheck::ReferenceProblems(set.levels, set.enemies, set.weapons, set.bullets,
                                                        set.soldiers, set.playerLevels, set.files);
    // The validator's list and start-up's verdict must agree, and its first line is start-up's error.
    if (refsOk != problems.empty() || (!refsOk && problems.front() != refError))
        fuzzsupport::Finding("start-up and the validator disagree on the references", refError);
    if (!refsOk) return;
    platform::PlatformResources& resources = fuzzsupport::Engine().Resources();
    std::string pathError;
    const bool pathsOk = TableCheck::CheckPaths(set.enemies, set.weapons, set.bullets, set.soldiers,
                                                set.playerLevels, set.files, resources, pathError);
    const auto pathProblems = TableCheck::PathProblems(set.enemies, set.weapons, set.bullets, set.soldiers,
                                                       set.playerLevels, set.files, resources);
    if (pathsOk != pathProblems.empty() || (!pathsOk && pathProblems.front() != pathError))
        fuzzsupport::Finding("start-up and the validator disagree on the paths", pathError);
}

}  // namespace

GARRISON_FUZZ_START(ShippedTables())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: Run(text, "LevelConfig.json", &Tables::levels); break;
        case 1: Run(text, "EnemyConfig.json", &Tables::enemies); break;
        case 2: Run(text, "WeaponConfig.json", &Tables::weapons); break;
        case 3: Run(text, "BulletConfig.json", &Tables::bullets); break;
        case 4: Run(text, "SoldierConfig.json", &Tables::soldiers); break;
        default: Run(text, "PlayerLevelConfig.json", &Tables::playerLevels); break;
    }
    return 0;
}
