// The autoplay player end to end, through the game binary: a fresh save played through the
// first level, and a run into the second level killed in the middle and started again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameRun.h"

namespace fs = std::filesystem;

namespace {

class Autoplay : public ::testing::Test {
protected:
    Autoplay() {
        dir = fs::temp_directory_path() / ("garrison-autoplay-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
    }
    ~Autoplay() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    static nlohmann::json LastJsonLine(const std::string& text) {
        std::string last, line;
        std::istringstream lines(text);
        while (std::getline(lines, line))
            if (!line.empty() && line[0] == '{') last = line;
        return last.empty() ? nlohmann::json() : nlohmann::json::parse(last, nullptr, false);
    }
    // The end of a growing file: enough for its last few lines.
    static std::string Tail(const fs::path& p) {
        std::ifstream in(p, std::ios::binary | std::ios::ate);
        if (!in) return "";
        const std::streamoff size = in.tellg();
        const std::streamoff from = std::max<std::streamoff>(0, size - (1 << 16));
        in.seekg(from);
        std::string text(static_cast<size_t>(size - from), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (from > 0) text.erase(0, text.find('\n') + 1);  // drop the cut first line
        return text;
    }
    GameRun Run(const std::string& args) { return GameRun::Start(dir, args); }
    std::string DataDir() const { return " --data-dir " + data.string(); }

    // The game started in the background, as a player starts it, so the test can stop it.
    void StartInBackground(const std::string& args) {
        const std::string command = "exec " + std::string(GARRISON_BINARY) + " " + args + " >" +
                                    (dir / "bg-out.txt").string() + " 2>" + (dir / "bg-err.txt").string();
        child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
    }

    fs::path dir, data;
    pid_t child = -1;
};

// The saved keys of a state-log line, and what the game on screen is made of.
struct Saved {
    nlohmann::json prefs;

    int Int(const std::string& key) const { return prefs.contains(key) ? prefs[key].get<int>() : 0; }
    // Soldiers standing at the barracks: "HasPlayerSoldier" holds three numbers per soldier,
    // all separated by "/".
    int SoldiersAtHome() const {
        const std::string text = prefs.contains("HasPlayerSoldier") ? prefs["HasPlayerSoldier"].get<std::string>() : "";
        if (text.empty()) return 0;
        return (1 + static_cast<int>(std::count(text.begin(), text.end(), '/'))) / 3;
    }
    std::map<std::string, int> ZoneProgress() const {
        std::map<std::string, int> out;
        for (const auto& [key, value] : prefs.items())
            if (key.rfind("UnlockProgress_", 0) == 0) out[key.substr(15)] = value.get<int>();
        return out;
    }
    // Enemy soldiers saved dead in a level's enemy base.
    int DeadIn(int level, int enemyID) const {
        const std::string prefix = "IsEnemyDeath_" + std::to_string(level) + "_" + std::to_string(enemyID) + "_";
        int n = 0;
        for (const auto& [key, value] : prefs.items()) n += key.rfind(prefix, 0) == 0 && value.get<int>() > 0;
        return n;
    }
};

TEST_F(Autoplay, AFreshSaveIsPlayedThroughTheFirstLevel) {
    const GameRun r = Run("--headless --autoplay --until-level 2 --state --seed 11" + DataDir());
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json state = LastJsonLine(r.out);
    ASSERT_TRUE(state.is_object()) << r.out;
    EXPECT_EQ(state["game"]["level"], 2);
    EXPECT_EQ(state["prefs"]["recentlevel"], 2);
    EXPECT_GE(state["autoplay"]["attacks"].get<int>(), 1);
    EXPECT_LT(state["game"]["gameSeconds"].get<double>(), 30 * 60.0);

    // The save editor reads the same store: the second level is what a new start plays.
    const GameRun saved = Run("prefs get recentlevel" + DataDir());
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_NE(saved.out.find('2'), std::string::npos) << saved.out;
}

// The campaign's first ten levels must be winnable by the one pointer from a fresh save, on more
// than one roll of the dice: a level that stalls the autoplay player is one a person can get stuck in.
TEST_F(Autoplay, TheFirstTenLevelsArePlayedThroughFromAFreshSave) {
    for (const int seed : {1, 11}) {
        SCOPED_TRACE(seed);
        fs::remove_all(data);
        const GameRun r = Run("--headless --autoplay --until-level 11 --autoplay-minutes 90 --state --seed " +
                              std::to_string(seed) + DataDir());
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json state = LastJsonLine(r.out);
        ASSERT_TRUE(state.is_object()) << r.out;
        EXPECT_EQ(state["prefs"]["recentlevel"], 11);
        const nlohmann::json& play = state["autoplay"];
        EXPECT_GE(play["attacks"].get<int>(), 10) << "at least one attack per level";
        // By the tenth level every station has been offered: a competent player has bought
        // each, ridden the mount and used both strikes.
        const nlohmann::json& bought = play["totals"]["purchases"];
        for (const char* station : {"barracks", "position", "commanderLevel", "upgradeStation", "mount", "gunship"})
            EXPECT_GE(bought.value(station, 0), 1) << station << " never bought: " << bought.dump();
        EXPECT_GE(play["rides"].get<int>(), 1);
        EXPECT_GE(play["strikes"]["gunship"].get<int>(), 1);
        EXPECT_GE(play["strikes"]["nuke"].get<int>(), 1);
        // Its record has every stage of the ten levels, each won.
        int won = 0;
        for (const nlohmann::json& stage : play["stages"]) won += stage["result"] == "win" && stage["level"] <= 10;
        EXPECT_GE(won, 10);
    }
}

TEST_F(Autoplay, AKilledRunLosesNothingOfWhatItHadDone) {
    ASSERT_EQ(Run("--headless --autoplay --until-level 2 --seed 5" + DataDir()).code, 0);
    const fs::path log = dir / "state.log";
    // It plays on to level 5, so a slow poll that misses one level catches the next.
    StartInBackground("--headless --autoplay --until-level 5 --seed 6 --state-log " + log.string() + DataDir());

    // Let a level from the second on get going: an enemy dead, a zone part paid, and soldiers at the
    // barracks or gold on the commander's back.
    Saved atKill;
    bool killed = false;
    for (;;) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0)
            << "the run ended before it could be killed: " << GameRun::ReadFile(dir / "bg-err.txt");
        const std::string text = Tail(log);
        const nlohmann::json line = LastJsonLine(text);
        if (!line.is_object()) continue;
        Saved s{line["prefs"]};
        bool zonePaid = false;
        for (const auto& [name, progress] : s.ZoneProgress()) zonePaid = zonePaid || progress > 0;
        const int level = s.Int("recentlevel");
        if (level < 2 || s.DeadIn(level, 0) == 0 || !zonePaid ||
            (s.SoldiersAtHome() == 0 && s.Int("Gold_1") == 0))
            continue;
        // Stop the game, and kill it only where it stands between two frames, so the last
        // line it wrote holds every key it had saved.
        ASSERT_EQ(::kill(child, SIGSTOP), 0);
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        const std::string stopped = Tail(log);
        const size_t end = stopped.find_last_not_of('\n');
        const size_t start = stopped.rfind('\n', end);
        const std::string lastLine = stopped.substr(start == std::string::npos ? 0 : start + 1, end - start);
        if (lastLine == "B") {
            ASSERT_EQ(::kill(child, SIGCONT), 0);
            continue;
        }
        atKill.prefs = LastJsonLine(stopped)["prefs"];
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        child = -1;
        killed = true;
        break;
    }
    ASSERT_TRUE(killed);

    // The store holds exactly what the game had saved when it died.
    const GameRun dump = Run("prefs dump" + DataDir());
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out), atKill.prefs);

    // A new start on the same store shows it: the gold on his back, the soldiers at the
    // barracks, the zones' progress and the enemies that were killed.
    const GameRun again = Run("--headless --frames 200 --state" + DataDir());
    ASSERT_EQ(again.code, 0) << again.err;
    const nlohmann::json game = LastJsonLine(again.out)["game"];
    ASSERT_EQ(game["gameState"], 1) << "the level is not up yet: " << game.dump();
    const int level = atKill.Int("recentlevel");
    EXPECT_EQ(game["level"], level);
    EXPECT_EQ(game["carriedGold"], nlohmann::json({{"1", atKill.Int("Gold_1")}, {"2", atKill.Int("Gold_2")}}));
    EXPECT_EQ(game["soldiersHome"], atKill.SoldiersAtHome());
    const std::map<std::string, int> progress = atKill.ZoneProgress();
    ASSERT_FALSE(game["zones"].empty());
    for (const nlohmann::json& zone : game["zones"]) {
        const std::string name = zone["name"];
        EXPECT_EQ(zone["progress"], progress.count(name) ? progress.at(name) : 0) << name;
    }
    int alive = 0;
    for (const nlohmann::json& group : game["enemiesAlive"]) alive += group.get<int>();
    EXPECT_EQ(game["enemiesTotal"].get<int>() - alive, atKill.DeadIn(level, game["curEnemyID"].get<int>()));
}

TEST_F(Autoplay, RunningOutOfGameTimeIsReportedWithItsOwnStatus) {
    const GameRun r = Run("--headless --autoplay --until-level 2 --autoplay-minutes 0.05 --state" + DataDir());
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("level 2 not reached"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(LastJsonLine(r.out)["game"]["level"], 1);  // the state is still printed
}

}  // namespace
