#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/SoldierData.h"

// The SoldierConfig table: its records in file order.
struct SoldierConfig {
    std::vector<SoldierData> soldiers;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, SoldierConfig& out,
                         std::string& error);
};
