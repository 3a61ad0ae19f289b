#pragma once
#include <string>

class TableReader;

// One weapon (a record of WeaponConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct WeaponData {
    int id = 0;
    int type = 0;  // attack type 0..6
    int bulletSum = 0;
    int eachBulletNum = 0;   // projectiles per shot
    int deflectionType = 0;  // 1 = even fan, otherwise random spread
    double deflection = 0;   // spread amount
    double launchInterval = 0;
    double kreloadTime = 0;
    int bulletID = 0;  // BulletData id of the projectile
    std::string prefab;
    std::string sprite;

    void Read(TableReader& reader);
};
