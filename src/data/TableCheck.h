#pragma once
#include <string>

#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/WeaponConfig.h"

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
};
