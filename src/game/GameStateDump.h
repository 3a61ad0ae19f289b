#pragma once
#include <nlohmann/json.hpp>

// The running game as the `game` object of `garrison --state`: state, level, what the
// commander carries, who is at home and out, enemies alive per group, the win point and
// the game clock. Parts that do not exist (no manager, no commander, no level) read as
// zero or empty.
class GameStateDump {
public:
    static nlohmann::json Build();
};
