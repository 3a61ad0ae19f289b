/*
 * Builds a saved soldier entry from its three ids, unchecked.
 */
#include "data/SoldierPosData.h"

SoldierPosData::SoldierPosData(int itemID, int posID, int soldierID)
    : itemID(itemID), posID(posID), soldierID(soldierID) {}
