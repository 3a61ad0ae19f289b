#pragma once
#include <string>

#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/StaticData.h"
#include "data/TableCheck.h"
#include "data/WeaponConfig.h"

// The six balance tables, each under its own name, for whatever reads the whole set: start-up,
// the content validator, the fuzz targets and the tests over the shipped content.
struct Tables {
    LevelConfig levels;
    EnemyConfig enemies;
    WeaponConfig weapons;
    BulletConfig bullets;
    SoldierConfig soldiers;
    PlayerLevelConfig playerLevels;

    // Calls visit(resource path, table) for each table in start-up's order (level, enemy, weapon,
    // bullet, soldier, player level) and stops at the first call that returns false; true when
    // none did.
    template <class Visit>
    bool ForEach(Visit&& visit) {
        return visit(StaticData::URL_LEVEL, levels) && visit(StaticData::URL_ENEMY, enemies) &&
               visit(StaticData::URL_WEAPON, weapons) && visit(StaticData::URL_BULLET, bullets) &&
               visit(StaticData::URL_SOLDIER, soldiers) && visit(StaticData::URL_PLAYERLEVEL, playerLevels);
    }

    // Each table's file name for the checks' messages, as `fileOf` names it from its resource path.
    template <class FileOf>
    static TableCheck::Files FilesOf(FileOf&& fileOf) {
        return {fileOf(StaticData::URL_LEVEL),   fileOf(StaticData::URL_ENEMY),
                fileOf(StaticData::URL_WEAPON),  fileOf(StaticData::URL_BULLET),
                fileOf(StaticData::URL_SOLDIER), fileOf(StaticData::URL_PLAYERLEVEL)};
    }
};
