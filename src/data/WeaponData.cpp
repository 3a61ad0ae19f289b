/*
 * Ties each weapon field to the key of the same name. A Required or Carried call marks its role,
 * so changing one changes what a table file must contain.
 */
#include "data/WeaponData.h"

#include "data/TableReader.h"

void WeaponData::Read(TableReader& reader) {
    reader.Required("id", id);
    reader.Required("type", type);
    reader.Carried("bulletSum", bulletSum);
    reader.Required("eachBulletNum", eachBulletNum);
    reader.Required("deflectionType", deflectionType);
    reader.Required("deflection", deflection);
    reader.Carried("launchInterval", launchInterval);
    reader.Carried("kreloadTime", kreloadTime);
    reader.Required("bulletID", bulletID);
    reader.Carried("prefab", prefab);
    reader.Carried("sprite", sprite);
}
