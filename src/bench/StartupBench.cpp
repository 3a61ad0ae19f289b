/*
 * Measures startup in two ways per run and reports the median of each. The first boots a headless
 * game inside this process and plays one frame; the second spawns this same executable with a
 * window and waits for it to exit. Each measurement gets its own data folder under one base
 * folder, which is removed at the end and on the error returns. The first failure ends the whole
 * bench with an error object.
 */
#include "bench/StartupBench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameApp.h"
#include "bench/BenchSupport.h"

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace fs = std::filesystem;

using bench::Median;

namespace {

// Runs this binary for one windowed frame; the milliseconds it took, or a negative value and
// the reason. argv form, no shell: the asset and data paths are passed as they are.
double TimeWindowedProcess(const std::string& assetDir, const fs::path& dataDir, std::string& error) {
    std::error_code ec;
    // The link leads to the running executable whatever the working directory or PATH.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find this program's own file: " + ec.message();
        return -1.0;
    }
    std::vector<std::string> args = {self.string(), "--frames", "1", "--seed", "1",
                                     "--assets", assetDir, "--data-dir", dataDir.string()};
    // These pointers reach into the strings of `args`, so that list must be complete before this
    // loop and outlive the spawn; growing it could move the text. posix_spawn needs the closing
    // null.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The same environment, with the window on the offscreen driver and no sound device.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited values are dropped first, since with duplicate names it is not defined which
        // one the child would see.
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's own output would break the one JSON line on standard output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot start " + self.string() + ": " + std::strerror(spawned);
        return -1.0;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR only means waiting
    // again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost the windowed run: ") + std::strerror(errno);
            return -1.0;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    // The time counts only after a normal exit with code 0; a child killed by a signal has no exit
    // code and is reported as -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the windowed run failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                "); run garrison --frames 1 with SDL_VIDEODRIVER=offscreen to see why";
        return -1.0;
    }
    return ms;
}

}  // namespace

nlohmann::json RunStartupBench(int runs, const std::string& assetDir) {
    std::vector<double> headless;
    std::vector<double> windowed;
    // The process id keeps benches running at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("garrison-startup-" + std::to_string(::getpid()));
    for (int run = 0; run < runs; ++run) {
        const fs::path dataDir = base / std::to_string(run);
        // A leftover folder from an earlier process with the same id would make this start
        // something other than fresh.
        fs::remove_all(dataDir);
        const auto begin = std::chrono::steady_clock::now();
        {
            // The inner block destroys the game after its time is stored, so teardown is not
            // counted and is over before the windowed process starts.
            GameApp app(AppOptions::Headless(assetDir, dataDir.string(), 1));
            std::string error;
            if (!app.Boot(error)) {
                fs::remove_all(base);
                return {{"bench", "startup"}, {"error", error}};
            }
            app.RunFrames(1);
            headless.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
        const fs::path windowDir = base / ("window-" + std::to_string(run));
        fs::remove_all(windowDir);
        std::string error;
        const double ms = TimeWindowedProcess(assetDir, windowDir, error);
        if (ms < 0.0) {
            fs::remove_all(base);
            return {{"bench", "startup"}, {"error", error}};
        }
        windowed.push_back(ms);
    }
    fs::remove_all(base);
    return {{"bench", "startup"},
            {"ms_to_first_frame", Median(headless)},
            {"windowed_ms_to_first_frame", Median(windowed)},
            {"runs", runs}};
}
