#pragma once
#include <string>

class TableReader;

// One unit kind: the commander, player soldiers and enemy soldiers (a record of SoldierConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct SoldierData {
    int id = 0;
    int blood = 0;  // full health
    double moveSpeed = 0;
    double attackScope = 0;  // attack range, also handed to the unit's weapons
    int leftWeaponID = 0;
    int rightWeaponID = 0;
    double attackInterval = 0;  // seconds between attacks
    double attackAnimSpeed = 0;
    std::string updateIDs;  // SoldierData ids of the upgrade line, joined by "/"; empty for none
    std::string prefab;     // unit template
    std::string sprite;

    void Read(TableReader& reader);
};
