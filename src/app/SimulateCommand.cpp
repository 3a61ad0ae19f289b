/*
 * Plays many headless campaign runs as child processes and merges their stage logs into one
 * report. RunCommand writes the plan and clears the run folders, RunAll starts the children and
 * records how each ended, Merge reads their logs and settles every status, and RunReport hands the
 * folder to a Python script. The plan, the folder layout of RunDir and the arguments of ChildArgs
 * are shared by all modes, so runs started elsewhere from printed commands can be merged later.
 * Merging has to wait until the runs have ended, since it reads the files they write.
 */
#include "app/SimulateCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

// Handed to every child, so the runs and the report script inherit this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "garrison simulate";
// A run's folder may be cleared for a fresh start only when it holds nothing but what a run
// leaves there: a folder the user pointed at by mistake is never emptied.
const std::set<std::string> kRunFiles{"data", "stages.jsonl", "stdout.txt", "stderr.txt"};

using Clock = std::chrono::steady_clock;

// Ctrl-C reaches the runs too (one process group): they stop and write their end lines, and
// this process starts no more runs but waits for them and still merges what there is.
volatile std::sig_atomic_t interrupted = 0;
// Only sets the flag, as little else may be done inside a signal handler; RunAll acts on it in its
// loop.
void OnInterrupt(int) { interrupted = 1; }

// Runs are numbered from 0. Starting, clearing and merging all find a run's files through this one
// function.
fs::path RunDir(const fs::path& dir, int i) { return dir / "runs" / std::to_string(i); }

// The link names the running binary, so the children are the same program whatever path or folder
// this one was started from. The bare name is used when the link cannot be read.
fs::path SelfExe() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("garrison") : exe;
}

// Quoted for a POSIX shell, as GNU parallel runs each line through one.
std::string ShellQuote(const std::string& word) {
    // An empty word is not plain: it has to come out as '' or the shell would drop the argument.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_./=:,+@%", c);
    });
    if (plain) return word;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Leaves an empty folder for a new run. The names in an old folder are gone through before
// anything is removed, so a refusal leaves it as it was.
bool PrepareRunDir(const fs::path& runDir, std::string& error) {
    std::error_code ec;
    if (fs::exists(runDir, ec)) {
        if (!fs::is_directory(runDir, ec)) {
            error = runDir.string() + ": is not a folder: not replacing it (choose another --report folder)";
            return false;
        }
        for (const auto& entry : fs::directory_iterator(runDir, ec)) {
            if (kRunFiles.count(entry.path().filename().string())) continue;
            error = runDir.string() + ": holds " + entry.path().filename().string() +
                    ", which no run writes: not clearing it (choose another --report folder)";
            return false;
        }
        fs::remove_all(runDir, ec);
    }
    // Also makes the parents, such as the "runs" folder on a first use.
    fs::create_directories(runDir, ec);
    if (ec) {
        error = runDir.string() + ": cannot create: " + ec.message();
        return false;
    }
    return true;
}

// Written to plan.json and again as the last line of runs.jsonl. ReadPlan looks up the same keys,
// so change the two together.
nlohmann::json PlanJson(const SimulateCommand::Plan& p) {
    return {
        {"levels", {p.firstLevel, p.lastLevel}}, {"runs", p.runs}, {"seed", p.seed}, {"minutes", p.minutes}};
}

bool WritePlan(const SimulateCommand::Plan& plan, const fs::path& dir, std::string& error) {
    std::error_code ec;
    // The result is not looked at here: without the folder the stream below cannot open, and the
    // test on `out` reports it.
    fs::create_directories(dir, ec);
    std::ofstream out(dir / "plan.json");
    out << PlanJson(plan).dump() << "\n";
    if (!out) {
        error = (dir / "plan.json").string() + ": cannot write";
        return false;
    }
    return true;
}

// Brings back the plan that WritePlan stored, so that a merge judges the runs by the limits they
// were started with.
bool ReadPlan(const fs::path& dir, SimulateCommand::Plan& plan, std::string& error) {
    std::ifstream in(dir / "plan.json");
    // With exceptions switched off, a missing or broken file gives a discarded value. It is turned
    // into an exception below so that it shares one error message with missing keys and wrong
    // types.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    try {
        if (j.is_discarded() || !j.is_object()) throw std::runtime_error("missing or not JSON");
        plan.firstLevel = j.at("levels").at(0).get<int>();
        plan.lastLevel = j.at("levels").at(1).get<int>();
        plan.runs = j.at("runs").get<int>();
        plan.seed = j.at("seed").get<uint64_t>();
        plan.minutes = j.at("minutes").get<double>();
    } catch (const std::exception& e) {
        error = (dir / "plan.json").string() + ": " + e.what() +
                " (write it with garrison simulate ... --commands, or run the simulation here)";
        return false;
    }
    // The file can be edited by hand, so the bounds are tested again: Merge sizes its vector by
    // `runs` and relies on levels starting at 1.
    if (plan.runs < 1 || plan.firstLevel < 1 || plan.lastLevel < plan.firstLevel) {
        error = (dir / "plan.json").string() + ": levels or runs out of range";
        return false;
    }
    return true;
}

// Starts a process and returns its pid, or -1 with the reason in spawnError. An empty outFile or
// errFile leaves that stream shared with this process; a given one is created or cut to nothing.
// With searchPath the program is looked up in PATH.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& errFile,
            bool searchPath, int& spawnError) {
    std::vector<char*> cargs;
    // The array borrows the strings in `argv`, which outlive the call. The cast is there only
    // because the interface asks for char*, and the list has to end in a null pointer.
    for (const std::string& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
    cargs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null so that a child cannot take what is typed at the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // These functions return the error code directly instead of setting errno, which is why it is
    // handed back through spawnError.
    spawnError = searchPath ? posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), environ)
                            : posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawnError == 0 ? pid : -1;
}

// Puts one outcome into a sentence. It compares the status texts that Merge and RunAll assign, and
// any text it does not know reads as a crash, so a new status needs a branch here too.
std::string Describe(const SimulateCommand::RunOutcome& o, const SimulateCommand::Plan& plan) {
    std::ostringstream s;
    // Four significant digits: 12.3456 minutes print as 12.35.
    s.precision(4);
    s << "run " << o.run << " (seed " << o.seed << ") ";
    if (o.status == "reached")
        s << "reached level " << plan.lastLevel + 1;
    else if (o.status == "timeout")
        s << "timed out at level " << o.level << ": the " << plan.minutes << " game minutes ran out";
    else if (o.status == "stopped")
        s << "stopped at level " << o.level;
    else if (o.status == "not started")
        return s.str() + "was not started (interrupted)";
    else
        s << "crashed" << (o.level > 0 ? " at level " + std::to_string(o.level) : std::string());
    // A run that reached its goal without a recorded time would otherwise claim to have taken 0
    // minutes.
    if (o.status != "reached" || o.gameSeconds > 0) s << " after " << o.gameSeconds / 60.0 << " game minutes";
    // A run ended by a signal has no exit status of its own, so at most one of the two is shown; a
    // negative status means unknown.
    if (o.signal)
        s << " (signal " << o.signal << ": " << strsignal(o.signal) << ")";
    else if (o.exitStatus >= 0)
        s << " (exit status " << o.exitStatus << ")";
    if (o.wallSeconds >= 0) s << ", " << o.wallSeconds << " s";
    return s.str();
}

// The report script: copied beside the binary by the build, else in the source tree above it.
fs::path FindReportScript() {
    const fs::path exeDir = SelfExe().parent_path();
    for (const fs::path& p : {exeDir / "tools" / "report" / "balance_report.py",
                              exeDir.parent_path() / "tools" / "report" / "balance_report.py"}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    // The empty path is how RunReport learns that neither place has the script.
    return {};
}

// Runs the report step; its Markdown table goes to our standard output.
bool RunReport(const fs::path& dir, std::ostream& out, std::ostream& err) {
    const fs::path script = FindReportScript();
    if (script.empty()) {
        err << kUsage << ": tools/report/balance_report.py not found beside the binary: no index.html "
            << "(the stages are in " << (dir / "stages.jsonl").string() << ")\n";
        return false;
    }
    // The child writes straight to the same descriptor, so text still buffered here would
    // otherwise appear after its table.
    out.flush();
    int spawnError = 0;
    // No files are given, so the script's table and its messages go where this process's own
    // output goes.
    const pid_t pid = Spawn({"python3", script.string(), dir.string()}, {}, {}, true, spawnError);
    if (pid < 0) {
        err << kUsage << ": python3 cannot be started (" << std::strerror(spawnError)
            << "): no index.html (the stages are in " << (dir / "stages.jsonl").string() << ")\n";
        return false;
    }
    int status = 0;
    // A signal may interrupt the wait before the script has ended, so the wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 3: matplotlib is missing, and the script has said so in its one line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        err << kUsage << ": the report step failed: no index.html (the stages are in "
            << (dir / "stages.jsonl").string() << ")\n";
        return false;
    }
    out << "report: " << (dir / "index.html").string() << "\n";
    return true;
}

// Keeps up to `jobs` children alive, starting a new one whenever a wait has made room. It fills in
// number, seed, exit status or signal, and wall time; the final status is left to Merge, which can
// read the logs. A run that fails or cannot start does not stop the rest: false is returned only
// when waiting itself fails.
bool RunAll(const SimulateCommand::Plan& plan, const fs::path& dir, int jobs,
            std::vector<SimulateCommand::RunOutcome>& outcomes, std::ostream& err) {
    const fs::path exe = SelfExe();
    std::map<pid_t, int> running;
    std::vector<Clock::time_point> started(static_cast<size_t>(plan.runs));
    outcomes.assign(static_cast<size_t>(plan.runs), {});
    int next = 0;
    bool forwarded = false;
    // Cleared so that a signal caught in an earlier call does not stop this one at once.
    interrupted = 0;
    struct sigaction action = {};
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
    action.sa_handler = OnInterrupt;  // no SA_RESTART: the wait below returns to look at the flag
    // The previous handlers are kept so that they can be put back after the loop.
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    // After an interrupt the first half turns false, but the loop goes on until the children
    // already started have ended.
    while ((next < plan.runs && !interrupted) || !running.empty()) {
        while (next < plan.runs && !interrupted && static_cast<int>(running.size()) < jobs) {
            // The index moves on before the start is tried, so a run that cannot be started is not
            // tried again.
            const int i = next++;
            SimulateCommand::RunOutcome& o = outcomes[static_cast<size_t>(i)];
            o.run = i;
            // Each run has its own seed: with a first seed of 100, run 3 plays with 103. Merge and
            // ChildArgs use the same sum, so change all of them together.
            o.seed = plan.seed + static_cast<uint64_t>(i);
            std::vector<std::string> argv{exe.string()};
            for (std::string& a : SimulateCommand::ChildArgs(plan, dir, i)) argv.push_back(std::move(a));
            int spawnError = 0;
            const fs::path runDir = RunDir(dir, i);
            const pid_t pid = Spawn(argv, runDir / "stdout.txt", runDir / "stderr.txt", false, spawnError);
            started[static_cast<size_t>(i)] = Clock::now();
            if (pid < 0) {
                err << kUsage << ": run " << i << " cannot be started: " << std::strerror(spawnError) << "\n";
                o.status = "crashed";
                continue;
            }
            running[pid] = i;
        }
        if (interrupted && !forwarded) {  // a stop sent to this process alone reaches the runs too
            // Sent only once. Children that already got Ctrl-C from the terminal receive this
            // signal as well.
            for (const auto& [pid, run] : running) ::kill(pid, SIGTERM);
            forwarded = true;
        }
        // When no start succeeded there is no child to wait for and waitpid would fail; the loop
        // condition decides whether more runs remain.
        if (running.empty()) continue;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            // A caught signal ends the wait early, and going round again lets the loop see the
            // flag.
            if (errno == EINTR) continue;
            err << kUsage << ": waiting for the runs failed: " << std::strerror(errno) << "\n";
            return false;
        }
        auto it = running.find(pid);
        // The wait accepts any child of this process, so one that RunAll did not start is passed
        // over.
        if (it == running.end()) continue;
        SimulateCommand::RunOutcome& o = outcomes[static_cast<size_t>(it->second)];
        o.wallSeconds =
            std::chrono::duration<double>(Clock::now() - started[static_cast<size_t>(it->second)]).count();
        if (WIFSIGNALED(status))
            o.signal = WTERMSIG(status);
        else if (WIFEXITED(status))
            o.exitStatus = WEXITSTATUS(status);
        // Counted while this run is still in the map, hence the -1. With 10 runs, 6 of them begun
        // and 4 in the map, 10 - 6 + 4 - 1 = 7 are to go. Erase the entry only after this.
        err << kUsage << ": run " << it->second << " done ("
            << plan.runs - next + static_cast<int>(running.size()) - 1 << " to go)\n";
        running.erase(it);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    // After an interrupt the runs from `next` on were never begun. They get their number and seed
    // here so that the report still lists them.
    for (int i = next; i < plan.runs; ++i) {
        outcomes[static_cast<size_t>(i)].run = i;
        outcomes[static_cast<size_t>(i)].seed = plan.seed + static_cast<uint64_t>(i);
        outcomes[static_cast<size_t>(i)].status = "not started";
    }
    return true;
}

}  // namespace

// Takes "A-B" or a single level, which stands for both ends: "7" gives 7-7. `first` and `last` are
// set only on success.
bool SimulateCommand::ParseLevels(const std::string& text, int& first, int& last) {
    int a = 0, b = 0;
    char dash = 0, extra = 0;
    // The fourth field catches trailing text: "1-20" fills 3 fields, "1-20x" fills 4 and "5-" only
    // 2, so the last two are refused.
    const int n = std::sscanf(text.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
    if (n == 1)
        b = a;
    else if (n != 3 || dash != '-')
        return false;
    if (a < 1 || b < a) return false;
    first = a;
    last = b;
    return true;
}

// The arguments of run i without the program name. RunAll and --commands both use them, so a
// printed command plays the same run as one started here. The goal is one past the last reported
// level: 21 for levels 1-20, so that level 20 is finished.
std::vector<std::string> SimulateCommand::ChildArgs(const Plan& plan, const fs::path& dir, int i) {
    std::ostringstream minutes;
    // A stream writes 200 and 12.5 in short form, where std::to_string would give 200.000000.
    minutes << plan.minutes;
    const fs::path runDir = RunDir(dir, i);
    return {"--headless",
            "--autoplay",
            "--until-level",
            std::to_string(plan.lastLevel + 1),
            "--seed",
            std::to_string(plan.seed + static_cast<uint64_t>(i)),
            "--data-dir",
            (runDir / "data").string(),
            "--stage-log",
            (runDir / "stages.jsonl").string(),
            "--autoplay-minutes",
            minutes.str()};
}

// Joins the runs' stage lines into stages.jsonl and writes one verdict per run to runs.jsonl.
// `outcomes` may come filled by RunAll or empty from a merge alone; what the process exit told is
// kept, and the logs supply the rest.
bool SimulateCommand::Merge(const Plan& plan, const fs::path& dir, std::vector<RunOutcome>& outcomes,
                            std::string& error) {
    outcomes.resize(static_cast<size_t>(plan.runs));
    // Both files start afresh, so merging the same folder again does not double the lines.
    std::ofstream stages(dir / "stages.jsonl", std::ios::trunc);
    std::ofstream runs(dir / "runs.jsonl", std::ios::trunc);
    if (!stages || !runs) {
        error = dir.string() + ": cannot write stages.jsonl or runs.jsonl";
        return false;
    }
    for (int i = 0; i < plan.runs; ++i) {
        RunOutcome& o = outcomes[static_cast<size_t>(i)];
        o.run = i;
        o.seed = plan.seed + static_cast<uint64_t>(i);
        // A run without a log gives no lines here, which leaves `end` null and leads to "crashed"
        // unless the run was never started.
        std::ifstream in(RunDir(dir, i) / "stages.jsonl");
        std::string text;
        nlohmann::json end;
        while (std::getline(in, text)) {
            // A run killed mid-write leaves at most a cut last line: it is skipped.
            nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
            if (line.is_discarded() || !line.is_object()) continue;
            if (line.contains("end")) {
                end = line["end"];
                continue;
            }
            // A line without a level reads as 0 and falls out, as firstLevel is at least 1. Levels
            // before the first reported one are dropped here too, although they were played.
            const int level = line.value("level", 0);
            if (level < plan.firstLevel || level > plan.lastLevel) continue;
            // Lines of different runs share one file, so each is marked with where it came from.
            line["run"] = i;
            line["seed"] = o.seed;
            stages << line.dump() << "\n";
        }
        if (end.is_object()) {
            o.level = end.value("level", 0);
            o.gameSeconds = end.value("gameSeconds", 0.0);
            // The status seen by waitpid takes precedence; the one in the end line is used when
            // this process did not run the child, as with --merge-only.
            if (o.exitStatus < 0 && !o.signal) o.exitStatus = end.value("exitStatus", -1);
        }
        // The order matters: a signal or a missing end line outranks any level reached. Exit
        // status 3 is split by time: with 200 minutes, 12000 game seconds or more is a timeout and
        // 5400 is "stopped". The 1e-6 makes up for rounding in the summed seconds. Status 0 below
        // the goal level also counts as "stopped".
        if (o.status == "not started" && !end.is_object())
            o.status = "not started";
        else if (o.signal || !end.is_object())
            o.status = "crashed";
        else if (o.exitStatus == 0 && o.level >= plan.lastLevel + 1)
            o.status = "reached";
        else if (o.exitStatus == 3 && o.gameSeconds >= plan.minutes * 60.0 - 1e-6)
            o.status = "timeout";
        else if (o.exitStatus == 3 || o.exitStatus == 0)
            o.status = "stopped";
        else
            o.status = "crashed";
        nlohmann::json r{{"run", o.run},
                         {"seed", o.seed},
                         {"status", o.status},
                         {"level", o.level},
                         {"gameSeconds", o.gameSeconds}};
        // An unknown exit status is written as null, so the key is there in every line, while
        // signal and wall time are left out when unknown.
        r["exitStatus"] = o.exitStatus >= 0 ? nlohmann::json(o.exitStatus) : nlohmann::json();
        if (o.signal) r["signal"] = o.signal;
        if (o.wallSeconds >= 0) r["wallSeconds"] = o.wallSeconds;
        runs << r.dump() << "\n";
    }
    runs << nlohmann::json{{"plan", PlanJson(plan)}}.dump() << "\n";
    // A stream keeps its failed state, so this one test covers the writes before it.
    if (!stages || !runs) {
        error = dir.string() + ": writing stages.jsonl or runs.jsonl failed";
        return false;
    }
    return true;
}

// Without --merge-only the plan comes from the options and is stored; with it, the plan comes from
// DIR and replaces what the options gave. --commands stops after printing. A failed setup, wait or
// merge gives 2, as bad arguments do.
int SimulateCommand::RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App cli{
        "Headless autoplay runs of the campaign from fresh saves, each its own process with its own seed "
        "and data folder, merged into DIR/stages.jsonl (one line per stage) and the balance report "
        "DIR/index.html. Levels before A are played but not reported. Status 0 only if every run "
        "reached level B+1 (1 otherwise, 2 for bad arguments).",
        "garrison simulate"};
    std::string levels, report;
    Plan plan;
    // hardware_concurrency may return 0 when the number is unknown, and at least one job is
    // needed.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool commands = false, mergeOnly = false;
    cli.add_option("--levels", levels, "the levels to report, A-B (runs play from level 1 up to B+1)");
    cli.add_option("--runs", plan.runs, "how many runs (seeds S0 .. S0+N-1)")->check(CLI::PositiveNumber);
    cli.add_option("--report", report, "the report folder DIR")->required();
    cli.add_option("--jobs", jobs, "runs at once (default: the number of cores)")->check(CLI::PositiveNumber);
    cli.add_option("--seed", plan.seed, "seed of the first run (default 1)");
    cli.add_option("--minutes", plan.minutes, "game minutes a run may take in all (default 200)")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--commands", commands,
                 "print the runs' command lines, one a line, instead of running them (for GNU parallel); "
                 "then merge with --merge-only");
    cli.add_flag("--merge-only", mergeOnly, "merge the runs already in DIR and write the report");
    try {
        // CLI11 takes its vector in reverse order, last argument first.
        cli.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError& e) {
        // A request for help arrives as an exception as well, with exit code 0; every real parse
        // error becomes 2.
        return cli.exit(e, out, err) == 0 ? 0 : 2;
    }
    // Made absolute because the path goes into the printed commands, which may be run from another
    // folder.
    const fs::path dir = fs::absolute(report);
    std::string error;
    if (mergeOnly) {
        if (!ReadPlan(dir, plan, error)) {
            err << kUsage << ": " << error << "\n";
            return 2;
        }
    } else {
        if (levels.empty() || !ParseLevels(levels, plan.firstLevel, plan.lastLevel)) {
            err << kUsage << ": --levels must be A-B with 1 <= A <= B, for example 1-20\n";
            return 2;
        }
        if (!WritePlan(plan, dir, error)) {
            err << kUsage << ": " << error << "\n";
            return 2;
        }
        // All folders are prepared before the first run starts, so one that is refused stops the
        // command while nothing is running.
        for (int i = 0; i < plan.runs; ++i)
            if (!PrepareRunDir(RunDir(dir, i), error)) {
                err << kUsage << ": " << error << "\n";
                return 2;
            }
    }
    // The plan and the empty run folders exist by now, so the printed commands can be run as they
    // are and merged afterwards.
    if (commands) {
        const std::string exe = ShellQuote(SelfExe().string());
        for (int i = 0; i < plan.runs; ++i) {
            std::string line = exe;
            for (const std::string& a : ChildArgs(plan, dir, i)) line += " " + ShellQuote(a);
            out << line << "\n";
        }
        return 0;
    }

    const Clock::time_point start = Clock::now();
    std::vector<RunOutcome> outcomes;
    // An interrupt is no failure here: RunAll still returns true and the finished runs are merged.
    if (!mergeOnly && !RunAll(plan, dir, jobs, outcomes, err)) return 2;
    if (!Merge(plan, dir, outcomes, error)) {
        err << kUsage << ": " << error << "\n";
        return 2;
    }
    bool allReached = true;
    // One run that did not reach its goal is enough for status 1, but every run is still
    // described.
    for (const RunOutcome& o : outcomes) {
        out << Describe(o, plan) << "\n";
        allReached = allReached && o.status == "reached";
    }
    if (!mergeOnly)
        out << plan.runs << " runs of levels 1-" << plan.lastLevel << " in "
            << std::chrono::duration<double>(Clock::now() - start).count() << " s wall time, "
            << std::min(jobs, plan.runs) << " at once\n";
    out << "stages: " << (dir / "stages.jsonl").string() << "\n";
    // Its result does not change the exit status: the merged stages are already on disk, and
    // RunReport prints its own message when it fails.
    RunReport(dir, out, err);
    return allReached ? 0 : 1;
}
