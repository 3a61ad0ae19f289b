/*
 * Copies one unit record into its fields by key name; the weapon ids are only carried, yet
 * TableCheck still requires a non-zero one to exist in the weapon table.
 */
#include "data/SoldierData.h"

#include "data/TableReader.h"

void SoldierData::Read(TableReader& reader) {
    reader.Required("id", id);
    reader.Required("blood", blood);
    reader.Required("moveSpeed", moveSpeed);
    reader.Required("attackScope", attackScope);
    reader.Carried("leftWeaponID", leftWeaponID);
    reader.Carried("rightWeaponID", rightWeaponID);
    reader.Required("attackInterval", attackInterval);
    reader.Required("attackAnimSpeed", attackAnimSpeed);
    reader.Required("updateIDs", updateIDs);
    reader.Required("prefab", prefab);
    reader.Carried("sprite", sprite);
}
