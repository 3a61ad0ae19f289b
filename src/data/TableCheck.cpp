#include "data/TableCheck.h"

#include <string_view>
#include <vector>

#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/TableReader.h"

namespace {

template <class Record, class Key>
bool Has(const std::vector<Record>& records, Key key, int value) {
    for (const Record& r : records)
        if (r.*key == value) return true;
    return false;
}

// Checks one "/"-joined id list; `exists` tells whether an id is in the target table.
template <class Exists>
bool CheckIdList(const std::string& list, const char* field, const char* targetTable, Exists exists,
                 std::string& reason) {
    for (std::string_view part : GameTools::Split(list)) {
        int id = 0;
        if (!InvariantFormat::ParseInt(part, id)) {
            reason = std::string("field \"") + field + "\" entry \"" + std::string(part) + "\" of \"" + list +
                     "\" is not an id";
            return false;
        }
        if (!exists(id)) {
            reason = std::string("field \"") + field + "\" entry " + std::to_string(id) +
                     " is not an id of " + targetTable;
            return false;
        }
    }
    return true;
}

std::string IdText(const char* field, int value) { return std::string(field) + " " + std::to_string(value); }

}  // namespace

bool TableCheck::CheckReferences(const LevelConfig& levels, const EnemyConfig& enemies,
                                 const WeaponConfig& weapons, const BulletConfig& bullets,
                                 const SoldierConfig& soldiers, const PlayerLevelConfig& playerLevels,
                                 const Files& files, std::string& error) {
    auto enemyExists = [&](int id) { return Has(enemies.enemies, &EnemyData::id, id); };
    auto soldierExists = [&](int id) { return Has(soldiers.soldiers, &SoldierData::id, id); };
    std::string reason;

    // The campaign and the commander both start from the first record: neither table may be empty.
    if (levels.levels.empty()) return error = files.level + ": /levels: LevelConfig has no records", false;
    if (playerLevels.levelDatas.empty())
        return error = files.playerLevel + ": /levelDatas: PlayerLevelConfig has no records", false;

    for (size_t i = 0; i < levels.levels.size(); ++i) {
        const LevelData& l = levels.levels[i];
        if (l.enemyIDs.empty()) {
            error = TableReader::RecordError(files.level, "LevelConfig", "levels", i,
                                             IdText("level", l.level), "enemyIDs",
                                             "field \"enemyIDs\" is empty: a level needs an enemy base");
            return false;
        }
        if (!CheckIdList(l.enemyIDs, "enemyIDs", "EnemyConfig", enemyExists, reason)) {
            error = TableReader::RecordError(files.level, "LevelConfig", "levels", i,
                                             IdText("level", l.level), "enemyIDs", reason);
            return false;
        }
    }
    for (size_t i = 0; i < weapons.weapons.size(); ++i) {
        const WeaponData& w = weapons.weapons[i];
        if (!Has(bullets.bullets, &BulletData::id, w.bulletID)) {
            error = TableReader::RecordError(
                files.weapon, "WeaponConfig", "weapons", i, IdText("id", w.id), "bulletID",
                "field \"bulletID\" " + std::to_string(w.bulletID) + " is not an id of BulletConfig");
            return false;
        }
    }
    for (size_t i = 0; i < soldiers.soldiers.size(); ++i) {
        const SoldierData& s = soldiers.soldiers[i];
        // An empty list means the kind has no upgrade line (enemies, the commander).
        if (!s.updateIDs.empty() &&
            !CheckIdList(s.updateIDs, "updateIDs", "SoldierConfig", soldierExists, reason)) {
            error = TableReader::RecordError(files.soldier, "SoldierConfig", "soldiers", i,
                                             IdText("id", s.id), "updateIDs", reason);
            return false;
        }
    }
    for (size_t i = 0; i < playerLevels.levelDatas.size(); ++i) {
        const PlayerLevelData& p = playerLevels.levelDatas[i];
        for (auto [field, value] :
             {std::pair<const char*, int>{"soldierID", p.soldierID}, {"ridingID", p.ridingID}}) {
            if (!soldierExists(value)) {
                error = TableReader::RecordError(
                    files.playerLevel, "PlayerLevelConfig", "levelDatas", i, IdText("level", p.level), field,
                    std::string("field \"") + field + "\" " + std::to_string(value) +
                        " is not an id of SoldierConfig");
                return false;
            }
        }
    }
    return true;
}
