/*
 * Ties both JSON keys to their members, each as required.
 */
#include "data/EnemyData.h"

#include "data/TableReader.h"

void EnemyData::Read(TableReader& reader) {
    reader.Required("id", id);
    reader.Required("prefab", prefab);
}
