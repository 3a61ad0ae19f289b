// The stage log of a run and `garrison simulate`: what one stage line says about a real level,
// how gold movements are told apart, and how runs are merged and their failures reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/StageRecorder.h"
#include "support/GameWorld.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Reads a JSON Lines file, one document per line. Blank lines are skipped, but a line that is not
// complete JSON makes parse throw and fails the test, so calling this also checks that no
// half-written line got into the file.
std::vector<nlohmann::json> JsonLines(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Looks the kind up with at(), which throws when the key is missing. A kind left out of a stage
// line therefore fails the test instead of being counted as zero.
int Kind(const nlohmann::json& gold, const char* kind) { return gold.at(kind).get<int>(); }

// Starts the game as a separate command and reads back what it printed and wrote. GoogleTest
// builds a new fixture for each test, so the scratch folder and the report inside it are shared by
// the starts of one test and by no other test.
class SimulateRun : public ::testing::Test {
protected:
    GameRun Run(const std::string& args) { return GameRun::Start(scratch.Path(), args); }
    std::string Report() const { return (scratch / "report").string(); }
    testsupport::TempDir scratch{"garrison-simulate"};
};

// A fresh save played through level 1: one stage line, won, its gold in step with the save.
TEST_F(SimulateRun, StageLogOfLevelOneWonReconcilesWithTheSave) {
    const fs::path log = scratch / "log" / "stages.jsonl";  // the folder does not exist yet
    const std::string data = (scratch / "data").string();
    // Reaching level 2 is what ends this run with status 0. The 30 minutes are only a ceiling on
    // game time, which is why the stage's gameSeconds must stay below 30 * 60 further down.
    const GameRun r = Run("--headless --autoplay --until-level 2 --seed 1 --autoplay-minutes 30 --data-dir " +
                          data + " --stage-log " + log.string());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(log);
    // An assertion rather than an expectation, because lines[0] and lines[1] are indexed below and
    // must exist.
    ASSERT_EQ(lines.size(), 2u) << "one stage and the end line";
    const nlohmann::json& stage = lines[0];
    EXPECT_EQ(stage["level"], 1);
    EXPECT_EQ(stage["base"], 0);
    EXPECT_EQ(stage["bases"], 1);
    EXPECT_EQ(stage["seed"], 1);
    EXPECT_EQ(stage["result"], "win");
    const double seconds = stage["gameSeconds"];
    EXPECT_GT(seconds, 10.0);
    EXPECT_LT(seconds, 30 * 60.0);
    // The stage's length must equal the difference of its two clock readings. DOUBLE_EQ allows for
    // rounding in the subtraction and nothing more.
    EXPECT_DOUBLE_EQ(stage["endSeconds"].get<double>() - stage["startSeconds"].get<double>(), seconds);
    // Level 1 cannot be won without building a barracks: something was bought with gold.
    EXPECT_GE(stage["purchaseCount"].get<int>(), 1) << stage.dump();
    EXPECT_GT(Kind(stage["goldSpent"], "Gold_1") + Kind(stage["goldSpent"], "Gold_2"), 0);

    // The closing line wraps its fields in an "end" object, which tells it apart from a stage
    // line. Its level is the one reached, 2, while the only stage was played on level 1.
    const nlohmann::json& end = lines[1]["end"];
    EXPECT_EQ(end["exitStatus"], 0);
    EXPECT_EQ(end["level"], 2);
    EXPECT_EQ(end["stages"], 1);
    EXPECT_DOUBLE_EQ(end["gameSeconds"].get<double>(), stage["endSeconds"].get<double>());

    const GameRun dump = Run("prefs dump --data-dir " + data);
    ASSERT_EQ(dump.code, 0) << dump.err;
    const nlohmann::json saved = nlohmann::json::parse(dump.out);
    // Pairs the name a kind has in the stage log with its key in the save. They differ only for ad
    // gold, logged as ADsGold and saved as Gold_ADsGold.
    const std::pair<const char*, const char*> kinds[] = {
        {"Gold_1", "Gold_1"}, {"Gold_2", "Gold_2"}, {"ADsGold", "Gold_ADsGold"}};
    for (const auto& [kind, key] : kinds) {
        SCOPED_TRACE(kind);
        const int start = Kind(stage["goldHeld"]["start"], kind);
        EXPECT_EQ(start, 0) << "a fresh save holds no gold";
        // Gold leaves the stack in two ways, spent or lost, and both must be subtracted. Leaving
        // one out would break the balance as soon as the commander pays or dies.
        const int net =
            Kind(stage["goldEarned"], kind) - Kind(stage["goldSpent"], kind) - Kind(stage["goldLost"], kind);
        EXPECT_EQ(start + net, Kind(stage["goldHeld"]["end"], kind));
        // A key missing from the save counts as 0, so a kind that was never picked up still
        // balances.
        EXPECT_EQ(start + net, saved.value(key, 0)) << "the save at the end";
    }
}

// Earned, spent and lost told apart on a scripted save: no frames run, the test moves the keys.
class StageRecorderScript : public GameWorld {
protected:
    // The save begins on level 2 with commander level 1. The script's later change of PlayerLevel
    // from 1 to 2 is thus exactly one purchase.
    void Configure() override { options.save = {SavedInt("recentlevel", 2), SavedInt("PlayerLevel", 1)}; }
    void Set(const std::string& key, int value) { Prefs().SetInt(key, value); }
    testsupport::TempDir scratch{"garrison-stages"};
};

// Drives the recorder directly with invented times and key changes, so every expected number below
// can be worked out by hand from the steps table.
TEST_F(StageRecorderScript, TellsPaymentsFromDropsAndSplitsStagesAtTheirWins) {
    const fs::path log = scratch / "stages.jsonl";
    StageRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.Open(log.string(), 7, error)) << error;
    rec.Sample(100);  // the starting point: level 2, base 0, nothing held
    // The keys of one step are all written before the next sample, so the recorder sees them
    // change together. That matters where the meaning lies in the combination: gold falling to 0
    // counts as lost when PlayerDeathNum rises in the same step, and as spent when it falls alone.
    const struct Step {
        const char* what;
        std::vector<std::pair<std::string, int>> keys;
    } steps[] = {
        {"picks up 6 Gold_1 and 2 Gold_2", {{"Gold_1", 6}, {"Gold_2", 2}}},
        {"pays 1 Gold_1 into a zone", {{"Gold_1", 5}}},
        {"pays 1 Gold_2 into the exchange, which gives 1 Gold_1", {{"Gold_2", 1}, {"Gold_1", 6}}},
        {"the commander dies: his stack drops", {{"Gold_1", 0}, {"Gold_2", 0}, {"PlayerDeathNum", 1}}},
        {"picks 4 of them up again and buys a commander level", {{"Gold_1", 4}, {"PlayerLevel", 2}}},
        {"wins base 0 of level 2", {{"RecentLevelEnemy_2", 1}}},
        {"a video gives 5 ad gold", {{"Gold_ADsGold", 5}}},
        {"pays 2 of it for a strike", {{"Gold_ADsGold", 3}}},
        {"wins the level carrying 4: the stack stays behind",
         {{"recentlevel", 3}, {"Gold_1", 0}, {"PlayerDeathNum", 0}}},
        {"level 3 runs on", {{"Gold_1", 1}}},
    };
    // The clock advances 10 seconds before each sample, so the first step is seen at 110 and the
    // sixth, which wins base 0, at 160. The first stage therefore lasts 160 - 100 = 60 seconds.
    double t = 100;
    for (const Step& s : steps) {
        for (const auto& [key, value] : s.keys) Set(key, value);
        rec.Sample(t += 10);
    }
    // Closing with status 3 ends the stage still running on level 3, which is why its result is
    // "timeout" and not "win".
    rec.Close(3, t + 5);
    const std::vector<nlohmann::json> lines = JsonLines(log);
    ASSERT_EQ(lines.size(), 4u);
    const nlohmann::json &first = lines[0], &second = lines[1], &third = lines[2];

    EXPECT_EQ(first["level"], 2);
    EXPECT_EQ(first["base"], 0);
    EXPECT_EQ(first["result"], "win");
    EXPECT_EQ(first["seed"], 7);
    EXPECT_DOUBLE_EQ(first["startSeconds"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(first["gameSeconds"].get<double>(), 60);
    // Gold_1 rises by 6 from the first pickup, 1 from the exchange and 4 from the stack picked up
    // again, 11 in all. Comparing whole objects also requires the zero entry for ADsGold and
    // rejects an extra kind.
    EXPECT_EQ(first["goldEarned"], nlohmann::json({{"Gold_1", 11}, {"Gold_2", 2}, {"ADsGold", 0}}));
    EXPECT_EQ(first["goldSpent"], nlohmann::json({{"Gold_1", 1}, {"Gold_2", 1}, {"ADsGold", 0}}));
    // At the death he held 5 + 1 = 6 Gold_1 and 2 - 1 = 1 Gold_2. With 11 earned and 1 spent, 4
    // Gold_1 remain at the end of the stage.
    EXPECT_EQ(first["goldLost"], nlohmann::json({{"Gold_1", 6}, {"Gold_2", 1}, {"ADsGold", 0}}));
    EXPECT_EQ(first["deaths"], 1);
    EXPECT_EQ(first["purchases"], nlohmann::json({{"PlayerLevel", 1}}));

    EXPECT_EQ(second["level"], 2);
    EXPECT_EQ(second["base"], 1);
    EXPECT_EQ(second["result"], "win");
    EXPECT_EQ(second["goldEarned"]["ADsGold"], 5);
    EXPECT_EQ(second["goldSpent"], nlohmann::json({{"Gold_1", 0}, {"Gold_2", 0}, {"ADsGold", 2}}));
    // The 4 Gold_1 carried over from the first stage go to 0 in the step that raises recentlevel,
    // so they belong to the stage being won and are lost, not spent.
    EXPECT_EQ(second["goldLost"], nlohmann::json({{"Gold_1", 4}, {"Gold_2", 0}, {"ADsGold", 0}}))
        << "what he carried when the level ended";
    EXPECT_EQ(second["deaths"], 0) << "the death count's reset at the level's end is no death";

    EXPECT_EQ(third["level"], 3);
    EXPECT_EQ(third["result"], "timeout");
    EXPECT_EQ(third["goldEarned"]["Gold_1"], 1);
    EXPECT_EQ(lines[3]["end"]["exitStatus"], 3);
    EXPECT_EQ(lines[3]["end"]["stages"], 3);

    // Every stage's held gold follows from the one before, kind by kind.
    for (const nlohmann::json& s : {first, second, third})
        for (const char* kind : {"Gold_1", "Gold_2", "ADsGold"}) {
            SCOPED_TRACE(std::string(kind) + " at level " + s["level"].dump() + " base " + s["base"].dump());
            EXPECT_EQ(Kind(s["goldHeld"]["start"], kind) + Kind(s["goldEarned"], kind) -
                          Kind(s["goldSpent"], kind) - Kind(s["goldLost"], kind),
                      Kind(s["goldHeld"]["end"], kind));
        }
    // Nothing may slip in between two stages: the sample that closes the first one also supplies
    // the opening balance of the second.
    EXPECT_EQ(second["goldHeld"]["start"], first["goldHeld"]["end"]);
}

// Levels before A are played, not reported; every line names its run and seed.
TEST_F(SimulateRun, MergesTheRunsOfTheReportedLevels) {
    const GameRun r =
        Run("simulate --levels 2-2 --runs 2 --seed 5 --jobs 2 --minutes 30 --report " + Report());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<nlohmann::json> stages = JsonLines(scratch / "report" / "stages.jsonl");
    ASSERT_FALSE(stages.empty());
    std::set<int> runs;
    for (const nlohmann::json& s : stages) {
        EXPECT_EQ(s["level"], 2) << s.dump();
        // A run's seed is the --seed value plus its number, so run 0 plays with 5 and run 1 with
        // 6.
        EXPECT_EQ(s["seed"].get<int>(), 5 + s["run"].get<int>());
        runs.insert(s["run"].get<int>());
    }
    // Comparing the set shows that both runs contributed lines. The loop above would also pass if
    // the merge had dropped one of them.
    EXPECT_EQ(runs, (std::set<int>{0, 1}));
    const std::vector<nlohmann::json> outcomes = JsonLines(scratch / "report" / "runs.jsonl");
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0]["status"], "reached");
    EXPECT_EQ(outcomes[1]["status"], "reached");
    EXPECT_NE(r.out.find("run 1 (seed 6) reached level 3"), std::string::npos) << r.out;
}

// A run that runs out of game time is reported as such, with its last stage, and fails the command.
TEST_F(SimulateRun, TimedOutRunsAreReportedAndFailTheCommand) {
    const GameRun r = Run("simulate --levels 1-2 --runs 2 --minutes 0.3 --report " + Report());
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("run 0 (seed 1) timed out at level 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(exit status 3)"), std::string::npos) << r.out;
    const std::vector<nlohmann::json> stages = JsonLines(scratch / "report" / "stages.jsonl");
    // One stage per run although levels 1-2 were asked for, because neither run got past level 1.
    ASSERT_EQ(stages.size(), 2u);
    for (const nlohmann::json& s : stages) {
        EXPECT_EQ(s["result"], "timeout");
        // The limit of 0.3 minutes is 0.3 * 60 = 18 seconds of game time, and the unfinished stage
        // covers all of it.
        EXPECT_NEAR(s["gameSeconds"].get<double>(), 18.0, 0.1);
    }
    const std::vector<nlohmann::json> outcomes = JsonLines(scratch / "report" / "runs.jsonl");
    EXPECT_EQ(outcomes[0]["status"], "timeout");
    EXPECT_EQ(outcomes[0]["exitStatus"], 3);
}

// The command lines for other hosts, run here the way GNU parallel runs them, then merged; a run
// whose log has no end line (killed, crashed) fails the merge.
TEST_F(SimulateRun, CommandsThenMergeOnly) {
    const GameRun listed = Run("simulate --levels 1-1 --runs 2 --report " + Report() + " --commands");
    ASSERT_EQ(listed.code, 0) << listed.err;
    std::vector<std::string> commands;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);) commands.push_back(line);
    ASSERT_EQ(commands.size(), 2u) << listed.out;
    // Without --seed the runs count up from seed 1, so the second command carries seed 2. The
    // space after the number keeps a seed such as 20 from matching.
    EXPECT_NE(commands[1].find("--seed 2 "), std::string::npos) << commands[1];
    // Stops at the first command that fails, since the merge below needs the finished logs of both
    // runs.
    for (const std::string& c : commands) ASSERT_EQ(std::system((c + " >/dev/null 2>&1").c_str()), 0) << c;

    // Neither --levels nor --runs is given here. The report folder left by the listing and the two
    // runs has to be enough for the merge.
    const GameRun merged = Run("simulate --report " + Report() + " --merge-only");
    EXPECT_EQ(merged.code, 0) << merged.out << merged.err;
    EXPECT_EQ(JsonLines(scratch / "report" / "stages.jsonl").size(), 2u);

    // Run 1 as a crash leaves it: its stage lines, no end line.
    const fs::path log1 = scratch / "report" / "runs" / "1" / "stages.jsonl";
    std::vector<nlohmann::json> lines = JsonLines(log1);
    // Makes sure that the line removed next really is the end line; otherwise the log would lose a
    // stage and the count of 2 at the end would be wrong.
    ASSERT_TRUE(lines.back().contains("end"));
    lines.pop_back();
    std::ofstream cut(log1, std::ios::trunc);
    for (const nlohmann::json& l : lines) cut << l.dump() << "\n";
    cut << "{\"level\":1,\"ba";  // cut in the middle of a line
    // Closed by hand so that the shortened log is on disk before the next process reads it.
    cut.close();
    const GameRun crashed = Run("simulate --report " + Report() + " --merge-only");
    EXPECT_EQ(crashed.code, 1);
    EXPECT_NE(crashed.out.find("run 1 (seed 2) crashed"), std::string::npos) << crashed.out;
    // Still one stage from each run: a crashed run fails the command but keeps the stages it
    // completed. A fragment copied into the merged log would also make JsonLines throw.
    EXPECT_EQ(JsonLines(scratch / "report" / "stages.jsonl").size(), 2u) << "the cut line is left out";
}

// Refusals give status 2, which keeps them apart from status 1 for runs that were played or merged
// but failed. The cases share one report folder, and --merge-only is refused there because it
// holds no plan.json.
TEST_F(SimulateRun, RefusesBadArgumentsAndForeignFolders) {
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--levels 3-1 --runs 1", "--levels must be A-B"},
        {"--levels x --runs 1", "--levels must be A-B"},
        {"--runs 1", "--levels must be A-B"},
        {"--merge-only", "plan.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const GameRun r = Run("simulate " + c.args + " --report " + Report());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A run folder holding something no run writes is not cleared for a fresh start.
    const fs::path keep = scratch / "report" / "runs" / "0" / "notes.txt";
    fs::create_directories(keep.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command looks at the folder.
    std::ofstream(keep) << "mine";
    const GameRun r = Run("simulate --levels 1-1 --runs 1 --report " + Report());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(keep));
}

}  // namespace
