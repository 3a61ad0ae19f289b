/*
 * Maps a benchmark name and its options to one call of the matching benchmark, then prints the
 * JSON object it returns as a single line. The command line is parsed first, so a bad one ends the
 * call before anything is measured. The exit code is 0 for a result or a help request, 1 when the
 * printed object holds an "error" key, and 2 when the command line cannot be used.
 */
#include "bench/BenchCommand.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "bench/PrefsBench.h"
#include "bench/RenderSceneBench.h"
#include "bench/StartupBench.h"
#include "bench/PhysicsBench.h"
#include "bench/BattleBench.h"
#include "bench/Level1Bench.h"
#include "bench/RenderBench.h"
#include "bench/SoakBench.h"

int RunBenchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App cli{"Runs one named benchmark and prints one JSON line of medians.", "garrison bench"};
    std::string name;
    int runs = 7;
    std::string assets = DefaultAssetDir();
    int extraObjects = 2000;
    cli.add_option("name", name, "prefs | startup | physics | battle | level1 | render | render-synthetic | soak")->required();
    cli.add_option("--runs", runs, "how many runs the medians are taken over")->check(CLI::Range(1, 1000));
    cli.add_option("--assets", assets, "the asset folder");
    cli.add_option("--objects", extraObjects, "render, render-synthetic: extra objects in the scene")->check(CLI::Range(0, 100000));
    // -1 lies outside the range the option accepts, so it can only mean that --level was not
    // given; 0 is a real choice and still leads to the level battle.
    int battleLevel = -1;
    cli.add_option("--level", battleLevel, "battle: campaign level N's heaviest base instead of the synthetic battle (0: the campaign's heaviest level)")->check(CLI::Range(0, 100000));
    double soakMinutes = 60;
    uint64_t soakSeed = 1;
    cli.add_option("--minutes", soakMinutes, "soak: simulated minutes to play")->check(CLI::Range(1.0, 1440.0));
    cli.add_option("--seed", soakSeed, "soak: the run's seed");
    // CLI11 reads its argument vector from the back, so {"physics", "--runs", "3"} has to go in as
    // {"3", "--runs", "physics"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request as a ParseError too, but with exit code 0. Its various
        // nonzero codes are folded into 2.
        return cli.exit(e, out, err) == 0 ? 0 : 2;
    }

    nlohmann::json result;
    if (name == "prefs") result = platform::RunPrefsBench(runs);
    else if (name == "startup") result = RunStartupBench(runs, assets);
    else if (name == "physics") result = platform::RunPhysicsBench(runs, assets);
    else if (name == "battle") result = battleLevel >= 0 ? RunLevelBattleBench(runs, battleLevel, assets) : RunBattleBench(runs, assets);
    else if (name == "level1") result = RunLevel1Bench(runs, assets);
    else if (name == "soak") result = RunSoakBench(soakMinutes, soakSeed, assets);
    else if (name == "render") result = RunRenderSceneBench(runs, extraObjects, assets);
    else if (name == "render-synthetic") result = platform::RunRenderBench(runs, extraObjects, assets);
    else {
        err << "garrison bench: unknown benchmark '" << name << "' (prefs, startup, physics, battle, level1, render, render-synthetic, soak)\n";
        return 2;
    }
    out << result.dump() << "\n";
    return result.contains("error") ? 1 : 0;
}
