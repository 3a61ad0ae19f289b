#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/Picture.h"
#include "data/LevelData.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "game/MM_SceneTra.h"
#include "support/GameWorld.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json LevelTable() {
    return json::parse(GameRun::ReadFile(fs::path(GARRISON_ASSET_DIR) / "Config/LevelConfig.json"));
}

// A save at the last level of the table: every win from here on plays a drawn level.
class SceneDraw : public GameWorld {
protected:
    void Configure() override {
        options.save = {SavedInt("recentlevel", static_cast<int>(LevelTable()["levels"].size()))};
    }

    MM_GameManager* Game() { return MM_GameManager::instance; }
    bool Playing() {
        return Game() && Game()->gameState == GameState::Playing && MM_SceneTra::instance &&
               Game()->m_Level_Obj.Get();
    }
    // Wins the current level outright: its last enemy base falls.
    void WinLevel() {
        MM_GameManager* gm = Game();
        gm->curEnemyID = std::max(0, static_cast<int>(gm->enemyIDs.size()) - 1);
        gm->OnGame_Win();
    }
};

TEST_F(SceneDraw, WinsPastTheTablePlayEveryLevelSceneTheDrawCanReach) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 60)) << "the last table level did not start";
    const int count = static_cast<int>(UI_Config::levelConfig.levels.size());

    // What the draw can give, and the scenes the replayed table levels can then be played in.
    std::set<int> drawable;
    for (int n = StaticData::startLoadID; n <= StaticData::loadSum; ++n)
        if (Ctx().Resources().Resolve("Scenes/GameScene_" + std::to_string(n))) drawable.insert(n);
    ASSERT_FALSE(drawable.empty()) << "no level scene in the draw's range";
    std::set<std::string> reachable;
    for (int level = StaticData::startRandomLevel; level <= count; ++level) {
        const LevelData* data = UI_Config::GetLevelData(level);
        ASSERT_NE(data, nullptr) << "level " << level;
        if (data->sceneType == 0)
            reachable.insert("GameScene_" + std::to_string(data->sceneID));
        else
            for (int n : drawable) reachable.insert("GameScene_" + std::to_string(n));
    }

    std::set<int> drawn, replayed;
    std::set<std::string> played;
    // With the fixed seed the run is the same every time; 40 wins reach every scene many times over.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("win " + std::to_string(round + 1));
        const int before = UserData::GetRecentLevel();
        WinLevel();
        ASSERT_TRUE(RunUntil([&] { return UserData::GetRecentLevel() == before + 1 && Playing(); }, 90))
            << "the next level did not start";
        const int level = UserData::GetTemporaryLevel();
        EXPECT_GE(level, StaticData::startRandomLevel);
        EXPECT_LE(level, count);
        EXPECT_EQ(Game()->curLevel, level) << "the level played is not the one saved";
        replayed.insert(level);
        const int draw = UserData::GetRecentLoadID();
        EXPECT_TRUE(drawable.count(draw)) << "drew scene " << draw << ", which does not exist";
        drawn.insert(draw);
        const LevelData* data = UI_Config::GetLevelData(level);
        ASSERT_NE(data, nullptr);
        const std::string expected =
            "GameScene_" + std::to_string(data->sceneType == 0 ? data->sceneID : draw);
        EXPECT_EQ(Scene().ActiveLevelSceneName(), expected)
            << "level " << level << " (sceneType " << data->sceneType << ") was played in the wrong scene";
        played.insert(Scene().ActiveLevelSceneName());
    }
    EXPECT_EQ(drawn, drawable) << "the draw never gave some scene";
    EXPECT_EQ(played, reachable) << "some scene the replayed levels can use was never played";
    EXPECT_GT(replayed.size(), 10u) << "the replayed levels hardly vary";
}

// ---------------------------------------------------------------- each base scene on screen

// Colours (4 bits a channel) that cover at least `minPixels` of the rows y0..y1.
int DistinctColours(const Picture& p, int y0, int y1, int minPixels) {
    std::map<int, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x) ++counts[ColourKey(p.At(x, y))];
    int distinct = 0;
    for (const auto& [colour, n] : counts) distinct += n >= minPixels ? 1 : 0;
    return distinct;
}

// The share of pixels in rows y0..y1 that differ clearly between two pictures of one size.
double Differs(const Picture& a, const Picture& b, int y0, int y1) {
    int differ = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            differ += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
        }
    return static_cast<double>(differ) / (static_cast<double>(a.width) * (y1 - y0));
}

// The game binary with the offscreen driver, a save seeded at a level of each base scene with
// the level's game started (so the base offers everything it has) and the rate prompt done.
class SceneShot : public ::testing::Test {
protected:
    GameRun Run(const std::string& args) {
        return GameRun::Start(dir.Path(), args, "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
    }
    // `drawnScene`: for a level played in the drawn scene, the scene the save has drawn.
    Picture Shoot(const std::string& name, int level, int drawnScene, const std::string& assets) {
        const fs::path data = dir / ("data-" + name), png = dir / (name + ".png");
        for (const auto& [key, value] : {std::pair<const char*, int>{"recentlevel", level},
                                         {"RecentLoadID", drawnScene},
                                         {"IsStartGame", 1},
                                         {"IsRate", 1}}) {
            if (value < 0) continue;
            const GameRun seeded = Run(std::string("prefs set ") + key + " int " + std::to_string(value) +
                                       " --data-dir " + data.string());
            EXPECT_EQ(seeded.code, 0) << seeded.err;
        }
        const GameRun r =
            Run("--screenshot " + png.string() + " --frames 400 --size 540x960 --seed 5 --assets " + assets +
                " --data-dir " + data.string());
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        Picture p = ReadPicture(png);
        EXPECT_EQ(p.width, 540) << name << ": no picture";
        EXPECT_EQ(p.height, 960) << name << ": no picture";
        return p;
    }
    testsupport::TempDir dir{"garrison-scene-shot"};
};

TEST_F(SceneShot, EveryBaseSceneRendersItsBaseUnderTheHud) {
    // The first table level played in each scene, and for a scene only the draw leads to, the
    // first level played in the drawn scene with that scene drawn.
    struct Visit {
        int level = 0, drawnScene = -1;
    };
    std::map<int, Visit> visits;
    int drawnLevel = 0;
    const json table = LevelTable();
    for (const json& l : table["levels"]) {
        if (l.value("sceneType", 0) == 0)
            visits.emplace(l["sceneID"].get<int>(), Visit{l["level"].get<int>(), -1});
        else if (drawnLevel == 0)
            drawnLevel = l["level"].get<int>();
    }
    for (int n = StaticData::startLoadID; drawnLevel > 0 && n <= StaticData::loadSum; ++n)
        visits.emplace(n, Visit{drawnLevel, n});
    ASSERT_FALSE(visits.empty());

    const fs::path noUi = dir / "assets-no-ui";
    fs::create_directories(noUi);
    for (const auto& entry : fs::directory_iterator(GARRISON_ASSET_DIR))
        fs::copy(entry.path(), noUi / entry.path().filename(), fs::copy_options::recursive);
    json start = json::parse(GameRun::ReadFile(noUi / "Scenes/Start.json"));
    DisableScreenCanvases(start);
    std::ofstream(noUi / "Scenes/Start.json") << start.dump(1);

    std::map<int, Picture> worlds;
    for (const auto& [scene, visit] : visits) {
        const std::string name = "GameScene_" + std::to_string(scene);
        SCOPED_TRACE(name + " at level " + std::to_string(visit.level));
        const Picture full = Shoot(name, visit.level, visit.drawnScene, GARRISON_ASSET_DIR);
        const Picture world = Shoot(name + "-world", visit.level, visit.drawnScene, noUi.string());
        if (full.rgba.empty() || world.rgba.empty()) continue;
        // The world: the base's buildings, zones and units in many colours, not one flat field.
        EXPECT_GE(DistinctColours(world, 150, 810, 150), 8) << "the base is hardly drawn";
        // The HUD: drawn over the top of the screen (counters, level bar), and not over the middle.
        EXPECT_GT(Differs(full, world, 0, 150), 0.05) << "no HUD over the top of the screen";
        EXPECT_LT(Differs(full, world, 150, 810), 0.4) << "the HUD hides the base";
        worlds[scene] = world;
    }
    // Four bases of their own: no two scenes look alike from the start position.
    for (auto a = worlds.begin(); a != worlds.end(); ++a)
        for (auto b = std::next(a); b != worlds.end(); ++b)
            EXPECT_GT(Differs(a->second, b->second, 150, 810), 0.03)
                << "GameScene_" << a->first << " and GameScene_" << b->first << " look the same";
}

}  // namespace
