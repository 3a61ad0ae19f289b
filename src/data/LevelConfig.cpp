/*
 * Fills the level list from a parsed document: records sit under "levels" and are keyed by
 * "level".
 */
#include "data/LevelConfig.h"

#include "data/TableReader.h"

bool LevelConfig::FromJson(const nlohmann::json& document, const std::string& file, LevelConfig& out,
                           std::string& error) {
    TableReader reader(file, "LevelConfig", "levels", "level");
    return reader.ReadAll(document, out.levels, error);
}
