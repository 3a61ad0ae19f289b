#pragma once
#include <spdlog/spdlog.h>

namespace platform {

// The platform log: diagnostics only, never shown to the player.
// Quiet in tests unless GARRISON_LOG is set; the front-ends raise it.
void SetLogLevel(spdlog::level::level_enum level);

}  // namespace platform
