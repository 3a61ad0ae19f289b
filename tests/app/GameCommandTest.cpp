/*
 * Runs the built game binary as a child process and judges it from outside: its exit status, what
 * it printed, and the save store it left behind. Each test composes a command line, passes it
 * through GameRun, and reads the state from the JSON on standard output. The fixture's scratch
 * folder holds the captured output, the asset copy and the data folder. Starts within one test
 * share that data folder, so progress carries over from one to the next unless the test deletes
 * it. Status 0 is a good run, 2 a refused start, and 3 a run that stopped short of its level.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Result = GameRun;
std::string ReadFile(const fs::path& p) { return GameRun::ReadFile(p); }

// The game as a player or a tester starts it.
class GameCommand : public ::testing::Test {
protected:
    GameCommand() : dir(scratch.Path()), data(scratch / "data") {}

    // The arguments pass through a shell, and each run overwrites the captured output of the one
    // before, so the returned strings are the only record of an earlier run. A child that did not
    // exit normally gives -1, which matches no status expected here.
    Result Run(const std::string& args) { return GameRun::Start(dir, args); }
    // Takes the last line that is not empty, so earlier output and a trailing newline do not
    // matter. If nothing was printed, the parse throws and the test fails.
    nlohmann::json LastLineJson(const std::string& out) {
        std::string last, line;
        std::istringstream lines(out);
        while (std::getline(lines, line))
            if (!line.empty()) last = line;
        return nlohmann::json::parse(last);
    }
    // A private copy of the assets to break.
    fs::path CopyAssets() {
        // The copy does not overwrite: a file already at the target makes fs::copy throw. A test
        // that copies more than once must remove this folder first.
        const fs::path copy = dir / "assets";
        fs::copy(GARRISON_ASSET_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
    // The real assets with six small tables that name only templates and sprites the engine
    // sandbox ships, so broken-content cases do not depend on the game's own content.
    fs::path CopyAssetsWithSmallTables() {
        const fs::path copy = CopyAssets();
        // The records refer to each other: level 1 names enemy 1, player level 1 names soldier 1,
        // that soldier's right weapon is 1, and weapon 1 uses bullet 1. A row that breaks one
        // table therefore leaves the others consistent, and the error reported is the one
        // intended. Changing an id here means changing every table that refers to it.
        const std::pair<const char*, const char*> tables[] = {
            {"LevelConfig", R"({"levels": [{"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1}]})"},
            {"EnemyConfig", R"({"enemies": [{"id": 1, "prefab": "Prefabs/Sandbox/Box"}]})"},
            {"WeaponConfig", R"({"weapons": [{"id": 1, "type": 0, "eachBulletNum": 1, "deflectionType": 1,
                "deflection": 0, "bulletID": 1, "prefab": "Prefabs/Sandbox/Marker", "sprite": "Gold_1"}]})"},
            {"BulletConfig",
             R"({"bullets": [{"id": 1, "physicalATK": 1, "speed": 1, "lifeTime": 1, "prefab": "Prefabs/Sandbox/Box"}]})"},
            {"SoldierConfig", R"({"soldiers": [{"id": 1, "blood": 100, "moveSpeed": 5, "attackScope": 8,
                "leftWeaponID": 0, "rightWeaponID": 1, "attackInterval": 0.5, "attackAnimSpeed": 1, "updateIDs": "",
                "prefab": "Prefabs/Sandbox/Walker", "sprite": "Gold_2"}]})"},
            {"PlayerLevelConfig", R"({"levelDatas": [{"level": 1, "unlockLevel": 1, "unlockGoldType": 1,
                "unlockGold": 20, "soldierID": 1, "ridingID": 1, "prefab": "Prefabs/Sandbox/Walker",
                "sprite": "Gold_1"}]})"},
        };
        // Each temporary stream truncates the copied table and closes at the end of the statement,
        // so the full text is on disk before the game starts.
        for (const auto& [name, text] : tables) std::ofstream(copy / "Config" / (std::string(name) + ".json")) << text;
        return copy;
    }
    // Three frames are enough for a start and a state report. The extra flags are appended after a
    // space, so callers need not begin them with one.
    std::string Headless(const std::string& extra = "") {
        return "--headless --frames 3 --state --data-dir " + data.string() + " " + extra;
    }

    // Must stay ahead of dir and data: members are initialised in declaration order, and the
    // constructor derives both from this one.
    testsupport::TempDir scratch{"garrison-cmd"};
    fs::path dir, data;
};

TEST_F(GameCommand, AFirstStartLoadsTheTablesAndChoosesTheLanguage) {
    struct Row {
        const char* lang;
        int expected;
    };
    // The expected number is the saved "lang" value, 0 for Chinese and 1 for English. Of these
    // device languages only zh_CN starts in Chinese; Traditional Chinese and French both start in
    // English.
    for (const Row& row : {Row{"en_US", 1}, Row{"zh_CN", 0}, Row{"ChineseTraditional", 1}, Row{"French", 1}}) {
        // Without this the second row would be a later start, and the language saved by the first
        // row would win over --lang.
        fs::remove_all(data);
        const Result r = Run(Headless(std::string("--lang ") + row.lang + " --today 2027-03-07"));
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json state = LastLineJson(r.out);
        EXPECT_TRUE(state["isloadeddone"].get<bool>());
        EXPECT_EQ(state["lang"].get<int>(), row.expected) << row.lang;
        // Only asks for some records, so adding or removing game content does not break the test.
        EXPECT_GT(state["tables"]["levels"].get<int>(), 0);
        EXPECT_GT(state["tables"]["levelDatas"].get<int>(), 0);
        EXPECT_EQ(state["prefs"]["FirstLoginGame"], 1);
        EXPECT_EQ(state["prefs"]["today"], "2027-03-07");
        EXPECT_EQ(state["prefs"]["LoginDays"], 1);
    }
}

TEST_F(GameCommand, ASecondStartKeepsTheSavedLanguageAndCountsANewDayOnce) {
    ASSERT_EQ(Run(Headless("--lang zh_CN --today 2027-03-07")).code, 0);
    // The device now says English while the save holds Chinese (0), so the language shows which of
    // the two was used.
    Result r = Run(Headless("--lang en_US --today 2027-03-07"));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json state = LastLineJson(r.out);
    EXPECT_EQ(state["lang"], 0) << "the device language is not consulted again";
    EXPECT_EQ(state["prefs"]["LoginDays"], 1) << "same day";
    // Across the three starts the day counter goes 1, 1, 2: only a changed date adds to it.
    r = Run(Headless("--lang en_US --today 2027-03-08"));
    state = LastLineJson(r.out);
    EXPECT_EQ(state["prefs"]["LoginDays"], 2);
    EXPECT_EQ(state["prefs"]["firstGame"], 2);
}

TEST_F(GameCommand, BrokenContentStopsStartUpWithOneLineAndWritesNothing) {
    // The file to replace or add within the asset copy, its new content, and a fragment that must
    // appear in the error.
    struct Row {
        std::string file;
        std::string text;
        std::string expected;
    };
    std::string deepTemplate;  // 20,000 objects, each the only child of the one before
    // All the openings come first, then as many closings, so the text is valid JSON and only its
    // depth is wrong. The loader has to stop at its limit of 64 instead of following the nesting
    // to the bottom.
    for (int i = 0; i < 20000; ++i) deepTemplate += "{\"name\": \"N\", \"children\": [";
    for (int i = 0; i < 20000; ++i) deepTemplate += "]}";
    // The faults run from text that does not parse, through unknown names and colours, to tables
    // that parse but refer to something that is not there. The number 1e309 is valid JSON but
    // beyond a double's range of about 1.8e308, and the position in the message is where the
    // number begins: in {"levels": [{"level": 1e309}]} the digit 1 is character 23. The deep
    // template appears twice because its path and its reason are checked as separate fragments.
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
        {"Config/LevelConfig.json", "{\"levels\": [{\"level\": 1e309}]}",
         "LevelConfig.json:1:23: number overflow parsing '1e309'"},
        {"Settings/Ads.json", "{\"fillRate\": -1e309}", "Ads.json:1:14: number overflow"},
        {"Settings/Project.json", "{\"layers\": [\"Default\", 1e309]}", "Project.json:1:24: number overflow"},
        {"Sprites/Gold_1.json", "{\"layers\": [{\"shape\": \"circle\", \"center\": [50, 1e309], \"radius\": 4}]}",
         "Gold_1.json:1:48: number overflow"},
        {"Prefabs/Deep.json", deepTemplate, "Deep.json: /children/0/children/0/"},
        {"Prefabs/Deep.json", deepTemplate, "objects nested more than 64 deep"},
        {"Config/EnemyConfig.json", R"({"enemies": [{"id": 1, "prefab": "Prefabs/Sandbox/Gone"}]})",
         "EnemyConfig.json: /enemies/0/prefab: EnemyConfig record 0 (id 1): field \"prefab\" names no template: "
         "\"Prefabs/Sandbox/Gone\" does not exist"},
        {"Config/WeaponConfig.json", R"({"weapons": [{"id": 1, "type": 0, "eachBulletNum": 1, "deflectionType": 1,
            "deflection": 0, "bulletID": 1, "prefab": "Prefabs/Sandbox/Marker", "sprite": "../Sprites/Gold_1"}]})",
         "WeaponConfig.json: /weapons/0/sprite: WeaponConfig record 0 (id 1): field \"sprite\" path "
         "\"../Sprites/Gold_1\" leaves the asset folder"},
        {"Config/PlayerLevelConfig.json", R"({"levelDatas": [{"level": 1, "unlockLevel": 1, "unlockGoldType": 1,
            "unlockGold": 20, "soldierID": 1, "ridingID": 1, "sprite": "NoSuchSprite"}]})",
         "/levelDatas/0/sprite: PlayerLevelConfig record 0 (level 1): field \"sprite\" names no sprite"},
    };
    for (const Row& row : rows) {
        // Some rows add files, such as Broken.json, that would spoil the next row, so the copy is
        // made afresh each time. The data folder goes too, or a save left by one row would hide
        // whether the next one wrote anything.
        fs::remove_all(dir / "assets");
        fs::remove_all(data);
        const fs::path assets = CopyAssetsWithSmallTables();
        // Does nothing when the folder is already in the copy, and creates it when a row names one
        // that is not; an ofstream would not create it.
        fs::create_directories((assets / row.file).parent_path());
        std::ofstream(assets / row.file) << row.text;
        const Result r = Run(Headless("--assets " + assets.string()));
        EXPECT_EQ(r.code, 2) << row.file;
        EXPECT_NE(r.err.find(row.expected), std::string::npos) << r.err;
        // Counting newlines catches both extra output, such as one fault reported twice, and a
        // message that does not end its line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(data / "save.db")) << "nothing written before content has loaded";
    }
}

TEST_F(GameCommand, AMissingPanelTemplateStopsStartUpBeforeTheSaveIsTouched) {
    for (const char* panel : {"UI_Main", "UI_Result", "UI_CutTo"}) {
        fs::remove_all(dir / "assets");
        fs::remove_all(data);
        // Uses the game's own tables, since the only thing wrong here is the removed panel file.
        const fs::path assets = CopyAssets();
        fs::remove(assets / "Prefabs" / "UI" / (std::string(panel) + ".json"));
        const Result r = Run(Headless("--assets " + assets.string()));
        EXPECT_EQ(r.code, 2) << panel;
        EXPECT_NE(r.err.find(std::string(panel) + ".json: panel template missing"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(data / "save.db")) << "nothing written before content has loaded";
    }
}

TEST_F(GameCommand, AnUnreadableSaveStoreIsReportedAndLeftAlone) {
    // The game has not run yet in this test, so the folder for the planted file has to be made by
    // hand.
    fs::create_directories(data);
    // An SQLite file begins with a fixed header string. This text does not, so SQLite refuses it
    // as not a database.
    const std::string garbage = "this is not a database, it is a player's file";
    std::ofstream(data / "save.db") << garbage;
    const Result r = Run(Headless("--assets " + CopyAssetsWithSmallTables().string()));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("save.db"), std::string::npos) << r.err;
    // The exact comparison rules out a start that reports the error but replaces the file with a
    // new, empty store.
    EXPECT_EQ(ReadFile(data / "save.db"), garbage);
}

// SQLite opens a store whose header write version (byte 18) is above 2 read-only, and only says
// so after the first read; a session on it would lose all its progress.
TEST_F(GameCommand, ASaveStoreThatCouldOnlyBeReadIsRefusedAndLeftByteForByte) {
    const fs::path assets = CopyAssetsWithSmallTables();
    // Lets the save editor create a valid store first, so the byte changed below is the only thing
    // unusual about it.
    ASSERT_EQ(Run("prefs set recentlevel int 7 --data-dir " + data.string()).code, 0);
    {
        // Opening for both reading and writing keeps the existing content; output mode alone would
        // truncate the file. The inner block closes the stream, so the changed byte is on disk
        // before the file is read back and the game starts.
        std::fstream f(data / "save.db", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(18);
        f.put(static_cast<char>(3));
    }
    // Read after the change, so the comparison at the end covers only what the game does to the
    // file.
    const std::string before = ReadFile(data / "save.db");
    const Result r = Run(Headless("--assets " + assets.string()));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find((data / "save.db").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    // A refused start prints no state, so a script reading standard output cannot take it for a
    // finished run.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(ReadFile(data / "save.db"), before);
}

// Warnings go to standard error: a caller reading the state from standard output gets JSON only.
TEST_F(GameCommand, TheStateOnStandardOutputIsJsonEvenWhenWarningsAreLogged) {
    const fs::path assets = CopyAssetsWithSmallTables();
    // The leading newline puts the text on a line of its own even if the file does not end with
    // one. Having no '=', the line is skipped with a warning, and --lang en_US makes sure this
    // language file is the one loaded.
    std::ofstream(assets / "Language/English.txt", std::ios::app) << "\na line the loader warns about\n";
    const Result r = Run(Headless("--lang en_US --assets " + assets.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no '=', skipped"), std::string::npos) << "the warning was logged: " << r.err;
    // Parses the whole output instead of its last line, because LastLineJson would hide a warning
    // printed ahead of the state. With exceptions off, bad text gives a discarded value that the
    // next check can report.
    const nlohmann::json state = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << "standard output must be the state alone: " << r.out;
    EXPECT_TRUE(state["isloadeddone"].get<bool>());
}

TEST_F(GameCommand, TheSaveEditorSeesWhatTheGameWrote) {
    const std::string assets = " --assets " + CopyAssetsWithSmallTables().string();
    // Goes both ways: the game writes a date that the editor reads, then the editor writes a level
    // that the game reads and keeps.
    ASSERT_EQ(Run(Headless("--today 2027-01-02" + assets)).code, 0);
    Result r = Run("prefs get today --data-dir " + data.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2027-01-02"), std::string::npos);
    ASSERT_EQ(Run("prefs set recentlevel int 7 --data-dir " + data.string()).code, 0);
    r = Run(Headless(assets));
    EXPECT_EQ(LastLineJson(r.out)["prefs"]["recentlevel"], 7);
}

// An --until-level run looks at the saved level after every frame: one already there ends
// at once with status 0; one that the frame count stops first says so and exits with 3.
TEST_F(GameCommand, AnUntilLevelRunEndsOnTheSavedLevel) {
    const std::string assets = " --assets " + CopyAssetsWithSmallTables().string();
    // A plain first start creates the save, and the editor then raises its level to 3.
    ASSERT_EQ(Run(Headless(assets)).code, 0);
    ASSERT_EQ(Run("prefs set recentlevel int 3 --data-dir " + data.string()).code, 0);

    Result r = Run("--headless --until-level 3 --state --data-dir " + data.string() + assets);
    ASSERT_EQ(r.code, 0) << r.err;
    // Zero frames shows that the saved level is also looked at before the first frame.
    EXPECT_EQ(LastLineJson(r.out)["frames"], 0);

    r = Run("--headless --until-level 4 --frames 30 --state --data-dir " + data.string() + assets);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("level 4 not reached: the run stopped after 30 frames (saved level 3"), std::string::npos)
        << r.err;
    // The state is still printed when the level was missed, so a caller gets the frame count along
    // with status 3.
    EXPECT_EQ(LastLineJson(r.out)["frames"], 30);

    // Without a level to reach, the game-time limit just ends the run.
    r = Run("--headless --autoplay-minutes 0.01 --state --data-dir " + data.string() + assets);
    EXPECT_EQ(r.code, 0) << r.err;
    // 0.01 minutes is 0.6 seconds, and 0.6 * 60 = 36. The tolerance leaves room for one frame of
    // rounding at the limit.
    EXPECT_NEAR(LastLineJson(r.out)["frames"].get<double>(), 36, 1);  // 0.6 s of 1/60 s frames
}

TEST_F(GameCommand, BadFlagsAreRefused) {
    // Covers a month 13, an unknown language, a size without a height, a word for a number, and
    // zero or negative amounts. French is accepted in the first-start test and falls back to
    // English, while a name the game does not know is refused here.
    for (const char* args : {"--today 2027-13-01", "--lang Klingon", "--frames -3", "--size 12", "--until-level 0",
                             "--until-level two", "--autoplay-minutes 0", "--autoplay-minutes -5"}) {
        const Result r = Run(std::string("--headless ") + args + " --data-dir " + data.string());
        // The same status as for broken content. The wording of the message is left open, but
        // there must be one.
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

}  // namespace
