#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/LevelData.h"

// The LevelConfig table: its records in file order.
struct LevelConfig {
    std::vector<LevelData> levels;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, LevelConfig& out,
                         std::string& error);
};
