#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/WeaponData.h"

// The WeaponConfig table: its records in file order.
struct WeaponConfig {
    std::vector<WeaponData> weapons;

    // Maps a parsed table file; `file` names it in the error line.
    static bool FromJson(const nlohmann::json& document, const std::string& file, WeaponConfig& out,
                         std::string& error);
};
