#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// `garrison simulate`: many headless autoplay runs of the campaign from fresh saves, each its own
// process with its own seed and data folder, merged into one stage log and a balance report.
//
// Layout of the report folder DIR:
//   plan.json               the levels, runs, first seed and game-minute limit (read by --merge-only)
//   runs/<i>/data/          run i's save store
//   runs/<i>/stages.jsonl   run i's stage log (StageRecorder), its last line the run's end
//   runs/<i>/stdout.txt, stderr.txt   what run i printed (local runs)
//   stages.jsonl            the stages of levels A..B of every run, each with "run" and "seed"
//   runs.jsonl              one line per run: how it ended
//   index.html              the balance report (tools/report/balance_report.py)
class SimulateCommand {
public:
    static int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    struct Plan {
        int firstLevel = 1;
        int lastLevel = 1;
        int runs = 1;
        uint64_t seed = 1;
        double minutes = 200;
    };

    // How one run ended, from its stage log's end line and, for a local run, its wait status.
    struct RunOutcome {
        int run = 0;
        uint64_t seed = 0;
        std::string status;   // "reached", "timeout", "stopped", "crashed"
        int exitStatus = -1;  // -1: none known
        int signal = 0;
        int level = 0;  // saved level at the end
        double gameSeconds = 0;
        double wallSeconds = -1;  // -1: not run from here
    };

    // The child's arguments for run `i` (without the program itself).
    static std::vector<std::string> ChildArgs(const Plan& plan, const std::filesystem::path& dir, int i);
    // Merges the runs' logs into DIR/stages.jsonl and DIR/runs.jsonl; `outcomes` holds what is
    // known from running them here (wait statuses), and gets every run's outcome back.
    static bool Merge(const Plan& plan, const std::filesystem::path& dir, std::vector<RunOutcome>& outcomes,
                      std::string& error);
    // Parses "A-B" (or a single level "A").
    static bool ParseLevels(const std::string& text, int& first, int& last);
};
