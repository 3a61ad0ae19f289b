#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/BulletData.h"

// The BulletConfig table: its records in file order.
struct BulletConfig {
    std::vector<BulletData> bullets;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, BulletConfig& out,
                         std::string& error);
};
