#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

json ReadJson(const fs::path& file) { return json::parse(GameRun::ReadFile(file)); }
void WriteJson(const fs::path& file, const json& j) { std::ofstream(file, std::ios::binary) << j.dump(2); }

// The first component of `type` (that `wanted` accepts) in a template or scene tree, and its
// JSON pointer.
json* FindComponent(json& node, const std::string& type, const std::string& pointer,
                    std::string& foundPointer, const std::function<bool(const json&)>& wanted = nullptr) {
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
            if ((c.value("type", "") == type || c.value("class", "") == type) && (!wanted || wanted(c))) {
                foundPointer = pointer + "/components/" + std::to_string(i);
                return &c;
            }
        }
    return node.contains("children")
               ? FindComponent(node["children"], type, pointer + "/children", foundPointer, wanted)
               : nullptr;
}

// A private copy of the shipped assets (without the fonts, which the validator does not read).
class Validate : public ::testing::Test {
protected:
    Validate() {
        dir = fs::temp_directory_path() / ("garrison-validate-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Validate() override { fs::remove_all(dir); }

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

    fs::path dir;
};

TEST_F(Validate, TheShippedAssetsAreSound) {
    const GameRun r = Run(GARRISON_ASSET_DIR);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].rfind("content OK: ", 0), 0u) << lines[0];
}

// One thing broken in a copy of the shipped assets; `Break` returns the line (or the part of a
// line naming the file, the place and the reason) the validator must print for it.
struct BrokenCopy {
    const char* name;
    std::function<std::string(const fs::path& assets)> Break;
};

const BrokenCopy kBrokenCopies[] = {
    {"MissingTemplate",
     [](const fs::path& a) {
         fs::remove(a / "Prefabs/Base/StartAttack.json");
         json scene = ReadJson(a / "Scenes/GameScene_1.json");
         const json& objects = scene.is_object() ? scene["objects"] : scene;
         // The pad is a base item: a child of the base anchor.
         for (size_t i = 0; i < objects.size(); ++i) {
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
         const fs::path file = a / "Prefabs/UI/UI_Main.json";
         json j = ReadJson(file);
         std::string at;
         json* image =
             FindComponent(j, "UiImage", "", at, [](const json& c) { return c.contains("sprite"); });
         if (!image) return std::string("the HUD has no first image with a sprite");
         (*image)["sprite"] = "NoSuchSprite";
         WriteJson(file, j);
         return file.string() + ": " + at + "/sprite: unknown sprite \"NoSuchSprite\"";
     }},
    {"WrongSpriteInATable",
     [](const fs::path& a) {
         const fs::path file = a / "Config/SoldierConfig.json";
         json j = ReadJson(file);
         j["soldiers"][0]["sprite"] = "NoSuchSprite";
         WriteJson(file, j);
         return file.string() + ": /soldiers/0/sprite: SoldierConfig record 0 (id " +
                std::to_string(j["soldiers"][0]["id"].get<int>()) +
                "): field \"sprite\" names no sprite: \"NoSuchSprite\" is not in the sprite library";
     }},
    {"UnknownScene",
     [](const fs::path& a) {
         const fs::path file = a / "Config/LevelConfig.json";
         json j = ReadJson(file);
         j["levels"][0]["sceneType"] = 0;
         j["levels"][0]["sceneID"] = 9;
         WriteJson(file, j);
         return file.string() + ": /levels/0/sceneID: LevelConfig record 0 (level " +
                std::to_string(j["levels"][0]["level"].get<int>()) +
                "): field \"sceneID\" 9 names no scene: Scenes/GameScene_9.json does not exist";
     }},
    {"TierStringThatDoesNotParse",
     [](const fs::path& a) {
         const fs::path file = a / "Prefabs/Base/SoldierPos_Manager.json";
         json j = ReadJson(file);
         std::string at;
         json* manager = FindComponent(j, "MM_SoldierPos_Manager", "", at);
         if (!manager) return std::string("no manager");
         (*manager)["unlockPosTraList"][0] = "0/x/2";
         WriteJson(file, j);
         return file.string() + ": " + at +
                "/unlockPosTraList/0: tier \"0/x/2\": expected child numbers separated by \"/\" (like 0/1/2)";
     }},
    {"TierNamingAMissingPosition",
     [](const fs::path& a) {
         const fs::path file = a / "Prefabs/Base/SoldierPos_Manager.json";
         json j = ReadJson(file);
         std::string at;
         json* manager = FindComponent(j, "MM_SoldierPos_Manager", "", at);
         if (!manager) return std::string("no manager");
         (*manager)["unlockPosTraList"][0] = "0/1/99";
         WriteJson(file, j);
         return file.string() + ": /: object \"" + j["name"].get<std::string>() +
                "\": MM_SoldierPos_Manager: unlockPosTraList 0 \"0/1/99\": position 99 does not exist";
     }},
    {"PerLevelArraysOfDifferentLengths",
     [](const fs::path& a) {
         const fs::path file = a / "Prefabs/Base/Barracks.json";
         json j = ReadJson(file);
         std::string at;
         json* barracks = FindComponent(j, "MM_CreateSoldier", "", at);
         if (!barracks) return std::string("no barracks");
         (*barracks)["unlockGolds"].erase((*barracks)["unlockGolds"].size() - 1);
         WriteJson(file, j);
         return file.string() + ": /: object \"" + j["name"].get<std::string>() +
                "\": MM_CreateSoldier: the per-level arrays differ in length (";
     }},
    {"UnknownLayer",
     [](const fs::path& a) {
         const fs::path file = a / "Prefabs/Gold/Gold_1.json";
         json j = ReadJson(file);
         j["layer"] = "NoSuchLayer";
         WriteJson(file, j);
         return file.string() + ": /layer: unknown layer \"NoSuchLayer\"";
     }},
    {"MissingLanguageKey",
     [](const fs::path& a) {
         const fs::path file = a / "Language/Russian.txt";
         std::istringstream in(GameRun::ReadFile(file));
         std::string kept;
         for (std::string line; std::getline(in, line);)
             if (line.rfind("txt_loading_info_0=", 0) != 0) kept += line + "\n";
         std::ofstream(file, std::ios::binary) << kept;
         return file.string() + ": txt_loading_info_0: no text for this key, named by ";
     }},
    {"LevelWhoseBaseDoesNotExist",
     [](const fs::path& a) {
         const fs::path file = a / "Config/LevelConfig.json";
         json j = ReadJson(file);
         j["levels"][0]["enemyIDs"] = "999";
         WriteJson(file, j);
         return file.string() + ": /levels/0/enemyIDs: LevelConfig record 0 (level " +
                std::to_string(j["levels"][0]["level"].get<int>()) +
                "): field \"enemyIDs\" entry 999 is not an id of EnemyConfig";
     }},
    {"GapInTheChainOfLevels",
     [](const fs::path& a) {
         const fs::path file = a / "Config/LevelConfig.json";
         json j = ReadJson(file);
         for (json& level : j["levels"])
             if (level["level"] == 2) level["level"] = 1000;
         WriteJson(file, j);
         return file.string() + ": /levels: LevelConfig has no level 2: the campaign stops after level 1";
     }},
};

TEST_F(Validate, EachBrokenCopyGivesItsLineAndStatus2) {
    for (const BrokenCopy& c : kBrokenCopies) {
        SCOPED_TRACE(c.name);
        const fs::path assets = CopyAssets(c.name);
        const std::string expected = c.Break(assets);
        const GameRun r = Run(assets);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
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
    const fs::path assets = CopyAssets("several");
    std::vector<std::string> expected;
    for (const char* name :
         {"UnknownLayer", "MissingLanguageKey", "LevelWhoseBaseDoesNotExist", "UnknownScene"})
        for (const BrokenCopy& c : kBrokenCopies)
            if (std::string(c.name) == name) expected.push_back(c.Break(assets));
    // Two problems in one template: both behind each other in the same file.
    const fs::path gold = assets / "Prefabs/Gold/Gold_1.json";
    json j = ReadJson(gold);
    j["children"][0]["layer"] = "AnotherLayer";
    WriteJson(gold, j);
    expected.push_back(gold.string() + ": /children/0/layer: unknown layer \"AnotherLayer\"");

    const GameRun r = Run(assets);
    EXPECT_EQ(r.code, 2);
    const std::vector<std::string> lines = Lines(r.out);
    // The start scene names the broken gold piece in a field: the line points at that field and
    // refers to the piece's own line instead of gluing its path onto the pointer.
    bool field = false;
    for (const std::string& line : lines)
        field =
            field || (line.rfind((assets / "Scenes/Start.json").string() + ": /", 0) == 0 &&
                      line.find("/m_Gold_Prefab_1: template \"Prefabs/Gold/Gold_1\" does not load (its own "
                                "line says why)") != std::string::npos);
    EXPECT_TRUE(field) << r.out;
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
    const fs::path file = assets / "Prefabs/Base/Barracks.json";
    json j = ReadJson(file);
    std::string at;
    json* barracks = FindComponent(j, "MM_CreateSoldier", "", at);
    ASSERT_NE(barracks, nullptr);
    (*barracks)["m_Create_Objs"].erase((*barracks)["m_Create_Objs"].size() - 1);
    WriteJson(file, j);

    const GameRun r = Run(assets);
    EXPECT_EQ(r.code, 2);
    const std::string head = file.string() + ": /: object \"" + j["name"].get<std::string>() + "\": ";
    std::string problem;
    for (const std::string& line : Lines(r.out))
        if (line.rfind(head, 0) == 0) problem = line.substr(head.size());
    ASSERT_NE(problem.find("MM_CreateSoldier: the per-level arrays differ in length"), std::string::npos)
        << r.out;
    for (const std::string& line : Lines(r.out))
        if (line.find("/Scenes/") != std::string::npos) {
            EXPECT_FALSE(line.size() >= problem.size() &&
                         line.compare(line.size() - problem.size(), problem.size(), problem) == 0)
                << "a scene repeats the template's own problem: " << line;
        }
}

TEST_F(Validate, AMissingFolderOrABadFlagIsStatus2) {
    const GameRun missing = Run(dir / "nowhere");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find((dir / "nowhere").string() + ": the asset folder is missing"),
              std::string::npos)
        << missing.out;
    const GameRun bad = GameRun::Start(dir, "validate --no-such-flag");
    EXPECT_EQ(bad.code, 2);
}

}  // namespace
