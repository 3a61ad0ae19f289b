/*
 * Replaces spdlog's default logger, once, with an unnamed one on standard error that inherits its
 * level. SetLogLevel swaps first, so its level reaches the new logger.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace platform {

void UseStandardErrorLog() {
    static bool done = false;
    if (done) return;
    done = true;
    auto logger = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_level(spdlog::default_logger()->level());
    spdlog::set_default_logger(std::move(logger));
}

void SetLogLevel(spdlog::level::level_enum level) {
    UseStandardErrorLog();
    spdlog::set_level(level);
}

}  // namespace platform
