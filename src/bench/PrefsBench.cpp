/*
 * Measures how many single-key writes per second the SQLite save store takes, as a median over
 * runs. RunPrefsBench makes one scratch directory and gives each run a subfolder, where OneRun
 * opens a store and times a loop of mixed writes. A run that fails ends the benchmark with its
 * message, and the scratch directory is removed on every return.
 */
#include "bench/PrefsBench.h"

#include <spdlog/fmt/fmt.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/services/SqlitePrefs.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Like the game: a few hundred keys, each rewritten often, of all three types.
constexpr int kWritesPerRun = 20000;
constexpr int kKeys = 300;

// Removes the benchmark's directory however the run ends.
struct ScratchDir {
    // Stays empty until the directory exists, so a failed creation leaves the destructor nothing
    // to remove.
    fs::path path;
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// One run in its own fresh store, so runs do not inherit each other's file growth.
// Returns writes per second, or a negative number with `error` set.
double OneRun(const fs::path& dir, std::string& error) {
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir, error);
    if (!prefs) return -1;

    // Keys and text are built before the clock starts, so string formatting is not part of the
    // rate.
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) keys.push_back(fmt::format("UnlockProgress_Barrack{}", i));
    const std::string text = "12.5/0/-3.25/4/0/7.75";

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWritesPerRun; ++i) {
        const std::string& key = keys[static_cast<size_t>(i % kKeys)];
        // 300 is a multiple of 3, so a key keeps its type through all rewrites: key 4 gets a float
        // at i = 4 and again at i = 304.
        switch (i % 3) {
            case 0: prefs->SetInt(key, i); break;
            case 1: prefs->SetFloat(key, static_cast<float>(i) * 0.5f); break;
            default: prefs->SetString(key, text); break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Failures show up in this counter and not at the calls themselves. A run with even one is
    // rejected, since its rate would count writes that were not stored.
    if (prefs->FailedWrites() != 0) {
        error = fmt::format("{} of {} writes failed to commit", prefs->FailedWrites(), kWritesPerRun);
        return -1;
    }
    return kWritesPerRun / std::max(elapsed.count(), 1e-9);
}

}  // namespace

nlohmann::json RunPrefsBench(int runs) {
    runs = std::max(runs, 1);
    nlohmann::json result = {{"bench", "prefs"}, {"runs", runs}};

    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "garrison-prefs-bench-XXXXXX").string();
    ScratchDir scratch;
    // mkdtemp writes the name it chose over the X's, so `pattern` must be a writable string and
    // holds the real path afterwards.
    if (ec || !mkdtemp(pattern.data())) {
        result["error"] = "cannot create a temporary directory";
        return result;
    }
    scratch.path = pattern;

    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        std::string error;
        const double rate = OneRun(scratch.path / fmt::format("run{}", run), error);
        if (rate < 0) {
            result["error"] = error;
            return result;
        }
        rates.push_back(rate);
    }
    std::sort(rates.begin(), rates.end());
    const size_t mid = rates.size() / 2;
    const double median = rates.size() % 2 ? rates[mid] : (rates[mid - 1] + rates[mid]) / 2;
    result["writes_per_s"] = static_cast<int64_t>(std::llround(median));
    return result;
}

}  // namespace platform
