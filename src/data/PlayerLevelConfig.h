#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/PlayerLevelData.h"

// The PlayerLevelConfig table: its records in file order.
struct PlayerLevelConfig {
    std::vector<PlayerLevelData> levelDatas;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, PlayerLevelConfig& out,
                         std::string& error);
};
