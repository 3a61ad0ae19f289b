/*
 * Copies one commander level record into its fields by key name; TableCheck later looks up
 * soldierID and ridingID in the soldier table.
 */
#include "data/PlayerLevelData.h"

#include "data/TableReader.h"

void PlayerLevelData::Read(TableReader& reader) {
    reader.Required("level", level);
    reader.Required("unlockLevel", unlockLevel);
    reader.Required("unlockGoldType", unlockGoldType);
    reader.Required("unlockGold", unlockGold);
    reader.Required("soldierID", soldierID);
    reader.Required("ridingID", ridingID);
    reader.Carried("prefab", prefab);
    reader.Carried("sprite", sprite);
}
