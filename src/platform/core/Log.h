#pragma once
#include <spdlog/spdlog.h>

namespace platform {

// The platform log: diagnostics only, never shown to the player. It writes to standard error,
// because standard output carries only what a command prints for its caller (the state JSON, a
// benchmark's line, the save editor's answers).
// Quiet in tests unless GARRISON_LOG is set; the front-ends raise it.
void SetLogLevel(spdlog::level::level_enum level);
// Makes standard error the log's destination; idempotent. Front-ends call it before anything logs.
void UseStandardErrorLog();

}  // namespace platform
