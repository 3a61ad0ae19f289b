#pragma once
// Shared by the fuzz targets: quiet logging and a headless engine over the shipped assets, so
// a reader runs exactly as it does at start-up but on the fuzzer's bytes.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppBehaviours.h"
#include "platform/core/Platform.h"

namespace fuzzsupport {

// A crash must say why; the readers' warnings on every rejected input would only drown it.
inline void QuietLogs() { spdlog::set_level(spdlog::level::off); }

// A broken property, as opposed to a crash: printed and aborted so the fuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// One engine for the whole run, over the shipped assets (GARRISON_FUZZ_ASSETS can point
// elsewhere), with every behaviour type and the project's layers, as the game's start-up has them.
inline platform::Platform& Engine() {
    static std::unique_ptr<platform::Platform> engine = [] {
        RegisterAppBehaviours();
        platform::Platform::Options options;
        const char* root = std::getenv("GARRISON_FUZZ_ASSETS");
        options.assetRoot = root ? root : GARRISON_ASSET_DIR;
        auto p = std::make_unique<platform::Platform>(options);
        std::string error;
        if (!p->LoadProjectSettings(error)) Finding("the shipped settings do not load", error);
        return p;
    }();
    return *engine;
}

}  // namespace fuzzsupport

// libFuzzer's start-up hook for a target: the logs quieted, then what the target builds once
// up front (an expression; none for a target with nothing to warm up).
#define GARRISON_FUZZ_START(...)                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        fuzzsupport::QuietLogs();                         \
        __VA_ARGS__;                                      \
        return 0;                                         \
    }
