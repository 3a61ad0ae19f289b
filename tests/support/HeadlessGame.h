#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/AppOptions.h"

namespace testsupport {

// The game itself with no window, on the shipped content, keeping its save in `dataDir`.
inline AppOptions HeadlessGame(const std::filesystem::path& dataDir, uint64_t seed) {
    return AppOptions::Headless(GARRISON_ASSET_DIR, dataDir.string(), seed);
}

}  // namespace testsupport
