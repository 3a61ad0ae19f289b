/*
 * Copies one level record into its fields by key name; enemyIDs stays one joined string here, and
 * TableCheck later splits it and checks its ids.
 */
#include "data/LevelData.h"

#include "data/TableReader.h"

void LevelData::Read(TableReader& reader) {
    reader.Required("level", level);
    reader.Carried("levelType", levelType);
    reader.Required("enemyIDs", enemyIDs);
    reader.Carried("passAwardType", passAwardType);
    reader.Carried("passAwardID", passAwardID);
    reader.Carried("passAwardNum", passAwardNum);
    reader.Required("sceneType", sceneType);
    reader.Required("sceneID", sceneID);
    reader.Carried("explain", explain);
}
