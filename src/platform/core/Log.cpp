#include "platform/core/Log.h"

namespace platform {

void SetLogLevel(spdlog::level::level_enum level) { spdlog::set_level(level); }

}  // namespace platform
