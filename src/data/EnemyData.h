#pragma once
#include <string>

class TableReader;

// One enemy base (a record of EnemyConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct EnemyData {
    int id = 0;
    std::string prefab;  // template of the level object

    void Read(TableReader& reader);
};
