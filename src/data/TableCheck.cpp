/*
 * Cross-checks the loaded config tables in two passes, one over the ids they name and one over
 * their asset paths. ReferenceProblems and PathProblems walk the records table by table and
 * collect the error lines; the helpers above them judge a single id list or path and word the
 * reason, and TableReader::RecordError ties it to a file, table and record. CheckReferences and
 * CheckPaths run the same walks and report just the first line, so the order of the loops decides
 * which problem is reported first. The tables are only read, and the class keeps nothing between
 * calls.
 */
#include "data/TableCheck.h"

#include <string_view>
#include <vector>

#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/TableReader.h"
#include "platform/core/PlatformResources.h"

namespace {

// Linear search on the member that `key` points to, so one template serves every record type; an
// empty table contains no id.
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
    // Stops at the first bad entry, so a list adds at most one problem. For "3/x/9" with 3 in the
    // table, the reason names "x" and 9 is not looked at.
    for (std::string_view part : GameTools::Split(list)) {
        int id = 0;
        // The parse takes the whole entry or nothing: "12a" is refused instead of being read as
        // 12.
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

// Names the record in an error line: IdText("level", 4) gives "level 4".
std::string IdText(const char* field, int value) { return std::string(field) + " " + std::to_string(value); }

// Where a checked path sits: the table's file and record, for the one-line error.
struct PathSite {
    // A reference into the caller's Files, so a PathSite must not outlive it; idText is an own
    // copy.
    const std::string& file;
    const char* table;
    const char* arrayKey;
    size_t index;
    std::string idText;
};

// Decides only how a blank path is judged; a path that is filled in gets the full check either
// way.
enum class Empty { Allowed, Refused };

// Returns true and leaves `error` alone when the path is acceptable; otherwise `error` holds the
// complete line. The tests run from cheap to costly, and each relies on the one before it.
bool CheckTemplatePath(const PathSite& at, const char* field, const std::string& path, Empty empty,
                       platform::PlatformResources& resources, std::string& error) {
    // Returns false so that a failing test can write the error and leave in a single return
    // statement.
    auto fail = [&](const std::string& reason) {
        error = TableReader::RecordError(at.file, at.table, at.arrayKey, at.index, at.idText, field,
                                         std::string("field \"") + field + "\" " + reason);
        return false;
    };
    // When blank is allowed, the || stops before fail runs, so no error is written.
    if (path.empty()) return empty == Empty::Allowed || fail("is empty: it must name a template");
    // Comes before Resolve, so a path pointing outside the asset folder is never looked up.
    if (!platform::PlatformResources::IsSafePath(path))
        return fail("path \"" + path + "\" leaves the asset folder");
    // Asked separately from loading, so the error tells a missing template from one that exists
    // but is broken.
    if (!resources.Resolve(path)) return fail("names no template: \"" + path + "\" does not exist");
    std::string reason;
    if (!resources.LoadTemplate(path, reason)) return fail("template \"" + path + "\" does not load: " + reason);
    return true;
}

bool CheckSpritePath(const PathSite& at, const char* field, const std::string& name,
                     platform::PlatformResources& resources, std::string& error) {
    // Has to come first: without a sprite check there is no function to call further down.
    if (name.empty() || !resources.SpriteCheck()) return true;
    std::string reason;
    if (!platform::PlatformResources::IsSafePath(name))
        reason = "path \"" + name + "\" leaves the asset folder";
    else if (!resources.SpriteCheck()(name))
        reason = "names no sprite: \"" + name + "\" is not in the sprite library";
    // An empty reason is the success signal, so any branch added above must set a non-empty text
    // when it fails.
    if (reason.empty()) return true;
    error = TableReader::RecordError(at.file, at.table, at.arrayKey, at.index, at.idText, field,
                                     std::string("field \"") + field + "\" " + reason);
    return false;
}

}  // namespace

std::vector<std::string> TableCheck::ReferenceProblems(const LevelConfig& levels, const EnemyConfig& enemies,
                                                       const WeaponConfig& weapons, const BulletConfig& bullets,
                                                       const SoldierConfig& soldiers,
                                                       const PlayerLevelConfig& playerLevels, const Files& files) {
    // Lines are appended in the order met; CheckReferences returns the first, so moving a loop
    // changes the error shown at start-up.
    std::vector<std::string> problems;
    std::string error;
    auto enemyExists = [&](int id) { return Has(enemies.enemies, &EnemyData::id, id); };
    auto soldierExists = [&](int id) { return Has(soldiers.soldiers, &SoldierData::id, id); };
    // Shared by the list checks below and read only straight after one fails, so text left from an
    // earlier record does no harm.
    std::string reason;

    // The campaign and the commander both start from the first record: neither table may be empty.
    if (levels.levels.empty()) problems.push_back(files.level + ": /levels: LevelConfig has no records");
    // The other tables get no such test here: an empty one shows up through the ids that fail to
    // be found in it.
    if (playerLevels.levelDatas.empty())
        problems.push_back(files.playerLevel + ": /levelDatas: PlayerLevelConfig has no records");

    for (size_t i = 0; i < levels.levels.size(); ++i) {
        const LevelData& l = levels.levels[i];
        // Tested apart from the list check because a blank list is an error here, while for
        // updateIDs further down it is valid.
        if (l.enemyIDs.empty()) {
            error = TableReader::RecordError(files.level, "LevelConfig", "levels", i,
                                             IdText("level", l.level), "enemyIDs",
                                             "field \"enemyIDs\" is empty: a level needs an enemy base");
            problems.push_back(error);
        } else if (!CheckIdList(l.enemyIDs, "enemyIDs", "EnemyConfig", enemyExists, reason)) {
            problems.push_back(TableReader::RecordError(files.level, "LevelConfig", "levels", i,
                                                        IdText("level", l.level), "enemyIDs", reason));
        }
    }
    for (size_t i = 0; i < weapons.weapons.size(); ++i) {
        const WeaponData& w = weapons.weapons[i];
        // Unlike a soldier's hand, a weapon has no "none" value: a bulletID of 0 passes only if
        // BulletConfig has a record with id 0.
        if (!Has(bullets.bullets, &BulletData::id, w.bulletID)) {
            error = TableReader::RecordError(
                files.weapon, "WeaponConfig", "weapons", i, IdText("id", w.id), "bulletID",
                "field \"bulletID\" " + std::to_string(w.bulletID) + " is not an id of BulletConfig");
            problems.push_back(error);
        }
    }
    auto weaponExists = [&](int id) { return Has(weapons.weapons, &WeaponData::id, id); };
    for (size_t i = 0; i < soldiers.soldiers.size(); ++i) {
        const SoldierData& s = soldiers.soldiers[i];
        // 0 is a hand without a weapon.
        for (auto [field, value] :
             {std::pair<const char*, int>{"leftWeaponID", s.leftWeaponID}, {"rightWeaponID", s.rightWeaponID}}) {
            // The hands are judged separately: left 0 and right 7, with no weapon 7, gives one
            // line, for rightWeaponID.
            if (value != 0 && !weaponExists(value)) {
                error = TableReader::RecordError(files.soldier, "SoldierConfig", "soldiers", i, IdText("id", s.id),
                                                 field,
                                                 std::string("field \"") + field + "\" " + std::to_string(value) +
                                                     " is not an id of WeaponConfig");
                problems.push_back(error);
            }
        }
        // An empty list means the kind has no upgrade line (enemies, the commander).
        if (!s.updateIDs.empty() &&
            !CheckIdList(s.updateIDs, "updateIDs", "SoldierConfig", soldierExists, reason)) {
            problems.push_back(TableReader::RecordError(files.soldier, "SoldierConfig", "soldiers", i,
                                                        IdText("id", s.id), "updateIDs", reason));
        }
    }
    for (size_t i = 0; i < playerLevels.levelDatas.size(); ++i) {
        const PlayerLevelData& p = playerLevels.levelDatas[i];
        for (auto [field, value] :
             {std::pair<const char*, int>{"soldierID", p.soldierID}, {"ridingID", p.ridingID}}) {
            // Both ids are mandatory and 0 is not exempt; a record with two unknown ids adds two
            // lines, soldierID first.
            if (!soldierExists(value)) {
                error = TableReader::RecordError(
                    files.playerLevel, "PlayerLevelConfig", "levelDatas", i, IdText("level", p.level), field,
                    std::string("field \"") + field + "\" " + std::to_string(value) +
                        " is not an id of SoldierConfig");
                problems.push_back(error);
            }
        }
    }
    return problems;
}

bool TableCheck::CheckReferences(const LevelConfig& levels, const EnemyConfig& enemies,
                                 const WeaponConfig& weapons, const BulletConfig& bullets,
                                 const SoldierConfig& soldiers, const PlayerLevelConfig& playerLevels,
                                 const Files& files, std::string& error) {
    // Collects every problem even though one is reported; `error` is left untouched when there is
    // none.
    const std::vector<std::string> problems =
        ReferenceProblems(levels, enemies, weapons, bullets, soldiers, playerLevels, files);
    if (problems.empty()) return true;
    error = problems.front();
    return false;
}

// A failed path does not end the walk: a soldier whose prefab and sprite are both bad adds two
// lines, the prefab's first.
std::vector<std::string> TableCheck::PathProblems(const EnemyConfig& enemies, const WeaponConfig& weapons,
                                                  const BulletConfig& bullets, const SoldierConfig& soldiers,
                                                  const PlayerLevelConfig& playerLevels, const Files& files,
                                                  platform::PlatformResources& resources) {
    std::vector<std::string> problems;
    std::string error;
    // The check runs while the argument is evaluated, so `error` already holds that check's line
    // when it is copied here. Text from an earlier failure is never added again, because a passing
    // check skips the push.
    auto note = [&](bool ok) {
        if (!ok) problems.push_back(error);
    };
    for (size_t i = 0; i < enemies.enemies.size(); ++i) {
        const EnemyData& e = enemies.enemies[i];
        const PathSite at{files.enemy, "EnemyConfig", "enemies", i, IdText("id", e.id)};
        // An enemy base cannot do without a template, so a blank prefab is a problem in itself.
        note(CheckTemplatePath(at, "prefab", e.prefab, Empty::Refused, resources, error));
    }
    for (size_t i = 0; i < weapons.weapons.size(); ++i) {
        const WeaponData& w = weapons.weapons[i];
        const PathSite at{files.weapon, "WeaponConfig", "weapons", i, IdText("id", w.id)};
        // A blank prefab passes, but one that is filled in must still exist and load.
        note(CheckTemplatePath(at, "prefab", w.prefab, Empty::Allowed, resources, error));
        note(CheckSpritePath(at, "sprite", w.sprite, resources, error));
    }
    for (size_t i = 0; i < bullets.bullets.size(); ++i) {
        const BulletData& b = bullets.bullets[i];
        const PathSite at{files.bullet, "BulletConfig", "bullets", i, IdText("id", b.id)};
        // A sword's strike has no projectile to show.
        note(CheckTemplatePath(at, "prefab", b.prefab, Empty::Allowed, resources, error));
    }
    for (size_t i = 0; i < soldiers.soldiers.size(); ++i) {
        const SoldierData& s = soldiers.soldiers[i];
        const PathSite at{files.soldier, "SoldierConfig", "soldiers", i, IdText("id", s.id)};
        // Like enemy bases, and unlike weapons and bullets, a unit must name its template.
        note(CheckTemplatePath(at, "prefab", s.prefab, Empty::Refused, resources, error));
        note(CheckSpritePath(at, "sprite", s.sprite, resources, error));
    }
    for (size_t i = 0; i < playerLevels.levelDatas.size(); ++i) {
        const PlayerLevelData& p = playerLevels.levelDatas[i];
        const PathSite at{files.playerLevel, "PlayerLevelConfig", "levelDatas", i, IdText("level", p.level)};
        // Although prefab and sprite are only carried fields, a wrong path in either still counts
        // as a problem.
        note(CheckTemplatePath(at, "prefab", p.prefab, Empty::Allowed, resources, error));
        note(CheckSpritePath(at, "sprite", p.sprite, resources, error));
    }
    return problems;
}

bool TableCheck::CheckPaths(const EnemyConfig& enemies, const WeaponConfig& weapons, const BulletConfig& bullets,
                            const SoldierConfig& soldiers, const PlayerLevelConfig& playerLevels,
                            const Files& files, platform::PlatformResources& resources, std::string& error) {
    // Tries to load each template named before answering, so the cost grows with the tables even
    // when the first path is already bad.
    const std::vector<std::string> all =
        PathProblems(enemies, weapons, bullets, soldiers, playerLevels, files, resources);
    if (all.empty()) return true;
    error = all.front();
    return false;
}
