#include "bench/StartupBench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "app/GameApp.h"

namespace fs = std::filesystem;

nlohmann::json RunStartupBench(int runs, const std::string& assetDir) {
    std::vector<double> samples;
    const fs::path base = fs::temp_directory_path() / ("garrison-startup-" + std::to_string(::getpid()));
    for (int run = 0; run < runs; ++run) {
        const fs::path dataDir = base / std::to_string(run);
        fs::remove_all(dataDir);
        AppOptions options;
        options.headless = true;
        options.assetDir = assetDir;
        options.dataDir = dataDir.string();
        options.seed = 1;
        const auto begin = std::chrono::steady_clock::now();
        {
            GameApp app(options);
            std::string error;
            if (!app.Boot(error)) {
                fs::remove_all(base);
                return {{"bench", "startup"}, {"error", error}};
            }
            app.RunFrames(1);
            samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    fs::remove_all(base);
    std::sort(samples.begin(), samples.end());
    return {{"bench", "startup"}, {"ms_to_first_frame", samples[samples.size() / 2]}, {"runs", runs}};
}
