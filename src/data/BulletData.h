#pragma once
#include <string>

class TableReader;

// One projectile kind (a record of BulletConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct BulletData {
    int id = 0;
    std::string info;
    int launchType = 0;
    int type = 0;
    double effectInterval = 0;
    int effectATK = 0;
    double physicalATK = 0;  // damage of a hit
    double magicATK = 0;
    double speed = 0;     // flight speed
    double lifeTime = 0;  // seconds of flight in game time
    std::string prefab;   // projectile template; unused by swords, so it may be empty there

    void Read(TableReader& reader);
};
