#pragma once
#include <string>

class TableReader;

// One level of the campaign (a record of LevelConfig).
// Read() tells the fields the game uses (required) from the carried ones, which are
// part of the file format but drive no behaviour.
struct LevelData {
    int level = 0;  // level number, from 1; the lookup key
    int levelType = 0;
    std::string enemyIDs;  // EnemyData ids of the level's bases, in fighting order, joined by "/"
    int passAwardType = 0;
    int passAwardID = 0;
    std::string passAwardNum;
    int sceneType = 0;    // 0 = the scene sceneID; otherwise the randomly drawn scene
    int sceneID = 0;      // level-scene number ("GameScene_" + number)
    std::string explain;  // designer's note

    void Read(TableReader& reader);
};
