/*
 * Hands the parsed document to a TableReader set up for this table, which fills the vector.
 */
#include "data/EnemyConfig.h"

#include "data/TableReader.h"

bool EnemyConfig::FromJson(const nlohmann::json& document, const std::string& file, EnemyConfig& out,
                           std::string& error) {
    TableReader reader(file, "EnemyConfig", "enemies", "id");
    return reader.ReadAll(document, out.enemies, error);
}
