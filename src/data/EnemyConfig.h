#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/EnemyData.h"

// The EnemyConfig table: its records in file order.
struct EnemyConfig {
    std::vector<EnemyData> enemies;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, EnemyConfig& out,
                         std::string& error);
};
