#pragma once
#include <string>
#include <vector>

#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/WeaponConfig.h"

namespace platform {
class PlatformResources;
}

// The content check across the six tables: every id one table names must exist in the
// table it points to. No caller tests a lookup's result, so a dangling id would only show
// up as a crash in the middle of a level; start-up reports the first one instead, in the
// same one-line form as a broken field.
class TableCheck {
public:
    struct Files {
        std::string level, enemy, weapon, bullet, soldier, playerLevel;
    };

    static bool CheckReferences(const LevelConfig& levels, const EnemyConfig& enemies,
                                const WeaponConfig& weapons, const BulletConfig& bullets,
                                const SoldierConfig& soldiers, const PlayerLevelConfig& playerLevels,
                                const Files& files, std::string& error);

    // Every template and sprite path the tables name must exist under the asset root: a
    // `prefab` must load as a template, a `sprite` must be in the sprite library (skipped when
    // `resources` has no sprite check). Paths that leave the asset folder are refused. An empty
    // path means none where the field may be absent (carried fields, a sword's projectile);
    // an enemy base and a unit always need a template.
    static bool CheckPaths(const EnemyConfig& enemies, const WeaponConfig& weapons, const BulletConfig& bullets,
                           const SoldierConfig& soldiers, const PlayerLevelConfig& playerLevels,
                           const Files& files, platform::PlatformResources& resources, std::string& error);

    // The same checks, going on past a problem: every line, in the order the checks above
    // would meet them (their first line is the error those return). For the content validator.
    static std::vector<std::string> ReferenceProblems(const LevelConfig& levels, const EnemyConfig& enemies,
                                                      const WeaponConfig& weapons, const BulletConfig& bullets,
                                                      const SoldierConfig& soldiers,
                                                      const PlayerLevelConfig& playerLevels, const Files& files);
    static std::vector<std::string> PathProblems(const EnemyConfig& enemies, const WeaponConfig& weapons,
                                                 const BulletConfig& bullets, const SoldierConfig& soldiers,
                                                 const PlayerLevelConfig& playerLevels, const Files& files,
                                                 platform::PlatformResources& resources);
};
