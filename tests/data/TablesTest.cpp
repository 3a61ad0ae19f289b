/*
 * Checks the JSON tables from reading to lookup: decoding one file, testing the references between
 * files, finding records by id, clearing the tables again, and lastly the shipped content.
 * GameTools::readJson decodes a single file, UI_Config::CheckContent tests the content without
 * publishing it, and StartConfig makes the tables available to the lookups. The broken-content
 * tests write a faulty file and expect a one-line error that leads to the fault. Such a start must
 * leave the tables empty and the saves as they were, so the content has to be tested before
 * anything is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/GameTools.h"
#include "data/LevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/UI_Config.h"
#include "data/UserData.h"

namespace {

using TableReadTest = DataWorld;

// Each case: the level table's text, and the pieces the one-line error must hold.
struct BadTable {
    const char* what;
    const char* text;
    std::vector<std::string> expected;
};

TEST_F(TableReadTest, BrokenTableFilesNameFilePlaceAndReason) {
    // Text that does not parse is placed by line, as in LevelConfig.json:2:, and a wrong shape by
    // its JSON path. Records are counted from 0 and followed by their own id when that could be
    // read: the second record, without sceneID, is reported as /levels/1, record 1 (level 2),
    // whereas the record without a level is just record 0. The value 3000000000 is whole but above
    // the int limit of 2147483647, so it gets a range error and not a type error.
    const std::vector<BadTable> cases = {
        {"bad JSON", "{\"levels\": [\n  {\"level\": 1,,}]}", {"LevelConfig.json:2:", "syntax error"}},
        {"empty file", "", {"LevelConfig.json:1:1:"}},
        {"not an object", "[1, 2]", {"LevelConfig.json: /: LevelConfig must be an object", "found an array"}},
        {"no record array", "{\"level\": []}", {"LevelConfig.json: /: LevelConfig has no member \"levels\""}},
        {"records not an array",
         "{\"levels\": {}}",
         {"/levels: must be an array of records, found an object"}},
        {"record not an object", "{\"levels\": [7]}", {"/levels/0: LevelConfig record 0: must be an object"}},
        {"required field missing",
         R"({"levels": [{"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1},
                        {"level": 2, "enemyIDs": "1", "sceneType": 0}]})",
         {"LevelConfig.json: /levels/1: LevelConfig record 1 (level 2): missing field \"sceneID\""}},
        {"id missing",
         R"({"levels": [{"enemyIDs": "1", "sceneType": 0, "sceneID": 1}]})",
         {"/levels/0: LevelConfig record 0: missing field \"level\""}},
        {"int given as text",
         R"({"levels": [{"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": "1"}]})",
         {"/levels/0/sceneID: LevelConfig record 0 (level 1): field \"sceneID\" must be an integer, found a "
          "string"}},
        {"int given as fraction",
         R"({"levels": [{"level": 1, "enemyIDs": "1", "sceneType": 0.5, "sceneID": 1}]})",
         {"/levels/0/sceneType:", "must be an integer, found a fractional number"}},
        {"int out of range",
         R"({"levels": [{"level": 3000000000, "enemyIDs": "1", "sceneType": 0, "sceneID": 1}]})",
         {"/levels/0/level:", "field \"level\" is out of the int range"}},
        {"string given as number",
         R"({"levels": [{"level": 1, "enemyIDs": 1, "sceneType": 0, "sceneID": 1}]})",
         {"/levels/0/enemyIDs:", "(level 1)", "must be a string, found an integer"}},
        {"carried field of the wrong type",
         R"({"levels": [{"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1, "explain": 5}]})",
         {"/levels/0/explain:", "field \"explain\" must be a string"}},
        {"null",
         R"({"levels": [{"level": 1, "enemyIDs": null, "sceneType": 0, "sceneID": 1}]})",
         {"/levels/0/enemyIDs:", "found null"}},
    };
    for (const BadTable& c : cases) {
        Write("Config/LevelConfig.json", c.text);
        LevelConfig out;
        // Gives the target one record beforehand. A read that cleared it before failing, or
        // appended the good records that precede a bad one, would change the size from 1.
        out.levels.resize(1);
        std::string error;
        EXPECT_FALSE(GameTools::readJson("Config/LevelConfig", out, error)) << c.what;
        for (const std::string& piece : c.expected)
            EXPECT_NE(error.find(piece), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
        EXPECT_EQ(out.levels.size(), 1u) << c.what << ": a failed read leaves the target alone";
    }
}

TEST_F(TableReadTest, MissingTableFileIsNamed) {
    Remove("Config/LevelConfig.json");
    LevelConfig out;
    std::string error;
    EXPECT_FALSE(GameTools::readJson("Config/LevelConfig", out, error));
    EXPECT_NE(error.find("Config/LevelConfig"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(TableReadTest, CarriedFieldsMayBeMissingAndUnknownMembersAreIgnored) {
    // Three freedoms in one file: an integer where a double is expected, carried fields left out,
    // and members the table does not know, both inside the record and beside the array. Being
    // optional does not loosen a field's type, as the explain case above shows.
    Write("Config/SoldierConfig.json", R"({"soldiers": [
        {"id": 7, "blood": 100, "moveSpeed": 5, "attackScope": 8.25, "attackInterval": 1, "attackAnimSpeed": 1.5,
         "updateIDs": "7/8", "prefab": "Prefabs/Soldier/A", "colour": "red", "extra": {"deep": [1]}}],
        "comment": "ignored"})");
    SoldierConfig out;
    std::string error;
    ASSERT_TRUE(GameTools::readJson("Config/SoldierConfig", out, error)) << error;
    ASSERT_EQ(out.soldiers.size(), 1u);
    const SoldierData& s = out.soldiers[0];
    EXPECT_EQ(s.id, 7);
    EXPECT_DOUBLE_EQ(s.moveSpeed, 5.0) << "an integer is a valid double";
    EXPECT_DOUBLE_EQ(s.attackScope, 8.25);
    EXPECT_EQ(s.updateIDs, "7/8");
    EXPECT_EQ(s.leftWeaponID, 0) << "missing carried int";
    EXPECT_EQ(s.rightWeaponID, 0);
    EXPECT_EQ(s.sprite, "") << "missing carried string";
}

TEST_F(TableReadTest, GenericTextResourcesDecodeIntoTables) {
    Write("Config/Extra.json", R"({"a": 1, "b": [true]})");
    // getHash reports failure by an empty optional without any error text, so a missing file,
    // broken text and a path leaving the assets look alike to the caller.
    const auto table = GameTools::getHash("Config/Extra");
    ASSERT_TRUE(table.has_value());
    ASSERT_NE(table->Find("a"), nullptr);
    EXPECT_EQ(*table->Find("a")->AsNumber(), 1.0);
    EXPECT_FALSE(GameTools::getHash("Config/Nothing").has_value()) << "missing resource";
    Write("Config/Broken.json", R"({"a":})");
    EXPECT_FALSE(GameTools::getHash("Config/Broken").has_value()) << "text that does not decode";
    EXPECT_FALSE(GameTools::getHash("../Config/Extra").has_value()) << "a path leaving the assets";
}

// ---------------------------------------------------------------- start-up on broken content

using BrokenContentTest = DataWorld;

struct BadReference {
    const char* file;
    // New content of the file, or null to remove the file altogether.
    const char* text;
    std::vector<std::string> expected;
};

TEST_F(BrokenContentTest, DanglingReferencesStopStartUpNamingTheRecordAndField) {
    // Id lists are split at '/': in 1/9 the entry 9 is unknown, and 1//2 has an empty entry in the
    // middle. An empty list is an error for enemyIDs but allowed for updateIDs, as soldier 1
    // shows. In the weapon fields 0 passes while 9 and -3 fail, so 0 stands for no weapon and a
    // negative number does not. Where the bad record is the second one, the message must carry its
    // index and id, not those of the first.
    const std::vector<BadReference> cases = {
        {"Config/LevelConfig.json",
         R"({"levels": [{"level": 1, "enemyIDs": "1/9", "sceneType": 0, "sceneID": 1}]})",
         {"LevelConfig.json: /levels/0/enemyIDs: LevelConfig record 0 (level 1):",
          "field \"enemyIDs\" entry 9 is not an id of EnemyConfig"}},
        {"Config/LevelConfig.json",
         R"({"levels": [{"level": 4, "enemyIDs": "1//2", "sceneType": 0, "sceneID": 1}]})",
         {"(level 4)", "entry \"\" of \"1//2\" is not an id"}},
        {"Config/LevelConfig.json",
         R"({"levels": [{"level": 1, "enemyIDs": "", "sceneType": 0, "sceneID": 1}]})",
         {"/levels/0/enemyIDs:", "is empty"}},
        {"Config/LevelConfig.json",
         R"({"levels": []})",
         {"LevelConfig.json: /levels: LevelConfig has no records"}},
        {"Config/WeaponConfig.json",
         R"({"weapons": [{"id": 3, "type": 0, "eachBulletNum": 1, "deflectionType": 1, "deflection": 0, "bulletID": 5}]})",
         {"WeaponConfig.json: /weapons/0/bulletID: WeaponConfig record 0 (id 3):",
          "field \"bulletID\" 5 is not an id of BulletConfig"}},
        {"Config/SoldierConfig.json",
         R"({"soldiers": [
            {"id": 1, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "", "prefab": "P"},
            {"id": 2, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "2/3", "prefab": "P"}]})",
         {"SoldierConfig.json: /soldiers/1/updateIDs: SoldierConfig record 1 (id 2):",
          "field \"updateIDs\" entry 3 is not an id of SoldierConfig"}},
        {"Config/PlayerLevelConfig.json",
         R"({"levelDatas": [
            {"level": 1, "unlockLevel": 1, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 1, "ridingID": 2},
            {"level": 2, "unlockLevel": 2, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 1, "ridingID": 8}]})",
         {"PlayerLevelConfig.json: /levelDatas/1/ridingID: PlayerLevelConfig record 1 (level 2):",
          "field \"ridingID\" 8 is not an id of SoldierConfig"}},
        {"Config/PlayerLevelConfig.json",
         R"({"levelDatas": [
            {"level": 1, "unlockLevel": 1, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 6, "ridingID": 2}]})",
         {"/levelDatas/0/soldierID:", "field \"soldierID\" 6 is not an id of SoldierConfig"}},
        {"Config/SoldierConfig.json",
         R"({"soldiers": [
            {"id": 1, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "", "prefab": "P", "leftWeaponID": 0, "rightWeaponID": 1},
            {"id": 2, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "", "prefab": "P", "leftWeaponID": 0, "rightWeaponID": 9}]})",
         {"SoldierConfig.json: /soldiers/1/rightWeaponID: SoldierConfig record 1 (id 2):",
          "field \"rightWeaponID\" 9 is not an id of WeaponConfig"}},
        {"Config/SoldierConfig.json",
         R"({"soldiers": [
            {"id": 1, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "", "prefab": "P", "leftWeaponID": -3},
            {"id": 2, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1,
             "updateIDs": "", "prefab": "P"}]})",
         {"/soldiers/0/leftWeaponID: SoldierConfig record 0 (id 1):", "-3 is not an id of WeaponConfig"}},
        {"Config/BulletConfig.json", "{\"bullets\": [", {"BulletConfig.json:1:"}},
        {"Language/English.txt", nullptr, {"Language/English", "missing"}},
    };
    for (const BadReference& c : cases) {
        // Puts the valid files back first, so that the damage of one case does not reach the next
        // and the error comes from the file changed here.
        WriteValidContent();
        if (c.text)
            Write(c.file, c.text);
        else
            Remove(c.file);
        // Starts with no saves, so recentlevel below is the single entry and any other key found
        // later was written by the failed start.
        Restart(false);
        Prefs().SetInt("recentlevel", 3);  // a player's save that must survive
        StartConfig();
        // After a good load, the start step and a resume run the day check and save LoginDays and
        // today. Both are sent here to prove that they write nothing once loading has failed.
        Frame();
        World().Scene().SendApplicationPause(false);
        const std::string& error = UI_Config::loadError;
        EXPECT_FALSE(UI_Config::IsLoadedDone()) << c.file;
        for (const std::string& piece : c.expected) EXPECT_NE(error.find(piece), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        const std::vector<platform::PrefsEntry> entries = Prefs().Entries();
        ASSERT_EQ(entries.size(), 1u) << c.file << ": nothing may be written after broken content";
        EXPECT_EQ(entries[0].key, "recentlevel");
        EXPECT_EQ(UI_Config::GetLevelData(1), nullptr) << "no half-loaded tables";
    }
}

TEST_F(BrokenContentTest, DeleteAllDoesNotRunWhenContentIsBroken) {
    // The wipe must come after the content check in the start: were the order reversed, a broken
    // table would cost the player the saves.
    StaticData::deleteall = 1;
    Remove("Config/EnemyConfig.json");
    Prefs().SetInt("Gold_1", 40);
    StartConfig();
    EXPECT_FALSE(UI_Config::IsLoadedDone());
    EXPECT_NE(UI_Config::loadError.find("EnemyConfig"), std::string::npos) << UI_Config::loadError;
    EXPECT_EQ(Prefs().GetInt("Gold_1", -1), 40);
}

TEST_F(BrokenContentTest, ContentCheckBeforeStartUpKeepsNothing) {
    std::string error;
    EXPECT_TRUE(UI_Config::CheckContent(error)) << error;
    EXPECT_EQ(UI_Config::GetLevelData(1), nullptr) << "a check publishes no tables";

    Remove("Language/Chinese.txt");
    EXPECT_FALSE(UI_Config::CheckContent(error));
    EXPECT_NE(error.find("Language/Chinese"), std::string::npos) << "a first start may pick it: " << error;

    // Restores Chinese.txt, so that the weapon is the one fault left to report. The valid content
    // has bullet 1 but no bullet 2.
    WriteValidContent();
    Write("Config/WeaponConfig.json", R"({"weapons": [{"id": 1, "type": 0, "eachBulletNum": 1,
        "deflectionType": 1, "deflection": 0, "bulletID": 2}]})");
    EXPECT_FALSE(UI_Config::CheckContent(error));
    EXPECT_NE(error.find("/weapons/0/bulletID"), std::string::npos) << error;
    EXPECT_TRUE(Prefs().Entries().empty());
}

// Each case: one table file rewritten with a bad path, and the pieces the one-line error must hold.
TEST_F(BrokenContentTest, TablePathsMustNameTemplatesAndSpritesUnderTheAssetRoot) {
    // A correct second soldier. The commander level in the valid content has ridingID 2, so
    // without this record the replaced table would also break a reference, which is not what these
    // cases are about.
    const std::string soldier2 = R"({"id": 2, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1,
        "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Player/Riding_1"})";
    // Builds a soldier table whose first record takes the prefab and sprite to be tested. Both go
    // into the JSON text as they are, so they may not contain quotes or backslashes.
    auto soldiers = [&](const std::string& prefab, const std::string& sprite) {
        return R"({"soldiers": [{"id": 1, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1,
            "attackAnimSpeed": 1, "updateIDs": "", "prefab": ")" + prefab + R"(", "sprite": ")" + sprite + "\"}, " +
               soldier2 + "]}";
    };
    struct PathCase {
        const char* file;
        // Owns its text, unlike the structs above, because soldiers(...) returns a temporary
        // string that a plain pointer would outlive.
        std::string text;
        std::vector<std::string> expected;
    };
    // The paths fail for different reasons: one is empty, some climb out of the asset folder,
    // Level_9 has no file, and Broken.json exists but does not load. That last message names the
    // table record as well as the place inside the template. ../Sprites/Gold_1 is refused for its
    // path although it ends in a known sprite name.
    const std::vector<PathCase> cases = {
        {"Config/EnemyConfig.json",
         R"({"enemies": [{"id": 1, "prefab": "Prefabs/Level/Level_1"}, {"id": 2, "prefab": "Prefabs/Level/Level_9"}]})",
         {"EnemyConfig.json: /enemies/1/prefab: EnemyConfig record 1 (id 2):",
          "field \"prefab\" names no template: \"Prefabs/Level/Level_9\" does not exist"}},
        {"Config/EnemyConfig.json",
         R"({"enemies": [{"id": 1, "prefab": ""}, {"id": 2, "prefab": "Prefabs/Level/Level_2"}]})",
         {"/enemies/0/prefab: EnemyConfig record 0 (id 1):", "is empty: it must name a template"}},
        {"Config/SoldierConfig.json", soldiers("../outside/Player_1", ""),
         {"SoldierConfig.json: /soldiers/0/prefab: SoldierConfig record 0 (id 1):",
          "path \"../outside/Player_1\" leaves the asset folder"}},
        {"Config/SoldierConfig.json", soldiers("Prefabs/Player/Player_1", "NoSuchSprite"),
         {"/soldiers/0/sprite: SoldierConfig record 0 (id 1):",
          "field \"sprite\" names no sprite: \"NoSuchSprite\" is not in the sprite library"}},
        {"Config/SoldierConfig.json", soldiers("Prefabs/Player/Player_1", "../Sprites/Gold_1"),
         {"/soldiers/0/sprite:", "leaves the asset folder"}},
        {"Config/WeaponConfig.json",
         R"({"weapons": [{"id": 1, "type": 0, "eachBulletNum": 1, "deflectionType": 1, "deflection": 0,
             "bulletID": 1, "prefab": "Prefabs/Weapon/Rifle"}]})",
         {"WeaponConfig.json: /weapons/0/prefab: WeaponConfig record 0 (id 1):", "\"Prefabs/Weapon/Rifle\""}},
        {"Config/BulletConfig.json",
         R"({"bullets": [{"id": 1, "physicalATK": 1, "speed": 1, "lifeTime": 1, "prefab": "Prefabs/Bullet/Broken"}]})",
         {"BulletConfig.json: /bullets/0/prefab: BulletConfig record 0 (id 1):",
          "template \"Prefabs/Bullet/Broken\" does not load:", "Broken.json: /colour: unknown key"}},
        {"Config/PlayerLevelConfig.json",
         R"({"levelDatas": [{"level": 1, "unlockLevel": 1, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 1,
             "ridingID": 2, "prefab": "Prefabs/Player/Player_1", "sprite": "Gold_2"}]})",
         {"PlayerLevelConfig.json: /levelDatas/0/sprite: PlayerLevelConfig record 0 (level 1):", "\"Gold_2\""}},
    };
    for (const PathCase& c : cases) {
        WriteValidContent();
        // Parses as JSON but is no valid template because of the key colour. A check that asked
        // only whether the file exists would let it through.
        Write("Prefabs/Bullet/Broken.json", R"({"name": "Broken", "colour": "red"})");
        Write(c.file, c.text);
        Restart(false);
        // Knows a single sprite name, Gold_1, so Gold_2 and NoSuchSprite are refused. It is set
        // after Restart and before the check that consults it.
        World().Resources().SetSpriteCheck([](const std::string& name) { return name == "Gold_1"; });
        std::string error;
        EXPECT_FALSE(UI_Config::CheckContent(error)) << c.file;
        for (const std::string& piece : c.expected) EXPECT_NE(error.find(piece), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        EXPECT_TRUE(Prefs().Entries().empty()) << "nothing written by the content check";
    }

    // Carried paths may be absent or empty, and a sword's projectile has no template.
    WriteValidContent();
    Write("Config/SoldierConfig.json", soldiers("Prefabs/Player/Player_1", "Gold_1"));
    Write("Config/BulletConfig.json",
          R"({"bullets": [{"id": 1, "physicalATK": 1, "speed": 1, "lifeTime": 1, "prefab": ""}]})");
    Restart(false);
    World().Resources().SetSpriteCheck([](const std::string& name) { return name == "Gold_1"; });
    std::string error;
    EXPECT_TRUE(UI_Config::CheckContent(error)) << error;
}

// ---------------------------------------------------------------- lookups

using LookupTest = DataWorld;

TEST_F(LookupTest, FirstRecordInFileOrderWinsAndMissingIdsFindNothing) {
    // The order is chosen so that using the level as an index shows. Level 2 occurs twice and the
    // earlier record, with sceneID 2, must win; counting from 0, position 2 holds sceneID 3 and
    // position 1 holds sceneID 1, so either way of indexing would give a wrong scene.
    Write("Config/LevelConfig.json", R"({"levels": [
        {"level": 2, "enemyIDs": "2", "sceneType": 0, "sceneID": 2},
        {"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1},
        {"level": 2, "enemyIDs": "1", "sceneType": 0, "sceneID": 3}]})");
    // The prefab values are just markers to tell the records apart. This test writes no templates
    // for them and start-up still has to succeed; bad paths are rejected by CheckContent, as
    // tested above.
    Write("Config/EnemyConfig.json", R"({"enemies": [
        {"id": 2, "prefab": "first"}, {"id": 1, "prefab": "a"}, {"id": 2, "prefab": "second"}]})");
    // Ids need be neither dense nor sorted: 40 stands before 2, and 39 must find nothing. Soldier
    // 2 has to stay because the valid commander level has it as ridingID.
    Write("Config/SoldierConfig.json", R"({"soldiers": [
        {"id": 1, "blood": 1, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1, "updateIDs": "", "prefab": "one"},
        {"id": 40, "blood": 2, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1, "updateIDs": "", "prefab": "forty"},
        {"id": 2, "blood": 3, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1, "updateIDs": "", "prefab": "two"},
        {"id": 40, "blood": 4, "moveSpeed": 1, "attackScope": 1, "attackInterval": 1, "attackAnimSpeed": 1, "updateIDs": "", "prefab": "forty again"}]})");
    StartConfig();
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;

    ASSERT_NE(UI_Config::GetLevelData(2), nullptr);
    EXPECT_EQ(UI_Config::GetLevelData(2)->sceneID, 2);
    EXPECT_EQ(UI_Config::GetLevelData(1)->sceneID, 1) << "a level is matched by value, not used as an index";
    EXPECT_EQ(UI_Config::GetLevelData(0), nullptr);
    EXPECT_EQ(UI_Config::GetLevelData(3), nullptr);
    EXPECT_EQ(UI_Config::GetEnemyData(2)->prefab, "first");
    EXPECT_EQ(UI_Config::GetSoldierData(40)->prefab, "forty");
    EXPECT_EQ(UI_Config::GetSoldierData(39), nullptr);
    EXPECT_EQ(UI_Config::GetWeaponData(1)->bulletID, 1);
    EXPECT_DOUBLE_EQ(UI_Config::GetBulletData(1)->speed, 30.5);
    EXPECT_EQ(UI_Config::GetBulletData(2), nullptr);
    EXPECT_EQ(UI_Config::GetPlayerLevelData(1)->ridingID, 2);
    EXPECT_EQ(UI_Config::GetPlayerLevelData(2), nullptr);
    EXPECT_EQ(UI_Config::levelConfig.levels.size(), 3u);
}

// The fixture has 2 level records and 1 commander level; a save from a longer table (or an
// edited one) must still find records.
TEST_F(LookupTest, SavedLevelsBeyondTheTablesReadAsTheNearestTableLevel) {
    StartConfig();
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
    struct Case {
        const char* key;
        int saved;  // 0 in the `set` column: never saved
        bool set;
        int read;
    };
    // Both readings are brought into the range of their table: with one commander level 5, 0 and
    // -7 all read as 1, and with two level records 9 reads as 2. The largest int is there to catch
    // arithmetic that would overflow on the saved value.
    const Case cases[] = {
        {"PlayerLevel", 1, true, 1},          {"PlayerLevel", 5, true, 1},
        {"PlayerLevel", 0, true, 1},          {"PlayerLevel", -7, true, 1},
        {"TemporaryLevel", 2, true, 2},       {"TemporaryLevel", 9, true, 2},
        {"TemporaryLevel", 0, false, 2},  // the default, startRandomLevel 4, is beyond this table too
        {"TemporaryLevel", 2147483647, true, 2},
    };
    for (const Case& c : cases) {
        Prefs().DeleteKey(c.key);
        if (c.set) Prefs().SetInt(c.key, c.saved);
        const int read = std::string(c.key) == "PlayerLevel" ? UserData::GetPlayerLevel() : UserData::GetTemporaryLevel();
        EXPECT_EQ(read, c.read) << c.key << " saved as " << c.saved;
        if (std::string(c.key) == "PlayerLevel") {
            EXPECT_NE(UI_Config::GetPlayerLevelData(read), nullptr);
        } else {
            EXPECT_NE(UI_Config::GetLevelData(read), nullptr);
        }
        // -100 is none of the saved values, so here it means that the key is absent. The row that
        // was not saved must still be absent after its default was read.
        EXPECT_EQ(Prefs().GetInt(c.key, -100), c.set ? c.saved : -100) << "reading does not rewrite the save";
    }
    // The campaign level goes past the table by design.
    Prefs().SetInt("recentlevel", 40);
    EXPECT_EQ(UserData::GetRecentLevel(), 40);
}

TEST_F(LookupTest, DestroyingTheConfigClearsTablesAndTexts) {
    UI_Config* config = StartConfig();
    ASSERT_NE(UI_Config::GetLevelData(1), nullptr);
    ASSERT_EQ(UI_Config::GetTxt("txt_attack"), "Attack");
    Scene().Destroy(&config->Object());
    Frame();
    // The tables and texts are static and would outlive the object, so they have to be emptied
    // when the config is destroyed. Lookups afterwards must find nothing instead of the old
    // records.
    EXPECT_EQ(UI_Config::instance, nullptr);
    EXPECT_FALSE(UI_Config::IsLoadedDone());
    EXPECT_EQ(UI_Config::GetLevelData(1), nullptr);
    EXPECT_TRUE(UI_Config::playerLevelConfig.levelDatas.empty());
    EXPECT_EQ(UI_Config::GetTxt("txt_attack"), "");
}

// ---------------------------------------------------------------- the shipped content

std::string ReadFile(const std::string& path) {
    // Opened in binary so that carriage returns reach LanguageKeys on every platform. A file that
    // cannot be opened gives an empty string and no error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the keys in file order, duplicates included, so the caller can compare order and count
// repeats. A line that has no '=' or ends in a carriage return goes to badLines and gives no key.
// An empty line counts as bad too, although loading a language accepts one and adds no key for it.
std::vector<std::string> LanguageKeys(const std::string& text, std::vector<std::string>& badLines) {
    std::vector<std::string> keys;
    std::istringstream lines(text);
    std::string line;
    // A newline at the end of the text does not yield an extra empty line, so a normal file ending
    // is not reported as bad.
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || (!line.empty() && line.back() == '\r'))
            badLines.push_back(line);
        else
            keys.push_back(line.substr(0, eq));
    }
    return keys;
}

// Runs on the real asset folder instead of files written by DataWorld, so these tests judge the
// content itself. They hold rules that must survive any change of its size, such as no gaps
// between levels and no duplicate keys.
class ShippedContentTest : public ::testing::Test {
protected:
    platform::Platform world{[] {
        platform::Platform::Options o;
        o.assetRoot = GARRISON_ASSET_DIR;
        return o;
    }()};
};

TEST_F(ShippedContentTest, TablesLoadAndTheirReferencesHold) {
    world.App().SetToday("2024-03-07");
    world.Scene().CreateObject("Canvas")->Add<UI_Config>();
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
    // The campaign's size is the designers' to change: only its shape is checked here.
    ASSERT_FALSE(UI_Config::levelConfig.levels.empty());
    ASSERT_FALSE(UI_Config::playerLevelConfig.levelDatas.empty());
    int lastLevel = 0;
    for (const LevelData& l : UI_Config::levelConfig.levels) {
        const std::string scene = "Scenes/GameScene_" + std::to_string(l.sceneID) + ".json";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(GARRISON_ASSET_DIR) / scene))
            << "level " << l.level << " plays in " << scene;
        EXPECT_LE(l.sceneID, StaticData::loadSum) << "level " << l.level;
        lastLevel = std::max(lastLevel, l.level);
    }
    // Every level from the first to the last is there, the replay pool (startRandomLevel up to
    // the last level) among them.
    EXPECT_LE(StaticData::startRandomLevel, lastLevel) << "the replay pool must not be empty";
    // Searches for gaps: with levels 1, 2 and 4 the last is 4 and the lookup of 3 gives null. The
    // ASSERT then stops the test before data is dereferenced.
    for (int level = 1; level <= lastLevel; ++level) {
        const LevelData* data = UI_Config::GetLevelData(level);
        ASSERT_NE(data, nullptr) << "level " << level;
        EXPECT_EQ(data->level, level) << "found by its own number";
    }
    int lastCommanderLevel = 0;
    for (const PlayerLevelData& d : UI_Config::playerLevelConfig.levelDatas)
        lastCommanderLevel = std::max(lastCommanderLevel, d.level);
    for (int level = 1; level <= lastCommanderLevel; ++level) {
        const PlayerLevelData* data = UI_Config::GetPlayerLevelData(level);
        ASSERT_NE(data, nullptr) << "commander level " << level;
        EXPECT_EQ(data->level, level);
    }
    for (const EnemyData& e : UI_Config::enemyConfig.enemies)
        EXPECT_EQ(e.prefab, "Prefabs/Level/Level_" + std::to_string(e.id));
    // Every player soldier's upgrade line must reach one step past the first tier.
    for (const SoldierData& s : UI_Config::soldierConfig.soldiers)
        if (!s.updateIDs.empty()) {
            // A list with a single entry, such as 7, has no further tier and fails; 7/8 passes.
            // Soldiers with an empty list are exempt from this rule.
            EXPECT_NE(s.updateIDs.find('/'), std::string::npos) << s.id;
        }
}

TEST_F(ShippedContentTest, LanguageFilesHaveTheSameKeysAndOnlyKeyLines) {
    std::vector<std::string> badEnglish, badChinese;
    const std::string dir = std::string(GARRISON_ASSET_DIR) + "/Language/";
    const auto english = LanguageKeys(ReadFile(dir + "English.txt"), badEnglish);
    const auto chinese = LanguageKeys(ReadFile(dir + "Chinese.txt"), badChinese);
    // front() is evaluated only when the expectation fails, which means there is a bad line, so it
    // is not called on an empty list.
    EXPECT_TRUE(badEnglish.empty()) << badEnglish.front();
    EXPECT_TRUE(badChinese.empty()) << badChinese.front();
    // Compares the vectors, so the keys must match in order as well as in name.
    EXPECT_EQ(english, chinese);
    // A set drops repeats, so a smaller set means a duplicate. Checking English is enough, as the
    // Chinese keys were just compared with it.
    EXPECT_EQ(std::set<std::string>(english.begin(), english.end()).size(), english.size())
        << "duplicate keys";
    // Asks for txt_loading_info_0 to txt_loading_info_4 by name, because two files that both lack
    // a key would still pass the comparison above.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(std::find(english.begin(), english.end(), "txt_loading_info_" + std::to_string(i)),
                  english.end());
}

}  // namespace
