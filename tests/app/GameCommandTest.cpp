#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameRun.h"

namespace fs = std::filesystem;

namespace {

using Result = GameRun;
std::string ReadFile(const fs::path& p) { return GameRun::ReadFile(p); }

// The game as a player or a tester starts it.
class GameCommand : public ::testing::Test {
protected:
    GameCommand() {
        dir = fs::temp_directory_path() /
              ("garrison-cmd-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
    }
    ~GameCommand() override { fs::remove_all(dir); }

    Result Run(const std::string& args) { return GameRun::Start(dir, args); }
    nlohmann::json LastLineJson(const std::string& out) {
        std::string last, line;
        std::istringstream lines(out);
        while (std::getline(lines, line))
            if (!line.empty()) last = line;
        return nlohmann::json::parse(last);
    }
    // A private copy of the assets to break.
    fs::path CopyAssets() {
        const fs::path copy = dir / "assets";
        fs::copy(GARRISON_ASSET_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
    std::string Headless(const std::string& extra = "") {
        return "--headless --frames 3 --state --data-dir " + data.string() + " " + extra;
    }

    fs::path dir, data;
};

TEST_F(GameCommand, AFirstStartLoadsTheTablesAndChoosesTheLanguage) {
    struct Row {
        const char* lang;
        int expected;
    };
    for (const Row& row : {Row{"en_US", 1}, Row{"zh_CN", 0}, Row{"ChineseTraditional", 1}, Row{"French", 1}}) {
        fs::remove_all(data);
        const Result r = Run(Headless(std::string("--lang ") + row.lang + " --today 2027-03-07"));
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json state = LastLineJson(r.out);
        EXPECT_TRUE(state["isloadeddone"].get<bool>());
        EXPECT_EQ(state["lang"].get<int>(), row.expected) << row.lang;
        EXPECT_GT(state["tables"]["levels"].get<int>(), 0);
        EXPECT_GT(state["tables"]["levelDatas"].get<int>(), 0);
        EXPECT_EQ(state["prefs"]["FirstLoginGame"], 1);
        EXPECT_EQ(state["prefs"]["today"], "2027-03-07");
        EXPECT_EQ(state["prefs"]["LoginDays"], 1);
    }
}

TEST_F(GameCommand, ASecondStartKeepsTheSavedLanguageAndCountsANewDayOnce) {
    ASSERT_EQ(Run(Headless("--lang zh_CN --today 2027-03-07")).code, 0);
    Result r = Run(Headless("--lang en_US --today 2027-03-07"));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json state = LastLineJson(r.out);
    EXPECT_EQ(state["lang"], 0) << "the device language is not consulted again";
    EXPECT_EQ(state["prefs"]["LoginDays"], 1) << "same day";
    r = Run(Headless("--lang en_US --today 2027-03-08"));
    state = LastLineJson(r.out);
    EXPECT_EQ(state["prefs"]["LoginDays"], 2);
    EXPECT_EQ(state["prefs"]["firstGame"], 2);
}

TEST_F(GameCommand, BrokenContentStopsStartUpWithOneLineAndWritesNothing) {
    struct Row {
        const char* file;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"Config/LevelConfig.json", "{\"levels\": [", "LevelConfig.json"},
        {"Config/SoldierConfig.json", "{\"soldiers\": [{\"id\": 1}]}", "SoldierConfig"},
        {"Settings/Project.json", "{\"layers\": [\"Default\", \"Default\"]}", "Project.json"},
        {"Scenes/Start.json", "[{\"name\": \"X\", \"components\": [{\"type\": \"NoSuchType\"}]}]", "NoSuchType"},
        {"Prefabs/Broken.json", "{\"name\": \"B\", \"components\": [{\"type\": \"MeshRenderer\", \"primitive\": \"Pyramid\"}]}",
         "Broken.json: /components/0/primitive: unknown name"},
        {"Prefabs/Broken.json", "{\"name\": \"B\", \"components\": [{\"type\": \"MeshRenderer\", \"color\": \"mauve\"}]}",
         "Broken.json: /components/0/color: expected a colour"},
        {"Prefabs/Broken.json", "{\"name\": \"B\", \"components\": [{\"type\": \"GroundDecal\", \"sprite\": \"NoSuchSprite\"}]}",
         "Broken.json: /components/0/sprite: unknown sprite"},
    };
    for (const Row& row : rows) {
        fs::remove_all(dir / "assets");
        fs::remove_all(data);
        const fs::path assets = CopyAssets();
        fs::create_directories((assets / row.file).parent_path());
        std::ofstream(assets / row.file) << row.text;
        const Result r = Run(Headless("--assets " + assets.string()));
        EXPECT_EQ(r.code, 2) << row.file;
        EXPECT_NE(r.err.find(row.expected), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(data / "save.db")) << "nothing written before content has loaded";
    }
}

TEST_F(GameCommand, AnUnreadableSaveStoreIsReportedAndLeftAlone) {
    fs::create_directories(data);
    const std::string garbage = "this is not a database, it is a player's file";
    std::ofstream(data / "save.db") << garbage;
    const Result r = Run(Headless());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("save.db"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(data / "save.db"), garbage);
}

TEST_F(GameCommand, TheSaveEditorSeesWhatTheGameWrote) {
    ASSERT_EQ(Run(Headless("--today 2027-01-02")).code, 0);
    Result r = Run("prefs get today --data-dir " + data.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2027-01-02"), std::string::npos);
    ASSERT_EQ(Run("prefs set recentlevel int 7 --data-dir " + data.string()).code, 0);
    r = Run(Headless());
    EXPECT_EQ(LastLineJson(r.out)["prefs"]["recentlevel"], 7);
}

TEST_F(GameCommand, BadFlagsAreRefused) {
    for (const char* args : {"--today 2027-13-01", "--lang Klingon", "--frames -3", "--size 12"}) {
        const Result r = Run(std::string("--headless ") + args + " --data-dir " + data.string());
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

}  // namespace
