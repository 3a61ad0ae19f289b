#pragma once
#include <string>

class TableReader;

// One commander level (a record of PlayerLevelConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct PlayerLevelData {
    int level = 0;           // commander level, from 1; the lookup key
    int unlockLevel = 0;     // campaign level from which the next commander level can be bought
    int unlockGoldType = 0;  // GoldType that pays for it (1 or 2)
    int unlockGold = 0;      // price of the next commander level
    int soldierID = 0;       // SoldierData id on foot
    int ridingID = 0;        // SoldierData id while riding
    std::string prefab;
    std::string sprite;

    void Read(TableReader& reader);
};
