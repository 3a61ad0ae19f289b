/*
 * Runs the `validate` command on the shipped assets and on deliberately damaged copies, and checks
 * its exit status and the lines it prints. A test copies the assets into a scratch folder, changes
 * one or more files there, and works out the expected line from the edited contents, so that ids
 * and names come from the data instead of being written down here. The output is then split into
 * lines and matched by prefix. Expected lines begin with the file's full path, so the folder that
 * was edited must be the one handed to the command.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Drops blank lines, so a test that counts lines counts only those that say something.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

json ReadJson(const fs::path& file) { return json::parse(GameRun::ReadFile(file)); }
// The temporary stream is closed when the statement ends, so the validator, a separate process,
// finds the whole file. Writing back sorts the keys of each object, which does no harm because the
// expected lines name places by JSON pointer and not by line.
void WriteJson(const fs::path& file, const json& j) { std::ofstream(file, std::ios::binary) << j.dump(2); }

// The first component of `type` (that `wanted` accepts) in a template or scene tree, and its
// JSON pointer.
json* FindComponent(json& node, const std::string& type, const std::string& pointer,
                    std::string& foundPointer, const std::function<bool(const json&)>& wanted = nullptr) {
    // Depth first: a node's own components are tried before its children, and children in order.
    // An array adds the index to the pointer and an object adds the key, so the third component of
    // the first child is found at /children/0/components/2. The result points into the tree passed
    // in, so it is valid only while that tree lives and the arrays around it keep their size.
    // foundPointer is written only on a match.
    if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i)
            if (json* c =
                    FindComponent(node[i], type, pointer + "/" + std::to_string(i), foundPointer, wanted))
                return c;
        return nullptr;
    }
    if (!node.is_object()) return nullptr;
    if (node.contains("components"))
        for (size_t i = 0; i < node["components"].size(); ++i) {
            json& c = node["components"][i];
            // The name searched for may stand under "type" or under "class". The empty default
            // lets a component that has only one of the two keys be compared without throwing.
            if ((c.value("type", "") == type || c.value("class", "") == type) && (!wanted || wanted(c))) {
                foundPointer = pointer + "/components/" + std::to_string(i);
                return &c;
            }
        }
    return node.contains("children")
               ? FindComponent(node["children"], type, pointer + "/children", foundPointer, wanted)
               : nullptr;
}

// One JSON file of a copy, changed by `edit` and written back: its path, its edited contents
// and, for a component edit, the component's JSON pointer (`found` false when there is none).
struct Edited {
    // Full path inside the copy, which is how the expected line has to begin.
    fs::path file;
    // Holds the contents after the edit. The cases read record ids and object names from here for
    // their expected lines.
    json root;
    // Stays empty for a whole-file edit, where the case writes out the pointer itself.
    std::string at;
    bool found = true;
};
// Reads the file from disk on each call, so edits to the same file add up. The edit works on a
// mutable tree, where [] on an object creates a missing key; a misspelt key would be added and not
// reported.
Edited EditJson(const fs::path& assets, const std::string& rel, const std::function<void(json&)>& edit) {
    Edited e{assets / rel, ReadJson(assets / rel), ""};
    edit(e.root);
    WriteJson(e.file, e.root);
    return e;
}
// The same for the first `type` component (that `wanted` accepts) of a template.
Edited EditComponent(const fs::path& assets, const std::string& rel, const std::string& type,
                     const std::function<void(json&)>& edit, const std::function<bool(const json&)>& wanted = nullptr) {
    // The component found is a part of e.root, so changing it through the pointer changes the tree
    // that is written back. When nothing matches, the file stays as it was and the caller must
    // look at `found` before using `at`.
    Edited e{assets / rel, ReadJson(assets / rel), ""};
    json* c = FindComponent(e.root, type, "", e.at, wanted);
    e.found = c != nullptr;
    if (!c) return e;
    edit(*c);
    WriteJson(e.file, e.root);
    return e;
}

// A private copy of the shipped assets (without the fonts, which the validator does not read).
class Validate : public ::testing::Test {
protected:
    Validate() : scratch("garrison-validate"), dir(scratch.Path()) {}

    // Each name gets its own folder, and a test must not use a name twice: fs::copy without an
    // overwrite option throws on files that already exist.
    fs::path CopyAssets(const std::string& name) {
        const fs::path copy = dir / name;
        fs::create_directories(copy);
        for (const auto& entry : fs::directory_iterator(GARRISON_ASSET_DIR))
            if (entry.path().filename() != "Fonts")
                fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
        return copy;
    }
    GameRun Run(const fs::path& assets) {
        return GameRun::Start(dir, "validate --assets " + assets.string());
    }

    // Must stay declared before dir. Members are initialised in the order of declaration, and dir
    // takes its value from scratch.
    testsupport::TempDir scratch;
    fs::path dir;
};

TEST_F(Validate, TheShippedAssetsAreSound) {
    const GameRun r = Run(GARRISON_ASSET_DIR);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // A sound folder gives a single line, so a warning printed next to the "content OK" line would
    // fail here.
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].rfind("content OK: ", 0), 0u) << lines[0];
}

// One thing broken in a copy of the shipped assets; `Break` returns the line (or the part of a
// line naming the file, the place and the reason) the validator must print for it.
struct BrokenCopy {
    // Serves as the folder name of the copy, as the trace label and as the key by which a later
    // test picks cases, so it must be unique and usable as a folder name.
    const char* name;
    // When the thing to break is not there, it returns a plain sentence instead. That does not
    // begin with the asset path as a problem line does, so the test fails and shows the sentence
    // as what it expected.
    std::function<std::string(const fs::path& assets)> Break;
};

// A new entry is picked up by the test that walks the table; nothing else has to be registered.
const BrokenCopy kBrokenCopies[] = {
    {"MissingTemplate",
     [](const fs::path& a) {
         // Only the template file goes; the scene that places it is left alone. The problem is
         // therefore expected in the scene, at the place that names the template.
         fs::remove(a / "Prefabs/Base/StartAttack.json");
         json scene = ReadJson(a / "Scenes/GameScene_1.json");
         // A scene is either an object with an "objects" array or a bare array. The pointer
         // follows the form: /objects/3/children/1/template in the first case,
         // /3/children/1/template in the second.
         const json& objects = scene.is_object() ? scene["objects"] : scene;
         // The pad is a base item: a child of the base anchor.
         for (size_t i = 0; i < objects.size(); ++i) {
             // An object without children gives an empty array, and the inner loop is skipped.
             const json& children = objects[i].value("children", json::array());
             for (size_t k = 0; k < children.size(); ++k)
                 if (children[k].value("template", "") == "Prefabs/Base/StartAttack")
                     return (a / "Scenes/GameScene_1.json").string() + ": " +
                            (scene.is_object() ? "/objects/" : "/") + std::to_string(i) + "/children/" +
                            std::to_string(k) +
                            "/template: template \"Prefabs/Base/StartAttack\" does not exist";
         }
         return std::string("GameScene_1 has no start-attack pad to remove");
     }},
    {"WrongSprite",
     [](const fs::path& a) {
         // The filter picks an image that already has a sprite, so the edit replaces a name and
         // does not give a sprite to an image meant to have none.
         const Edited e = EditComponent(
             a, "Prefabs/UI/UI_Main.json", "UiImage", [](json& c) { c["sprite"] = "NoSuchSprite"; },
             [](const json& c) { return c.contains("sprite"); });
         if (!e.found) return std::string("the HUD has no first image with a sprite");
         return e.file.string() + ": " + e.at + "/sprite: unknown sprite \"NoSuchSprite\"";
     }},
    {"WrongSpriteInATable",
     [](const fs::path& a) {
         const Edited e =
             EditJson(a, "Config/SoldierConfig.json", [](json& j) { j["soldiers"][0]["sprite"] = "NoSuchSprite"; });
         return e.file.string() + ": /soldiers/0/sprite: SoldierConfig record 0 (id " +
                std::to_string(e.root["soldiers"][0]["id"].get<int>()) +
                "): field \"sprite\" names no sprite: \"NoSuchSprite\" is not in the sprite library";
     }},
    {"UnknownScene",
     [](const fs::path& a) {
         // Both fields are set, so the scene file named in the expected line does not depend on
         // the type the record had before.
         const Edited e = EditJson(a, "Config/LevelConfig.json", [](json& j) {
             j["levels"][0]["sceneType"] = 0;
             j["levels"][0]["sceneID"] = 9;
         });
         return e.file.string() + ": /levels/0/sceneID: LevelConfig record 0 (level " +
                std::to_string(e.root["levels"][0]["level"].get<int>()) +
                "): field \"sceneID\" 9 names no scene: Scenes/GameScene_9.json does not exist";
     }},
    {"TierStringThatDoesNotParse",
     [](const fs::path& a) {
         // The text itself is malformed, so the line points straight at the array entry. Compare
         // the next case, where the text parses but names a position that is not there, and the
         // line names the object and its class at "/" instead.
         const Edited e = EditComponent(a, "Prefabs/Base/SoldierPos_Manager.json", "MM_SoldierPos_Manager",
                                        [](json& c) { c["unlockPosTraList"][0] = "0/x/2"; });
         if (!e.found) return std::string("no manager");
         return e.file.string() + ": " + e.at +
                "/unlockPosTraList/0: tier \"0/x/2\": expected child numbers separated by \"/\" (like 0/1/2)";
     }},
    {"TierNamingAMissingPosition",
     [](const fs::path& a) {
         const Edited e = EditComponent(a, "Prefabs/Base/SoldierPos_Manager.json", "MM_SoldierPos_Manager",
                                        [](json& c) { c["unlockPosTraList"][0] = "0/1/99"; });
         if (!e.found) return std::string("no manager");
         return e.file.string() + ": /: object \"" + e.root["name"].get<std::string>() +
                "\": MM_SoldierPos_Manager: unlockPosTraList 0 \"0/1/99\": position 99 does not exist";
     }},
    {"PerLevelArraysOfDifferentLengths",
     [](const fs::path& a) {
         // Shortens one of several arrays that must run in parallel. The expected text stops at
         // the opening bracket, so the lengths listed after it are not compared.
         const Edited e = EditComponent(a, "Prefabs/Base/Barracks.json", "MM_CreateSoldier",
                                        [](json& c) { c["unlockGolds"].erase(c["unlockGolds"].size() - 1); });
         if (!e.found) return std::string("no barracks");
         return e.file.string() + ": /: object \"" + e.root["name"].get<std::string>() +
                "\": MM_CreateSoldier: the per-level arrays differ in length (";
     }},
    {"ScheduleOpeningALevelBeforeTheOneBelow",
     [](const fs::path& a) {
         // Filled inside the edit and used afterwards to build the line. If level 0 opens at
         // campaign level 3, level 1 is moved to 2, which is before the level below it.
         int first = 0;
         const Edited e = EditComponent(a, "Prefabs/Base/UpgradeSoldier.json", "MM_UpgradeSoldier", [&](json& c) {
             first = c["unlockLevels"][0].get<int>();
             c["unlockLevels"][1] = first - 1;
         });
         if (!e.found) return std::string("no station");
         return e.file.string() + ": /: object \"" + e.root["name"].get<std::string>() +
                "\": MM_UpgradeSoldier: level 1 opens at campaign level " + std::to_string(first - 1) +
                ", before level 0 (" + std::to_string(first) + ")";
     }},
    {"ScheduleOpeningALevelPastTheCampaign",
     [](const fs::path& a) {
         // Index of the last entry, so with 5 entries level 4 is changed. Raising the last one
         // keeps the schedule ascending, and only the limit of the campaign is broken.
         size_t level = 0;
         const Edited e = EditComponent(a, "Prefabs/Base/SupportWeapon.json", "MM_SupportWeapon", [&](json& c) {
             level = c["unlockPlayerLevels"].size() - 1;
             c["unlockPlayerLevels"][level] = 99;
         });
         if (!e.found) return std::string("no gunship");
         // The last commander level is taken from the number of rows in the table, so the expected
         // line follows the table as it grows, as long as it has fewer than 99 rows.
         const size_t last = ReadJson(a / "Config/PlayerLevelConfig.json")["levelDatas"].size();
         return e.file.string() + ": /: object \"" + e.root["name"].get<std::string>() + "\": MM_SupportWeapon: level " +
                std::to_string(level) + " opens at commander level 99, past the last one (" + std::to_string(last) +
                "): it is never offered";
     }},
    {"UnknownLayer",
     [](const fs::path& a) {
         const Edited e = EditJson(a, "Prefabs/Gold/Gold_1.json", [](json& j) { j["layer"] = "NoSuchLayer"; });
         return e.file.string() + ": /layer: unknown layer \"NoSuchLayer\"";
     }},
    {"MissingLanguageKey",
     [](const fs::path& a) {
         const fs::path file = a / "Language/Russian.txt";
         std::istringstream in(GameRun::ReadFile(file));
         std::string kept;
         // The "=" belongs to the prefix that is compared, so a longer key that merely starts the
         // same way, such as txt_loading_info_01, would be kept.
         for (std::string line; std::getline(in, line);)
             if (line.rfind("txt_loading_info_0=", 0) != 0) kept += line + "\n";
         std::ofstream(file, std::ios::binary) << kept;
         return file.string() + ": txt_loading_info_0: no text for this key, named by ";
     }},
    {"LevelWhoseBaseDoesNotExist",
     [](const fs::path& a) {
         const Edited e = EditJson(a, "Config/LevelConfig.json", [](json& j) { j["levels"][0]["enemyIDs"] = "999"; });
         return e.file.string() + ": /levels/0/enemyIDs: LevelConfig record 0 (level " +
                std::to_string(e.root["levels"][0]["level"].get<int>()) +
                "): field \"enemyIDs\" entry 999 is not an id of EnemyConfig";
     }},
    {"GapInTheChainOfLevels",
     [](const fs::path& a) {
         // The record is renumbered and not removed, so the table keeps its length and only the
         // step from level 1 to level 2 is missing. The problem belongs to no single record, hence
         // the pointer to the whole array.
         const Edited e = EditJson(a, "Config/LevelConfig.json", [](json& j) {
             for (json& level : j["levels"])
                 if (level["level"] == 2) level["level"] = 1000;
         });
         return e.file.string() + ": /levels: LevelConfig has no level 2: the campaign stops after level 1";
     }},
};

TEST_F(Validate, EachBrokenCopyGivesItsLineAndStatus2) {
    for (const BrokenCopy& c : kBrokenCopies) {
        SCOPED_TRACE(c.name);
        const fs::path assets = CopyAssets(c.name);
        const std::string expected = c.Break(assets);
        const GameRun r = Run(assets);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        // One matching line is enough, because a single break may also cause problems elsewhere.
        // The other lines are held only to the rule on their path.
        bool found = false;
        for (const std::string& line : Lines(r.out)) {
            found = found || line.rfind(expected, 0) == 0;
            // Every line names its file inside the folder checked.
            EXPECT_EQ(line.rfind(assets.string() + "/", 0), 0u) << line;
        }
        EXPECT_TRUE(found) << "expected a line starting with\n  " << expected << "\ngot:\n" << r.out;
        EXPECT_EQ(r.out.find("content OK"), std::string::npos) << r.out;
    }
}

// Start-up stops at the first problem; the validator lists each, also several in one file.
TEST_F(Validate, EveryProblemIsListedNotOnlyTheFirst) {
    // All the breaks go into this one copy. UnknownScene and LevelWhoseBaseDoesNotExist both
    // change record 0 of LevelConfig.json, but in different fields, so neither hides the other.
    const fs::path assets = CopyAssets("several");
    std::vector<std::string> expected;
    for (const char* name :
         {"UnknownLayer", "MissingLanguageKey", "LevelWhoseBaseDoesNotExist", "UnknownScene"})
        for (const BrokenCopy& c : kBrokenCopies)
            if (std::string(c.name) == name) expected.push_back(c.Break(assets));
    // Two problems in one template: both behind each other in the same file.
    const fs::path gold =
        EditJson(assets, "Prefabs/Gold/Gold_1.json", [](json& j) { j["children"][0]["layer"] = "AnotherLayer"; }).file;
    // Gold_1.json already has its own layer broken by UnknownLayer. This second edit starts from
    // that file, so both problems are in it.
    expected.push_back(gold.string() + ": /children/0/layer: unknown layer \"AnotherLayer\"");

    const GameRun r = Run(assets);
    EXPECT_EQ(r.code, 2);
    const std::vector<std::string> lines = Lines(r.out);
    // The start scene names the broken gold piece in a field: the line points at that field and
    // refers to the piece's own line instead of gluing its path onto the pointer.
    bool field = false;
    // Matches the beginning and a later part of the line separately, which leaves the position of
    // the object inside the scene open.
    for (const std::string& line : lines)
        field =
            field || (line.rfind((assets / "Scenes/Start.json").string() + ": /", 0) == 0 &&
                      line.find("/m_Gold_Prefab_1: template \"Prefabs/Gold/Gold_1\" does not load (its own "
                                "line says why)") != std::string::npos);
    EXPECT_TRUE(field) << r.out;
    // Looks for each expected line on its own. Neither the order of the lines nor their number is
    // fixed.
    for (const std::string& e : expected) {
        bool found = false;
        for (const std::string& line : lines) found = found || line.rfind(e, 0) == 0;
        EXPECT_TRUE(found) << "missing: " << e << "\ngot:\n" << r.out;
    }
}

// A barracks template short of a building model is one problem, not one more for every scene
// that places the template without touching that array.
TEST_F(Validate, AProblemInATemplateIsNotRepeatedForItsInstances) {
    const fs::path assets = CopyAssets("template");
    const Edited e = EditComponent(assets, "Prefabs/Base/Barracks.json", "MM_CreateSoldier",
                                   [](json& c) { c["m_Create_Objs"].erase(c["m_Create_Objs"].size() - 1); });
    // Without a match the template would be unchanged and the rest of the test would have nothing
    // to look for.
    ASSERT_TRUE(e.found);
    const fs::path& file = e.file;
    const json& j = e.root;

    const GameRun r = Run(assets);
    EXPECT_EQ(r.code, 2);
    const std::string head = file.string() + ": /: object \"" + j["name"].get<std::string>() + "\": ";
    // Takes the text after the file and object name, the part a scene line would share with the
    // template's line if the problem were repeated.
    std::string problem;
    for (const std::string& line : Lines(r.out))
        if (line.rfind(head, 0) == 0) problem = line.substr(head.size());
    // Has to stop the test when no line was found: every line ends with an empty string, so the
    // loop below would then blame each scene line.
    ASSERT_NE(problem.find("MM_CreateSoldier: the per-level arrays differ in length"), std::string::npos)
        << r.out;
    for (const std::string& line : Lines(r.out))
        if (line.find("/Scenes/") != std::string::npos) {
            // Compares the end of the line, since its beginning names the scene. The length check
            // comes first because the subtraction is unsigned: for a shorter line it would wrap
            // around and compare would throw. Scene lines about other problems are allowed.
            EXPECT_FALSE(line.size() >= problem.size() &&
                         line.compare(line.size() - problem.size(), problem.size(), problem) == 0)
                << "a scene repeats the template's own problem: " << line;
        }
}

TEST_F(Validate, AMissingFolderOrABadFlagIsStatus2) {
    // The scratch folder exists but "nowhere" is not created in it, so the path is well formed and
    // only its target is absent.
    const GameRun missing = Run(dir / "nowhere");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find((dir / "nowhere").string() + ": the asset folder is missing"),
              std::string::npos)
        << missing.out;
    // Started directly because Run would add --assets, and the unknown flag is meant to be the
    // only argument.
    const GameRun bad = GameRun::Start(dir, "validate --no-such-flag");
    EXPECT_EQ(bad.code, 2);
}

}  // namespace
