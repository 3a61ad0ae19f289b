/*
 * Ties each JSON key to the member of the same name, and marks by the call used whether the game
 * needs it or the file merely carries it.
 */
#include "data/BulletData.h"

#include "data/TableReader.h"

void BulletData::Read(TableReader& reader) {
    reader.Required("id", id);
    reader.Carried("info", info);
    reader.Carried("launchType", launchType);
    reader.Carried("type", type);
    reader.Carried("effectInterval", effectInterval);
    reader.Carried("effectATK", effectATK);
    reader.Required("physicalATK", physicalATK);
    reader.Carried("magicATK", magicATK);
    reader.Required("speed", speed);
    reader.Required("lifeTime", lifeTime);
    reader.Required("prefab", prefab);
}
