/*
 * Plays the game headless for a number of simulated minutes and reduces the run to one JSON report
 * of memory, frame time and level progress. A temporary save folder is made first, then the game
 * is booted on it, and each minute's frames are timed one by one into a buffer that is condensed
 * to one Sample. The helpers read process memory, pick percentiles and fit lines through the
 * samples. A failed folder or boot returns an error object instead of samples.
 */
#include "bench/SoakBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "data/UserData.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include <stdlib.h>
#include <filesystem>
#include <system_error>

namespace {

struct Sample {
    double minute = 0;
    double rssMb = 0;
    double peakMb = 0;
    double medianMs = 0;
    double p95Ms = 0;
    int level = 0;
    size_t objects = 0;  // live scene objects: a list that only grows shows here first
};

// Reads one "VmRSS:   1234 kB" style line of /proc/self/status, in MB; 0 when absent.
double StatusMb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon in the prefix keeps a longer field name from matching; stod then skips the
        // blanks and stops at the unit, so "2048 kB" gives 2.0.
        if (line.rfind(field + ":", 0) != 0) continue;
        return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0;
}

// Takes its own copy because sorting would disturb the caller's order. The rank is rounded to the
// nearest index without interpolation: 3600 values at 0.95 give 3419.05 + 0.5, so index 3419.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Least-squares slope of y over x (x in minutes), scaled to units per hour.
double SlopePerHour(const std::vector<Sample>& s, size_t from, double Sample::*y) {
    // Clamping `from` keeps the unsigned subtraction from wrapping; fewer than two points have no
    // slope and give 0.
    const size_t n = s.size() - std::min(from, s.size());
    if (n < 2) return 0;
    double mx = 0, my = 0;
    for (size_t i = from; i < s.size(); ++i) {
        mx += s[i].minute;
        my += s[i].*y;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (size_t i = from; i < s.size(); ++i) {
        sxy += (s[i].minute - mx) * (s[i].*y - my);
        sxx += (s[i].minute - mx) * (s[i].minute - mx);
    }
    // Samples of 100, 101 and 102 MB at minutes 1, 2 and 3 give sxy 2 and sxx 2, so 60 MB per
    // hour.
    return sxx > 0 ? sxy / sxx * 60.0 : 0;
}

// Rounds to a step of 1/perUnit, so 0.051 prints as 0.051.
double Round(double v, double perUnit) { return std::round(v * perUnit) / perUnit; }

}  // namespace

nlohmann::json RunSoakBench(double minutes, uint64_t seed, const std::string& assetDir) {
    // A fresh save of its own, removed at the end.
    std::string dir = (std::filesystem::temp_directory_path() / "garrison-soak-XXXXXX").string();
    // mkdtemp writes the chosen name into `dir` itself, so the cleanup guard must copy the string
    // after this call.
    if (!mkdtemp(dir.data())) return {{"bench", "soak"}, {"error", "cannot create a temporary data directory"}};
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } cleanup{dir};
    // The game is declared after the cleanup guard and so is destroyed before it: the folder goes
    // only once the game has shut down, on the error return too.
    AppOptions options = AppOptions::Headless(assetDir, dir, seed);
    options.autoplay = true;
    GameApp app(options);
    std::string error;
    if (!app.Boot(error)) return {{"bench", "soak"}, {"error", error}};

    const int startLevel = UserData::GetRecentLevel();
    std::vector<Sample> samples;
    std::vector<double> frameMs;
    // Room for more than one minute's 3600 entries, and clear() keeps it, so this buffer does not
    // grow the memory being measured.
    frameMs.reserve(4000);
    int restarts = 0;
    // A part minute is played in full: 2.5 gives three samples, while the report still shows 2.5.
    for (int minute = 1; minute <= static_cast<int>(std::ceil(minutes)); ++minute) {
        // A simulated minute is 3600 frames of 1/60 s, whatever the game's time scale does.
        frameMs.clear();
        for (int frame = 0; frame < 3600; ++frame) {
            const auto begin = std::chrono::steady_clock::now();
            app.RunFrames(1);
            frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
        Sample s;
        s.minute = minute;
        s.rssMb = StatusMb("VmRSS");
        s.peakMb = StatusMb("VmHWM");
        s.medianMs = Percentile(frameMs, 0.5);
        s.p95Ms = Percentile(frameMs, 0.95);
        s.level = UserData::GetRecentLevel();
        s.objects = app.Ctx().Scene().ObjectCount();
        samples.push_back(s);
    }
    if (app.Player()) restarts = app.Player()->Restarts();

    nlohmann::json list = nlohmann::json::array();
    for (const Sample& s : samples)
        list.push_back({{"minute", s.minute},
                        {"rss_mb", Round(s.rssMb, 10)},
                        {"peak_mb", Round(s.peakMb, 10)},
                        {"frame_ms_median", Round(s.medianMs, 1000)},
                        {"frame_ms_p95", Round(s.p95Ms, 1000)},
                        {"level", s.level},
                        {"objects", s.objects}});
    // The later half leaves out warm-up growth; five samples give index 2, so minutes 3 to 5 are
    // fitted.
    const size_t half = samples.size() / 2;
    return {{"bench", "soak"},
            {"minutes", minutes},
            {"seed", seed},
            {"samples", list},
            {"rss_slope_mb_per_hour", Round(SlopePerHour(samples, 0, &Sample::rssMb), 100)},
            {"rss_slope_second_half_mb_per_hour", Round(SlopePerHour(samples, half, &Sample::rssMb), 100)},
            {"peak_slope_second_half_mb_per_hour", Round(SlopePerHour(samples, half, &Sample::peakMb), 100)},
            {"frame_ms_slope_per_hour", Round(SlopePerHour(samples, 0, &Sample::medianMs), 1000)},
            {"frame_ms_slope_second_half_per_hour", Round(SlopePerHour(samples, half, &Sample::medianMs), 1000)},
            {"levels_reached", {{"from", startLevel}, {"to", UserData::GetRecentLevel()}}},
            {"autoplay_restarts", restarts}};
}
